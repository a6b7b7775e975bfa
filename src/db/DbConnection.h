#pragma once
// One connection to one of the service's MySQL databases (customer, store or
// web shop), owned by ServiceDatabase. Each instance registers its own Qt
// connection name, so several sets can live side by side. `name` is the
// connection's name in the clerk's error texts.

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
    void open(const Deployment &deploy, int timeoutSeconds);
    bool isOpen() const;
    void close();

    // The Qt handle; do not keep copies beyond the statement at hand.
    QSqlDatabase database() const;

private:
    QString m_name;
    QString m_databaseName;
    QString m_qtName;
};
