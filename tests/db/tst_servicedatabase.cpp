// The connections, the typed reads and writes of the three databases, the
// start-up loads, and what a database failure looks like, against the test
// MariaDB server.

#include "TestDatabase.h"
#include "base/AppContext.h"
#include "db/DatabaseError.h"
#include "db/DbLoads.h"
#include "db/ServiceDatabase.h"

#include <QTcpServer>
#include <QtTest>
#include <memory>

namespace {

// Each "-- @database" line names the database the statements below it belong to. Expected values
// in the tests lean on these rows: the first customer has two stores and two sort names, store 200
// has a trailing blank in its country and a NULL password, and store id 100 exists under both
// customers. The raw string keeps both backslashes of \\rtf1, and SQL's own escaping makes one of
// them.
const char *const kFixture = R"SQL(
-- @database customer
INSERT INTO Lumivara_Cid (Cid, CWpID, cWpUser) VALUES
  ('11111-22222-33333', '7', 'Kund Ett'),
  ('44444-55555-66666', '', 'Kund Två');
-- @database store
INSERT INTO Lumivara_Store (Scid, Sstore, Sname, Scountry, Sactive, Scity, Smail, Spassword, Ssort1, Ssort2) VALUES
  ('11111-22222-33333', '100', 'Butik A', 'SE', 1, 'Umeå', 'a@butik.example', 'hemligt', 'Stor', 'Norr'),
  ('11111-22222-33333', '200', 'Butik B', 'SE ', 0, 'Luleå', 'b@butik.example', NULL, 'Liten', 'Syd'),
  ('44444-55555-66666', '100', 'Annan butik', 'NO', 1, 'Oslo', '', NULL, '', '');
INSERT INTO Lumivara_SortName (Sort_CID, Sort_IDNo, Sort_Name) VALUES
  ('11111-22222-33333', '1', 'Profil'),
  ('11111-22222-33333', '2', 'Storlek');
INSERT INTO Lumivara_AddSort (AddSort_CID, AddSort_SortName) VALUES
  ('11111-22222-33333', 'Standard'),
  ('11111-22222-33333', 'Erbjudande'),
  ('11111-22222-33333', 'Affisch'),
  ('44444-55555-66666', 'Katalog');
INSERT INTO Lumivara_Print (P_CID, P_AddFileName, P_AddText) VALUES
  ('11111-22222-33333', 'vecka.pdf', '{\\rtf1 Första}'),
  ('11111-22222-33333', 'vecka.pdf', '{\\rtf1 Andra}'),
  ('11111-22222-33333', 'tom.pdf', NULL),
  ('44444-55555-66666', 'annan.pdf', '{\\rtf1 Annan kund}');
-- @database webshop
INSERT INTO wp_usermeta (user_id, meta_key, meta_value) VALUES ('7', 'billing_lmv_client', 'lösen');
)SQL";

// The SQL above spells the same two ids out, so script and constants have to change together.
const QString kCust1 = QStringLiteral("11111-22222-33333");
const QString kCust2 = QStringLiteral("44444-55555-66666");

} // namespace

// QtTest calls initTestCase() once, then init() and cleanup() around each test and around each row
// of a _data table. Every row therefore gets newly opened connections and a new application state,
// while the databases in m_tdb live through the whole run. Rows written by one test stay for the
// next unless it sets m_dirty. Server-side changes and checks go through m_tdb, so what the
// service reports is compared with what the tables hold.
class TstServiceDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void customerTableIsReadAtOpen();
    void openFailsWithTheDriverText_data();
    void openFailsWithTheDriverText();
    void unreachableServerGivesUpWithinTheTimeout();

    void valuesAreBoundNotPasted_data();
    void valuesAreBoundNotPasted();
    void customerLookupIsExact_data();
    void customerLookupIsExact();
    void storeRowAsStored();
    void printRecordIsWrittenAtOnce();
    void printFoundByItsNaturalKey_data();
    void printFoundByItsNaturalKey();
    void markStoreInstalledChangesOneRow();
    void descriptionOfThePublication_data();
    void descriptionOfThePublication();

    void dbConnectProgress();
    void dbInitReadLoadsTheCustomersStores();
    void dbInitAddSortFillsKinds_data();
    void dbInitAddSortFillsKinds();
    void getSortId_data();
    void getSortId();

    void changedTableIsReported_data();
    void changedTableIsReported();
    void killedConnectionIsReportedAndTheProgramGoesOn();
    void closedConnectionIsReported();

