// The print flow against the harness database, the print marks on a server
// folder (FakeMarkServer) and a viewer that answers as told: the page list,
// the record, the marks and their upload, the rebuild, every way the flow
// ends early, and a record the database does not take kept in the print
// journal and sent once.

#include "FakeMarkServer.h"
#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "TestFiles.h"
#include "base/AppContext.h"
#include "base/HandlerGuard.h"
#include "db/DatabaseError.h"
#include "db/ServiceDatabase.h"
#include "session/PrintFlow.h"
#include "session/PrintMarks.h"
#include "session/PrintRecorder.h"
#include "store/PublicationList.h"

#include <QtTest>

namespace {

// The list shows each publication by the word after the country code, so this file appears as
// "vecka" and the next one as "gammal". The local and server mark files hold the complete file
// names, one to a line.
const QString kPub = QStringLiteral("!_!_!_0046_vecka_20210301_20210331_1001_standard_.pdf");
const QString kOld = QStringLiteral("!_!_!_0046_gammal_20210301_20210331_1001_standard_.pdf");
const QString kOther = QStringLiteral("!_!_!_0046_annan_20210301_20210331_1001_standard_.pdf");
// The fixed clock returns this moment, so the row and the journal entry can be compared with it
// exactly. It has no fraction of a second, so nothing is lost if a store keeps whole seconds only.
const QDateTime kNow(QDate(2021, 3, 15), QTime(14, 30, 5));

// Stands in for the document viewer and calls done before printDialog() or print() returns. The
// whole flow, with recording and rebuild, has therefore finished when run() returns, and a test
// can check results without an event loop.
class FakeViewer : public PrintFlow::Viewer
{
public:
    int pages = 9;
    QSet<int> marked; // 0-based
    // 1 makes the flow record the print. The tests also use 0 and -1, after which nothing may be
    // recorded.
    int result = 1;   // what printing returns
    // A full path, while the marks and the journal entry carry only the file name.
    QString file;
    QStringList calls;

    int pageCount() override { return pages; }
    bool isPageSelected(int index) override { return marked.contains(index); }
    int selectedPageCount() override { return int(marked.size()); }
    void printDialog(Done done) override
    {
        calls << QStringLiteral("PrintDialog");
        done(result);
    }
    // Answers 1 whatever result holds, so a selection print that is to be cancelled or fail does
    // so in print(), after the setup went through.
    int printerSetup() override
    {
        calls << QStringLiteral("PrinterSetup");
        return 1;
    }
    void print(const QString &pageList, Done done) override
    {
        calls << QStringLiteral("Print ") + pageList;
        done(result);
    }
    QString fileName() const override { return file; }
};

} // namespace

using TestFiles::crlf;

// Each test gets a new folder, context, server, recorder and flow from init(), while the database
// and its connection in m_db live on through all tests. Whatever a test changes in the database
// beyond the print rows must be undone by that test.
class tst_PrintFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pageList_data();
    void pageList();
    void recorded_data();
    void recorded();
    void nothingForCancelledPrint_data();
    void nothingForCancelledPrint();
    void databaseFailureJournaled_data();
    void databaseFailureJournaled();
    void markFileErrorEndsFlow();
    void sizeCheckErrorEndsFlow();
    void markFileNotFetched_data();
    void markFileNotFetched();
    void pendingMarkGoesUpLater();

