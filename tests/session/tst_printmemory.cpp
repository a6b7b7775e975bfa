// The store's memory of the files it printed: what a print keeps, how a
// replaced file shows as changed since printed, and that a missing or
// unreadable memory is ignored.

#include "base/AppContext.h"
#include "session/PrintMemory.h"
#include "store/PublicationList.h"

#include <QCryptographicHash>
#include <QtTest>

namespace {

// Drives PrintMemory against a real temporary folder holding one publication. init() lays out the
// folders and the file, remember() stores what that file looked like at print time, and the tests
// read it back either raw through load() or as a list row through listedRow(). The row path joins
// two separate sources: the set of printed names handed to PublicationList::build, and the memory
// that annotate() adds afterwards. The change tests depend on order, since remember() has to run
// before the file is overwritten.
const QString kPub = QStringLiteral("!_!_!_0046_alfa_20210301_20210331_1001_standard_.pdf");
const QDateTime kNow(QDate(2021, 3, 15), QTime(12, 0));

// The file is closed before its time is set, so no buffered write can land later and move the time
// stamp again. The second open is ReadWrite because WriteOnly on its own would truncate the data
// just written.
bool writeFile(const QString &path, const QByteArray &data, const QDateTime &modified)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        return false;
    f.close();
    if (!f.open(QIODevice::ReadWrite))
        return false;
    return f.setFileTime(modified, QFileDevice::FileModificationTime);
}

} // namespace

