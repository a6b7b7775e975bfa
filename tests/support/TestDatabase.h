#pragma once
// Three fresh service databases (customer, store, web shop) on the test
// MariaDB server that the "mariadb" CTest fixture starts. Each instance makes
// its own databases, named after the suite and the process, loads the schema
// from sandbox/schema and drops them again in its destructor.
//
//   TestDatabase db;
//   QVERIFY2(db.create("tst_verify"), qPrintable(db.errorString()));
//   QVERIFY(db.loadSeed());                       // or db.loadFixture(path)
//   db.exec(TestDatabase::Store, "UPDATE Lumivara_Store SET Sactive=0 WHERE Sstore=:s", {{"s", "1"}});
//   Deployment d = db.deployment();               // connect as the program does
//   QCOMPARE(db.value(TestDatabase::Store, "SELECT COUNT(*) FROM Lumivara_AddPrint").toInt(), 1);

#include "base/Deployment.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class QSqlQuery;

class TestDatabase
{
public:
    enum Db { Customer, Store, WebShop };

    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    // Creates the three databases and loads the schema; with fixtureSql, also
    // that script (see loadFixture). False with errorString() on failure.
    bool create(const QString &suiteName, const QString &fixtureSql = QString());

    // Runs an SQL script file. "-- @database customer|store|webshop" lines
    // choose the database; statements before any such line go to the store
    // database. Relative paths are taken from the source tree.
    bool loadFixture(const QString &path);
    bool loadScript(const QString &script);
    bool loadSeed() { return loadFixture(QStringLiteral("sandbox/seed.sql")); }

    // Empties every table of the three databases (the schema stays).
    bool clear();

    // One statement with named parameters (":name" → binds["name"]).
    bool exec(Db db, const QString &sql, const QVariantMap &binds = {});
    // First column of the first row; an invalid QVariant when there is none.
    QVariant value(Db db, const QString &sql, const QVariantMap &binds = {});
    // Every row, column name → value.
    QList<QVariantMap> rows(Db db, const QString &sql, const QVariantMap &binds = {});

    // Ids of the connections that other clients (the code under test) hold
    // to one database, and the kill of all of them, as a dead network or a
    // restarted server would end them; false when none was killed.
    QStringList clientConnections(Db db);
    bool killClientConnections(Db db);

    QString host() const { return m_host; }
    int port() const { return m_port; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    QString name(Db db) const { return m_names[db]; }
    QString customerDb() const { return m_names[Customer]; }
    QString storeDb() const { return m_names[Store]; }
    QString webShopDb() const { return m_names[WebShop]; }

    // Database values for the code under test, the rest left empty.
    Deployment deployment() const;
    // Writes the [Database] section of a Lumivara_Deploy.ini into folder
    // (other sections are kept if the file exists).
    bool writeDeploymentFile(const QString &folder) const;

    // The harness's own connection to one database.
    QSqlDatabase connection(Db db) const;
    QString errorString() const { return m_error; }

    // Port of the running test server, 0 when none is found.
    static int serverPort();

private:
    bool fail(const QString &message);
    bool runOn(Db db, const QString &sql, const QVariantMap &binds, QSqlQuery *query);
    void dropAll();

    QString m_host = QStringLiteral("127.0.0.1");
    int m_port = 0;
    QString m_user = QStringLiteral("lmvtest");
    QString m_password = QStringLiteral("lmvtest");
    QString m_names[3];
    QString m_connections[3];
    QString m_admin;
    QString m_error;
    bool m_created = false;
};
