#pragma once
// One connection to one of the service's MySQL databases
// (ADConnection_Qel_1, ADConnection_Qel_4, ADConnection_wp). Each instance
// registers its own Qt connection name, so several sets can live side by side.

#include "base/Deployment.h"

#include <QSqlDatabase>
#include <QString>

class DbConnection
{
public:
    DbConnection(const QString &name, const QString &databaseName);
    ~DbConnection();
    DbConnection(const DbConnection &) = delete;
    DbConnection &operator=(const DbConnection &) = delete;

    const QString &name() const { return m_name; }
    const QString &databaseName() const { return m_databaseName; }

    // Opens the connection with the deployment's server, port, user and
    // password; gives up after timeoutSeconds. Raises DatabaseError.
    void Connect(const Deployment &deploy, int timeoutSeconds);
    bool Connected() const;
    void Close();

    // The Qt handle; do not keep copies beyond the statement at hand.
    QSqlDatabase database() const;

private:
    QString m_name;
    QString m_databaseName;
    QString m_qtName;
};
