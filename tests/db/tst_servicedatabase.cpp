// The connections, the query objects and their four access patterns, the
// start-up loads, and what a database failure looks like, against the test
// MariaDB server.

#include "TestDatabase.h"
#include "base/AppContext.h"
#include "db/DatabaseError.h"
#include "db/DbLoads.h"
#include "db/ServiceDatabase.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtTest>
#include <memory>

namespace {

const char *const kFixture = R"SQL(
-- @database customer
INSERT INTO Lumivara_Cid (Cid, CWpID, cWpUser) VALUES
  ('11111-22222-33333', '7', 'Kund Ett'),
  ('44444-55555-66666', '', 'Kund Två');
-- @database store
INSERT INTO Lumivara_Store (Scid, Sstore, Sname, Scountry, Sactive, Spassword) VALUES
  ('11111-22222-33333', '100', 'Butik A', 'SE', 1, 'hemligt'),
  ('11111-22222-33333', '200', 'Butik B', 'SE', 1, NULL),
  ('44444-55555-66666', '100', 'Annan butik', 'NO', 1, NULL);
INSERT INTO Lumivara_SortName (Sort_CID, Sort_IDNo, Sort_Name) VALUES
  ('11111-22222-33333', '1', 'Profil'),
  ('11111-22222-33333', '2', 'Storlek');
INSERT INTO Lumivara_AddSort (AddSort_CID, AddSort_SortName) VALUES
  ('11111-22222-33333', 'Standard'),
  ('11111-22222-33333', 'Erbjudande'),
  ('11111-22222-33333', 'Affisch'),
  ('44444-55555-66666', 'Katalog');
-- @database webshop
INSERT INTO wp_usermeta (user_id, meta_key, meta_value) VALUES ('7', 'billing_lmv_client', 'lösen');
)SQL";

const QString kCust1 = QStringLiteral("11111-22222-33333");

} // namespace

class TstServiceDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openHoldsTheNineQueries();
    void openFailsWithTheDriverText_data();
    void openFailsWithTheDriverText();
    void unreachableServerGivesUpWithinTheTimeout();

    void selectionBindsParametersAsValues_data();
    void selectionBindsParametersAsValues();
    void selectionNeedsEveryParameter();
    void columnsMatchWithoutLetterCase();
    void locateIsExactOverAllRows();
    void insertWritesAtOnce();
    void updateWritesTheCurrentRowByItsKey();
    void updateWithoutKeyChangesOneRowOnly();
    void updateOfVanishedRowIsReported();

    void dbConnectProgress();
    void dbInitReadLoadsTheCustomersStores();
    void dbInitAddSortFillsKinds_data();
    void dbInitAddSortFillsKinds();
    void getSortId_data();
    void getSortId();

    void rejectedStatementIsReported();
    void killedConnectionIsReportedAndTheProgramGoesOn();
    void closedConnectionIsReported();

private:
    void openDb();
    QString connectionId(DbConnection &c);

    TestDatabase m_tdb;
    AppContext m_ctx;
    std::unique_ptr<ServiceDatabase> m_db;
    bool m_dirty = false;
};

void TstServiceDatabase::initTestCase()
{
    QVERIFY2(m_tdb.create(QStringLiteral("tst_servicedatabase")), qPrintable(m_tdb.errorString()));
    QVERIFY(m_tdb.loadScript(QString::fromUtf8(kFixture)));
}

void TstServiceDatabase::init()
{
    // Tests that change the fixture's rows ask for a fresh copy.
    if (m_dirty) {
        QVERIFY(m_tdb.clear());
        QVERIFY(m_tdb.loadScript(QString::fromUtf8(kFixture)));
        m_dirty = false;
    }
    m_ctx.state = AppState();
    m_ctx.state.customerId = kCust1;
    openDb();
}

void TstServiceDatabase::cleanup()
{
    m_db.reset();
}

void TstServiceDatabase::openDb()
{
    m_db = std::make_unique<ServiceDatabase>(m_tdb.deployment(), 5);
    const ServiceDatabase::OpenResult r = m_db->open();
    QVERIFY2(r.ok, qPrintable(r.object + QLatin1String(": ") + r.driverText));
}

