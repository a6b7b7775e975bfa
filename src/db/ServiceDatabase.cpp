/*
 * Gives the program typed reads and writes over the service's three databases, keeping the SQL and
 * the column names in one place. open connects and opens every table in turn and reports the first
 * failure in its result, while checkStartupObjects opens only what is missing among the objects it
 * needs and lets errors through. Both use ensureConnected and openTable, which notes each opened
 * table as a bit in m_openTables. Customers are then looked up in memory; the other reads and
 * writes go to the server through SqlRows. Those do not call ensureConnected, so a start-up call
 * has to come first.
 */
#include "db/ServiceDatabase.h"

#include "db/DatabaseError.h"
#include "db/SqlRows.h"

namespace {

using Database = ServiceDatabase::Database;

// The tables the program reads or writes, in the order they are opened at
// load, each with the query name its errors show.
enum Table {
    // The values index kTables and are bit positions in m_openTables, so a new table goes at the
    // same place in both lists. WebShopMeta is the upper end of the loop in open.
    Customers,
    Stores,
    PrintRecords,
    PrintDescriptions,
    SortNames,
    Groups,
    Kinds,
    WebShopUsers,
    WebShopMeta
};
struct TableInfo
{
    const char *object;
    Database database;
    const char *name;
};
const TableInfo kTables[] = {
    {"ADQuery_Cid", Database::Customer, "Lumivara_Cid"},
    {"ADQuery_Store", Database::Store, "Lumivara_Store"},
    {"ADQuery_AddPrint", Database::Store, "Lumivara_AddPrint"},
    {"ADQuery_Print", Database::Store, "Lumivara_Print"},
    {"ADQuery_SortName", Database::Store, "Lumivara_SortName"},
    {"ADQuery_GroupItem", Database::Store, "Lumivara_GroupItem"},
    {"ADQuery_AddSort", Database::Store, "Lumivara_AddSort"},
    {"ADQuery_wp_users", Database::WebShop, "wp_users"},
    {"ADQuery_wp_usermeta", Database::WebShop, "wp_usermeta"},
};

QString object(Table table)
{
    return QLatin1String(kTables[table].object);
}

// The web shop's key of the installation password among a user's settings.
const QString kPasswordKey = QStringLiteral("billing_lmv_client");

// Expects i to be a row of the result. customerStores spells some columns in another letter case
// (Sstore for SStore), so the lookup by name must not depend on case.
StoreRow storeRow(const SqlRows &rows, int i)
{
    StoreRow s;
    s.customerId = rows.text(i, QStringLiteral("Scid"));
    s.storeId = rows.text(i, QStringLiteral("SStore"));
    s.name = rows.text(i, QStringLiteral("SName"));
    s.country = rows.text(i, QStringLiteral("SCountry"));
    s.active = rows.boolean(i, QStringLiteral("SActive"));
    s.city = rows.text(i, QStringLiteral("SCity"));
    s.email = rows.text(i, QStringLiteral("SMail"));
    s.password = rows.text(i, QStringLiteral("Spassword")); // NULL reads as empty
    s.sort1 = rows.text(i, QStringLiteral("SSort1"));
    s.sort2 = rows.text(i, QStringLiteral("SSort2"));
    return s;
}

} // namespace

// Only sets up the three connections; no server is contacted until open or checkStartupObjects.
// The ADConnection names are what the clerk sees in connection errors.
ServiceDatabase::ServiceDatabase(const Deployment &deploy, int timeoutSeconds)
    : m_deploy(deploy), m_timeout(timeoutSeconds),
      m_customerDb(QStringLiteral("ADConnection_Qel_1"), deploy.customerDb),
      m_storeDb(QStringLiteral("ADConnection_Qel_4"), deploy.storeDb),
      m_webShopDb(QStringLiteral("ADConnection_wp"), deploy.webShopDb)
{
}

DbConnection &ServiceDatabase::connection(Database database)
{
    switch (database) {
    case Database::Customer:
        return m_customerDb;
    case Database::Store:
        return m_storeDb;
    case Database::WebShop:
        break;
    }
    return m_webShopDb;
}

bool ServiceDatabase::isConnected(Database database) const
{
    switch (database) {
    case Database::Customer:
        return m_customerDb.isOpen();
    case Database::Store:
        return m_storeDb.isOpen();
    case Database::WebShop:
        break;
    }
    return m_webShopDb.isOpen();
}

