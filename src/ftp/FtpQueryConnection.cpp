#include "ftp/FtpQueryConnection.h"

#include "base/LmvError.h"
#include "ftp/FtpClientConfig.h"
#include "ftp/FtpListing.h"
#include "ftp/FtpSession.h"

#include <QRegularExpression>
#include <QTcpSocket>

namespace {
constexpr qsizetype MaxListingBytes = 64 * 1024 * 1024;
}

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
    static const QRegularExpression slashes(QStringLiteral("/{2,}"));
    return QString(path).replace(slashes, QStringLiteral("/"));
}

QDateTime FtpQueryConnection::noDate()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::LocalTime);
}

void FtpQueryConnection::Connect()
{
    Disconnect();
    quint16 port = 21;
    QString portError;
    if (!FtpClientConfig::parsePort(Port, &port, &portError))
        throw LmvError(portError);
    FtpSessionOptions opts;
    opts.commandTimeoutMs = commandTimeoutMs;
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
    entries->clear();
    const QString path = cleanPath(folder);
    bool mlsd = m_session->hasFeature(QStringLiteral("MLST"));
    QByteArray raw;
    try {
        for (;;) {
            std::unique_ptr<QTcpSocket> data = m_session->openDataConnection();
            const QString verb = mlsd ? QStringLiteral("MLSD") : QStringLiteral("LIST");
            m_lastReply =
                m_session->commandFirstReply(path.isEmpty() ? verb : verb + QLatin1Char(' ') + path);
            if (!m_lastReply.isPreliminary()) {
                data.reset();
                // Only "not implemented" falls back: a missing folder stays missing.
                const int c = m_lastReply.code;
                if (mlsd && (c == 500 || c == 501 || c == 502 || c == 504)) {
                    mlsd = false;
                    continue;
                }
                return false;
            }
            m_session->receiveData(*data, [&raw](const char *buf, qsizetype n) {
                raw.append(buf, n);
                if (raw.size() > MaxListingBytes)
                    throw FtpError(FtpError::Kind::Protocol, QStringLiteral("Listing too large"));
            });
            data.reset();
            m_lastReply = m_session->readReply();
            while (m_lastReply.isPreliminary())
                m_lastReply = m_session->readReply();
            if (!m_lastReply.isPositive())
                return false;
            break;
        }
    } catch (const FtpError &e) {
        if (!e.connectionLost())
            return false; // no data connection, refused: the server cannot tell
        m_session->close();
        throw LmvError(e.text());
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (QByteArray line : raw.split('\n')) {
        while (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const QString text = m_session->decodeName(line);
        const std::optional<FtpListEntry> e =
            mlsd ? FtpListing::parseMlsdLine(text) : FtpListing::parseListLine(text, now);
        if (e)
            entries->append(*e);
    }
    return true;
}