private:
    void openDb();

    // Declared ahead of m_db and so destroyed after it: the service's connections are gone before
    // the test databases are.
    TestDatabase m_tdb;
    AppContext m_ctx;
    std::unique_ptr<ServiceDatabase> m_db;
    // Set by a test before it changes fixture rows, so the reload in the next init() happens even
    // if a check ends the test early.
    bool m_dirty = false;
};

void TstServiceDatabase::initTestCase()
{
    // A failed check here makes QtTest skip all the tests, so none of them runs against databases
    // that were not set up.
    QVERIFY2(m_tdb.create(QStringLiteral("tst_servicedatabase")), qPrintable(m_tdb.errorString()));
    QVERIFY(m_tdb.loadScript(QString::fromUtf8(kFixture)));
}

void TstServiceDatabase::init()
{
    // Tests that change the fixture's rows ask for a fresh copy.
    if (m_dirty) {
        // Old rows go first, since loading the script on top of them would double the stores and
        // sort names that tests count. The flag is lowered last: a failed check returns early and
        // leaves it set, so the next init() tries again.
        QVERIFY(m_tdb.clear());
        QVERIFY(m_tdb.loadScript(QString::fromUtf8(kFixture)));
        m_dirty = false;
    }
    // Some tests set another customer id or sort names in the state; a new one keeps that from
    // reaching the next test.
    m_ctx.state = AppState();
    m_ctx.state.customerId = kCust1;
    // A failed check inside openDb() returns only from openDb(), but QtTest then skips the test
    // itself, because the failure was recorded during init().
    openDb();
}

void TstServiceDatabase::cleanup()
{
    // Closing here means that a reload in the next init() runs with no service connection open
    // from this test.
    m_db.reset();
}

void TstServiceDatabase::openDb()
{
    m_db = std::make_unique<ServiceDatabase>(m_tdb.deployment(), 5);
    const ServiceDatabase::OpenResult r = m_db->open();
    QVERIFY2(r.ok, qPrintable(r.object + QLatin1String(": ") + r.driverText));
}

void TstServiceDatabase::customerTableIsReadAtOpen()
{
    QVERIFY(m_db->isConnected(ServiceDatabase::Database::Customer));
    QVERIFY(m_db->isConnected(ServiceDatabase::Database::Store));
    QVERIFY(m_db->isConnected(ServiceDatabase::Database::WebShop));

    // The customer table is held as read at open: a customer added on the
    // server later is found by the next start, not by this run.
    m_dirty = true;
    // An id the fixture lacks, so the first service cannot have read it when init() opened it.
    const QString added = QStringLiteral("77777-77777-77777");
    QVERIFY(m_tdb.exec(TestDatabase::Customer,
                       QStringLiteral("INSERT INTO Lumivara_Cid (Cid, CWpID, cWpUser) VALUES (:c, '', 'Ny')"),
                       {{"c", added}}));
    QVERIFY(!m_db->customer(added));
    QVERIFY(m_db->customer(kCust1));

    // A second set of connections on the same server lives beside the first.
    const QStringList before = m_tdb.clientConnections(TestDatabase::Store);
    ServiceDatabase second(m_tdb.deployment(), 5);
    QVERIFY(second.open().ok);
    QVERIFY(second.customer(added));
    // Only ids missing from the earlier list count. With one connection open before and two after,
    // the first service's own id is in both lists and the result is 1, which shows that a service
    // opens a single connection to the store database.
    int opened = 0;
    for (const QString &id : m_tdb.clientConnections(TestDatabase::Store))
        opened += before.contains(id) ? 0 : 1;
    QCOMPARE(opened, 1);
    QVERIFY(m_db->isConnected(ServiceDatabase::Database::Store));
}