private:
    // The path is built from the state set in init(): publicationPath, then "reg/p_", the store id
    // and the customer id. If those values change there, this path and localFile() must follow.
    QString serverFile() const
    {
        return m_server->serverPath(QStringLiteral("/1001/0046/reg/p_12_1001.txt"));
    }
    QString localFile() const { return m_tmp->path() + QStringLiteral("/data/reg_1001/p_12_1001.txt"); }
    // Counts through the harness rather than m_db, so it also works after the recorder or a test
    // has dropped that connection.
    int rows()
    {
        return m_tdb.value(TestDatabase::Store, QStringLiteral("SELECT COUNT(*) FROM Lumivara_AddPrint"))
            .toInt();
    }
    // The flow as the window runs it: errors end up in the error box.
    ServiceDatabase &database();
    // Uses a new PrintJournal on the data folder at each call, so the answer does not lean on
    // anything the recorder holds.
    QVector<PrintJournal::Entry> journal() const
    {
        return PrintJournal(m_ctx->state.dataFolder).read().entries;
    }
    // Returns true when the click handler ran to its end and false when an error stopped it. The
    // error text is then found in m_prompt.
    bool run()
    {
        return HandlerGuard::run(*m_ctx, [this] { m_flow->onPrintClicked(); });
    }

    TestDatabase m_tdb;
    // Null until database() opens it, and again after the recorder's callback or a test resets it.
    // The next call to database() then connects anew.
    std::unique_ptr<ServiceDatabase> m_db;
    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<AppContext> m_ctx;
    ScriptedPrompt m_prompt;
    NullStatusLine m_status;
    FixedClock m_clock{kNow};
    std::unique_ptr<FakeMarkServer> m_server;
    std::unique_ptr<PrintMarks> m_marks;
    std::unique_ptr<PublicationList> m_list;
    FakeViewer m_viewer;
    std::unique_ptr<PrintRecorder> m_recorder;
    std::unique_ptr<PrintFlow> m_flow;
    QList<PrintOutcome> m_outcomes; // of the recorder, one a print
    // Read by database() only when it has to open a connection, so it has no effect while m_db is
    // still set.
    bool m_databaseOutOfReach = false;
    QList<int> m_rebuilds;      // tabs the list was rebuilt for
    QStringList m_printedShown; // printed rows of the last rebuild
};

void tst_PrintFlow::initTestCase()
{
    QVERIFY2(m_tdb.create(QStringLiteral("printflow")), qPrintable(m_tdb.errorString()));
    // Connects before the first test. A database that cannot be opened then fails here, and not
    // inside a print, where the recorder would put the row in the journal and hide the cause.
    database();
}

// The databases, opened afresh after the recorder found their connection broken.
ServiceDatabase &tst_PrintFlow::database()
{
    // An existing object is handed out without a check that its connection still works. A broken
    // one is replaced only after someone has reset m_db.
    if (!m_db) {
        Deployment deploy = m_tdb.deployment();
        if (m_databaseOutOfReach)
            deploy.dbPort = 1; // nothing listens there
        auto db = std::make_unique<ServiceDatabase>(deploy, 5);
        const ServiceDatabase::OpenResult opened = db->open();
        if (!opened.ok)
            throw DatabaseError::unreachable(opened.object, opened.driverText);
        // Kept only after a successful open. A failed attempt throws with m_db still null, so a
        // later call tries again and never gets a half-opened object.
        m_db = std::move(db);
    }
    return *m_db;
}

