/*
 * Creates three uniquely named databases through an admin connection, then opens one connection to
 * each and loads its schema over it. Fixture scripts, queries and clearing all go through runOn(),
 * which picks the connection by the Db value and reports failures through fail(). create() has to
 * succeed before the other calls are of use, and it works once per instance. Whatever it made,
 * even when it stopped halfway, is recorded in the name and connection members, and dropAll()
 * works from those to remove databases and connections again.
 */
#include "TestDatabase.h"

#include "SqlScript.h"
#include "TestPaths.h"
#include "base/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtDebug>

#include <atomic>
#include <utility>

namespace {

// Both arrays follow the order of enum Db, because create() uses one index for the file, the
// suffix, the name and Db(i).
const char *const kSchemaFiles[3] = {"customer.sql", "store.sql", "webshop.sql"};
const char *const kSuffixes[3] = {"cust", "store", "shop"};

// Tells apart instances within one process, which share the process id in their names.
std::atomic<int> g_instance{0};

// Sets *error only on failure. Callers pass in an empty string and test that, not the result,
// since an empty file also gives an empty text.
QString readText(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return QString();
    }
    return QString::fromUtf8(f.readAll());
}

} // namespace

TestDatabase::TestDatabase() = default;

TestDatabase::~TestDatabase()
{
    dropAll();
}

// A positive number in the environment variable wins over the port file. A missing folder, a
// missing file or a text that is no number gives 0, which create() turns into its error.
int TestDatabase::serverPort()
{
    bool ok = false;
    const int fromEnv = qEnvironmentVariableIntValue("LMV_MARIADB_PORT", &ok);
    if (ok && fromEnv > 0)
        return fromEnv;
    const QString services = TestPaths::servicesDir();
    if (services.isEmpty())
        return 0;
    QFile f(services + QStringLiteral("/mariadb/port"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const int port = QString::fromLatin1(f.readAll()).trimmed().toInt(&ok);
    return ok ? port : 0;
}

// Returns false in every case, so callers can write "return fail(...)". The message stays until
// the next failure replaces it; a later success does not clear it.
bool TestDatabase::fail(const QString &message)
{
    m_error = message;
    qWarning().noquote() << "TestDatabase:" << message;
    return false;
}

bool TestDatabase::create(const QString &suiteName, const QString &fixtureSql)
{
    if (m_created)
        return fail(QStringLiteral("create() called twice"));
    m_port = serverPort();
    if (m_port <= 0)
        return fail(QStringLiteral("no test MariaDB server: $LMV_SERVICES_DIR/mariadb/port not found "
                                   "(run through ctest, which starts the mariadb fixture)"));

    QString suite = suiteName.toLower();
    // Only letters, digits and underscores are left, so the name can stand between backticks
    // unescaped: "tst_Verify-Login" becomes "tst_verify_login".
    suite.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("_"));
    // Leaves room under the server's limit of 64 characters for a name: with a 7-digit process id
    // and a 1-digit counter, the longest one, ending in "_store", has 4 + 28 + 1 + 7 + 1 + 1 + 6 =
    // 48.
    suite = suite.left(28);
    const QString base = QStringLiteral("lmv_%1_%2_%3")
                             .arg(suite)
                             .arg(QCoreApplication::applicationPid())
                             .arg(g_instance.fetch_add(1));

    const QString admin = base + QStringLiteral("_admin");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), admin);
        m_admin = admin;
        db.setHostName(m_host);
        db.setPort(m_port);
        db.setUserName(m_user);
        db.setPassword(m_password);
        db.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5"));
        if (!db.open()) {
            const QString err = db.lastError().text();
            // Lets go of the handle first; Qt warns that a connection is still in use when one is
            // removed while a handle refers to it.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(admin);
            m_admin.clear();
            return fail(QStringLiteral("cannot connect to 127.0.0.1:%1: %2").arg(m_port).arg(err));
        }
        m_created = true; // from here on the destructor cleans up
        for (int i = 0; i < 3; ++i) {
            // Stored before the CREATE, so dropAll() knows the name whatever the outcome; its IF
            // EXISTS covers a database that was not made.
            m_names[i] = base + QLatin1Char('_') + QLatin1String(kSuffixes[i]);
            QSqlQuery q(db);
            if (!q.exec(
                    QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci")
                        .arg(m_names[i])))
                return fail(q.lastError().text());
        }
    }

    for (int i = 0; i < 3; ++i) {
        // The database name doubles as the Qt connection name. It is recorded before open(), so
        // dropAll() also removes a connection that failed to open.
        m_connections[i] = m_names[i];
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_connections[i]);
        db.setHostName(m_host);
        db.setPort(m_port);
        db.setUserName(m_user);
        db.setPassword(m_password);
        db.setDatabaseName(m_names[i]);
        if (!db.open())
            return fail(db.lastError().text());

        const QString path =
            TestPaths::sourceDir() + QStringLiteral("/sandbox/schema/") + QLatin1String(kSchemaFiles[i]);
        QString err;
        const QString script = readText(path, &err);
        if (!err.isEmpty())
            return fail(err);
        // Schema statements go to the database of this loop, whatever a directive in the file
        // says.
        for (const SqlStatement &st : SqlScript::split(script)) {
            if (!runOn(Db(i), st.sql, {}, nullptr))
                return false;
        }
    }
    if (!fixtureSql.isEmpty())
        return loadFixture(fixtureSql);
    return true;
}

