/*
 * Sets up a sandbox of a generated publication tree, a seeded database and an FTP server. start()
 * builds them in that order, with the manifest of the tree loaded into m_publications on the way.
 * The server works on a copy, so the pristine tree stays unchanged and resetTree() can restore
 * from it between tests. deployment() gathers the connection values of the running parts, and
 * writeDeploymentFile() saves them for a program to read.
 */
#include "SandboxFixture.h"

#include "TestPaths.h"
#include "base/IniFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// The iterator returns a folder before its contents, so each target folder exists when its files
// are copied. QFile::copy() does not overwrite, so the target must not hold the same files
// already.
bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        // Cutting off the length of `from` leaves the part with its leading slash:
        // "/x/pristine/1/a.pdf" becomes "/1/a.pdf". `from` must therefore not end in a slash.
        const QString dst = to + src.mid(from.size());
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(dst))
                return false;
        } else if (!QFile::copy(src, dst)) {
            return false;
        }
    }
    return true;
}

// Keeps the folder itself, because a running server has it as its root folder. Stops at the first
// entry that cannot be removed, leaving the rest in place.
bool emptyFolder(const QString &path)
{
    QDir dir(path);
    const auto entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &e : entries) {
        // A link to a folder is removed as a link; going into it would delete files outside the
        // tree.
        const bool ok = e.isDir() && !e.isSymLink() ? QDir(e.absoluteFilePath()).removeRecursively()
                                                    : QFile::remove(e.absoluteFilePath());
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

SandboxFixture::SandboxFixture() = default;

SandboxFixture::~SandboxFixture()
{
    // Server first, then its folder.
    m_ftp.reset();
    m_tmp.reset();
}

bool SandboxFixture::fail(const QString &message)
{
    m_error = message;
    return false;
}

QString SandboxFixture::ftpRoot() const
{
    return m_tmp ? m_tmp->filePath(QStringLiteral("ftp")) : QString();
}

// Each step stops the start when it fails and leaves the reason in m_error. What was built until
// then stays until the destructor runs or start() is called again.
bool SandboxFixture::start(const QString &suiteName, const QDate &today, FtpTestServer::Kind kind)
{
    m_today = today;
    m_tmp = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/lmv-sandbox-XXXXXX"));
    if (!m_tmp->isValid())
        return fail(QStringLiteral("no temporary folder"));
    const QString pristine = m_tmp->filePath(QStringLiteral("pristine"));
    const QString manifest = m_tmp->filePath(QStringLiteral("publications.json"));

    QProcess gen;
    gen.setProcessChannelMode(QProcess::MergedChannels);
    gen.start(TestPaths::python(), {TestPaths::sourceDir() + QStringLiteral("/sandbox/make-publications.py"),
                                    QStringLiteral("--out"), pristine, QStringLiteral("--today"),
                                    today.toString(Qt::ISODate), QStringLiteral("--manifest"), manifest});
    // The exit status is tested as well, since the exit code means nothing after a crash. The
    // merged output puts the script's error text into the message.
    if (!gen.waitForFinished(120000) || gen.exitStatus() != QProcess::NormalExit || gen.exitCode() != 0)
        return fail(QStringLiteral("make-publications.py failed: %1").arg(QString::fromUtf8(gen.readAll())));
    if (!loadManifest(manifest))
        return false;

    if (!QDir().mkpath(ftpRoot()) || !copyTree(pristine, ftpRoot()))
        return fail(QStringLiteral("cannot copy the publication tree"));

    if (!m_db.create(suiteName, QStringLiteral("sandbox/seed.sql")))
        return fail(m_db.errorString());

    // Comes last because FtpTestServer::start() needs an existing root folder and the server
    // should find the complete tree.
    m_ftp = std::make_unique<FtpTestServer>(kind);
    m_ftp->setRootFolder(ftpRoot());
    if (!m_ftp->start())
        return fail(m_ftp->errorString());
    return true;
}

// Invalid JSON or a missing "files" array is not reported separately: both give an empty list and
// end in the "empty manifest" error.
bool SandboxFixture::loadManifest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("no manifest %1").arg(path));
    const QJsonArray files =
        QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("files")).toArray();
    m_publications.clear();
    for (const QJsonValue &v : files) {
        const QJsonObject o = v.toObject();
        // Entries without fields are not taken as publications, though their files may still be in
        // the tree.
        if (!o.contains(QStringLiteral("fields")))
            continue;
        Publication p;
        p.path = o.value(QStringLiteral("path")).toString();
        for (const QJsonValue &field : o.value(QStringLiteral("fields")).toArray())
            p.fields << field.toString();
        p.pages = o.value(QStringLiteral("pages")).toInt();
        p.tab = o.value(QStringLiteral("tab")).toString();
        m_publications << p;
    }
    if (m_publications.isEmpty())
        return fail(QStringLiteral("empty manifest %1").arg(path));
    return true;
}