// Builds the objects in order of dependence: state and context first, then server, marks and list,
// then recorder and flow, which hold references to the earlier ones. It ends with one list build
// so that each test starts with local and server marks alike.
void tst_PrintFlow::init()
{
    HandlerGuard::reset();
    // The table outlasts the single test, and the row counts in the tests start from zero.
    QVERIFY(m_tdb.exec(TestDatabase::Store, QStringLiteral("DELETE FROM Lumivara_AddPrint")));
    m_tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_tmp->isValid());
    m_ctx = std::make_unique<AppContext>();
    AppState &s = m_ctx->state;
    s.customerId = QStringLiteral("1001");
    s.storeId = QStringLiteral("12");
    s.publicationPath = QStringLiteral("/1001/0046/");
    s.dataFolder = m_tmp->path() + QStringLiteral("/data");
    s.storeName = QStringLiteral("Butik Tolv");
    // The trailing space has to reach both the row and the journal entry. The tests compare with
    // "0046 ", so trimming on the way would fail them.
    s.country = QStringLiteral("0046 "); // as stored
    m_ctx->prompt = &m_prompt;
    m_ctx->status = &m_status;
    m_ctx->clock = &m_clock;
    m_prompt.shown.clear();

    const QString pubFolder = s.dataFolder + QStringLiteral("/Pdf_1001/");
    // Writing a mark needs this folder to exist, which markFileErrorEndsFlow() uses by removing
    // it.
    QVERIFY(QDir().mkpath(s.dataFolder + QStringLiteral("/reg_1001")));
    for (const QString &name : {kPub, kOld, kOther})
        WRITE_FILE(pubFolder + name, "%PDF-1.4\n");
    QVERIFY(QDir().mkpath(m_tmp->path() + QStringLiteral("/server/1001/0046/reg")));
    m_server = std::make_unique<FakeMarkServer>(m_tmp->path() + QStringLiteral("/server"));
    m_marks = std::make_unique<PrintMarks>(*m_ctx, *m_server);
    m_list = std::make_unique<PublicationList>(*m_ctx);

    // Replaces the contents of the same object, which clears the marked pages, the result and the
    // recorded calls of the test before.
    m_viewer = FakeViewer();
    m_viewer.file = pubFolder + kPub;
    m_rebuilds.clear();
    m_printedShown.clear();
    PrintFlow::List list;
    // The number is only passed through: it comes back as print.tab and lands in m_rebuilds. The
    // rebuild below lists Aktuella whatever tab it is given.
    list.selectedTab = [] { return 2; };
    // Stays "vecka" even when a test points the viewer at another file, so the name in the row
    // comes from the list and the mark from the file.
    list.currentName = [] { return QStringLiteral("vecka"); };
    // The marks are fetched before the list is built, since they are an argument of that call.
    // After a print, the printed rows therefore reflect the marks as they stand after the upload.
    auto rebuild = [this](int tab) {
        m_rebuilds << tab;
        m_printedShown.clear();
        for (const PublicationRow &row : m_list
                                             ->rebuild(PublicationList::Aktuella, QStringLiteral("*.*"),
                                                       m_marks->fetchForList(PublicationList::Aktuella))
                                             .rows) {
            if (row.printed)
                m_printedShown << row.name;
        }
    };
    // As the window records: the recorder, then the list for the print's tab.
    m_recorder = std::make_unique<PrintRecorder>(
        *m_ctx, *m_marks, [this]() -> ServiceDatabase & { return database(); }, [this] { m_db.reset(); });
    m_outcomes.clear();
    // When record() throws, neither an outcome is added nor the list rebuilt, and the error passes
    // on to HandlerGuard. The tests for errors rely on this when they expect m_rebuilds to be
    // empty.
    m_flow = std::make_unique<PrintFlow>(*m_ctx, m_viewer, list, [this, rebuild](const PrintRecord &print) {
        m_outcomes << m_recorder->record(print);
        rebuild(print.tab);
    });

    // The list was built before: the server's marks are the local copy.
    WRITE_FILE(serverFile(), crlf({kOld}));
    m_list->rebuild(PublicationList::Aktuella, QStringLiteral("*.*"),
                    m_marks->fetchForList(PublicationList::Aktuella));
    // Confirms the starting point: without an equal local copy, the later checks of what a print
    // adds would mean nothing.
    QCOMPARE(TestFiles::read(localFile()), crlf({kOld}));
    m_server->downloads = 0;
}

// Takes things down in reverse order of creation, because the flow uses the recorder, the recorder
// uses the marks, and these use the context. The temporary folder goes last, and m_db stays open
// for the next test.
void tst_PrintFlow::cleanup()
{
    m_flow.reset();
    m_recorder.reset();
    m_list.reset();
    m_marks.reset();
    m_server.reset();
    m_ctx.reset();
    m_tmp.reset();
}