bool TestDatabase::loadFixture(const QString &path)
{
    const QString full =
        QFileInfo(path).isAbsolute() ? path : TestPaths::sourceDir() + QLatin1Char('/') + path;
    QString err;
    const QString script = readText(full, &err);
    if (!err.isEmpty())
        return fail(err);
    return loadScript(script);
}

bool TestDatabase::loadScript(const QString &script)
{
    for (const SqlStatement &st : SqlScript::split(script)) {
        // Stays in force for statements that come before any directive. An unknown name stops the
        // script; statements already run are not undone.
        Db db = Store;
        if (st.database == QLatin1String("customer"))
            db = Customer;
        else if (st.database == QLatin1String("webshop"))
            db = WebShop;
        else if (!st.database.isEmpty() && st.database != QLatin1String("store"))
            return fail(QStringLiteral("unknown database in fixture: %1").arg(st.database));
        if (!runOn(db, st.sql, {}, nullptr))
            return false;
    }
    return true;
}

bool TestDatabase::clear()
{
    for (int i = 0; i < 3; ++i) {
        const QList<QVariantMap> tables = rows(Db(i), QStringLiteral("SHOW TABLES"));
        for (const QVariantMap &t : tables) {
            // SHOW TABLES names its single column after the database, so the value is taken by
            // position, not by name.
            const QString table = t.first().toString();
            if (!runOn(Db(i), QStringLiteral("TRUNCATE TABLE `%1`").arg(table), {}, nullptr))
                return false;
        }
    }
    return true;
}

// The executed query is moved into *query only on success, ready for its first next(). Callers
// that need no result pass null. Keys in binds come without the colon, which is added here.
bool TestDatabase::runOn(Db db, const QString &sql, const QVariantMap &binds, QSqlQuery *query)
{
    if (!m_created || m_connections[db].isEmpty())
        return fail(QStringLiteral("database not created"));
    // The false keeps Qt from reopening a closed connection by itself; the statement then fails
    // and is reported.
    QSqlQuery q(QSqlDatabase::database(m_connections[db], false));
    bool ok;
    if (binds.isEmpty()) {
        // Plain execution: no placeholder parsing of ":" inside texts.
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        if (ok) {
            for (auto it = binds.cbegin(); it != binds.cend(); ++it)
                q.bindValue(QLatin1Char(':') + it.key(), it.value());
            ok = q.exec();
        }
    }
    if (!ok)
        return fail(QStringLiteral("%1\n  in: %2").arg(q.lastError().text(), sql.left(300)));
    if (query)
        *query = std::move(q);
    return true;
}

bool TestDatabase::exec(Db db, const QString &sql, const QVariantMap &binds)
{
    return runOn(db, sql, binds, nullptr);
}

QVariant TestDatabase::value(Db db, const QString &sql, const QVariantMap &binds)
{
    // Only a holder: runOn() replaces it with the query it has executed.
    QSqlQuery q(connection(db));
    if (!runOn(db, sql, binds, &q) || !q.next())
        return QVariant();
    return q.value(0);
}