void ServiceDatabase::ensureConnected(DbConnection &connection)
{
    if (!connection.isOpen())
        connection.open(m_deploy, m_timeout);
}

// Reads Customers with its rows and asks the other tables for none, which still fails when a table
// is missing or may not be read. The bit is set last, so a table whose statement raised is not
// newly marked as open.
void ServiceDatabase::openTable(int table)
{
    const TableInfo &t = kTables[table];
    DbConnection &c = connection(t.database);
    if (table == Customers) {
        // Held whole for the run: the customer checks look customers up here.
        const SqlRows rows =
            SqlRows::select(c, object(Customers), QStringLiteral("select * from Lumivara_Cid"));
        QVector<CustomerRow> customers;
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.isNull(i, QStringLiteral("Cid")))
                continue;
            customers.append({rows.text(i, QStringLiteral("Cid")), rows.text(i, QStringLiteral("CWpID")),
                              rows.text(i, QStringLiteral("cWpUser"))});
        }
        m_customers = std::move(customers);
    } else {
        // The columns only: store passwords, the web shop's user data and the
        // print records never reach a shop computer unasked.
        SqlRows::select(c, QLatin1String(t.object),
                        QStringLiteral("select * from %1 limit 0").arg(QLatin1String(t.name)));
    }
    m_openTables |= 1u << table;
}

ServiceDatabase::OpenResult ServiceDatabase::open()
{
    OpenResult result;
    // Set before each step, so the handlers can name the connection or query that was being
    // opened.
    QString failing;
    try {
        for (DbConnection *c : {&m_customerDb, &m_storeDb, &m_webShopDb}) {
            failing = c->name();
            ensureConnected(*c);
        }
        for (int t = Customers; t <= WebShopMeta; ++t) {
            failing = QLatin1String(kTables[t].object);
            openTable(t);
        }
    } catch (const DatabaseError &e) {
        // DatabaseError derives from LmvError, so it has to be caught first; here only the
        // driver's text is passed on, without the clerk's part of the message.
        result.ok = false;
        result.object = failing;
        result.driverText = e.driverText();
    } catch (const LmvError &e) {
        result.ok = false;
        result.object = failing;
        result.driverText = e.text();
    }
    return result;
}

// The web shop is not touched here. Nothing is caught: a failure ends the run at once, and a later
// call skips the connections that are already open.
void ServiceDatabase::checkStartupObjects(const std::function<void(int)> &progress)
{
    auto step = [&](int value) {
        if (progress)
            progress(value);
    };
    ensureConnected(m_customerDb);
    step(15);
    ensureConnected(m_storeDb);
    step(20);
    // Customers reports 25, Stores 30, SortNames 35 and Kinds 40, also when the table was open
    // already, so a successful run ends at 40 either way.
    int value = 25;
    for (Table t : {Customers, Stores, SortNames, Kinds}) {
        if (!isOpen(t))
            openTable(t);
        step(value);
        value += 5;
    }
}

// The customer list is cleared together with its bit, so that customer raises instead of answering
// from old rows. The web shop connection and the bits of the other tables are left as they are.
void ServiceDatabase::closeAll()
{
    m_customerDb.close();
    m_customers.clear();
    m_openTables &= ~(1u << Customers);
    m_storeDb.close();
    m_openTables &= ~((1u << Stores) | (1u << PrintRecords));
}

// Answers from the list held in memory, with letter case counting, so a customer added on the
// server is seen only after the list is read again. A list that is not loaded raises, which leaves
// nullopt to mean an unknown customer.
std::optional<CustomerRow> ServiceDatabase::customer(const QString &customerId) const
{
    if (!isOpen(Customers))
        throw DatabaseError::notConnected(object(Customers));
    for (const CustomerRow &c : m_customers) {
        if (c.customerId == customerId)
            return c;
    }
    return std::nullopt;
}

// The web shop stores a user's settings one to a row, so the row is picked by user and meta_key.
// No row and an empty value both give empty text, and the caller cannot tell them apart.
QString ServiceDatabase::installationPassword(const QString &webShopUserId)
{
    const SqlRows rows =
        SqlRows::select(m_webShopDb, object(WebShopMeta),
                        QStringLiteral("Select *\nFROM wp_usermeta\nWHERE user_id = ? and meta_key = ?"),
                        {webShopUserId, kPasswordKey});
    return rows.isEmpty() ? QString() : rows.text(0, QStringLiteral("meta_value"));
}