// Returns only files directly in the folder: for "1001" and "0046", "1001/0046/a.pdf" matches but
// "1001/0046/old/a.pdf" does not. The closing slash of the prefix keeps out a folder such as
// "1001/00461".
QList<SandboxFixture::Publication> SandboxFixture::publicationsIn(const QString &customerId,
                                                                  const QString &country) const
{
    const QString prefix = customerId + QLatin1Char('/') + country + QLatin1Char('/');
    QList<Publication> out;
    for (const Publication &p : m_publications) {
        if (p.path.startsWith(prefix) && !p.path.mid(prefix.size()).contains(QLatin1Char('/')))
            out << p;
    }
    return out;
}

// Puts back changed or deleted files and removes those added by a test, while the server keeps
// running. The database is not reset.
bool SandboxFixture::resetTree()
{
    if (!m_tmp)
        return fail(QStringLiteral("not started"));
    if (!emptyFolder(ftpRoot()) || !copyTree(m_tmp->filePath(QStringLiteral("pristine")), ftpRoot()))
        return fail(QStringLiteral("cannot restore the publication tree"));
    // The copies take their modes from the pristine files, which need not let the account of the
    // anonymous session write.
    if (m_ftp && m_ftp->kind() == FtpTestServer::Vsftpd)
        m_ftp->fixPermissions();
    return true;
}

// The port is known only once the server has started. Before that the FTP values stay as the
// database part returned them.
Deployment SandboxFixture::deployment() const
{
    Deployment d = m_db.deployment();
    if (m_ftp) {
        d.ftpHost = m_ftp->host();
        d.ftpUsername = m_ftp->user();
        d.ftpPassword = m_ftp->password();
        d.ftpPort = QString::number(m_ftp->port());
    }
    d.productUrl = QStringLiteral("https://www.lumivara.example/");
    d.partnerUrl = QStringLiteral("https://partner.lumivara.example/");
    d.codePage = QStringLiteral("Windows-1252");
    return d;
}

// Returns 0 as long as there is no server object.
quint16 SandboxFixture::ftpPort() const
{
    return m_ftp ? m_ftp->port() : 0;
}

// Saves the values as they are at the time of the call. A server started later may get another
// port, and the file then has to be written again.
bool SandboxFixture::writeDeploymentFile(const QString &folder) const
{
    const Deployment d = deployment();
    IniFile ini;
    ini.setEncoding(IniFile::Encoding::Utf8Bom);
    auto set = [&ini](const char *sec, const char *key, const QString &value) {
        ini.setValue(QString::fromLatin1(sec), QString::fromLatin1(key), value);
    };
    set("Ftp", "Host", d.ftpHost);
    set("Ftp", "Port", d.ftpPort);
    set("Ftp", "Username", d.ftpUsername);
    set("Ftp", "Password", d.ftpPassword);
    set("Database", "Host", d.dbHost);
    set("Database", "Port", QString::number(d.dbPort));
    set("Database", "Username", d.dbUsername);
    set("Database", "Password", d.dbPassword);
    set("Database", "CustomerDb", d.customerDb);
    set("Database", "StoreDb", d.storeDb);
    set("Database", "WebShopDb", d.webShopDb);
    set("Web", "ProductUrl", d.productUrl);
    set("Web", "PartnerUrl", d.partnerUrl);
    set("Text", "CodePage", d.codePage);
    return ini.save(QDir(folder).filePath(QString::fromLatin1(Deployment::fileName)));
}