void TstServiceDatabase::openFailsWithTheDriverText_data()
{
    QTest::addColumn<QString>("what");
    // A value of -1 means that no table is renamed; the row then changes the deployment settings
    // instead.
    QTest::addColumn<int>("database");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("driverText");
    QTest::newRow("wrong password") << "password" << -1 << "ADConnection_Qel_1"
                                    << "Access denied";
    QTest::newRow("missing web-shop database") << "webshop" << -1 << "ADConnection_wp"
                                               << "Unknown database";
    // Every table the program uses is opened at load, each as its query.
    const struct
    {
        const char *table;
        TestDatabase::Db database;
        const char *object;
    } tables[] = {
        {"Lumivara_Cid", TestDatabase::Customer, "ADQuery_Cid"},
        {"Lumivara_Store", TestDatabase::Store, "ADQuery_Store"},
        {"Lumivara_AddPrint", TestDatabase::Store, "ADQuery_AddPrint"},
        {"Lumivara_Print", TestDatabase::Store, "ADQuery_Print"},
        {"Lumivara_SortName", TestDatabase::Store, "ADQuery_SortName"},
        {"Lumivara_GroupItem", TestDatabase::Store, "ADQuery_GroupItem"},
        {"Lumivara_AddSort", TestDatabase::Store, "ADQuery_AddSort"},
        {"wp_users", TestDatabase::WebShop, "ADQuery_wp_users"},
        {"wp_usermeta", TestDatabase::WebShop, "ADQuery_wp_usermeta"},
    };
    // For these rows the table name serves three times: as the row's label, as the table to rename
    // away, and as the text the driver's message has to contain.
    for (const auto &t : tables)
        QTest::addRow("missing %s", t.table) << t.table << int(t.database) << t.object << t.table;
}

void TstServiceDatabase::openFailsWithTheDriverText()
{
    QFETCH(QString, what);
    QFETCH(int, database);
    QFETCH(QString, object);
    QFETCH(QString, driverText);
    // The service from init() is dropped and m_db stays empty for the rest of the row, which
    // cleanup() can reset without harm.
    m_db.reset();
    // A copy, so the altered password or database name ends with this row and m_tdb keeps the
    // working settings.
    Deployment d = m_tdb.deployment();
    if (what == QLatin1String("password"))
        d.dbPassword += QLatin1String("-wrong");
    if (what == QLatin1String("webshop"))
        d.webShopDb += QLatin1String("_missing");
    // For -1 this is no real database; db is used only behind the database >= 0 checks.
    const auto db = TestDatabase::Db(database);
    if (database >= 0)
        QVERIFY(m_tdb.exec(db, QStringLiteral("RENAME TABLE %1 TO away").arg(what)));
    ServiceDatabase service(d, 5);
    const ServiceDatabase::OpenResult r = service.open();
    // The table gets its name back before any check on the result. A failing check returns from
    // the function at once, and the tests after it would otherwise miss a table, as m_dirty is not
    // set here.
    if (database >= 0)
        QVERIFY(m_tdb.exec(db, QStringLiteral("RENAME TABLE away TO %1").arg(what)));
    QVERIFY(!r.ok);
    QCOMPARE(r.object, object);
    QVERIFY2(r.driverText.contains(driverText), qPrintable(r.driverText));
    // The driver's text may be shown to a user, so the password that was tried must not be part of
    // it.
    QVERIFY(!r.driverText.contains(d.dbPassword));
}

void TstServiceDatabase::unreachableServerGivesUpWithinTheTimeout()
{
    // A listener that never answers the handshake stands for a hung server.
    QTcpServer silent;
    // No port is given, so the system picks a free one, which can be read only after listen(). The
    // system completes the TCP connection for a listening socket by itself, so the client gets
    // through and then waits for a greeting that is never sent.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    Deployment d = m_tdb.deployment();
    d.dbPort = silent.serverPort();
    ServiceDatabase db(d, 1);
    // It gives up with an error rather than waiting on (the run's time-out catches a hang).
    const ServiceDatabase::OpenResult r = db.open();
    QVERIFY(!r.ok);
    // The same object as for a wrong password: the attempt ends at this connection, and the result
    // names it.
    QCOMPARE(r.object, QStringLiteral("ADConnection_Qel_1"));
}

void TstServiceDatabase::valuesAreBoundNotPasted_data()
{
    QTest::addColumn<QString>("cid");
    QTest::addColumn<QString>("store");
    // The number of stores listed for the customer id alone; "found" is for customer and store id
    // together. That is why a bad store id still goes with 2 stores.
    QTest::addColumn<int>("stores");
    QTest::addColumn<bool>("found");
    QTest::newRow("customer and store") << kCust1 << "100" << 2 << true;
    // Pasted into the statement, this value would close the string and add a condition that is
    // true for each row, so stores would come back. Bound, it is an id nobody has and gives 0.
    QTest::newRow("quote in value") << "x' OR '1'='1"
                                    << "100" << 0 << false;
    QTest::newRow("quote in store id") << kCust1 << "x' OR '1'='1" << 2 << false;
    QTest::newRow("placeholder-like value") << "?"
                                            << "?" << 0 << false;
    // Pasted, the quote would end the string after a real customer id and the dashes would cut off
    // the rest, giving that customer's 2 stores. Bound, the whole text is compared and matches
    // nothing.
    QTest::newRow("comment in value") << "11111-22222-33333' -- "
                                      << "100" << 0 << false;
}

