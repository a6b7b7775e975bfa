// The text index on real PDFs (written with Qt's PDF writer, read back with
// poppler) and a real SQLite file: what a typed query finds, and the index
// following the publication folder while files arrive, change and go, and
// when its own file is deleted or damaged.

#include "TestFiles.h"
#include "TestPdf.h"

#include "search/SearchQuery.h"
#include "search/SearchService.h"
#include "search/TextIndex.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Checks queries and index upkeep by turning hits into short text such as "lunch:1 lunch:2", so
// that one comparison covers files, pages and order. Qt Test runs initTestCase first; it fills one
// index directly, without the service, and the query tests share it. The following test instead
// makes a folder, an index file and a SearchService for each row, changes something and searches
// again. The service answers through signals and callbacks, so settle and foundThrough run the
// event loop until it is done or time runs out.
QString name(const QString &path)
{
    return QFileInfo(path).completeBaseName();
}

// "file:page" of each hit, in order.
QString listed(const QVector<TextIndex::Hit> &hits)
{
    QStringList out;
    // Hit pages count from 0 but are written from 1. A page with two hits is listed twice if the
    // search returns both.
    for (const TextIndex::Hit &h : hits)
        out << name(h.path) + QLatin1Char(':') + QString::number(h.page + 1);
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestTextIndex : public QObject
{
    Q_OBJECT

private:
    // Declared before m_index, so it is destroyed after it: the index lets go of its file before
    // the folder is deleted.
    QTemporaryDir m_dir;
    QString m_folder;
    std::unique_ptr<TextIndex> m_index;

    QString pdf(const QString &base) const { return m_folder + QLatin1Char('/') + base + QStringLiteral(".pdf"); }

    // Waits until the service has nothing left to index.
    static bool settle(SearchService &service)
    {
        // The spy exists before pending() is read, so an idle signal sent in between is recorded.
        // The last look at pending() decides when the wait ends without a signal.
        QSignalSpy idle(&service, &SearchService::idle);
        return service.pending() == 0 || idle.wait(60000) || service.pending() == 0;
    }

    // What a search of the whole folder finds, asked through the service.
    static QString foundThrough(SearchService &service, const QString &typed, const QString &folder)
    {
        // The returned text tells the outcomes apart: empty means the search worked and found
        // nothing, "unavailable: " carries the service's error, and "no answer" means that no
        // callback came within 30 seconds.
        bool answered = false;
        QString out;
        service.searchFolder(typed, folder, [&](const SearchService::Results &r) {
            answered = true;
            out = r.available ? listed(r.hits) : QStringLiteral("unavailable: ") + r.error;
        });
        return QTest::qWaitFor([&] { return answered; }, 30000) ? out : QStringLiteral("no answer");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("Pdf_1"));
        QVERIFY(QDir().mkpath(m_folder));
        // Each inner list is one page. The egg word is on page 1 once and on page 2 twice, and
        // dill is on pages 1 and 4; the expected results below depend on this.
        QVERIFY(TestPdf::write(pdf(QStringLiteral("lunch")), {
                                                                 {QStringLiteral("Räksallad med ägg och dill")},
                                                                 {QStringLiteral("ÄGG från gården, ägg i kartong")},
                                                                 {QStringLiteral("Kaffe mellanrost 500 g")},
                                                                 {QStringLiteral("Dill och lax")},
                                                             }));
        QVERIFY(TestPdf::write(pdf(QStringLiteral("fest")), {{QStringLiteral("Smörgåstårta med räkor")}}));
        m_index = std::make_unique<TextIndex>(m_dir.filePath(QStringLiteral("TextIndex.sqlite")));
        // The folder is new, so there is no index file yet and open must report that it made one.
        QCOMPARE(m_index->open(), TextIndex::Opened::Created);
        for (const QString &path : SearchService::staleFiles(*m_index, m_folder, nullptr))
            QVERIFY(SearchService::indexFile(*m_index, path));
    }

    void matching_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected"); // file:page of each page found, across the folder
        QTest::newRow("accents ignored") << "raksallad" << "lunch:1";
        QTest::newRow("letter case ignored") << "RÄKSALLAD" << "lunch:1";
        // Page 2 has the word twice but is listed once, since a folder search gives pages;
        // searchFile gives every hit.
        QTest::newRow("capitals with accents") << "ÄGG" << "lunch:1 lunch:2";
        QTest::newRow("no accents, lower case") << "agg" << "lunch:1 lunch:2";
        QTest::newRow("words in order") << "räksallad dill" << "lunch:1";
        QTest::newRow("words in any order") << "dill räksallad" << "lunch:1";
        // Both words are in lunch.pdf, but on pages 4 and 1. A hit needs them on the same page.
        QTest::newRow("every word on the page") << "lax räksallad" << "";
        QTest::newRow("last word a prefix") << "räk" << "fest:1 lunch:1";
        QTest::newRow("prefix while typing more words") << "dill räks" << "lunch:1";
        // Here "räks" is not the last word, so it must match a whole word, and no page has one.
        // Turned round, as in the row above, it matches "Räksallad".
        QTest::newRow("only the last word a prefix") << "räks dill" << "";
        QTest::newRow("prefix across pages") << "kaff" << "lunch:3";
        QTest::newRow("no hit") << "zebrahund" << "";
        // As an operator, OR would find dill on pages 1 and 4. As a plain word it is on no page,
        // and the unclosed quote must not cause an error.
        QTest::newRow("operators are words") << "dill OR \"lax" << "";
        // Read as a column filter this would find the pages with dill; read as text it finds
        // nothing, as no page has the word "body".
        QTest::newRow("column syntax is no filter") << "body:dill" << "";
        QTest::newRow("nothing searchable") << "  * \" - " << "";
    }

    void matching()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        const QVector<TextIndex::Hit> hits = m_index->searchFolder(typed, m_folder);
        // Checked before the hits, because a failed query could otherwise pass in the rows that
        // expect an empty result.
        QVERIFY2(m_index->lastError().isEmpty(), qPrintable(m_index->lastError()));
        QCOMPARE(listed(hits), expected);
    }

    // Every hit in one file, each with its word as the page writes it, the
    // word marked in its context, and its place among the word's hits.
    void hitsInFile()
    {
        const QVector<TextIndex::Hit> hits = m_index->searchFile(QStringLiteral("agg"), pdf(QStringLiteral("lunch")));
        QCOMPARE(listed(hits), QStringLiteral("lunch:1 lunch:2 lunch:2"));
        QCOMPARE(hits.at(0).word, QStringLiteral("ägg"));
        QCOMPARE(hits.at(1).word, QStringLiteral("ÄGG"));
        // The count starts again on each page: this is the file's second hit but the first on page
        // 2.
        QCOMPARE(hits.at(1).occurrence, 0);
        QCOMPARE(hits.at(2).word, QStringLiteral("ägg"));
        QCOMPARE(hits.at(2).occurrence, 1); // "ÄGG" before it counts: the viewer ignores letter case
        QVERIFY2(hits.at(2).context.contains(QStringLiteral("i kartong")), qPrintable(hits.at(2).context));
        // The page has the word twice, yet only the hit's own word is marked, so a reader can tell
        // which one is meant.
        QCOMPARE(hits.at(2).context.count(QChar(TextIndex::MarkStart)), 1);
        QVERIFY(hits.at(2).context.contains(QString(QChar(TextIndex::MarkStart)) + QStringLiteral("ägg") +
                                            QChar(TextIndex::MarkEnd)));
        QCOMPARE(TextIndex::plain(hits.at(1).context), QStringLiteral("ÄGG från gården, ägg i kartong"));
        // The other file's hits are not this file's.
        QVERIFY(m_index->searchFile(QStringLiteral("räkor"), pdf(QStringLiteral("lunch"))).isEmpty());
        QCOMPARE(m_index->pageTexts(pdf(QStringLiteral("lunch")), TextIndex::stampOf(pdf(QStringLiteral("lunch")))).size(), 4);
    }

    void following_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("opened");      // how the index opened after a restart; -1: no restart
        QTest::addColumn<QString>("expected"); // what gurka, tomat and paprika find afterwards
        const int none = -1;
        QTest::newRow("arrives") << "arrive" << none << "gurka=a:1 tomat=b:1 paprika=";
        // The new a.pdf has paprika on its second page and no gurka, so the old page's words must
        // leave the index as the new ones enter.
        QTest::newRow("replaced") << "replace" << none << "gurka= tomat= paprika=a:2";
        QTest::newRow("removed") << "remove" << none << "gurka= tomat= paprika=";
        QTest::newRow("kept over a restart") << "restart" << int(TextIndex::Opened::Ready)
                                             << "gurka=a:1 tomat= paprika=";
        // Nobody reports this change to the service; it has to notice it when it follows the
        // folder again.
        QTest::newRow("replaced while closed") << "replace-closed" << int(TextIndex::Opened::Ready)
                                               << "gurka= tomat= paprika=a:2";
        QTest::newRow("removed while closed") << "remove-closed" << int(TextIndex::Opened::Ready)
                                              << "gurka= tomat= paprika=";
        QTest::newRow("index file deleted") << "delete-index" << int(TextIndex::Opened::Created)
                                            << "gurka=a:1 tomat= paprika=";
        // A file that is not a database is reported as Rebuilt, while an emptied one counts as
        // Created, since SQLite takes a file of zero length for a new database. In both cases the
        // words come back from the PDFs.
        QTest::newRow("index file damaged") << "corrupt-index" << int(TextIndex::Opened::Rebuilt)
                                            << "gurka=a:1 tomat= paprika=";
        QTest::newRow("index file emptied") << "truncate-index" << int(TextIndex::Opened::Created)
                                            << "gurka=a:1 tomat= paprika=";
    }

    void following()
    {
        QFETCH(QString, change);
        QFETCH(int, opened);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Pdf_2")), indexFile = dir.filePath(QStringLiteral("i.sqlite"));
        const QString a = folder + QStringLiteral("/a.pdf"), b = folder + QStringLiteral("/b.pdf");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(TestPdf::write(a, {{QStringLiteral("Gurka från Skåne")}}));

        auto service = std::make_unique<SearchService>();
        service->open(indexFile);
        service->follow(folder);
        QVERIFY(settle(*service));
        // Proves that gurka was indexed before the change. Otherwise the rows that expect it to be
        // gone could pass with an index that never held it.
        QCOMPARE(foundThrough(*service, QStringLiteral("gurka"), folder), QStringLiteral("a:1"));

        const auto replaceA = [&] {
            // Another size, so that the change shows whatever the clock's resolution.
            return TestPdf::write(a, {{QStringLiteral("Inget här")}, {QStringLiteral("Paprika röd, gul och grön")}});
        };
        // In the three live cases the file is changed first and reported afterwards, so that the
        // service finds the new state when it looks.
        if (change == QLatin1String("arrive")) {
            QVERIFY(TestPdf::write(b, {{QStringLiteral("Tomat på kvist")}}));
            service->fileChanged(b);
        } else if (change == QLatin1String("replace")) {
            QVERIFY(replaceA());
            service->fileChanged(a);
        } else if (change == QLatin1String("remove")) {
            QVERIFY(QFile::remove(a));
            service->fileRemoved(a);
        } else {
            // Ends the service before any file is touched, so the change happens while the index
            // is closed and nothing is following the folder.
            service.reset();
            if (change == QLatin1String("replace-closed"))
                QVERIFY(replaceA());
            else if (change == QLatin1String("remove-closed"))
                QVERIFY(QFile::remove(a));
            else if (change == QLatin1String("delete-index"))
                QVERIFY(QFile::remove(indexFile));
            else if (change == QLatin1String("corrupt-index"))
                QVERIFY(TestFiles::write(indexFile, QByteArray(8192, '\x5a')));
            else if (change == QLatin1String("truncate-index"))
                QVERIFY(TestFiles::write(indexFile, QByteArray()));
            service = std::make_unique<SearchService>();
            // Connected before open is called, so the signal cannot be missed.
            QSignalSpy openedSpy(service.get(), &SearchService::opened);
            service->open(indexFile);
            service->follow(folder);
            // wait only notices a signal that arrives while it runs; the count covers one that
            // came during open or follow.
            QVERIFY(openedSpy.wait(30000) || openedSpy.count() == 1);
            QCOMPARE(int(openedSpy.at(0).at(0).value<TextIndex::Opened>()), opened);
        }
        // Both paths meet here: indexing must be finished before the searches, or they would see
        // the state before the change.
        QVERIFY(settle(*service));
        QStringList found;
        for (const char *word : {"gurka", "tomat", "paprika"})
            found << QString::fromLatin1(word) + QLatin1Char('=') +
                         foundThrough(*service, QString::fromLatin1(word), folder);
        QCOMPARE(found.join(QLatin1Char(' ')), expected);
    }

    // Typing quickly: only the latest words are answered.
    void latestQuestionAnswered()
    {
        SearchService service;
        // The index was filled by initTestCase, so the service only opens the file and follows no
        // folder.
        service.open(m_index->file());
        QStringList answers;
        // The three questions are asked without returning to the event loop, as when keys are
        // pressed faster than answers come.
        for (const char *typed : {"r", "rä", "räk"})
            service.searchFolder(QString::fromUtf8(typed), m_folder,
                                 [&](const SearchService::Results &r) { answers << r.typed; });
        QTRY_VERIFY(answers.contains(QStringLiteral("räk")));
        // An earlier question may still have been answered, but at this point no answer may stand
        // after the one for "räk".
        QCOMPARE(answers.last(), QStringLiteral("räk"));
    }
};

// Drawing text into a PDF needs Qt's fonts, and so a GUI application object, which the guiless
// main does not create.
QTEST_MAIN(TestTextIndex)
#include "tst_textindex.moc"