// Pages are listed from the highest down, each followed by a comma, whatever order they were
// marked in. The row with 12, 10 and 1 makes sure that pages are counted and not digits.
void tst_PrintFlow::pageList_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<QList<int>>("marked"); // 1-based
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("count");
    QTest::newRow("none") << 9 << QList<int>{} << QString() << 0;
    QTest::newRow("1 and 3") << 3 << QList<int>{1, 3} << QStringLiteral("3,1,") << 2;
    QTest::newRow("2, 5, 7") << 9 << QList<int>{5, 2, 7} << QStringLiteral("7,5,2,") << 3;
    QTest::newRow("two digits") << 12 << QList<int>{12, 10, 1} << QStringLiteral("12,10,1,") << 3;
    QTest::newRow("last only") << 9 << QList<int>{9} << QStringLiteral("9,") << 1;
}

void tst_PrintFlow::pageList()
{
    QFETCH(int, pages);
    QFETCH(QList<int>, marked);
    QFETCH(QString, list);
    QFETCH(int, count);
    // PageList asks with indexes from 0 and writes page numbers from 1. With 3 pages and 1 and 3
    // marked, indexes 0 and 2 answer true and the list is "3,1,".
    QCOMPARE(PrintFlow::PageList(pages, [&](int i) { return marked.contains(i + 1); }), list);
    QCOMPARE(PrintFlow::pageListCount(list), count);
}

// For a whole document the page column holds the page count, "9", and for a selection the list
// with its trailing comma. Page 9 alone gives "9,", which together with the hole flag keeps it
// apart from a whole document of nine pages.
void tst_PrintFlow::recorded_data()
{
    QTest::addColumn<QList<int>>("marked"); // 0-based
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("printPage");
    QTest::addColumn<bool>("hole");
    QTest::addColumn<int>("printedPages");
    QTest::newRow("whole document") << QList<int>{} << QStringList{QStringLiteral("PrintDialog")}
                                    << QStringLiteral("9") << true << 9;
    // The viewer's indexes 1, 4 and 6 are pages 2, 5 and 7. A selection goes through the printer
    // setup and then print(), without the dialog.
    QTest::newRow("pages 2, 5, 7") << QList<int>{1, 4, 6}
                                   << QStringList{QStringLiteral("PrinterSetup"),
                                                  QStringLiteral("Print 7,5,2,")}
                                   << QStringLiteral("7,5,2,") << false << 3;
    QTest::newRow("page 9") << QList<int>{8}
                            << QStringList{QStringLiteral("PrinterSetup"), QStringLiteral("Print 9,")}
                            << QStringLiteral("9,") << false << 1;
}

// A print the viewer reports done: one row with the ten values, the mark
// added to the server's marks, the remembered tab rebuilt showing it.
void tst_PrintFlow::recorded()
{
    QFETCH(QList<int>, marked);
    QFETCH(QStringList, calls);
    QFETCH(QString, printPage);
    QFETCH(bool, hole);
    QFETCH(int, printedPages);
    m_viewer.marked = QSet<int>(marked.begin(), marked.end());

    QVERIFY(run());
    QCOMPARE(m_viewer.calls, calls);
    QVERIFY(m_prompt.shown.isEmpty());

    const QList<QVariantMap> rows =
        m_tdb.rows(TestDatabase::Store, QStringLiteral("SELECT * FROM Lumivara_AddPrint"));
    QCOMPARE(rows.size(), 1);
    const QVariantMap &r = rows.first();
    QCOMPARE(r.value(QStringLiteral("AP_CID")).toString(), QStringLiteral("1001"));
    QCOMPARE(r.value(QStringLiteral("AP_StoreId")).toString(), QStringLiteral("12"));
    QCOMPARE(r.value(QStringLiteral("AP_StoreName")).toString(), QStringLiteral("Butik Tolv"));
    QCOMPARE(r.value(QStringLiteral("AP_PrintDate")).toDateTime(), kNow);
    QCOMPARE(r.value(QStringLiteral("AP_PrintPage")).toString(), printPage);
    QCOMPARE(r.value(QStringLiteral("AP_HolePage")).toInt(), hole ? 1 : 0);
    // The document's page count, also when only some of its pages were printed.
    QCOMPARE(r.value(QStringLiteral("AP_TotNoPages")).toInt(), 9);
    QCOMPARE(r.value(QStringLiteral("AP_PrintedNoPages")).toInt(), printedPages);
    QCOMPARE(r.value(QStringLiteral("AP_AddName")).toString(), QStringLiteral("vecka"));
    QCOMPARE(r.value(QStringLiteral("AP_Country")).toString(), QStringLiteral("0046 "));

    // The new mark is appended, and the line that the server already had stays first.
    QCOMPARE(TestFiles::read(serverFile()), crlf({kOld, kPub}));
    QCOMPARE(m_server->sends, 1);
    QCOMPARE(m_rebuilds, QList<int>{2});
    // "gammal" was marked on the server beforehand and "vecka" by this print. The third
    // publication in the folder has no mark and must not appear.
    QCOMPARE(m_printedShown, (QStringList{QStringLiteral("gammal"), QStringLiteral("vecka")}));
    QVERIFY(m_marks->pending().isEmpty()); // the server's copy holds it
}