QString TstServiceDatabase::connectionId(DbConnection &c)
{
    LmvQuery probe(QStringLiteral("probe"), c, QString(), QStringLiteral("select connection_id() as id"));
    probe.Open();
    return probe.AsString(QStringLiteral("ID"));
}

void TstServiceDatabase::openHoldsTheNineQueries()
{
    struct Expect
    {
        LmvQuery *q;
        const char *name;
        const char *connection;
        const char *sql;
    };
    const Expect expected[] = {
        {&m_db->ADQuery_Cid, "ADQuery_Cid", "ADConnection_Qel_1", "select * from Lumivara_Cid"},
        {&m_db->ADQuery_Store, "ADQuery_Store", "ADConnection_Qel_4", "select * from Lumivara_Store"},
        {&m_db->ADQuery_AddPrint, "ADQuery_AddPrint", "ADConnection_Qel_4",
         "select * from Lumivara_AddPrint"},
        {&m_db->ADQuery_Print, "ADQuery_Print", "ADConnection_Qel_4", "select * from Lumivara_Print"},
        {&m_db->ADQuery_SortName, "ADQuery_SortName", "ADConnection_Qel_4",
         "select * from Lumivara_SortName"},
        {&m_db->ADQuery_GroupItem, "ADQuery_GroupItem", "ADConnection_Qel_4",
         "select * from Lumivara_GroupItem"},
        {&m_db->ADQuery_AddSort, "ADQuery_AddSort", "ADConnection_Qel_4", "select * from Lumivara_AddSort"},
        {&m_db->ADQuery_wp_users, "ADQuery_wp_users", "ADConnection_wp", "select * from wp_users"},
        {&m_db->ADQuery_wp_usermeta, "ADQuery_wp_usermeta", "ADConnection_wp",
         "select * from wp_usermeta   "},
    };
    QCOMPARE(m_db->queries().size(), 9);
    for (const Expect &e : expected) {
        QCOMPARE(e.q->name(), QString::fromLatin1(e.name));
        QCOMPARE(e.q->connection().name(), QString::fromLatin1(e.connection));
        QCOMPARE(e.q->defaultSql(), QString::fromLatin1(e.sql));
        QVERIFY2(e.q->Active(), e.name);
        QVERIFY2(!e.q->FieldNames().isEmpty(), e.name);
    }
    // The customer table is held whole; store passwords, web-shop data and
    // print records are not loaded.
    QCOMPARE(m_db->ADQuery_Cid.RecordCount(), 2);
    QCOMPARE(m_db->ADQuery_AddSort.RecordCount(), 4);
    QCOMPARE(m_db->ADQuery_Store.RecordCount(), 0);
    QCOMPARE(m_db->ADQuery_wp_usermeta.RecordCount(), 0);
    QCOMPARE(m_db->ADQuery_AddPrint.RecordCount(), 0);

    // A second set of objects on the same server lives beside the first.
    ServiceDatabase second(m_tdb.deployment(), 5);
    QVERIFY(second.open().ok);
    QVERIFY(m_db->ADConnection_Qel_1.Connected());
    QVERIFY(connectionId(second.ADConnection_Qel_4) != connectionId(m_db->ADConnection_Qel_4));
}

void TstServiceDatabase::openFailsWithTheDriverText_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("driverText");
    QTest::newRow("wrong password") << "password"
                                    << "ADConnection_Qel_1"
                                    << "Access denied";
    QTest::newRow("missing web-shop database") << "webshop"
                                               << "ADConnection_wp"
                                               << "Unknown database";
    QTest::newRow("missing table") << "table"
                                   << "ADQuery_GroupItem"
                                   << "Lumivara_GroupItem";
}

