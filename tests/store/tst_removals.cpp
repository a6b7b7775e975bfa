// The guard against removing many publications on one cycle's word, the
// record of what it holds back and the trash removed files go to, without a
// server.

#include "TestFiles.h"
#include "store/PublicationTrash.h"
#include "store/RemovalEvidence.h"
#include "store/RemovalGuard.h"
#include "store/RemovalHold.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// A fixed moment in UTC, from which the tests count minutes and days, so results depend neither on
// the clock nor on the time zone of the machine.
const QDateTime kT0(QDate(2026, 12, 14), QTime(7, 0), Qt::UTC);

// Makes a hold with numbered names, g0.pdf onwards for gone and o0.pdf onwards for not selected.
// Equal counts give equal names, so two calls with 12 and 0 describe the same set, while 11 and 0
// describe another. The time is given in minutes after kT0.
RemovalHold hold(const QString &store, int gone, int others, int minutes, bool declined = false)
{
    RemovalHold h;
    // Without names the result is a default hold; store, time and declined are ignored.
    if (gone + others == 0)
        return h;
    h.storeId = store;
    h.since = kT0.addSecs(minutes * 60);
    h.declined = declined;
    for (int i = 0; i < gone; ++i)
        h.gone.insert(QStringLiteral("g%1.pdf").arg(i));
    for (int i = 0; i < others; ++i)
        h.notSelected.insert(QStringLiteral("o%1.pdf").arg(i));
    return h;
}

} // namespace

// addColumn and QFETCH pass values through QVariant, which needs both types declared as metatypes,
// at file scope and ahead of their first use in decide_data().
Q_DECLARE_METATYPE(RemovalHold)
Q_DECLARE_METATYPE(RemovalGuard::Verdict)

class tst_Removals : public QObject
{
    Q_OBJECT

private slots:
    // What a listing is evidence of: nothing when it did not come, is not
    // whole or names none of ours; otherwise the local publications it leaves
    // out, compared without regard to case, with the server's spellings.
    void evidence_data()
    {
        QTest::addColumn<QStringList>("local");
        QTest::addColumn<QString>("listing"); // "refused", "doubt", or the names, comma-separated
        QTest::addColumn<QString>("stop");    // a word of the reason, or empty
        QTest::addColumn<QStringList>("notListed");
        QTest::addColumn<QString>("spelled"); // "local=server" of one learnt spelling, or empty
        const QStringList abc{"a.pdf", "b.pdf", "c.pdf"};
        // With no local files there is nothing to lose, so even a refused listing gives no reason
        // to stop.
        QTest::newRow("nothing local") << QStringList() << "refused"
                                       << "" << QStringList() << "";
        QTest::newRow("refused") << abc << "refused"
                                 << "no listing" << QStringList() << "";
        QTest::newRow("not whole") << abc << "doubt"
                                   << "not complete" << QStringList() << "";
        QTest::newRow("empty") << abc << ""
                               << "names none" << QStringList() << "";
        QTest::newRow("another folder") << abc << "x.pdf,y.pdf"
                                        << "names none" << QStringList() << "";
        QTest::newRow("all there") << abc << "a.pdf,b.pdf,c.pdf"
                                   << "" << QStringList() << "";
        QTest::newRow("one left out") << abc << "a.pdf,c.pdf"
                                      << "" << QStringList{"b.pdf"} << "";
        // "A.PDF" matches the local a.pdf, so just c.pdf counts as left out, and the server's
        // spelling is stored under the local name.
        QTest::newRow("server's own case") << abc << "A.PDF,b.Pdf"
                                           << "" << QStringList{"c.pdf"} << "a.pdf=A.PDF";
        // One shared name is enough for the listing to count as ours. Whether two of three is too
        // many to remove is not decided here but by RemovalGuard. The spelling is recorded even
        // where it equals the local one.
        QTest::newRow("all but one left out") << abc << "c.pdf"
                                              << "" << QStringList{"a.pdf", "b.pdf"} << "c.pdf=c.pdf";
    }
    void evidence()
    {
        QFETCH(QStringList, local);
        QFETCH(QString, listing);
        QFETCH(QString, stop);
        QFETCH(QStringList, notListed);
        QFETCH(QString, spelled);
        RemovalEvidence::Listing l;
        l.listed = listing != "refused";
        l.why = "550 no such folder";
        l.doubt = listing == "doubt" ? "2 line(s) of the listing could not be read" : "";
        // Splitting an empty string would give a list with one empty name, so the "empty" row
        // leaves names untouched.
        if (l.listed && listing != "doubt" && !listing.isEmpty())
            l.names = listing.split(',');
        const RemovalEvidence::Result r = RemovalEvidence::compare(local, l);
        // An empty stop column demands that there is no reason at all; otherwise the given words
        // must occur in it. The reason is printed on failure.
        QVERIFY2(stop.isEmpty() ? r.stop.isEmpty() : r.stop.contains(stop), qPrintable(r.stop));
        QCOMPARE(r.notListed, notListed);
        if (!spelled.isEmpty())
            QCOMPARE(r.spelling.value(spelled.section('=', 0, 0)), spelled.section('=', 1));
        // Of the four codes tried, just 550 counts as word that a file is gone. Taking another
        // failure for that would turn a server problem into a removal.
        QVERIFY(RemovalEvidence::saysGone(550));
        QVERIFY(!RemovalEvidence::saysGone(213) && !RemovalEvidence::saysGone(502) &&
                !RemovalEvidence::saysGone(0));
    }