QVector<StoreRow> ServiceDatabase::customerStores(const QString &customerId)
{
    const SqlRows rows = SqlRows::select(
        m_storeDb, object(Stores),
        QStringLiteral("Select Scid,Sstore, Sname, Scountry,Sactive,Scity,ScontactnameF,ScontactnameL,Sphone,"
                       "Smail,Spassword,Ssort1,Ssort2\nFROM Lumivara_Store\nWHERE Scid = ?"),
        {customerId});
    QVector<StoreRow> stores;
    for (int i = 0; i < rows.size(); ++i)
        stores.append(storeRow(rows, i));
    return stores;
}

std::optional<StoreRow> ServiceDatabase::store(const QString &customerId, const QString &storeId)
{
    const SqlRows rows = SqlRows::select(
        m_storeDb, object(Stores),
        QStringLiteral("Select *\nFROM Lumivara_Store\nWHERE Scid = ? and SStore =?"), {customerId, storeId});
    if (rows.isEmpty())
        return std::nullopt;
    return storeRow(rows, 0);
}

// CLIENT_FOUND_ROWS, set in DbConnection::open, makes the server count matched rows, so a store
// already marked still gives true; false means no row has this customer and store.
bool ServiceDatabase::markStoreInstalled(const QString &customerId, const QString &storeId)
{
    // The row the store check reads: the first the server matches.
    return SqlRows::execute(m_storeDb, object(Stores),
                            QStringLiteral("UPDATE Lumivara_Store SET Sinstall = ?\n"
                                           "WHERE Scid = ? and SStore =?\nLIMIT 1"),
                            {true, customerId, storeId}) > 0;
}

// There is no ORDER BY, so the rows come in the server's order. DbLoads::takeSortNames lets the
// last one win, which makes that order matter when a number occurs twice.
QVector<SortNameRow> ServiceDatabase::sortNames(const QString &customerId)
{
    const SqlRows rows = SqlRows::select(
        m_storeDb, object(SortNames),
        QStringLiteral("Select Sort_CID,Sort_IDNo,Sort_Name,Sort_Country\nFROM Lumivara_SortName\n"
                       "WHERE Sort_CID = ?"),
        {customerId});
    QVector<SortNameRow> names;
    for (int i = 0; i < rows.size(); ++i)
        names.append({rows.text(i, QStringLiteral("Sort_IDNo")), rows.text(i, QStringLiteral("Sort_Name"))});
    return names;
}

// Keeps duplicates and the server's order; a NULL name becomes an empty entry, so the list is as
// long as the result.
QStringList ServiceDatabase::kindNames(const QString &customerId)
{
    const SqlRows rows = SqlRows::select(
        m_storeDb, object(Kinds), QStringLiteral("Select * \nFROM Lumivara_AddSort\nWHERE AddSort_CID = ?"),
        {customerId});
    QStringList kinds;
    for (int i = 0; i < rows.size(); ++i)
        kinds << rows.text(i, QStringLiteral("AddSort_SortName"));
    return kinds;
}

QStringList ServiceDatabase::storeGroups(const QString &customerId, const QString &storeId)
{
    const SqlRows rows = SqlRows::select(
        m_storeDb, object(Groups),
        QStringLiteral("Select * \nFROM Lumivara_GroupItem\nWHERE groupitem_cid = ? and groupitem_storeid=?"),
        {customerId, storeId});
    QStringList groups;
    for (int i = 0; i < rows.size(); ++i)
        groups << rows.text(i, QStringLiteral("groupitem_name"));
    return groups;
}

QString ServiceDatabase::description(const QString &customerId, const QString &fileName)
{
    const SqlRows rows =
        SqlRows::select(m_storeDb, object(PrintDescriptions),
                        QStringLiteral("Select *\nFROM Lumivara_Print\nWHERE P_CID = ? and P_AddFileName =?"),
                        {customerId, fileName});
    return rows.isEmpty() ? QString() : rows.text(0, QStringLiteral("P_AddText"));
}