void TstServiceDatabase::openFailsWithTheDriverText()
{
    QFETCH(QString, what);
    QFETCH(QString, object);
    QFETCH(QString, driverText);
    m_db.reset();
    Deployment d = m_tdb.deployment();
    if (what == QLatin1String("password"))
        d.dbPassword += QLatin1String("-wrong");
    if (what == QLatin1String("webshop"))
        d.webShopDb += QLatin1String("_missing");
    if (what == QLatin1String("table"))
        QVERIFY(
            m_tdb.exec(TestDatabase::Store, QStringLiteral("RENAME TABLE Lumivara_GroupItem TO gi_away")));
    ServiceDatabase db(d, 5);
    const ServiceDatabase::OpenResult r = db.open();
    if (what == QLatin1String("table"))
        QVERIFY(
            m_tdb.exec(TestDatabase::Store, QStringLiteral("RENAME TABLE gi_away TO Lumivara_GroupItem")));
    QVERIFY(!r.ok);
    QCOMPARE(r.object, object);
    QVERIFY2(r.driverText.contains(driverText), qPrintable(r.driverText));
    QVERIFY(!r.driverText.contains(d.dbPassword));
}

void TstServiceDatabase::unreachableServerGivesUpWithinTheTimeout()
{
    // A listener that never answers the handshake stands for a hung server.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    Deployment d = m_tdb.deployment();
    d.dbPort = silent.serverPort();
    ServiceDatabase db(d, 1);
    // It gives up with an error rather than waiting on (the run's time-out catches a hang).
    const ServiceDatabase::OpenResult r = db.open();
    QVERIFY(!r.ok);
    QCOMPARE(r.object, QStringLiteral("ADConnection_Qel_1"));
}

void TstServiceDatabase::selectionBindsParametersAsValues_data()
{
    QTest::addColumn<QString>("cid");
    QTest::addColumn<int>("rows");
    QTest::newRow("customer") << kCust1 << 2;
    QTest::newRow("quote in value") << "x' OR '1'='1" << 0;
    QTest::newRow("placeholder-like value") << ":StoreID" << 0;
    QTest::newRow("comment in value") << "11111-22222-33333' -- " << 0;
}

void TstServiceDatabase::selectionBindsParametersAsValues()
{
    QFETCH(QString, cid);
    QFETCH(int, rows);
    LmvQuery &q = m_db->ADQuery_Store;
    q.select({QStringLiteral("Select *"), QStringLiteral("FROM Lumivara_Store"),
              QStringLiteral("WHERE Scid = :IniCid and Sname <> ':notAParam'")},
             {{QStringLiteral("inicid"), cid}});
    QCOMPARE(q.RecordCount(), rows);
    QCOMPARE(q.SQL().size(), 3);
}

void TstServiceDatabase::selectionNeedsEveryParameter()
{
    LmvQuery &q = m_db->ADQuery_Store;
    QVERIFY_THROWS_EXCEPTION(LmvError,
                             q.select({QStringLiteral("Select *"), QStringLiteral("FROM Lumivara_Store"),
                                       QStringLiteral("WHERE Scid = :IniCid and SStore =:StoreID")},
                                      {{QStringLiteral("IniCid"), kCust1}}));
    QVERIFY(!q.Active());
}

void TstServiceDatabase::columnsMatchWithoutLetterCase()
{
    LmvQuery &q = m_db->ADQuery_Store;
    q.select({QStringLiteral("Select *"), QStringLiteral("FROM Lumivara_Store"),
              QStringLiteral("WHERE Scid = :IniCid and SStore =:StoreID")},
             {{QStringLiteral("IniCid"), kCust1}, {QStringLiteral("StoreID"), QStringLiteral("200")}});
    QCOMPARE(q.RecordCount(), 1);
    for (const char *c : {"Sname", "SName", "SNAME", "sname"})
        QCOMPARE(q.AsString(QLatin1String(c)), QStringLiteral("Butik B"));
    QVERIFY(q.IsNull(QStringLiteral("SPASSWORD")));
    QVERIFY(q.AsBoolean(QStringLiteral("sactive")));
    QVERIFY_THROWS_EXCEPTION(LmvError, q.AsString(QStringLiteral("NoSuchColumn")));
}

