// The print journal's file: entries written and read back whole, replaced
// atomically, and a damaged file read without losing the entries it holds.

#include "TestFiles.h"

#include "session/PrintJournal.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(PrintJournal::Entry)

namespace {

// Builds an entry in which only the publication, the second of the print time and the page fields
// vary. Two calls with the same arguments give equal entries, so damaged() can rebuild what
// damaged_data() encoded. The quotes, the Å and the trailing blank must all survive the round
// trip. With whole false the pages are "7,5,2,", which is 3 printed pages of 9.
PrintJournal::Entry entry(const QString &publication, int second, bool whole = true)
{
    PrintJournal::Entry e;
    e.customerId = QStringLiteral("10001-20002-30003");
    e.storeId = QStringLiteral("1001");
    e.storeName = QStringLiteral("Centrum Åhus \"Torget\"");
    e.country = QStringLiteral("0046 "); // as stored, trailing blank kept
    e.publicationName = publication;
    e.wholeDocument = whole;
    e.totalPages = 9;
    e.pages = whole ? QStringLiteral("9") : QStringLiteral("7,5,2,");
    e.printedPages = whole ? 9 : 3;
    // The second ends up in the encoded text: entry beta with second 2 holds 2026-12-15T07:12:02,
    // which damaged_data() searches for and replaces.
    e.printDate = QDateTime(QDate(2026, 12, 15), QTime(7, 12, second));
    e.printedFile = QStringLiteral("!_!_!_0046_") + publication + QStringLiteral("_20261201_20261231_.pdf");
    e.markCount = 1;
    return e;
}

// Gives the exact bytes expected of a journal holding these entries. encode() adds no line end, so
// one is added after every entry, the last included.
QByteArray lines(const QList<PrintJournal::Entry> &entries)
{
    QByteArray bytes;
    for (const PrintJournal::Entry &e : entries)
        bytes += PrintJournal::encode(e) + '\n';
    return bytes;
}

// Hidden files are listed too, so a leftover temporary file with a dot name would show up. Sorting
// by name puts print-journal.txt before print-journal.txt.unreadable-..., which damaged() relies
// on when it takes index 1.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class tst_PrintJournal : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and each data row, so every case starts with an empty folder.
    // Assigning the new QTemporaryDir destroys the former one and removes its files.
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
    }

    // Every field comes back as written, in the order written; the file is
    // the data folder's print-journal.txt and goes when the last entry does.
    void writeReadRemove()
    {
        PrintJournal journal(m_tmp->path());
        QCOMPARE(journal.path(), QDir(m_tmp->path()).filePath(QStringLiteral("print-journal.txt")));
        // A journal that does not exist yet reads as empty with ok set; absence is not an error.
        QVERIFY(journal.read().entries.isEmpty());
        QVERIFY(journal.read().ok);

        // This entry departs from the helper's usual values: a tab in the name, single pages,
        // rowSent set and no marks. A field that was not stored would come back with another value
        // and fail the comparison.
        PrintJournal::Entry b = entry(QStringLiteral("vecka\tbeta"), 2, false);
        b.rowSent = true;
        b.markCount = 0;
        const QList<PrintJournal::Entry> written{entry(QStringLiteral("alfa"), 1), b,
                                                 entry(QStringLiteral("gamma"), 3)};
        for (const PrintJournal::Entry &e : written)
            QVERIFY(journal.append(e));
        // A second PrintJournal on the same folder does the reading, so the entries come from the
        // file and not from anything the writing object remembers.
        const PrintJournal::Contents c = PrintJournal(m_tmp->path()).read();
        QVERIFY(c.ok);
        QCOMPARE(c.unreadable, 0);
        QCOMPARE(c.entries.size(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY2(c.entries.at(i) == written.at(i), qPrintable(c.entries.at(i).describe()));
        QCOMPARE(filesIn(m_tmp->path()), QStringList{QStringLiteral("print-journal.txt")});

        // update() hands the entries read from the file to the function, which changes them in
        // place, and then stores the result. Removing the first of three leaves b in front;
        // clearing the list removes the file instead of leaving an empty one.
        QVERIFY(journal.update([](QVector<PrintJournal::Entry> &entries) { entries.removeFirst(); }));
        QCOMPARE(journal.read().entries.size(), 2);
        QVERIFY(journal.read().entries.first() == b);
        QVERIFY(journal.update([](QVector<PrintJournal::Entry> &entries) { entries.clear(); }));
        QVERIFY(filesIn(m_tmp->path()).isEmpty());
    }

    // A replace goes through a temporary file: a journal that cannot be
    // replaced (its folder is read-only) is left as it was, and the failure
    // is reported, never taken for done.
    void failedReplaceKeepsJournal()
    {
        PrintJournal journal(m_tmp->path());
        QVERIFY(journal.append(entry(QStringLiteral("alfa"), 1)));
        const QByteArray before = TestFiles::read(journal.path());
        QFile::Permissions perms = QFile::permissions(m_tmp->path());
        // Only the folder loses its write right, the journal file keeps its own. Writing straight
        // into the file would therefore still work, and the comparison with the earlier bytes
        // would catch it.
        QVERIFY(QFile::setPermissions(m_tmp->path(), QFile::ReadOwner | QFile::ExeOwner));
        // A superuser can write here in spite of the rights. They are put back before QSKIP,
        // because QSKIP leaves the function at once.
        if (QFileInfo(m_tmp->path()).isWritable()) {
            QFile::setPermissions(m_tmp->path(), perms);
            QSKIP("running with rights that ignore a read-only folder");
        }
        QString error;
        const bool ok = journal.append(entry(QStringLiteral("beta"), 2), &error);
        // The rights are restored before the results are checked: a failing QVERIFY returns
        // immediately and would leave a read-only folder that the temporary folder's removal
        // cannot empty.
        QVERIFY(QFile::setPermissions(m_tmp->path(), perms));
        QVERIFY(!ok);
        QVERIFY(!error.isEmpty());
        QCOMPARE(TestFiles::read(journal.path()), before);
        QCOMPARE(filesIn(m_tmp->path()), QStringList{QStringLiteral("print-journal.txt")});
    }

    // Each row damages the encoded lines of a, b and c; readable holds the indexes into the list
    // all that damaged() builds in the same order.
    void damaged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("readable"); // which of entries a, b, c are read
        QTest::addColumn<int>("unreadable");
        const QByteArray a = PrintJournal::encode(entry(QStringLiteral("alfa"), 1));
        const QByteArray b = PrintJournal::encode(entry(QStringLiteral("beta"), 2));
        const QByteArray c = PrintJournal::encode(entry(QStringLiteral("gamma"), 3));
        QTest::newRow("torn last line")
            << a + '\n' + b + '\n' + c.left(c.size() / 2) << QList<int>{0, 1} << 1;
        QTest::newRow("garbage in the middle") << a + "\n\x01\xff{not json\n" + c + '\n'
                                               << QList<int>{0, 2} << 1;
        // The line stays well-formed JSON, but its key store is gone, so b is refused whole. The
        // last line, c, has no line end and is still read.
        QTest::newRow("field missing")
            << a + '\n' + QByteArray(b).replace("\"store\":", "\"stor\":") + '\n' + c << QList<int>{0, 2}
            << 1;
        // A number given as text is not converted: "9" in place of 9 makes the entry unreadable.
        QTest::newRow("field of the wrong kind")
            << QByteArray(a).replace("\"totalPages\":9", "\"totalPages\":\"9\"") + '\n' + b + '\n'
            << QList<int>{1} << 1;
        QTest::newRow("no time of the print")
            << a + '\n' + QByteArray(b).replace("2026-12-15T07:12:02", "yesterday") + '\n'
            << QList<int>{0} << 1;
        // Blank lines count neither as entries nor as unreadable lines, so this row expects no
        // file to be kept aside.
        QTest::newRow("CR LF and blank lines") << a + "\r\n\r\n" + b + "\r\n" << QList<int>{0, 1} << 0;
        QTest::newRow("zeros from a crash") << a + '\n' + QByteArray(64, '\0') << QList<int>{0} << 1;
    }

    // A damaged journal: the entries that can be read are read and the
    // others counted; the next replace keeps the damaged file aside, so no
    // line of it is lost, and writes the readable entries and the new one.
    void damaged()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, readable);
        QFETCH(int, unreadable);
        const QList<PrintJournal::Entry> all{entry(QStringLiteral("alfa"), 1),
                                             entry(QStringLiteral("beta"), 2),
                                             entry(QStringLiteral("gamma"), 3)};
        PrintJournal journal(m_tmp->path());
        WRITE_FILE(journal.path(), bytes);

        const PrintJournal::Contents c = journal.read();
        // Damage does not clear ok; it shows only in the unreadable count.
        QVERIFY(c.ok);
        QCOMPARE(c.unreadable, unreadable);
        QCOMPARE(c.entries.size(), readable.size());
        QList<PrintJournal::Entry> expected;
        for (int i = 0; i < readable.size(); ++i) {
            QVERIFY(c.entries.at(i) == all.at(readable.at(i)));
            expected << all.at(readable.at(i));
        }

        const PrintJournal::Entry added = entry(QStringLiteral("delta"), 4);
        QVERIFY(journal.append(added));
        // The new file is compared byte for byte: readable entries in their old order, then the
        // added one, each ended by a single LF even where the old file had CR LF or no line end.
        QCOMPARE(TestFiles::read(journal.path()), lines(expected << added));
        const QStringList files = filesIn(m_tmp->path());
        if (unreadable == 0) {
            QCOMPARE(files, QStringList{QStringLiteral("print-journal.txt")});
        } else {
            QCOMPARE(files.size(), 2);
            QVERIFY2(files.at(1).startsWith(QLatin1String("print-journal.txt.unreadable-")),
                     qPrintable(files.at(1)));
            QCOMPARE(TestFiles::read(QDir(m_tmp->path()).filePath(files.at(1))), bytes);
        }
        QCOMPARE(journal.read().unreadable, 0);
    }

private:
    std::unique_ptr<QTemporaryDir> m_tmp;
};

QTEST_GUILESS_MAIN(tst_PrintJournal)
#include "tst_printjournal.moc"