void TstServiceDatabase::valuesAreBoundNotPasted()
{
    QFETCH(QString, cid);
    QFETCH(QString, store);
    QFETCH(int, stores);
    QFETCH(bool, found);
    QCOMPARE(m_db->customerStores(cid).size(), stores);
    QCOMPARE(bool(m_db->store(cid, store)), found);
    // Derived from the store count because the rows here use either the first customer, with two
    // sort names, or an id that does not exist. A row for the second customer, who has a store but
    // no sort names, would need its own column.
    QCOMPARE(m_db->sortNames(cid).size(), stores ? 2 : 0);
    m_dirty = true;
    // The return value tells whether a store matched, so the made-up ids must give false rather
    // than an exception.
    QCOMPARE(m_db->markStoreInstalled(cid, store), found);
}

void TstServiceDatabase::customerLookupIsExact_data()
{
    QTest::addColumn<QString>("cid");
    QTest::addColumn<QString>("name"); // empty: not found
    QTest::addColumn<QString>("webShopUser");
    QTest::newRow("first") << kCust1 << "Kund Ett"
                           << "7";
    QTest::newRow("second") << kCust2 << "Kund Två"
                            << "";
    // One digit short of the second customer's id: a match on the beginning of the id is not
    // enough.
    QTest::newRow("shorter") << "44444-55555-6666"
                             << ""
                             << "";
    // MariaDB's usual collations ignore trailing blanks when they compare text, so a plain SQL
    // comparison would accept this id. The lookup must not.
    QTest::newRow("trailing blank") << kCust2 + " "
                                    << ""
                                    << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TstServiceDatabase::customerLookupIsExact()
{
    QFETCH(QString, cid);
    QFETCH(QString, name);
    QFETCH(QString, webShopUser);
    const std::optional<CustomerRow> c = m_db->customer(cid);
    // An empty name in the data stands for "not found", so a customer without a name cannot be
    // tested with this table.
    QCOMPARE(bool(c), !name.isEmpty());
    if (c) {
        QCOMPARE(c->customerId, cid);
        QCOMPARE(c->name, name);
        QCOMPARE(c->webShopUserId, webShopUser);
    }
}

// Columns are read whatever the letter case the table spells them in; NULL
// reads as empty, the country keeps its blanks.
void TstServiceDatabase::storeRowAsStored()
{
    // This store holds the awkward values: inactive, a NULL password and a country with a trailing
    // blank. Store 100 below covers the active flag and a password that is set.
    const std::optional<StoreRow> s = m_db->store(kCust1, QStringLiteral("200"));
    QVERIFY(s);
    QCOMPARE(s->customerId, kCust1);
    QCOMPARE(s->storeId, QStringLiteral("200"));
    QCOMPARE(s->name, QStringLiteral("Butik B"));
    QCOMPARE(s->country, QStringLiteral("SE "));
    QVERIFY(!s->active);
    QCOMPARE(s->city, QStringLiteral("Luleå"));
    QCOMPARE(s->email, QStringLiteral("b@butik.example"));
    // QString treats null and empty as equal, so this accepts either form of an empty password.
    QCOMPARE(s->password, QString());
    QCOMPARE(s->sort1, QStringLiteral("Liten"));
    QCOMPARE(s->sort2, QStringLiteral("Syd"));
    const std::optional<StoreRow> a = m_db->store(kCust1, QStringLiteral("100"));
    // The row is tested before its field is read, and a failed check returns, so the line below
    // never reads a missing row.
    QVERIFY(a && a->active);
    QCOMPARE(a->password, QStringLiteral("hemligt"));
}

void TstServiceDatabase::printRecordIsWrittenAtOnce()
{
    m_dirty = true;
    PrintRow print;
    print.customerId = kCust1;
    print.storeId = QStringLiteral("100");
    // Both kinds of quote, a backslash and a letter outside ASCII: each would be changed or break
    // the statement if the value were not passed on intact.
    print.storeName = QStringLiteral("Butik Å'\"\\");
    print.printDate = QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15));
    print.pages = QStringLiteral("3,1,");
    print.wholeDocument = false;
    print.totalPages = 12;
    print.printedPages = 2;
    print.publicationName = QStringLiteral("vecka");
    print.country = QStringLiteral("SE ");
    m_db->insertPrint(print);

    // Read back through m_tdb and not through the service that wrote it, directly after the call,
    // so a row still waiting to be written would not show up.
    const QList<QVariantMap> rows =
        m_tdb.rows(TestDatabase::Store, QStringLiteral("SELECT * FROM Lumivara_AddPrint"));
    // Holds only while the table starts empty: the fixture puts no prints in it, and the tests
    // that insert one set m_dirty.
    QCOMPARE(rows.size(), 1);
    const QVariantMap &r = rows.first();
    QCOMPARE(r.value(QStringLiteral("AP_CID")).toString(), kCust1);
    QCOMPARE(r.value(QStringLiteral("AP_StoreId")).toString(), QStringLiteral("100"));
    QCOMPARE(r.value(QStringLiteral("AP_StoreName")).toString(), QStringLiteral("Butik Å'\"\\"));
    QCOMPARE(r.value(QStringLiteral("AP_PrintDate")).toDateTime(), print.printDate);
    QCOMPARE(r.value(QStringLiteral("AP_PrintPage")).toString(), QStringLiteral("3,1,"));
    QCOMPARE(r.value(QStringLiteral("AP_HolePage")).toInt(), 0);
    QCOMPARE(r.value(QStringLiteral("AP_TotNoPages")).toInt(), 12);
    QCOMPARE(r.value(QStringLiteral("AP_PrintedNoPages")).toInt(), 2);
    QCOMPARE(r.value(QStringLiteral("AP_AddName")).toString(), QStringLiteral("vecka"));
    QCOMPARE(r.value(QStringLiteral("AP_Country")).toString(), QStringLiteral("SE "));
}