void TstServiceDatabase::locateIsExactOverAllRows()
{
    LmvQuery &q = m_db->ADQuery_Cid;
    QVERIFY(q.Locate(QStringLiteral("cid"), QStringLiteral("44444-55555-66666")));
    QCOMPARE(q.AsString(QStringLiteral("cWpUser")), QStringLiteral("Kund Två"));
    QVERIFY(!q.Locate(QStringLiteral("Cid"), QStringLiteral("44444-55555-6666")));
    QVERIFY(!q.Locate(QStringLiteral("Cid"), QStringLiteral("44444-55555-66666 ")));
    // A failed lookup leaves the current row where it was.
    QCOMPARE(q.AsString(QStringLiteral("cWpUser")), QStringLiteral("Kund Två"));
    QVERIFY(q.Locate(QStringLiteral("Cid"), kCust1));
    QCOMPARE(q.AsString(QStringLiteral("CWPID")), QStringLiteral("7"));
}

void TstServiceDatabase::insertWritesAtOnce()
{
    m_dirty = true;
    LmvQuery &q = m_db->ADQuery_AddPrint;
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 30, 15));
    q.Append();
    q.SetField(QStringLiteral("AP_CID"), kCust1);
    q.SetField(QStringLiteral("AP_StoreId"), QStringLiteral("100"));
    q.SetField(QStringLiteral("AP_StoreName"), QStringLiteral("Butik Å'\"\\"));
    q.SetField(QStringLiteral("AP_PrintDate"), when);
    q.SetField(QStringLiteral("AP_PrintPage"), QStringLiteral("1,3"));
    q.SetField(QStringLiteral("AP_HolePage"), false);
    q.SetField(QStringLiteral("ap_totnopages"), 12);
    q.SetField(QStringLiteral("AP_PrintedNoPages"), 2);
    q.Post();
    QVERIFY(!q.Editing());

    const QList<QVariantMap> rows =
        m_tdb.rows(TestDatabase::Store, QStringLiteral("SELECT * FROM Lumivara_AddPrint"));
    QCOMPARE(rows.size(), 1);
    const QVariantMap &r = rows.first();
    QCOMPARE(r.value(QStringLiteral("AP_StoreName")).toString(), QStringLiteral("Butik Å'\"\\"));
    QCOMPARE(r.value(QStringLiteral("AP_PrintDate")).toDateTime(), when);
    QCOMPARE(r.value(QStringLiteral("AP_PrintPage")).toString(), QStringLiteral("1,3"));
    QCOMPARE(r.value(QStringLiteral("AP_HolePage")).toInt(), 0);
    QCOMPARE(r.value(QStringLiteral("AP_TotNoPages")).toInt(), 12);
    QCOMPARE(r.value(QStringLiteral("AP_PrintedNoPages")).toInt(), 2);
    QCOMPARE(q.AsString(QStringLiteral("AP_ID")), r.value(QStringLiteral("AP_ID")).toString());
}

void TstServiceDatabase::updateWritesTheCurrentRowByItsKey()
{
    m_dirty = true;
    LmvQuery &q = m_db->ADQuery_Store;
    q.select({QStringLiteral("Select *"), QStringLiteral("FROM Lumivara_Store"),
              QStringLiteral("WHERE Scid = :c")},
             {{QStringLiteral("c"), kCust1}});
    QVERIFY(q.Locate(QStringLiteral("SStore"), QStringLiteral("200")));
    q.Edit();
    q.SetField(QStringLiteral("sinstall"), true);
    q.Post();
    QVERIFY(q.AsBoolean(QStringLiteral("Sinstall")));
    QCOMPARE(
        m_tdb
            .value(TestDatabase::Store, QStringLiteral("SELECT GROUP_CONCAT(CONCAT(Scid,'/',Sstore)) FROM "
                                                       "Lumivara_Store WHERE Sinstall=1"))
            .toString(),
        kCust1 + QStringLiteral("/200"));
    // Posting the same value again is no error.
    q.Edit();
    q.SetField(QStringLiteral("Sinstall"), true);
    q.Post();
}

