#pragma once
// The service's three databases (customer, store, web shop) and one function
// for each question the program asks them. Every statement of the program
// is here, its values bound, never pasted into the text. Opened while the
// main window loads; the connections then stay open for the whole run and are
// never reopened behind the program's back. Database failures raise
// DatabaseError naming the query or connection in the clerk's error text.

#include "base/Deployment.h"
#include "db/DbConnection.h"
#include "db/DbRows.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

class ServiceDatabase
{
public:
    // Longest wait for the server when connecting, reading or writing.
    static constexpr int DefaultTimeoutSeconds = 10;

    struct OpenResult
    {
        bool ok = true;
        QString object;     // connection or query that failed
        QString driverText; // the driver's error text
    };

    explicit ServiceDatabase(const Deployment &deploy, int timeoutSeconds = DefaultTimeoutSeconds);
    ServiceDatabase(const ServiceDatabase &) = delete;
    ServiceDatabase &operator=(const ServiceDatabase &) = delete;

    // Load time: connects the three databases, reads the customer table and
    // makes sure every other table the program uses can be read. Stops at the
    // first failure.
    OpenResult open();
    // Connects the customer and the store database when they are not
    // connected, then reads the customer table and checks the store, sort-name
    // and kind tables when closeAll let go of them; progress 15, 20, 25, 30,
    // 35, 40 as each is seen to. Raises DatabaseError.
    void checkStartupObjects(const std::function<void(int)> &progress = {});
    // Closing the main window: the customer connection and the customer
    // table held, then the store connection. The web-shop connection stays.
    void closeAll();

    enum class Database { Customer, Store, WebShop };
    bool isConnected(Database database) const;

    const Deployment &deployment() const { return m_deploy; }
    int timeoutSeconds() const { return m_timeout; }

    // The customer whose id is exactly customerId (letter case and blanks
    // count), from the customer table as read at load: a customer added on
    // the server later is found at the next start.
    std::optional<CustomerRow> customer(const QString &customerId) const;
    // The installation password the web shop keeps for its user webShopUserId
    // (its first row); empty when it keeps none.
    QString installationPassword(const QString &webShopUserId);

    // Every store of the customer.
    QVector<StoreRow> customerStores(const QString &customerId);
    // The first store row the server matches (it ignores letter case).
    std::optional<StoreRow> store(const QString &customerId, const QString &storeId);
    // Marks that store row installed; false when there is none.
    bool markStoreInstalled(const QString &customerId, const QString &storeId);

    // The customer's sort names, in the order of the rows.
    QVector<SortNameRow> sortNames(const QString &customerId);
    // The customer's kind names, in the order of the rows.
    QStringList kindNames(const QString &customerId);
    // The names of the groups a store belongs to, in the order of the rows.
    QStringList storeGroups(const QString &customerId, const QString &storeId);
    // The description (RTF) of the first row of the customer's publication
    // fileName; empty when there is none.
    QString description(const QString &customerId, const QString &fileName);

    // Records one print.
    void insertPrint(const PrintRow &print);
    // Whether the print records hold a row of that store and customer for
    // that publication at that time (to the second, as the column keeps
    // it): a print sent again after an interrupted run is found this way.
    bool hasPrint(const QString &customerId, const QString &storeId, const QString &publicationName,
                  const QDateTime &printDate);
    // The store's recorded prints of the publication named publicationName
    // (the list's name), oldest first.
    QVector<PrintRow> storePrints(const QString &customerId, const QString &storeId,
                                  const QString &publicationName);

    // The store database server's clock, in UTC (seconds since the epoch:
    // neither the server's nor the session's time zone changes it).
    QDateTime serverTimeUtc();

private:
    DbConnection &connection(Database database);
    void ensureConnected(DbConnection &connection);
    // Reads (the customer table) or checks (any other) table `table`.
    void openTable(int table);
    bool isOpen(int table) const { return m_openTables & (1u << table); }

    Deployment m_deploy;
    int m_timeout;

    DbConnection m_customerDb;
    DbConnection m_storeDb;
    DbConnection m_webShopDb;

    QVector<CustomerRow> m_customers;
    unsigned m_openTables = 0; // bit per table read or checked
};
