/*
 * Wraps one FTP session for single queries and turns its FtpError into LmvError. Connect builds
 * the session from the public fields, so these must be set before it. Size, FileDate and Delete
 * send their command through run, which stores the reply for lastReply(); List has its own path
 * because it also needs a data connection. When the connection is lost, the session is closed, and
 * Connect is needed before further queries.
 */
#include "ftp/FtpQueryConnection.h"

#include "base/LmvError.h"
#include "ftp/FtpClientConfig.h"
#include "ftp/FtpListCommand.h"
#include "ftp/FtpListing.h"
#include "ftp/FtpSession.h"

#include <QRegularExpression>
#include <QTcpSocket>

FtpQueryConnection::FtpQueryConnection() = default;

FtpQueryConnection::~FtpQueryConnection()
{
    Disconnect();
}

bool FtpQueryConnection::Connected() const
{
    return m_session && m_session->isOpen();
}

QString FtpQueryConnection::cleanPath(const QString &path)
{
    // Runs of any length shrink to one slash: "/a///b//" becomes "/a/b/", so a leading or trailing
    // slash stays.
    static const QRegularExpression slashes(QStringLiteral("/{2,}"));
    return QString(path).replace(slashes, QStringLiteral("/"));
}

QDateTime FtpQueryConnection::noDate()
{
    // Day zero of OLE Automation dates. It is an ordinary date, so callers have to compare with
    // noDate() instead of testing isValid().
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::LocalTime);
}

void FtpQueryConnection::Connect()
{
    // An earlier session goes first, so a failed Connect leaves the object unconnected rather than
    // on the old server.
    Disconnect();
    quint16 port = 21;
    QString portError;
    if (!FtpClientConfig::parsePort(Port, &port, &portError))
        throw LmvError(portError);
    FtpSessionOptions opts;
    opts.commandTimeoutMs = commandTimeoutMs;
    opts.openTimeoutMs = openTimeoutMs;
    opts.cancelled = cancelled;
    auto session = std::make_unique<FtpSession>(opts);
    FtpLogon lp;
    lp.host = Host;
    lp.port = port;
    lp.user = Username;
    lp.password = Password;
    lp.sendHost = SendHost;
    try {
        session->logon(lp);
    } catch (const FtpError &e) {
        throw LmvError(e.text());
    }
    // Stored only after the logon succeeded; on an error the local pointer destroys the session.
    m_session = std::move(session);
}

void FtpQueryConnection::Disconnect()
{
    if (m_session) {
        m_session->quit();
        m_session.reset();
    }
}

FtpReply FtpQueryConnection::run(const QString &command)
{
    if (!Connected())
        throw LmvError(QStringLiteral("Not connected."));
    try {
        // When the command throws, m_lastReply keeps the reply from before.
        m_lastReply = m_session->command(command);
    } catch (const FtpError &e) {
        // A connection that timed out or broke is of no further use.
        if (e.connectionLost())
            m_session->close();
        throw LmvError(e.text());
    }
    return m_lastReply;
}

qint64 FtpQueryConnection::Size(const QString &path)
{
    const FtpReply r = run(QStringLiteral("SIZE ") + cleanPath(path));
    // 213 is the file status reply that carries the value; "213 1500" gives 1500, and text that is
    // no number gives -1.
    if (r.code != 213)
        return -1;
    bool ok = false;
    const qint64 n = r.message().toLongLong(&ok);
    return ok ? n : -1;
}

QDateTime FtpQueryConnection::FileDate(const QString &path)
{
    const FtpReply r = run(QStringLiteral("MDTM ") + cleanPath(path));
    if (r.code != 213)
        return noDate();
    const QDateTime t = FtpListing::parseTimeVal(r.message());
    return t.isValid() ? t.toLocalTime() : noDate();
}

void FtpQueryConnection::Delete(const QString &path)
{
    const FtpReply r = run(QStringLiteral("DELE ") + cleanPath(path));
    if (!r.isPositive())
        throw LmvError(r.text());
}

bool FtpQueryConnection::List(const QString &folder, QList<FtpListEntry> *entries)
{
    if (!Connected())
        throw LmvError(QStringLiteral("Not connected."));
    // Cleared before the server is asked, so the caller's old entries do not survive a listing
    // that fails.
    entries->clear();
    const QString path = cleanPath(folder);
    try {
        FtpListCommand::Result r =
            FtpListCommand::run(*m_session, path, false, FtpListCommand::Fallback::NotImplemented);
        m_lastReply = r.reply;
        if (!r.listed)
            return false;
        *entries = std::move(r.entries);
        return true;
    } catch (const FtpError &e) {
        if (!e.connectionLost())
            return false; // no data connection, refused: the server cannot tell
        m_session->close();
        throw LmvError(e.text());
    }
}