void TstServiceDatabase::printFoundByItsNaturalKey_data()
{
    // The moment has to equal the one printFoundByItsNaturalKey() stores, which is spelled out
    // again there.
    const QDateTime at(QDate(2024, 3, 5), QTime(14, 30, 15));
    QTest::addColumn<QString>("cid");
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("publication");
    QTest::addColumn<QDateTime>("printed");
    QTest::addColumn<bool>("found");
    // The only row in which all four parts agree with the stored print. Each row below changes a
    // single part, so a part left out of the search would turn one of them into a false hit.
    QTest::newRow("the same print") << kCust1 << "100" << "vecka" << at << true;
    // One second is enough to make it a different print, so the time must be stored and compared
    // to the second.
    QTest::newRow("a second later") << kCust1 << "100" << "vecka" << at.addSecs(1) << false;
    QTest::newRow("another store") << kCust1 << "101" << "vecka" << at << false;
    QTest::newRow("another customer") << kCust2 << "100" << "vecka" << at << false;
    QTest::newRow("another publication") << kCust1 << "100" << "helg" << at << false;
    QTest::newRow("quote in the name") << kCust1 << "100" << "vecka' OR '1'='1" << at << false;
}

// A print sent again after an interrupted run is found by store, customer,
// publication and time, the values bound.
void TstServiceDatabase::printFoundByItsNaturalKey()
{
    QFETCH(QString, cid);
    QFETCH(QString, store);
    QFETCH(QString, publication);
    QFETCH(QDateTime, printed);
    QFETCH(bool, found);
    m_dirty = true;
    PrintRow print;
    print.customerId = kCust1;
    print.storeId = QStringLiteral("100");
    print.printDate = QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15));
    print.publicationName = QStringLiteral("vecka");
    m_db->insertPrint(print);
    QCOMPARE(m_db->hasPrint(cid, store, publication, printed), found);
}

// The first row the server matches is marked, one row even when the store
// is listed twice; marking it again is no error.
void TstServiceDatabase::markStoreInstalledChangesOneRow()
{
    // Set for each data row, so each search runs against a table holding just the one print
    // inserted below.
    m_dirty = true;
    QVERIFY(m_tdb.exec(
        TestDatabase::Store,
        QStringLiteral("INSERT INTO Lumivara_Store (Scid, Sstore, Sname) VALUES (:c, '200', 'Kopia')"),
        {{"c", kCust1}}));
    QVERIFY(m_db->markStoreInstalled(kCust1, QStringLiteral("200")));
    // Joins all marked stores into one text. If both rows for store 200 were marked, the result
    // would be "…/200/Butik B,…/200/Kopia" and the comparison would fail.
    const QString marked = QStringLiteral(
        "SELECT GROUP_CONCAT(CONCAT(Scid, '/', Sstore, '/', Sname)) FROM Lumivara_Store WHERE Sinstall <> 0");
    QCOMPARE(m_tdb.value(TestDatabase::Store, marked).toString(), kCust1 + QStringLiteral("/200/Butik B"));
    // The second update leaves the row as it is, and MariaDB by default counts only changed rows
    // as affected. The call must still return true, and must not go on to mark the copy.
    QVERIFY(m_db->markStoreInstalled(kCust1, QStringLiteral("200")));
    QCOMPARE(m_tdb.value(TestDatabase::Store, marked).toString(), kCust1 + QStringLiteral("/200/Butik B"));
}