void tst_PrintFlow::nothingForCancelledPrint_data()
{
    QTest::addColumn<QList<int>>("marked");
    QTest::addColumn<int>("result");
    QTest::newRow("dialog cancelled") << QList<int>{} << 0;
    QTest::newRow("dialog print failed") << QList<int>{} << -1;
    QTest::newRow("selection cancelled") << QList<int>{1, 4} << 0;
    QTest::newRow("selection failed") << QList<int>{1, 4} << -1;
}

// Neither the local marks nor the server's may change, which shows that nothing is written before
// the viewer has reported its result.
void tst_PrintFlow::nothingForCancelledPrint()
{
    QFETCH(QList<int>, marked);
    QFETCH(int, result);
    m_viewer.marked = QSet<int>(marked.begin(), marked.end());
    m_viewer.result = result;
    QVERIFY(run());
    QCOMPARE(rows(), 0);
    QCOMPARE(TestFiles::read(localFile()), crlf({kOld}));
    QCOMPARE(TestFiles::read(serverFile()), crlf({kOld}));
    QCOMPARE(m_server->sends, 0);
    QVERIFY(m_marks->pending().isEmpty());
    QVERIFY(m_rebuilds.isEmpty());
    QVERIFY(m_prompt.shown.isEmpty());
}

void tst_PrintFlow::databaseFailureJournaled_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("rowArrivedMeanwhile"); // a run ended after its insert, before the journal knew
    QTest::newRow("insert refused") << QStringLiteral("refused") << false;
    QTest::newRow("connection dropped") << QStringLiteral("dropped") << false;
    QTest::newRow("database out of reach") << QStringLiteral("unreachable") << false;
    QTest::newRow("row there before the journal is sent") << QStringLiteral("refused") << true;
}

