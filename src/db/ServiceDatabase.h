#pragma once
// The service's three databases and the nine query objects through which the
// program reaches their tables. Opened while the main window loads; the
// connections then stay open for the whole run and are never reopened.

#include "base/Deployment.h"
#include "db/DbConnection.h"
#include "db/LmvQuery.h"

#include <QList>
#include <QString>
#include <QStringList>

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

    // Load time: connects the three connections and opens the nine queries on
    // their default statements. Stops at the first failure.
    OpenResult open();
    // Connects when not connected; raises DatabaseError.
    void ensureConnected(DbConnection &connection);
    // Closing the main window: customer connection and query, store
    // connection and query, print-record query, in this order.
    void closeAll();

    const Deployment &deployment() const { return m_deploy; }
    int timeoutSeconds() const { return m_timeout; }
    QList<LmvQuery *> queries();

    // The names of the groups a store belongs to, in the order of the rows.
    QStringList storeGroups(const QString &customerId, const QString &storeId);

private:
    Deployment m_deploy;
    int m_timeout;

public:
    DbConnection ADConnection_Qel_1; // customer database
    DbConnection ADConnection_Qel_4; // store database
    DbConnection ADConnection_wp;    // web-shop database

    LmvQuery ADQuery_Cid;
    LmvQuery ADQuery_Store;
    LmvQuery ADQuery_AddPrint;
    LmvQuery ADQuery_Print;
    LmvQuery ADQuery_SortName;
    LmvQuery ADQuery_GroupItem;
    LmvQuery ADQuery_AddSort;
    LmvQuery ADQuery_wp_users;
    LmvQuery ADQuery_wp_usermeta;
};