void TstServiceDatabase::descriptionOfThePublication_data()
{
    QTest::addColumn<QString>("cid");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    // The fixture has two texts for this file and customer; the first is wanted, neither the
    // second nor both joined.
    QTest::newRow("first of two rows") << kCust1 << "vecka.pdf"
                                       << "{\\rtf1 Första}";
    // A NULL text and a missing row look the same to the caller: both give an empty string,
    // without an error.
    QTest::newRow("null text") << kCust1 << "tom.pdf"
                               << "";
    QTest::newRow("no row") << kCust1 << "saknas.pdf"
                            << "";
    // The file does exist, but under the second customer, so a search by file name alone would
    // return that customer's text.
    QTest::newRow("another customer's file") << kCust1 << "annan.pdf"
                                             << "";
    QTest::newRow("quote in file name") << kCust1 << "x' OR '1'='1"
                                        << "";
}

void TstServiceDatabase::descriptionOfThePublication()
{
    QFETCH(QString, cid);
    QFETCH(QString, file);
    QFETCH(QString, text);
    QCOMPARE(m_db->description(cid, file), text);
}

void TstServiceDatabase::dbConnectProgress()
{
    DbLoads loads(m_ctx, *m_db);
    QList<int> steps;
    loads.checkStartupObjects([&](int p) { steps << p; });
    // The same six values are expected here, with everything open, and further down, where
    // connections have to be opened again: progress does not depend on how much work there was.
    QCOMPARE(steps, (QList<int>{15, 20, 25, 30, 35, 40}));

    // What closing the window closed is opened again.
    m_db->closeAll();
    QVERIFY(!m_db->isConnected(ServiceDatabase::Database::Customer));
    QVERIFY(!m_db->isConnected(ServiceDatabase::Database::Store));
    // closeAll() leaves the web-shop connection open; only the customer and store connections are
    // closed.
    QVERIFY(m_db->isConnected(ServiceDatabase::Database::WebShop));
    // The customer lookup fails after closeAll() even though the customers were read at open,
    // until checkStartupObjects() has run again.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, m_db->customer(kCust1));
    // The lambda appends, so without clearing the second run would be compared with twelve values.
    steps.clear();
    loads.checkStartupObjects([&](int p) { steps << p; });
    QCOMPARE(steps, (QList<int>{15, 20, 25, 30, 35, 40}));
    QVERIFY(m_db->isConnected(ServiceDatabase::Database::Customer));
    QVERIFY(m_db->isConnected(ServiceDatabase::Database::Store));
    QVERIFY(m_db->customer(kCust1));
    QVERIFY(m_db->store(kCust1, QStringLiteral("100")));
}

void TstServiceDatabase::dbInitReadLoadsTheCustomersStores()
{
    DbLoads loads(m_ctx, *m_db);
    QStringList seen;
    for (const StoreRow &s : loads.loadStores()) {
        // Store id 100 exists under both customers, so the id in the list below would not show
        // whose store was loaded; the customer is checked on each row.
        QCOMPARE(s.customerId, kCust1);
        seen << s.storeId + QLatin1Char('/') + s.name;
    }
    // Sorted before comparing, so the test does not depend on the order in which the server
    // returns the stores.
    seen.sort();
    QCOMPARE(seen, (QStringList{QStringLiteral("100/Butik A"), QStringLiteral("200/Butik B")}));
}

void TstServiceDatabase::dbInitAddSortFillsKinds_data()
{
    QTest::addColumn<QString>("cid");
    QTest::addColumn<QStringList>("items");
    // The names are not in alphabetical order, so a load that sorted them would fail here.
    QTest::newRow("three kinds in row order") << kCust1 << QStringList{"Standard", "Erbjudande", "Affisch"};
    QTest::newRow("other customer") << kCust2 << QStringList{"Katalog"};
    QTest::newRow("no rows") << "99999-99999-99999" << QStringList{};
}

