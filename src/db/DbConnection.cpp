#include "db/DbConnection.h"

#include "db/DatabaseError.h"

#include <atomic>

namespace {

QString uniqueQtName(const QString &name)
{
    static std::atomic<quint64> serial{0};
    return QStringLiteral("%1#%2").arg(name).arg(++serial);
}

} // namespace

DbConnection::DbConnection(const QString &name, const QString &databaseName)
    : m_name(name), m_databaseName(databaseName), m_qtName(uniqueQtName(name))
{
    QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_qtName);
}

DbConnection::~DbConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_qtName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_qtName);
}

void DbConnection::open(const Deployment &deploy, int timeoutSeconds)
{
    QSqlDatabase db = QSqlDatabase::database(m_qtName, false);
    if (db.isOpen())
        db.close();
    db.setHostName(deploy.dbHost);
    db.setPort(deploy.dbPort);
    db.setUserName(deploy.dbUsername);
    db.setPassword(deploy.dbPassword);
    db.setDatabaseName(m_databaseName);
    // Bounded waits so a dead server never freezes the window for long;
    // CLIENT_FOUND_ROWS makes an update report the rows it matched, so an
    // update of a vanished row is told apart from one that changed nothing.
    // Lost connections are not reopened behind the program's back.
    const int t = timeoutSeconds > 0 ? timeoutSeconds : 1;
    db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%1;"
                                        "MYSQL_OPT_WRITE_TIMEOUT=%1;CLIENT_FOUND_ROWS")
                             .arg(t));
    if (!db.open())
        throw DatabaseError(m_name, db.lastError());
}

bool DbConnection::isOpen() const
{
    return QSqlDatabase::database(m_qtName, false).isOpen();
}

void DbConnection::close()
{
    QSqlDatabase db = QSqlDatabase::database(m_qtName, false);
    if (db.isOpen())
        db.close();
}

QSqlDatabase DbConnection::database() const
{
    return QSqlDatabase::database(m_qtName, false);
}