// The insert fails: the print is not reported as recorded and no error ends
// the flow; its row waits in the print journal with every value the row
// needs, its mark goes up as usual. Sent once the database takes it again:
// one row with the values a recorded print has, the journal empty, and
// sending again changes nothing.
void tst_PrintFlow::databaseFailureJournaled()
{
    QFETCH(QString, failure);
    QFETCH(bool, rowArrivedMeanwhile);
    if (failure == QLatin1String("refused")) {
        // The trigger makes the insert fail while the connection stays usable, unlike the two
        // other failures.
        QVERIFY(m_tdb.exec(
            TestDatabase::Store,
            QStringLiteral("CREATE TRIGGER addprint_refused BEFORE INSERT ON Lumivara_AddPrint FOR "
                           "EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'utskrift nekad'")));
    } else if (failure == QLatin1String("dropped")) {
        // m_db is left set, so the recorder is handed an object whose connection is already dead
        // and meets the failure during its work.
        QVERIFY(m_tdb.killClientConnections(TestDatabase::Store));
    } else {
        // The open connection has to go as well, or database() would return it without looking at
        // the flag. Opening then throws while the recorder asks for the database.
        m_db.reset();
        m_databaseOutOfReach = true;
    }
    m_viewer.marked = {1, 4, 6};
    // The result is checked only after the trigger is dropped and the flag cleared. A failing
    // QVERIFY leaves the function at once, and the trigger would then refuse the inserts of later
    // tests too.
    const bool ok = run();
    if (failure == QLatin1String("refused"))
        QVERIFY(m_tdb.exec(TestDatabase::Store, QStringLiteral("DROP TRIGGER addprint_refused")));
    m_databaseOutOfReach = false;
    QVERIFY(ok);
    QVERIFY2(m_prompt.shown.isEmpty(),
             qPrintable(m_prompt.texts(QStringLiteral("error")).join(QLatin1Char('\n'))));
    QCOMPARE(m_outcomes.size(), 1);
    QCOMPARE(m_outcomes.first().record, PrintOutcome::Record::Journaled);
    QCOMPARE(rows(), 0);
    QCOMPARE(m_rebuilds, QList<int>{2});
    QCOMPARE(TestFiles::read(serverFile()), crlf({kOld, kPub}));

    // Held in a variable because journal() returns by value and the reference below points into
    // it.
    QVector<PrintJournal::Entry> waiting = journal();
    QCOMPARE(waiting.size(), 1);
    const PrintJournal::Entry &e = waiting.first();
    QCOMPARE(e.customerId, QStringLiteral("1001"));
    QCOMPARE(e.storeId, QStringLiteral("12"));
    QCOMPARE(e.storeName, QStringLiteral("Butik Tolv"));
    QCOMPARE(e.country, QStringLiteral("0046 "));
    QCOMPARE(e.publicationName, QStringLiteral("vecka"));
    QCOMPARE(e.pages, QStringLiteral("7,5,2,"));
    QCOMPARE(e.wholeDocument, false);
    QCOMPARE(e.totalPages, 9);
    QCOMPARE(e.printedPages, 3);
    QCOMPARE(e.printDate, kNow);
    QCOMPARE(e.printedFile, kPub);
    QVERIFY(!e.rowSent);

    // This row has the customer, store, publication name and time of the waiting entry, but none
    // of the other values. The comparison of all ten columns further down is therefore skipped for
    // it.
    if (rowArrivedMeanwhile) {
        QVERIFY(m_tdb.exec(TestDatabase::Store,
                           QStringLiteral("INSERT INTO Lumivara_AddPrint (AP_CID, AP_StoreId, AP_AddName, "
                                          "AP_PrintDate) VALUES ('1001', '12', 'vecka', :at)"),
                           {{QStringLiteral("at"), kNow}}));
    }
    const PrintRecorder::Replay sent = m_recorder->sendJournal();
    QVERIFY2(sent.failure.isEmpty(), qPrintable(sent.failure));
    QCOMPARE(sent.waiting, 1);
    QCOMPARE(sent.left, 0);
    // An entry whose row is already in the table counts as sent too: it leaves the journal, and
    // the table still holds one row.
    QCOMPARE(sent.sent, 1);
    QVERIFY(journal().isEmpty());
    // The journal file is removed when its last entry is gone, not left behind empty.
    QVERIFY(!QFile::exists(PrintJournal(m_ctx->state.dataFolder).path()));
    // This local variable hides the method of the same name, hence this->rows() further down.
    const QList<QVariantMap> rows =
        m_tdb.rows(TestDatabase::Store, QStringLiteral("SELECT * FROM Lumivara_AddPrint"));
    QCOMPARE(rows.size(), 1);
    if (!rowArrivedMeanwhile) {
        const QVariantMap &r = rows.first();
        QCOMPARE(r.value(QStringLiteral("AP_CID")).toString(), QStringLiteral("1001"));
        QCOMPARE(r.value(QStringLiteral("AP_StoreId")).toString(), QStringLiteral("12"));
        QCOMPARE(r.value(QStringLiteral("AP_StoreName")).toString(), QStringLiteral("Butik Tolv"));
        QCOMPARE(r.value(QStringLiteral("AP_PrintDate")).toDateTime(), kNow);
        QCOMPARE(r.value(QStringLiteral("AP_PrintPage")).toString(), QStringLiteral("7,5,2,"));
        QCOMPARE(r.value(QStringLiteral("AP_HolePage")).toInt(), 0);
        QCOMPARE(r.value(QStringLiteral("AP_TotNoPages")).toInt(), 9);
        QCOMPARE(r.value(QStringLiteral("AP_PrintedNoPages")).toInt(), 3);
        QCOMPARE(r.value(QStringLiteral("AP_AddName")).toString(), QStringLiteral("vecka"));
        QCOMPARE(r.value(QStringLiteral("AP_Country")).toString(), QStringLiteral("0046 "));
    }
    // Sending the journal concerns the row only. The mark went up with the print and must not be
    // added a second time.
    QCOMPARE(TestFiles::read(serverFile()), crlf({kOld, kPub}));

    QCOMPARE(m_recorder->sendJournal().sent, 0);
    QCOMPARE(this->rows(), 1);
    // The database takes the next print again.
    QVERIFY(run());
    QCOMPARE(m_outcomes.last().record, PrintOutcome::Record::Recorded);
    // The clock stands still, so this print has the same customer, store, name and time as the row
    // already there, and still gets its own row. Matching against existing rows belongs to sending
    // the journal, not to a direct print.
    QCOMPARE(this->rows(), 2);
}