class tst_PrintMemory : public QObject
{
    Q_OBJECT

private:
    QString pubFolder() const { return m_tmp->path() + "/data/Pdf_1001"; }
    QString pubPath() const { return pubFolder() + "/" + kPub; }
    // Builds the list from the single name kPub and then lets the memory annotate it. The printed
    // flag only decides whether kPub is in the set of printed names; the memory file is read
    // either way. If the list came out empty, value(0) would give a default row instead of
    // crashing, and the comparisons would fail on that.
    PublicationRow listedRow(bool printed) const
    {
        PublicationList::Result r =
            PublicationList::build({kPub}, "1001", PublicationList::Aktuella, "*.*", kNow,
                                   printed ? QSet<QString>{kPub} : QSet<QString>{});
        PrintMemory(*m_ctx).annotate(r);
        return r.rows.value(0);
    }
    PrintRecord record(const QString &pages = QString()) const
    {
        PrintRecord p;
        p.printedFile = kPub;
        p.addName = "alfa";
        p.pageList = pages;
        // No page list stands for a print of the whole document, so the two fields cannot
        // contradict each other.
        p.wholeDocument = pages.isEmpty();
        p.pageCount = 4;
        p.printDate = kNow;
        return p;
    }

    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<AppContext> m_ctx;
    // A fixed UTC instant on a whole second, so it survives a file system with coarse time stamps
    // and compares equal whatever the local time zone.
    const QDateTime m_stamp = QDateTime(QDate(2021, 3, 1), QTime(8, 0), Qt::UTC);

private slots:
    // Qt Test calls this before each test function and each data row, so a memory file written by
    // one row is never seen by the next.
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        m_ctx = std::make_unique<AppContext>();
        m_ctx->state.customerId = "1001";
        m_ctx->state.storeId = "12";
        m_ctx->state.dataFolder = m_tmp->path() + "/data";
        QVERIFY(QDir().mkpath(m_tmp->path() + "/data/reg_1001"));
        QVERIFY(QDir().mkpath(pubFolder()));
        QVERIFY(writeFile(pubPath(), "%PDF-1.4 first\n", m_stamp));
    }

    // A print keeps the file's size, time stamp and SHA-256 beside the
    // pending marks, and the pages; nothing else in the register folder.
    void rememberKeepsTheFile()
    {
        PrintMemory memory(*m_ctx);
        QCOMPARE(QFileInfo(memory.path()).absolutePath(),
                 QFileInfo(m_tmp->path() + "/data/reg_1001").absoluteFilePath());
        QCOMPARE(QFileInfo(memory.path()).fileName(), QStringLiteral("p_12_1001.printed"));
        QVERIFY(memory.remember(record()));
        // A second print of the same file is added, not put in place of the first. The oldest
        // stands first, which is why first() below is the whole document and last() the pages
        // "2,3,".
        QVERIFY(memory.remember(record("2,3,")));
        const PrintMemory::Prints prints = memory.load();
        QCOMPARE(prints.value(kPub).size(), 2);
        const PrintMemory::Print p = prints.value(kPub).first();
        QCOMPARE(p.printedAt, kNow);
        // The content written by init(): 8 characters for "%PDF-1.4", a space, "first" and the
        // line feed make 15 bytes.
        QCOMPARE(p.size, qint64(15));
        QCOMPARE(p.modified, m_stamp);
        QCOMPARE(p.sha256, QCryptographicHash::hash("%PDF-1.4 first\n", QCryptographicHash::Sha256).toHex());
        QCOMPARE(prints.value(kPub).last().pages, QStringLiteral("2,3,"));
        QCOMPARE(QDir(m_tmp->path() + "/data/reg_1001").entryList(QDir::Files),
                 QStringList{QStringLiteral("p_12_1001.printed")});
    }

    void changedSincePrinted_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("secondsLater");
        QTest::addColumn<bool>("changed");
        QTest::newRow("the same file") << QByteArray("%PDF-1.4 first\n") << 0 << false;
        QTest::newRow("another size, same time") << QByteArray("%PDF-1.4 second file\n") << 0 << true;
        // Both contents are 15 bytes long, so only the time stamp can give the change away.
        QTest::newRow("same size, a newer time") << QByteArray("%PDF-1.4 other\n") << 3600 << true;
        // The bytes are identical and the time is one minute earlier: a differing time counts as a
        // change in either direction, not only a newer one.
        QTest::newRow("same size, an older time") << QByteArray("%PDF-1.4 first\n") << -60 << true;
    }

    // The server replaced the file after the print: the printed row says so,
    // with when the print was and when the file changed.
    void changedSincePrinted()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, secondsLater);
        QFETCH(bool, changed);
        // Remembered while the file from init() is still in place; the overwrite below then plays
        // the part of the server.
        QVERIFY(PrintMemory(*m_ctx).remember(record("1,")));
        const QDateTime stamp = m_stamp.addSecs(secondsLater);
        QVERIFY(writeFile(pubPath(), content, stamp));
        const PublicationRow row = listedRow(true);
        QCOMPARE(row.lastPrinted, kNow);
        QCOMPARE(row.lastPrintedPages, QStringLiteral("1,"));
        QCOMPARE(row.changedSincePrinted, changed);
        QCOMPARE(row.changedAt.isValid(), changed);
        if (changed)
            QCOMPARE(row.changedAt.toUTC(), stamp);
        // A row that is already printed needs doing again only because its file changed.
        QCOMPARE(row.needsDoing(), changed);
        // Unprinted (the mark is gone): never "changed since printed".
        QVERIFY(!listedRow(false).changedSincePrinted);
    }

    void unreadableMemoryIsIgnored_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("\x01\x02garbage");
        QTest::newRow("an array") << QByteArray("[1,2]");
        QTest::newRow("prints without time") << QByteArray(R"({"files":{"x":[{"size":3}]}})");
    }

    void unreadableMemoryIsIgnored()
    {
        QFETCH(QByteArray, content);
        QVERIFY(writeFile(PrintMemory(*m_ctx).path(), content, m_stamp));
        QVERIFY(PrintMemory(*m_ctx).load().value(kPub).isEmpty());
        // The row is still listed as printed, because that mark comes from the set of names; only
        // the details from the memory are lacking.
        QVERIFY(!listedRow(true).lastPrinted.isValid());
        // A print writes it anew.
        QVERIFY(PrintMemory(*m_ctx).remember(record()));
        QCOMPARE(PrintMemory(*m_ctx).load().value(kPub).size(), 1);
    }

    // The printed file gone (a name that is no plain entry, or removed): the
    // print stands, nothing is remembered.
    void nothingToRemember()
    {
        PrintRecord gone = record();
        // The name would resolve to a place above the publication folder, so it is refused.
        gone.printedFile = "../escape.pdf";
        QVERIFY(!PrintMemory(*m_ctx).remember(gone));
        QVERIFY(QFile::remove(pubPath()));
        // The name is valid this time, but there is no file left to take a size, time and hash
        // from.
        QVERIFY(!PrintMemory(*m_ctx).remember(record()));
        QVERIFY(PrintMemory(*m_ctx).load().isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_PrintMemory)
#include "tst_printmemory.moc"