    void decide_data()
    {
        QTest::addColumn<int>("local");
        QTest::addColumn<RemovalHold>("found");
        QTest::addColumn<RemovalHold>("held");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<bool>("canAsk");
        QTest::addColumn<RemovalGuard::Verdict>("verdict");
        QTest::addColumn<bool>("holdKept");
        QTest::addColumn<int>("holdSinceMinutes");
        using V = RemovalGuard::Verdict;
        const RemovalHold none;
        // Few at a time go at once; a hold left from before is dropped.
        QTest::newRow("nothing to remove")
            << 10 << none << hold("7", 8, 0, 0) << false << false << V::Remove << false << 0;
        // The limit itself still passes: 5 of 10 is half, not more than half, and is removed at
        // once.
        QTest::newRow("half of them")
            << 10 << hold("7", 5, 0, 30) << none << false << false << V::Remove << false << 0;
        QTest::newRow("20 of 100") << 100 << hold("7", 10, 10, 30) << none << false << false << V::Remove
                                   << false << 0;
        // Many at once wait for a later cycle that finds the same.
        QTest::newRow("more than half, first")
            << 13 << hold("7", 12, 0, 30) << none << false << false << V::Hold << true << 30;
        // One above the 20 of the row before. 21 of 100 is far from half, so the count alone
        // causes the hold.
        QTest::newRow("21 of 100, first")
            << 100 << hold("7", 21, 0, 30) << none << false << false << V::Hold << true << 30;
        // Found at minute 40, held since minute 30: 10 minutes are less than the interval of 30.
        // The record keeps the first time, or repeated cycles would push the removal ahead of them
        // for good.
        QTest::newRow("same, too soon")
            << 13 << hold("7", 12, 0, 40) << hold("7", 12, 0, 30) << false << false << V::Hold << true << 30;
        // 60 - 30 is exactly one interval, which is enough. The record comes back empty, as the
        // hold has done its work.
        QTest::newRow("same, an interval on") << 13 << hold("7", 12, 0, 60) << hold("7", 12, 0, 30) << false
                                              << false << V::Remove << false << 0;
        // Eleven names instead of twelve make a different set, so waiting starts again at minute
        // 60.
        QTest::newRow("other set, an interval on")
            << 13 << hold("7", 11, 0, 60) << hold("7", 12, 0, 30) << false << false << V::Hold << true << 60;
        // The names are the same but belong to store 8, so they confirm nothing for store 7 and
        // the time starts afresh.
        QTest::newRow("other store's hold")
            << 13 << hold("7", 12, 0, 60) << hold("8", 12, 0, 30) << false << false << V::Hold << true << 60;
        // Two intervals have passed, yet a declined hold does not ripen by waiting.
        QTest::newRow("same, declined") << 13 << hold("7", 12, 0, 90) << hold("7", 12, 0, 30, true) << false
                                        << false << V::Hold << true << 30;
        // A manual fetch confirms a hold at once, asks when it can.
        QTest::newRow("manual, same, nobody to ask")
            << 13 << hold("7", 12, 0, 31) << hold("7", 12, 0, 30) << true << false << V::Remove << false << 0;
        QTest::newRow("manual, first, nobody to ask")
            << 13 << hold("7", 12, 0, 30) << none << true << false << V::Hold << true << 30;
        // Gone and not selected count together: 6 + 6 is 12 of 13. Either six alone would be under
        // half and removed without a question. The record is kept while the answer is open.
        QTest::newRow("manual, asked")
            << 13 << hold("7", 6, 6, 30) << none << true << true << V::Ask << true << 30;
        // Asking again keeps the first time, minute 30, but the record no longer says declined;
        // decide() checks that for verdicts other than Hold.
        QTest::newRow("manual, declined before, asked again")
            << 13 << hold("7", 12, 0, 90) << hold("7", 12, 0, 30, true) << true << true << V::Ask << true
            << 30;
    }
    void decide()
    {
        QFETCH(int, local);
        QFETCH(RemovalHold, found);
        QFETCH(RemovalHold, held);
        QFETCH(bool, manual);
        QFETCH(bool, canAsk);
        QFETCH(RemovalGuard::Verdict, verdict);
        QFETCH(bool, holdKept);
        QFETCH(int, holdSinceMinutes);
        RemovalGuard::Situation s;
        s.localCount = local;
        s.found = found;
        s.held = held;
        s.manual = manual;
        s.canAsk = canAsk;
        // 30 minutes in milliseconds; the minutes in the rows of decide_data() are chosen around
        // this interval.
        s.fetchIntervalMs = 30 * 60 * 1000;
        const RemovalGuard::Decision d = RemovalGuard::decide(s);
        QCOMPARE(d.verdict, verdict);
        QCOMPARE(!d.record.isEmpty(), holdKept);
        if (holdKept) {
            // The record carries the names found now, not those held before, so the next cycle
            // compares with the latest finding.
            QCOMPARE(d.record.names(), found.names());
            QCOMPARE(d.record.since, kT0.addSecs(holdSinceMinutes * 60));
            QVERIFY(!d.record.declined || verdict == RemovalGuard::Verdict::Hold);
        }
    }