// With the folder for the local marks gone, writing the mark fails. No row and no upload follow,
// so the mark is written before either of them is attempted.
void tst_PrintFlow::markFileErrorEndsFlow()
{
    QVERIFY(QDir(m_ctx->state.dataFolder + QStringLiteral("/reg_1001")).removeRecursively());
    QVERIFY(!run());
    QCOMPARE(m_prompt.texts(QStringLiteral("error")).size(), 1);
    QVERIFY(
        m_prompt.texts(QStringLiteral("error")).first().startsWith(QLatin1String("Kan inte skriva filen")));
    QCOMPARE(rows(), 0);
    QCOMPARE(m_server->sends, 0);
    QVERIFY(m_rebuilds.isEmpty());
}

// The size check fails after the upload: the row stays, the list is not rebuilt.
void tst_PrintFlow::sizeCheckErrorEndsFlow()
{
    m_server->sizeThrows = true;
    QVERIFY(!run());
    // The server's own text reaches the error box unchanged.
    QCOMPARE(m_prompt.texts(QStringLiteral("error")), QStringList{QStringLiteral("500 SIZE failed")});
    QCOMPARE(rows(), 1);
    QCOMPARE(m_server->sends, 1);
    QVERIFY(m_rebuilds.isEmpty());
}

// The upload may go ahead when the server's copy was fetched, or when the server has no marks to
// lose. If the fetch fails and the size is not zero or cannot be told, the mark is held back. In
// the last two rows the server ends with the new mark alone, although the local copy also lists
// the old one, so the local copy is not what gets uploaded.
void tst_PrintFlow::markFileNotFetched_data()
{
    QTest::addColumn<QByteArray>("serverBefore"); // "<none>": no file
    QTest::addColumn<bool>("downloadsWorkAgain");
    QTest::addColumn<bool>("sizeUnsupported");
    QTest::addColumn<QByteArray>("serverAfter");
    QTest::addColumn<int>("sends");
    QTest::newRow("fetched again") << crlf({kOld}) << true << false << crlf({kOld, kPub}) << 1;
    QTest::newRow("still not fetched") << crlf({kOld}) << false << false << crlf({kOld}) << 0;
    QTest::newRow("server cannot tell") << crlf({kOld}) << false << true << crlf({kOld}) << 0;
    QTest::newRow("server has none") << QByteArray("<none>") << false << false << crlf({kPub}) << 1;
    QTest::newRow("server has an empty one") << QByteArray() << false << false << crlf({kPub}) << 1;
}