void TstServiceDatabase::dbInitAddSortFillsKinds()
{
    QFETCH(QString, cid);
    QFETCH(QStringList, items);
    m_ctx.state.customerId = cid;
    DbLoads loads(m_ctx, *m_db);
    // The list starts with an entry of its own to show that loading replaces the contents. With no
    // rows the result must be empty, not "left over".
    QStringList combo{QStringLiteral("left over")};
    loads.loadKinds(combo);
    QCOMPARE(combo, items);
}

void TstServiceDatabase::getSortId_data()
{
    QTest::addColumn<QString>("rows"); // "IDNo=Name;..."
    QTest::addColumn<QString>("name1");
    QTest::addColumn<QString>("name2");
    QTest::newRow("one and two") << "1=Profil;2=Storlek"
                                 << "Profil"
                                 << "Storlek";
    // The number is compared as text: "01" is not "1", so its name goes to the second place.
    QTest::newRow("leading zero is the second") << "01=Noll;1=Ett"
                                                << "Ett"
                                                << "Noll";
    // "1 " with a blank is not "1" either, so the first name keeps its earlier value and the
    // second becomes "Blank".
    QTest::newRow("blank after one is the second") << "1 =Blank"
                                                   << "före1"
                                                   << "Blank";
    // Later rows overwrite earlier ones: B replaces A in the second place and D replaces C in the
    // first.
    QTest::newRow("last row wins") << "2=A;2=B;1=C;1=D"
                                   << "D"
                                   << "B";
    QTest::newRow("no rows keeps the names") << ""
                                             << "före1"
                                             << "före2";
    QTest::newRow("only the first") << "1=Ett"
                                    << "Ett"
                                    << "före2";
}

void TstServiceDatabase::getSortId()
{
    QFETCH(QString, rows);
    QFETCH(QString, name1);
    QFETCH(QString, name2);
    // A customer outside the fixture. The test clears this customer's rows itself before each data
    // row, so it needs no full reload through m_dirty.
    const QString cid = QStringLiteral("77777-77777-77777");
    QVERIFY(m_tdb.exec(TestDatabase::Store,
                       QStringLiteral("DELETE FROM Lumivara_SortName WHERE Sort_CID = :c"), {{"c", cid}}));
    int order = 0;
    // Skipping empty parts makes the empty text of the "no rows" case give no inserts at all.
    for (const QString &r : rows.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // The parts are not trimmed, which keeps the blank in "1 =Blank". Neither "=" nor ";" can
        // be used inside a name.
        const QStringList kv = r.split(QLatin1Char('='));
        QVERIFY(m_tdb.exec(
            TestDatabase::Store,
            QStringLiteral("INSERT INTO Lumivara_SortName (Sort_ID, Sort_CID, Sort_IDNo, Sort_Name) "
                           "VALUES (:id, :c, :n, :name)"),
            {{"id", 100 + ++order}, {"c", cid}, {"n", kv.at(0)}, {"name", kv.at(1)}}));
    }
    m_ctx.state.customerId = cid;
    // Recognisable old values, so a name that no row replaced can be told from one that was
    // loaded.
    m_ctx.state.sortName1 = QStringLiteral("före1");
    m_ctx.state.sortName2 = QStringLiteral("före2");
    DbLoads loads(m_ctx, *m_db);
    loads.loadSortNames();
    // Loading and taking over are two steps; the names in the state are checked only after
    // takeSortNames(), which returns true even when no rows were found.
    QVERIFY(loads.takeSortNames());
    QCOMPARE(m_ctx.state.sortName1, name1);
    QCOMPARE(m_ctx.state.sortName2, name2);
}

// A table changed on the server under the running program: the read fails
// with a text that names the query and what is wrong, and the connection
// goes on serving the other reads.
void TstServiceDatabase::changedTableIsReported_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("undo");
    // True when the failure has to arrive as a DatabaseError, false when it has to be another
    // LmvError, as for a missing column.
    QTest::addColumn<bool>("driverError");
    QTest::addColumn<QString>("named");
    QTest::newRow("table gone") << "RENAME TABLE Lumivara_GroupItem TO gi_away"
                                << "RENAME TABLE gi_away TO Lumivara_GroupItem" << true
                                << "Lumivara_GroupItem";
    QTest::newRow("column gone")
        << "ALTER TABLE Lumivara_GroupItem CHANGE groupitem_name gi_name VARCHAR(255) NOT NULL DEFAULT ''"
        << "ALTER TABLE Lumivara_GroupItem CHANGE gi_name groupitem_name VARCHAR(255) NOT NULL DEFAULT ''"
        << false << "groupitem_name";
}