    // The hold survives a restart as written; a damaged record is no hold,
    // and names that could leave the folder are never read back.
    void holdFile()
    {
        QTemporaryDir dir;
        RemovalHold h = hold("7", 2, 1, 30, true);
        QVERIFY(h.save(dir.path()));
        const RemovalHold back = RemovalHold::load(dir.path());
        // sameAs() is what tells a repeated finding from a new one, so a hold must still match
        // itself after the trip through the file.
        QVERIFY(back.sameAs(h));
        QCOMPARE(back.since, h.since);
        QCOMPARE(back.declined, true);
        QCOMPARE(back.notSelected, h.notSelected);
        // The names not selected are handed out just for the store the hold was written for;
        // another store gets an empty set.
        QCOMPARE(RemovalHold::notSelectedFor(dir.path(), "7"), h.notSelected);
        QVERIFY(RemovalHold::notSelectedFor(dir.path(), "8").isEmpty());

        const QString file = dir.filePath(RemovalHold::fileName);
        // A time that cannot be read spoils the whole record: without it nobody could tell whether
        // an interval has passed.
        WRITE_FILE(file, QByteArray("store\t7\nsince\tnot a time\ngone\ta.pdf\n"));
        QVERIFY(RemovalHold::load(dir.path()).isEmpty());
        // Here the record as such is sound, so just the name with a path in it is dropped and
        // b.pdf stays.
        WRITE_FILE(file, QByteArray("store\t7\nsince\t2026-12-14T07:00:00Z\ngone\t../a.pdf\nother\tb.pdf\n"));
        const RemovalHold odd = RemovalHold::load(dir.path());
        QVERIFY(odd.gone.isEmpty());
        QCOMPARE(odd.notSelected, QSet<QString>{"b.pdf"});

        // Saving an empty hold deletes the file, so no file means no hold.
        QVERIFY(RemovalHold().save(dir.path()));
        QVERIFY(!QFile::exists(file));
    }

    // Removed files wait in the trash for 30 days; the latest copy of a name
    // comes back, never over a file that is there.
    void trash()
    {
        QTemporaryDir dir;
        const QString pubs = dir.filePath("Pdf_k1");
        QVERIFY(QDir().mkpath(pubs));
        WRITE_FILE(pubs + "/a.pdf", QByteArray("first"));
        const PublicationTrash trash(dir.path(), "k1");
        QString why;
        // The name is matched without regard to case: "A.PDF" moves the a.pdf that lies in the
        // folder.
        QVERIFY2(trash.put(pubs, "A.PDF", kT0, &why), qPrintable(why));
        QVERIFY(!QFile::exists(pubs + "/a.pdf"));
        WRITE_FILE(pubs + "/a.pdf", QByteArray("second"));
        QVERIFY(trash.put(pubs, "a.pdf", kT0.addDays(2), &why));
        // Both copies of the one name are kept side by side, the latest removal first.
        QCOMPARE(trash.entries().size(), 2);
        QCOMPARE(trash.entries().first().removed, kT0.addDays(2));
        // A name with a path in it is refused, as it would reach outside the folder.
        QVERIFY(!trash.put(pubs, "../x.pdf", kT0, &why));

        WRITE_FILE(pubs + "/a.pdf", QByteArray("in the way"));
        QCOMPARE(trash.restore(pubs, "a.pdf").outcome, PublicationTrash::Outcome::AlreadyThere);
        QVERIFY(QFile::remove(pubs + "/a.pdf"));
        // Takes the copy of day 2, "second", out of the trash and leaves "first" from day 0
        // behind. The refused attempt before had not used it up.
        QCOMPARE(trash.restore(pubs, "A.pdf").outcome, PublicationTrash::Outcome::Restored);
        QCOMPARE(TestFiles::read(pubs + "/a.pdf"), QByteArray("second"));
        QCOMPARE(trash.restore(pubs, "b.pdf").outcome, PublicationTrash::Outcome::NotInTrash);

        // Exactly 30 days after kT0 the remaining copy is still kept; a day later it goes and is
        // reported by name. Had the restored copy stayed in the trash, it would be 29 days old on
        // day 31 and entries() would not be empty.
        QCOMPARE(trash.purge(kT0.addDays(30)), QStringList());
        QCOMPARE(trash.purge(kT0.addDays(31)), QStringList{"a.pdf"});
        QVERIFY(trash.entries().isEmpty());
        // An id that would lead out of the data folder gives no trash folder at all.
        QVERIFY(PublicationTrash(dir.path(), "../k1").folder().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_Removals)
#include "tst_removals.moc"