void TstServiceDatabase::updateWithoutKeyChangesOneRowOnly()
{
    // A table without a primary key: the row is found by all its values.
    QVERIFY(m_tdb.exec(TestDatabase::Store, QStringLiteral("DROP TABLE IF EXISTS nokey")));
    QVERIFY(m_tdb.exec(TestDatabase::Store,
                       QStringLiteral("CREATE TABLE nokey (a VARCHAR(10), b VARCHAR(10) NULL, "
                                      "n INT)")));
    QVERIFY(m_tdb.exec(
        TestDatabase::Store,
        QStringLiteral("INSERT INTO nokey VALUES ('x', NULL, 1), ('x', NULL, 1), ('y', NULL, 1)")));
    LmvQuery q(QStringLiteral("ADQuery_nokey"), m_db->ADConnection_Qel_4, QStringLiteral("nokey"),
               QStringLiteral("select * from nokey"));
    q.select({QStringLiteral("Select *"), QStringLiteral("FROM nokey"), QStringLiteral("WHERE a = :a")},
             {{QStringLiteral("a"), QStringLiteral("x")}});
    QCOMPARE(q.RecordCount(), 2);
    q.Edit();
    q.SetField(QStringLiteral("N"), 5);
    q.Post();
    QCOMPARE(
        m_tdb
            .value(TestDatabase::Store, QStringLiteral("SELECT GROUP_CONCAT(CONCAT(a,n) ORDER BY a, n) FROM "
                                                       "nokey"))
            .toString(),
        QStringLiteral("x1,x5,y1"));
    QVERIFY(m_tdb.exec(TestDatabase::Store, QStringLiteral("DROP TABLE nokey")));
}

void TstServiceDatabase::updateOfVanishedRowIsReported()
{
    m_dirty = true;
    LmvQuery &q = m_db->ADQuery_Store;
    q.select({QStringLiteral("Select *"), QStringLiteral("FROM Lumivara_Store"),
              QStringLiteral("WHERE Scid = :c")},
             {{QStringLiteral("c"), kCust1}});
    QVERIFY(m_tdb.exec(TestDatabase::Store, QStringLiteral("DELETE FROM Lumivara_Store")));
    q.Edit();
    q.SetField(QStringLiteral("Sinstall"), true);
    QVERIFY_THROWS_EXCEPTION(LmvError, q.Post());
}

void TstServiceDatabase::dbConnectProgress()
{
    DbLoads loads(m_ctx, *m_db);
    QList<int> steps;
    loads.checkStartupObjects([&](int p) { steps << p; });
    QCOMPARE(steps, (QList<int>{15, 20, 25, 30, 35, 40}));

    // Closed objects are opened again.
    m_db->closeAll();
    QVERIFY(!m_db->ADConnection_Qel_1.Connected());
    QVERIFY(!m_db->ADQuery_Cid.Active());
    loads.checkStartupObjects();
    QVERIFY(m_db->ADConnection_Qel_4.Connected());
    QVERIFY(m_db->ADQuery_Cid.Active());
    QVERIFY(m_db->ADQuery_Store.Active());
    QCOMPARE(m_db->ADQuery_Cid.RecordCount(), 2);
}

void TstServiceDatabase::dbInitReadLoadsTheCustomersStores()
{
    DbLoads loads(m_ctx, *m_db);
    loads.loadStores();
    LmvQuery &q = m_db->ADQuery_Store;
    QCOMPARE(q.RecordCount(), 2);
    QStringList seen;
    for (q.First(); !q.Eof(); q.Next())
        seen << q.AsString(QStringLiteral("SStore"));
    seen.sort();
    QCOMPARE(seen, (QStringList{QStringLiteral("100"), QStringLiteral("200")}));
    QVERIFY(!q.HasField(QStringLiteral("Sinstall")));
}

void TstServiceDatabase::dbInitAddSortFillsKinds_data()
{
    QTest::addColumn<QString>("cid");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("three kinds in row order") << kCust1 << QStringList{"Standard", "Erbjudande", "Affisch"};
    QTest::newRow("other customer") << "44444-55555-66666" << QStringList{"Katalog"};
    QTest::newRow("no rows") << "99999-99999-99999" << QStringList{};
}