QList<QVariantMap> TestDatabase::rows(Db db, const QString &sql, const QVariantMap &binds)
{
    QList<QVariantMap> out;
    QSqlQuery q(connection(db));
    if (!runOn(db, sql, binds, &q))
        return out;
    while (q.next()) {
        const QSqlRecord rec = q.record();
        QVariantMap row;
        // Columns with the same name share one entry and the last one wins, so a join that selects
        // two ID columns needs aliases to keep both.
        for (int c = 0; c < rec.count(); ++c)
            row.insert(rec.fieldName(c), rec.value(c));
        out.append(row);
    }
    return out;
}

Deployment TestDatabase::deployment() const
{
    Deployment d;
    d.dbHost = m_host;
    d.dbPort = m_port;
    d.dbUsername = m_user;
    d.dbPassword = m_password;
    d.customerDb = m_names[Customer];
    d.storeDb = m_names[Store];
    d.webShopDb = m_names[WebShop];
    return d;
}

bool TestDatabase::writeDeploymentFile(const QString &folder) const
{
    IniFile ini;
    const QString path = QDir(folder).filePath(QString::fromLatin1(Deployment::fileName));
    // The file is loaded before the values are set, so that save() writes its other sections back.
    // The encoding is chosen here only for a new file.
    if (ini.load(path) == IniFile::LoadResult::Missing)
        ini.setEncoding(IniFile::Encoding::Utf8Bom);
    const QString sec = QStringLiteral("Database");
    ini.setValue(sec, QStringLiteral("Host"), m_host);
    ini.setValue(sec, QStringLiteral("Port"), QString::number(m_port));
    ini.setValue(sec, QStringLiteral("Username"), m_user);
    ini.setValue(sec, QStringLiteral("Password"), m_password);
    ini.setValue(sec, QStringLiteral("CustomerDb"), m_names[Customer]);
    ini.setValue(sec, QStringLiteral("StoreDb"), m_names[Store]);
    ini.setValue(sec, QStringLiteral("WebShopDb"), m_names[WebShop]);
    return ini.save(path);
}

// Runs on the harness's own connection to db, so DATABASE() is that database and CONNECTION_ID()
// leaves this connection out. The admin connection selects no database and so does not match
// either.
QStringList TestDatabase::clientConnections(Db db)
{
    QStringList ids;
    for (const QVariantMap &r :
         rows(db, QStringLiteral("SELECT ID FROM information_schema.PROCESSLIST "
                                 "WHERE DB = DATABASE() AND ID <> CONNECTION_ID() ORDER BY ID")))
        ids << r.value(QStringLiteral("ID")).toString();
    return ids;
}

bool TestDatabase::killClientConnections(Db db)
{
    // Becomes true with the first successful KILL and stays so. exec() stands to the left of the
    // ||, so the remaining ids are still tried after a success.
    bool killed = false;
    // A connection that ends by itself meanwhile is no longer there to kill.
    for (const QString &id : clientConnections(db))
        killed = exec(db, QStringLiteral("KILL CONNECTION %1").arg(id.toLongLong())) || killed;
    return killed;
}

QSqlDatabase TestDatabase::connection(Db db) const
{
    return QSqlDatabase::database(m_connections[db], false);
}

// Drops the databases while the admin connection is still there, then removes the connections. The
// inner block ends the handle and the query before their connection is removed. A second call
// returns at once, as m_created is false by then.
void TestDatabase::dropAll()
{
    if (!m_created)
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_admin, false);
        if (db.isOpen()) {
            QSqlQuery q(db);
            for (const QString &name : m_names) {
                if (!name.isEmpty())
                    q.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name));
            }
        }
    }
    for (QString &c : m_connections) {
        if (c.isEmpty())
            continue;
        // Closed through a temporary handle that is gone by the next line, so none is left when
        // the connection is removed.
        QSqlDatabase::database(c, false).close();
        QSqlDatabase::removeDatabase(c);
        c.clear();
    }
    if (!m_admin.isEmpty()) {
        QSqlDatabase::database(m_admin, false).close();
        QSqlDatabase::removeDatabase(m_admin);
        m_admin.clear();
    }
    m_created = false;
}