// The list's last fetch of the marks failed. The local copy then may lack the
// server's newest lines: it is fetched again before the upload, and without it
// nothing replaces a server copy that holds marks.
void tst_PrintFlow::markFileNotFetched()
{
    QFETCH(QByteArray, serverBefore);
    QFETCH(bool, downloadsWorkAgain);
    QFETCH(bool, sizeUnsupported);
    QFETCH(QByteArray, serverAfter);
    QFETCH(int, sends);
    // The marker text tells a missing file from an empty one, which are separate cases here.
    if (serverBefore == "<none>")
        QFile::remove(serverFile());
    else
        WRITE_FILE(serverFile(), serverBefore);
    const bool hadLocal = QFile::exists(localFile());
    const QByteArray localBefore = hadLocal ? TestFiles::read(localFile()) : QByteArray();
    // Makes the list's own fetch fail, so the print starts with a local copy that is known to be
    // possibly out of date.
    m_server->downloadsFail = true;
    m_list->rebuild(PublicationList::Aktuella, QStringLiteral("*.*"),
                    m_marks->fetchForList(PublicationList::Aktuella));
    // A fetch that failed leaves the local copy as it was.
    QCOMPARE(QFile::exists(localFile()), hadLocal);
    if (hadLocal)
        QCOMPARE(TestFiles::read(localFile()), localBefore);

    // Set after the rebuild, so that it decides only how the server behaves during the print and
    // the rebuild that follows it.
    m_server->downloadsFail = !downloadsWorkAgain;
    m_server->sizeUnsupported = sizeUnsupported;
    QVERIFY(run());
    QVERIFY(m_prompt.shown.isEmpty());
    QCOMPARE(rows(), 1);
    QCOMPARE(TestFiles::read(serverFile()), serverAfter);
    QCOMPARE(m_server->sends, sends);
    QCOMPARE(m_rebuilds, QList<int>{2});
    // Shown as printed either way; kept for a later upload when not sent.
    QVERIFY(m_printedShown.contains(QStringLiteral("vecka")));
    // Being sent is not enough for a mark to leave the pending ones: the server's copy must also
    // have been fetched again. When the server had no marks, the upload is made, but downloads
    // still fail and the mark stays pending.
    QCOMPARE(m_marks->pending().isEmpty(), sends == 1 && downloadsWorkAgain);
}

// A mark kept back goes up with the next print once the server's copy
// can be fetched, after the server's own lines.
void tst_PrintFlow::pendingMarkGoesUpLater()
{
    m_server->downloadsFail = true;
    m_list->rebuild(PublicationList::Aktuella, QStringLiteral("*.*"),
                    m_marks->fetchForList(PublicationList::Aktuella));
    QVERIFY(run());
    // The first print is recorded, but its mark is held back because the server's copy holds a
    // line and cannot be fetched.
    QCOMPARE(TestFiles::read(serverFile()), crlf({kOld}));

    m_server->downloadsFail = false;
    m_list->rebuild(PublicationList::Aktuella, QStringLiteral("*.*"),
                    m_marks->fetchForList(PublicationList::Aktuella));
    // Only the file changes. The second row gets the same publication name and time as the first,
    // so the test counts the rows and tells the prints apart by their marks.
    m_viewer.file = m_ctx->state.dataFolder + QStringLiteral("/Pdf_1001/") + kOther;
    QVERIFY(run());
    // The order is the server's own line, then the mark kept from the first print, then the new
    // one.
    QCOMPARE(TestFiles::read(serverFile()), crlf({kOld, kPub, kOther}));
    QCOMPARE(rows(), 2);
    QVERIFY(m_marks->pending().isEmpty());
}

// Supplies main(). The include after it is needed because the Q_OBJECT class is defined in a
// source file, so its generated code has to be compiled in here.
QTEST_MAIN(tst_PrintFlow)
#include "tst_printflow.moc"