void TstServiceDatabase::dbInitAddSortFillsKinds()
{
    QFETCH(QString, cid);
    QFETCH(QStringList, items);
    m_ctx.state.customerId = cid;
    DbLoads loads(m_ctx, *m_db);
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
    QTest::newRow("leading zero is the second") << "01=Noll;1=Ett"
                                                << "Ett"
                                                << "Noll";
    QTest::newRow("blank after one is the second") << "1 =Blank"
                                                   << "före1"
                                                   << "Blank";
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
    const QString cid = QStringLiteral("77777-77777-77777");
    QVERIFY(m_tdb.exec(TestDatabase::Store,
                       QStringLiteral("DELETE FROM Lumivara_SortName WHERE Sort_CID = :c"), {{"c", cid}}));
    int order = 0;
    for (const QString &r : rows.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList kv = r.split(QLatin1Char('='));
        QVERIFY(m_tdb.exec(
            TestDatabase::Store,
            QStringLiteral("INSERT INTO Lumivara_SortName (Sort_ID, Sort_CID, Sort_IDNo, Sort_Name) "
                           "VALUES (:id, :c, :n, :name)"),
            {{"id", 100 + ++order}, {"c", cid}, {"n", kv.at(0)}, {"name", kv.at(1)}}));
    }
    m_ctx.state.customerId = cid;
    m_ctx.state.sortName1 = QStringLiteral("före1");
    m_ctx.state.sortName2 = QStringLiteral("före2");
    DbLoads loads(m_ctx, *m_db);
    loads.loadSortNames();
    QVERIFY(loads.takeSortNames());
    QCOMPARE(m_ctx.state.sortName1, name1);
    QCOMPARE(m_ctx.state.sortName2, name2);
}

void TstServiceDatabase::rejectedStatementIsReported()
{
    LmvQuery &q = m_db->ADQuery_GroupItem;
    try {
        q.select({QStringLiteral("Select *"), QStringLiteral("FROM Lumivara_GroupItem"),
                  QStringLiteral("WHERE no_such_column = :x")},
                 {{QStringLiteral("x"), QStringLiteral("1")}});
        QFAIL("no error");
    } catch (const DatabaseError &e) {
        QVERIFY(!e.connectionLost());
        QVERIFY2(e.text().startsWith(QStringLiteral("Databasen kunde inte utföra åtgärden.")),
                 qPrintable(e.text()));
        QVERIFY2(e.text().contains(QStringLiteral("no_such_column")), qPrintable(e.text()));
        QVERIFY(e.text().contains(QStringLiteral("ADQuery_GroupItem")));
    }
    // The connection is still usable.
    DbLoads(m_ctx, *m_db).loadSortNames();
    QCOMPARE(m_db->ADQuery_SortName.RecordCount(), 2);
}

void TstServiceDatabase::killedConnectionIsReportedAndTheProgramGoesOn()
{
    // The store database's connection dies under the running program.
    const QString id = connectionId(m_db->ADConnection_Qel_4);
    QVERIFY(!id.isEmpty());
    QVERIFY(m_tdb.exec(TestDatabase::Store, QStringLiteral("KILL CONNECTION %1").arg(id.toLongLong())));

    DbLoads loads(m_ctx, *m_db);
    QStringList combo;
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
    QVERIFY(combo.isEmpty());

    // Other connections and the rows already held keep working.
    QVERIFY(m_db->ADQuery_Cid.Locate(QStringLiteral("Cid"), kCust1));
    m_db->ADQuery_wp_usermeta.select({QStringLiteral("Select *"), QStringLiteral("FROM wp_usermeta"),
                                      QStringLiteral("WHERE user_id = :id")},
                                     {{QStringLiteral("id"), QStringLiteral("7")}});
    QCOMPARE(m_db->ADQuery_wp_usermeta.RecordCount(), 1);
    // No quiet reconnect: the lost connection stays lost for this run.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, loads.loadSortNames());
}

void TstServiceDatabase::closedConnectionIsReported()
{
    m_db->closeAll();
    try {
        DbLoads(m_ctx, *m_db).loadStores();
        QFAIL("no error");
    } catch (const DatabaseError &e) {
        QVERIFY(e.connectionLost());
        QVERIFY(e.text().contains(QStringLiteral("ADConnection_Qel_4")));
    }
}

QTEST_MAIN(TstServiceDatabase)
#include "tst_servicedatabase.moc"