void TstServiceDatabase::changedTableIsReported()
{
    QFETCH(QString, change);
    QFETCH(QString, undo);
    QFETCH(bool, driverError);
    QFETCH(QString, named);
    // Gives the read a row to work on, and gives the last check of the test a group to find.
    QVERIFY(m_tdb.exec(TestDatabase::Store,
                       QStringLiteral("INSERT INTO Lumivara_GroupItem (groupitem_cid, groupitem_storeid, "
                                      "groupitem_name) VALUES (:c, '100', 'Norr')"),
                       {{"c", kCust1}}));
    m_dirty = true;
    QVERIFY(m_tdb.exec(TestDatabase::Store, change));
    QString text;
    bool wasDriverError = false;
    try {
        // The result is dropped; only the exception matters. If none is thrown, text stays empty
        // and the "no error" check below fails.
        m_db->storeGroups(kCust1, QStringLiteral("100"));
    } catch (const DatabaseError &e) {
        QVERIFY(!e.connectionLost());
        wasDriverError = true;
        text = e.text();
    } catch (const LmvError &e) {
        text = e.text();
    }
    // Undone before the checks, since a failing one returns at once and would leave the table
    // changed for the tests that follow.
    QVERIFY(m_tdb.exec(TestDatabase::Store, undo));
    QVERIFY2(!text.isEmpty(), "no error");
    QCOMPARE(wasDriverError, driverError);
    if (driverError)
        QVERIFY2(text.startsWith(QStringLiteral("Databasen kunde inte utföra åtgärden.")), qPrintable(text));
    QVERIFY2(text.contains(named), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("ADQuery_GroupItem")), qPrintable(text));

    // The connection is still usable.
    QCOMPARE(m_db->sortNames(kCust1).size(), 2);
    // The very query that failed works again once the table is back, with no new open() in
    // between.
    QCOMPARE(m_db->storeGroups(kCust1, QStringLiteral("100")), QStringList{QStringLiteral("Norr")});
}

void TstServiceDatabase::killedConnectionIsReportedAndTheProgramGoesOn()
{
    // The store database's connection dies under the running program.
    QVERIFY(m_tdb.killClientConnections(TestDatabase::Store));

    DbLoads loads(m_ctx, *m_db);
    QStringList combo{QStringLiteral("left over")};
    // The second round makes sure that a connection already known to be lost is reported in the
    // same way as at the moment it was found dead.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            loads.loadKinds(combo);
            QFAIL("no error after the connection was killed");
        } catch (const DatabaseError &e) {
            QVERIFY(e.connectionLost());
            QVERIFY2(e.text().startsWith(QStringLiteral("Förbindelsen med databasen bröts.")),
                     qPrintable(e.text()));
            QVERIFY(e.text().contains(QStringLiteral("ADQuery_AddSort")));
            QVERIFY(!e.driverText().isEmpty());
            QVERIFY2(e.text().contains(e.driverText()), qPrintable(e.text()));
        }
    }
    // The list is emptied even though the load failed, so no kinds from before remain on offer.
    QVERIFY(combo.isEmpty());

    // The customers held and the other connections keep working.
    QVERIFY(m_db->customer(kCust1));
    // Goes through the web-shop connection, which was not killed; user 7 is the first customer's
    // web-shop user in the fixture.
    QCOMPARE(m_db->installationPassword(QStringLiteral("7")), QStringLiteral("lösen"));
    // No quiet reconnect: the lost connection stays lost for this run.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, loads.loadSortNames());
    // Writing fails as reading does. The empty print never reaches the table, so m_dirty can stay
    // as it is; the next init() opens new connections.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, m_db->insertPrint(PrintRow()));
}

void TstServiceDatabase::closedConnectionIsReported()
{
    m_db->closeAll();
    try {
        DbLoads(m_ctx, *m_db).loadStores();
        QFAIL("no error");
    } catch (const DatabaseError &e) {
        QVERIFY(e.connectionLost());
        // After closeAll() the text names the connection, whereas a connection that dies under a
        // query is reported with the query's name.
        QVERIFY(e.text().contains(QStringLiteral("ADConnection_Qel_4")));
    }
}

// The class is declared in a .cpp file, so the code moc generates for Q_OBJECT has to be included
// below it for the test to link.
QTEST_MAIN(TstServiceDatabase)
#include "tst_servicedatabase.moc"