void ServiceDatabase::insertPrint(const PrintRow &print)
{
    // An unknown text is recorded empty, as the table's defaults have it: a
    // null string would be bound as NULL, which the columns refuse.
    auto text = [](const QString &s) { return s.isNull() ? QStringLiteral("") : s; };
    // The ten values are bound by position and must stay in the order of the column list above
    // them.
    SqlRows::execute(m_storeDb, object(PrintRecords),
                     QStringLiteral("INSERT INTO Lumivara_AddPrint (AP_CID, AP_StoreId, AP_StoreName, "
                                    "AP_PrintDate, AP_PrintPage, AP_HolePage, AP_TotNoPages, "
                                    "AP_PrintedNoPages, AP_AddName, AP_Country)\n"
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {text(print.customerId), text(print.storeId), text(print.storeName), print.printDate,
                      text(print.pages), print.wholeDocument, print.totalPages, print.printedPages,
                      text(print.publicationName), text(print.country)});
}

// Finds a print by values insertPrint wrote, to tell whether a record has already arrived. The
// date is compared for equality, so it has to be the very time that was inserted; one second's
// difference finds nothing.
bool ServiceDatabase::hasPrint(const QString &customerId, const QString &storeId,
                               const QString &publicationName, const QDateTime &printDate)
{
    const SqlRows rows = SqlRows::select(
        m_storeDb, object(PrintRecords),
        QStringLiteral("SELECT AP_ID FROM Lumivara_AddPrint\n"
                       "WHERE AP_CID = ? AND AP_StoreId = ? AND AP_AddName = ? AND AP_PrintDate = ?\nLIMIT 1"),
        {customerId, storeId, publicationName, printDate});
    return !rows.isEmpty();
}

QVector<PrintRow> ServiceDatabase::storePrints(const QString &customerId, const QString &storeId,
                                               const QString &publicationName)
{
    const SqlRows rows = SqlRows::select(
        m_storeDb, object(PrintRecords),
        QStringLiteral("Select AP_CID, AP_StoreId, AP_StoreName, AP_PrintDate, AP_PrintPage, AP_HolePage, "
                       "AP_TotNoPages, AP_PrintedNoPages, AP_AddName, AP_Country\n"
                       "FROM Lumivara_AddPrint\n"
                       "WHERE AP_CID = ? and AP_StoreId = ? and AP_AddName = ?\n"
                       "ORDER BY AP_PrintDate"),
        {customerId, storeId, publicationName});
    QVector<PrintRow> out;
    out.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        PrintRow r;
        r.customerId = rows.text(i, QStringLiteral("AP_CID"));
        r.storeId = rows.text(i, QStringLiteral("AP_StoreId"));
        r.storeName = rows.text(i, QStringLiteral("AP_StoreName"));
        r.printDate = rows.dateTime(i, QStringLiteral("AP_PrintDate"));
        r.pages = rows.text(i, QStringLiteral("AP_PrintPage"));
        r.wholeDocument = rows.boolean(i, QStringLiteral("AP_HolePage"));
        r.totalPages = rows.number(i, QStringLiteral("AP_TotNoPages"));
        r.printedPages = rows.number(i, QStringLiteral("AP_PrintedNoPages"));
        r.publicationName = rows.text(i, QStringLiteral("AP_AddName"));
        r.country = rows.text(i, QStringLiteral("AP_Country"));
        out.append(r);
    }
    return out;
}

// Raises DatabaseError; invalid when the answer is not a time.
QDateTime ServiceDatabase::serverTimeUtc()
{
    // UNIX_TIMESTAMP counts seconds from 1970 in UTC whatever the session's time zone, so the
    // result does not depend on the server's zone. An answer of 86400 becomes 1970-01-02 00:00
    // UTC.
    const SqlRows rows = SqlRows::select(m_storeDb, QStringLiteral("ADQuery_ServerTime"),
                                         QStringLiteral("SELECT UNIX_TIMESTAMP() AS server_epoch"));
    // Stays false when there is no row, so a missing answer is not returned as the start of 1970,
    // which 0 seconds would give.
    bool ok = false;
    const qint64 seconds = rows.size() < 1 ? 0 : rows.text(0, QStringLiteral("server_epoch")).toLongLong(&ok);
    // An answer that is no time: no clock to compare with.
    return ok ? QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC) : QDateTime();
}
