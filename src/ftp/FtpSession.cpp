/*
 * Speaks FTP over one blocking control connection and opens passive data connections beside it.
 * Commands go through prepareFor, sendLine and readReply, so each one reads the next reply due; a
 * transfer's final reply must therefore be consumed before another command is sent. A transfer
 * runs as openDataConnection, openTransfer, receiveData or sendData, then finalReply, with
 * abortTransfer to bring the replies back in step after a break. Waits on the sockets are cut into
 * short slices that look at the cancel request and a deadline, and failures leave as FtpError.
 * What is learned about the server (features, name encoding, transfer type, login folder) is
 * forgotten in close().
 */
#include "ftp/FtpSession.h"

#include <QDeadlineTimer>
#include <QHostInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTcpSocket>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace {

constexpr int SliceMs = 50;          // how often waits look at the cancel request
constexpr int QuitWaitMs = 2000;     // QUIT is a courtesy, never worth a long wait
constexpr int KeepAliveSeconds = 30; // TCP keep-alive of the control connection
constexpr qsizetype ReadChunk = 256 * 1024;
// Bytes sendData lets pile up in the data socket before it waits. With 64 KiB reads, four blocks
// fit (4 x 64 = 256); a fifth waits until the backlog is back at 256 KiB.
constexpr qint64 WriteHighWater = 256 * 1024;
constexpr qsizetype MaxLoggedLine = 512; // of a received line, in the conversation log

void setKeepAlive(QTcpSocket &socket)
{
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
#ifdef Q_OS_LINUX
    // KeepAliveOption alone leaves the system's probe times, which on Linux start after two hours
    // of silence. The descriptor exists only once the socket is connected, hence the call after
    // the connection is made. Results are ignored: if a setting fails, the system's time stays.
    const int fd = static_cast<int>(socket.socketDescriptor());
    if (fd >= 0) {
        int secs = KeepAliveSeconds;
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &secs, sizeof secs);
        ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &secs, sizeof secs);
    }
#endif
}

QString socketErrorText(const QTcpSocket &s)
{
    return s.errorString();
}

bool isAscii(const QByteArray &bytes)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative there and pass
    // as ASCII. Empty input counts as ASCII.
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

bool isUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of holding it for a next
    // call, so a lone E9 byte is rejected while C3 A9 is accepted.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() only returns a proxy; turning it into a QString runs the decoder. Without this
    // variable hasError() would have nothing to report.
    const QString ignored = decoder.decode(bytes);
    Q_UNUSED(ignored);
    return !decoder.hasError();
}

} // namespace

// Lowers the command time-out for the steps a present server answers at
// once (connecting, logon, passive mode, the data connection's opening).
class FtpSession::ShortWait
{
public:
    // Works by changing the session's options for its lifetime, so deadlines started inside the
    // scope get the lower value. With ignoreCancel false an ignore already in force stays in
    // force.
    ShortWait(FtpSession &session, int ms, bool ignoreCancel = false)
        : m_session(session), m_saved(session.m_options.commandTimeoutMs),
          m_savedIgnore(session.m_ignoreCancel)
    {
        // Never lengthens a wait: 600000 with a limit of 30000 gives 30000, but 1000 with a limit
        // of 2000 stays 1000. Nested scopes are harmless for the same reason.
        m_session.m_options.commandTimeoutMs = qMin(m_saved, ms);
        if (ignoreCancel)
            m_session.m_ignoreCancel = true;
    }
    ~ShortWait()
    {
        // Puts back the value saved at construction, also when an FtpError unwinds the scope. A
        // setCommandTimeoutMs() call made inside the scope would be undone here.
        m_session.m_options.commandTimeoutMs = m_saved;
        m_session.m_ignoreCancel = m_savedIgnore;
    }
    ShortWait(const ShortWait &) = delete;
    ShortWait &operator=(const ShortWait &) = delete;

private:
    FtpSession &m_session;
    int m_saved;
    bool m_savedIgnore;
};

// Members are initialised in the order the class declares them, so m_options must stay declared
// before m_codec. The code page is read from m_options because the parameter has been moved from
// by then.
FtpSession::FtpSession(FtpSessionOptions options)
    : m_options(std::move(options)), m_codec(m_options.ansiCodePage)
{
}

FtpSession::~FtpSession()
{
    // Sends no QUIT; whoever wants a polite end calls quit() first.
    close();
}

bool FtpSession::isOpen() const
{
    return m_control && m_control->state() == QAbstractSocket::ConnectedState;
}

QHostAddress FtpSession::peerAddress() const
{
    return m_control ? m_control->peerAddress() : QHostAddress();
}

void FtpSession::close()
{
    // Safe to repeat: with no socket only the state is cleared. connectTo relies on this to start
    // each connection fresh.
    if (m_control) {
        m_control->abort();
        m_control.reset();
    }
    // Half a multi-line reply may be left in the parser and would swallow the next greeting.
    m_parser.reset();
    m_features.clear();
    m_featureLines.clear();
    m_utf8 = false;
    m_utf8Seen = false;
    m_ansiSeen = false;
    m_early.reset();
    m_epsvRefused = false;
    m_loginFolder.clear();
    m_loginFolderKnown = false;
    m_binary = false;
    m_utf8OptionRefused = false;
    m_featuresAsked = false;
    m_greeting.clear();
}

void FtpSession::quit()
{
    if (isOpen()) {
        // A courtesy: its answer is not worth a round trip. The line is
        // written out before the connection closes.
        ShortWait wait(*this, QuitWaitMs, true);
        try {
            sendLine(QStringLiteral("QUIT"));
            m_control->disconnectFromHost();
        } catch (const FtpError &) {
            // the connection ends either way
        }
    }
    close();
}

void FtpSession::abortTransfer()
{
    if (!isOpen())
        return;
    ShortWait wait(*this, QuitWaitMs, true);
    // A completion reply kept by pollControl would otherwise be taken for the first answer to
    // ABOR.
    m_early.reset();
    try {
        // Servers answer 426 for the broken transfer and then 225/226 for
        // ABOR, or just 225/226 when the transfer had already ended; one that
        // had finished sending answers 226 for the transfer and 225 for ABOR.
        FtpReply r = commandFirstReply(QStringLiteral("ABOR"));
        // Reads at most three more replies. For 426 then 226 it reads one more; for 226 then 225
        // it stops at once and leaves the 225 to the loop below. A 5xx, such as a server without
        // ABOR gives, also ends it.
        for (int i = 0; i < 3 && r.code != 225 && r.code != 226 && !r.isPermanentError(); ++i)
            r = readReply();
        // Whatever is still due comes before the NOOP's answer.
        sendLine(QStringLiteral("NOOP"));
        // Up to eight leftover replies are dropped while looking for the 200; a ninth means the
        // order cannot be restored, and the connection is closed.
        for (int i = 0; (r = readReply()).code != 200; ++i) {
            if (i >= 8)
                throw FtpError(FtpError::Kind::Protocol, QStringLiteral("Replies out of step"));
        }
    } catch (const FtpError &) {
        // With replies unaccounted for, a later command could read the wrong answer, so a time-out
        // or any other failure here gives up the connection.
        close();
    }
}

void FtpSession::checkCancel() const
{
    // Without a callback nothing is ever cancelled. The flag lets quit() and abortTransfer() still
    // talk to the server after a cancel, when the callback goes on returning true.
    if (!m_ignoreCancel && m_options.cancelled && m_options.cancelled())
        throw FtpError(FtpError::Kind::Cancelled, QStringLiteral("Cancelled"));
}

void FtpSession::log(const QString &line) const
{
    if (m_options.conversation)
        m_options.conversation(line);
}

int FtpSession::sliceMs(qint64 remainingMs) const
{
    // Gives 50 for a remainder of 600000, 3 for 3 and 1 for 0 or less. The lower bound also keeps
    // -1 out of Qt's waitFor calls, which take it as no time limit.
    return static_cast<int>(qBound<qint64>(qint64(1), remainingMs, qint64(SliceMs)));
}

QByteArray FtpSession::encodeName(const QString &name) const
{
    // The condition covers both parts of the ||. Once one name has needed the code page, names go
    // out in the code page until close(), even if UTF-8 names were seen too, unless the server
    // announced UTF8.
    return m_utf8 || (m_utf8Seen && !m_ansiSeen) ? name.toUtf8() : m_codec.encode(name);
}

QString FtpSession::decodeName(const QByteArray &bytes)
{
    if (m_utf8)
        return QString::fromUtf8(bytes);
    // Pure ASCII reads the same either way and tells nothing about the server, so neither flag is
    // set.
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    if (isUtf8(bytes)) {
        // Not only a result for this name: the flags set here and below decide how encodeName
        // sends later ones.
        m_utf8Seen = true;
        return QString::fromUtf8(bytes);
    }
    m_ansiSeen = true;
    return m_codec.decode(bytes);
}

void FtpSession::connectTo(const QString &host, quint16 port)
{
    close();
    QList<QHostAddress> addresses;
    QHostAddress literal;
    // An address given as digits needs no name lookup.
    if (literal.setAddress(host)) {
        addresses.append(literal);
    } else {
        const QHostInfo info = QHostInfo::fromName(host);
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
            throw FtpError(FtpError::Kind::Closed, QStringLiteral("Host not found: %1").arg(host));
        addresses = info.addresses();
    }
    QString lastError;
    for (const QHostAddress &addr : addresses) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(addr, port);
        // Every address gets the full time anew: three silent ones at 30 s each take up to 90 s
        // before the failure is thrown.
        QDeadlineTimer deadline(openTimeoutMs());
        while (socket->state() != QAbstractSocket::ConnectedState) {
            checkCancel();
            if (deadline.hasExpired()) {
                lastError = QStringLiteral("Connection to %1 timed out").arg(addr.toString());
                break;
            }
            // connectToHost leaves this state at once, so being back in it means the attempt
            // failed and the next address is due.
            if (socket->state() == QAbstractSocket::UnconnectedState) {
                lastError = QStringLiteral("Connection to %1 failed: %2")
                                .arg(addr.toString(), socketErrorText(*socket));
                break;
            }
            socket->waitForConnected(sliceMs(deadline.remainingTime()));
        }
        if (socket->state() == QAbstractSocket::ConnectedState) {
            setKeepAlive(*socket);
            m_control = std::move(socket);
            return;
        }
    }
    // Carries only the last address's failure. It is never empty, as the list holds at least one
    // address here.
    throw FtpError(FtpError::Kind::Closed, lastError);
}

void FtpSession::sendLine(const QString &line)
{
    // A line break inside an argument would reach the server as a second command. Checked before
    // anything is logged or written.
    if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')) || line.contains(QChar(0)))
        throw FtpError(FtpError::Kind::Local, QStringLiteral("Refused to send a command with a line break"));
    if (!isOpen())
        throw FtpError(FtpError::Kind::Closed, QStringLiteral("Not connected"));
    if (line.startsWith(QLatin1String("PASS "), Qt::CaseInsensitive))
        log(QStringLiteral("> PASS ****"));
    else
        log(QStringLiteral("> ") + line);
    // The whole line is encoded, not just a file name. USER and PASS go out in the code page, as
    // the features are not known yet at that point.
    m_control->write(encodeName(line) + "\r\n");
    ++m_commandsSent;
    QDeadlineTimer deadline(m_options.commandTimeoutMs);
    // No event loop is needed for the socket to send: waitForBytesWritten does the work. Returning
    // only with an empty buffer is what lets quit() close right afterwards.
    while (m_control->bytesToWrite() > 0) {
        checkCancel();
        if (m_control->state() != QAbstractSocket::ConnectedState)
            throw FtpError(FtpError::Kind::Closed, QStringLiteral("Connection closed by the server"));
        if (deadline.hasExpired())
            throw FtpError(FtpError::Kind::Timeout, QStringLiteral("Timed out sending a command"));
        m_control->waitForBytesWritten(sliceMs(deadline.remainingTime()));
    }
}

QByteArray FtpSession::readLine()
{
    QDeadlineTimer deadline(m_options.commandTimeoutMs);
    // Looks for a buffered line before the connection state, so a last reply sent just before the
    // server closed is still delivered. Needs m_control to be set, which readReply checks.
    while (!m_control->canReadLine()) {
        // Bounds the memory a server can fill without ever ending a line; the 2 leaves room for CR
        // and LF.
        if (m_control->bytesAvailable() > FtpReplyParser::MaxLineLength + 2)
            throw FtpError(FtpError::Kind::Protocol, QStringLiteral("Server sent a line too long"));
        if (m_control->state() != QAbstractSocket::ConnectedState)
            throw FtpError(FtpError::Kind::Closed, QStringLiteral("Connection closed by the server"));
        checkCancel();
        if (deadline.hasExpired())
            throw FtpError(FtpError::Kind::Timeout, QStringLiteral("No answer from the server within %1 s")
                                                        .arg(m_options.commandTimeoutMs / 1000.0));
        m_control->waitForReadyRead(sliceMs(deadline.remainingTime()));
    }
    QByteArray line = m_control->readLine(FtpReplyParser::MaxLineLength + 3);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}

FtpReply FtpSession::readReply()
{
    // The transfer's end was already read from the socket by pollControl and is handed out once,
    // ahead of anything newer.
    if (m_early) {
        const FtpReply r = *m_early;
        m_early.reset();
        return r;
    }
    if (!m_control)
        throw FtpError(FtpError::Kind::Closed, QStringLiteral("Not connected"));
    for (;;) {
        // Each line starts its own deadline, so a long multi-line reply may take longer in all
        // than the command time-out.
        const QByteArray line = readLine();
        log(QStringLiteral("< ") + QString::fromUtf8(line.left(MaxLoggedLine)));
        switch (m_parser.addLine(line)) {
        case FtpReplyParser::Status::NeedMore:
            break;
        case FtpReplyParser::Status::Complete:
            return m_parser.take();
        case FtpReplyParser::Status::Error: {
            const QString why = m_parser.errorText();
            // Without the reset, lines of the next reply would be added to the broken one.
            m_parser.reset();
            throw FtpError(FtpError::Kind::Protocol, QStringLiteral("Garbled server answer (%1)").arg(why));
        }
        }
    }
}

void FtpSession::prepareFor(const QString &line)
{
    const QString verb = line.section(QLatin1Char(' '), 0, 0).toUpper();
    if (!m_binary &&
        (verb == QLatin1String("RETR") || verb == QLatin1String("STOR") || verb == QLatin1String("APPE") ||
         verb == QLatin1String("REST") || verb == QLatin1String("SIZE"))) {
        // SIZE answers 550 in ASCII type on some servers; files go unchanged.
        const FtpReply r = command(QStringLiteral("TYPE I"));
        if (!r.isPositive())
            throw FtpError(FtpError::Kind::Refused, r.text());
        m_binary = true;
    } else if (!m_loginFolderKnown && (verb == QLatin1String("CWD") || verb == QLatin1String("CDUP"))) {
        loginFolder(); // only here, before leaving it, can PWD tell it
    }
}

QString FtpSession::loginFolder()
{
    if (!m_loginFolderKnown) {
        // Set before asking, so PWD goes out at most once per connection, also when it is refused
        // or throws. Asked again after a CWD it would name another folder.
        m_loginFolderKnown = true;
        const FtpReply r = command(QStringLiteral("PWD"));
        if (r.code == 257)
            m_loginFolder = parse257(r.lines.isEmpty() ? QString() : r.lines.first());
    }
    return m_loginFolder;
}

FtpReply FtpSession::commandFirstReply(const QString &line)
{
    prepareFor(line);
    sendLine(line);
    return readReply();
}

FtpReply FtpSession::openTransfer(const QString &line)
{
    ShortWait wait(*this, m_options.openTimeoutMs);
    return commandFirstReply(line);
}

FtpReply FtpSession::finalReply()
{
    FtpReply r = readReply();
    while (r.isPreliminary())
        r = readReply();
    return r;
}

FtpReply FtpSession::command(const QString &line)
{
    const FtpReply r = commandFirstReply(line);
    return r.isPreliminary() ? finalReply() : r;
}

void FtpSession::logon(const FtpLogon &p)
{
    // Applies to each wait in here, not to the logon as a whole.
    ShortWait wait(*this, m_options.openTimeoutMs);
    connectTo(p.host, p.port);
    FtpReply r = finalReply();
    if (!r.isPositive())
        throw FtpError(FtpError::Kind::Refused, r.text());
    m_greeting = r.lines.isEmpty() ? QString() : r.lines.first();
    if (p.sendHost) {
        // Any refusal means the server has no virtual hosts: go on.
        r = command(QStringLiteral("HOST ") + hostArgument(p.host));
        if (r.code == 421)
            throw FtpError(FtpError::Kind::Refused, r.text());
    }
    r = command(QStringLiteral("USER ") + p.user);
    // A 230 to USER means no password is wanted and PASS is skipped. Any other answer than 331,
    // such as a request for an account, ends in the refusal below.
    if (r.code == 331)
        r = command(QStringLiteral("PASS ") + p.password);
    if (r.code != 230 && r.code != 202)
        throw FtpError(FtpError::Kind::Refused, r.text());
    QStringList features;
    // An empty greeting cannot identify a server, so it never matches and the features are asked
    // for.
    const bool known = p.knownFeatures && !m_greeting.isEmpty() && p.knownGreeting == m_greeting;
    if (known) {
        features = *p.knownFeatures;
    } else if (p.sendFeat) {
        m_featuresAsked = true;
        r = command(QStringLiteral("FEAT"));
        if (r.code == 211) {
            for (int i = 1; i + 1 < r.lines.size(); ++i) {
                const QString f = r.lines[i].trimmed();
                if (!f.isEmpty())
                    features.append(f);
            }
        }
    }
    for (const QString &f : qAsConst(features)) {
        // Kept as the server wrote it, for featureLines(); the set gets upper case for hasFeature.
        // "REST STREAM" is found both as a whole and as "REST".
        m_featureLines.append(f);
        m_features.insert(f.toUpper());
        m_features.insert(f.section(QLatin1Char(' '), 0, 0).toUpper());
    }
    if (p.allowUtf8 && hasFeature(QStringLiteral("UTF8"))) {
        // The server names files in UTF-8 whether or not it accepts the option.
        m_utf8 = true;
        if (known && p.utf8OptionRefused)
            m_utf8OptionRefused = true; // a refusal changed nothing last time either
        else
            m_utf8OptionRefused = !command(QStringLiteral("OPTS UTF8 ON")).isPositive();
    }
}

QString FtpSession::hostArgument(const QString &host)
{
    QHostAddress a;
    if (a.setAddress(host) && a.protocol() == QAbstractSocket::IPv6Protocol)
        return QLatin1Char('[') + host + QLatin1Char(']');
    return host;
}

QString FtpSession::parse257(const QString &reply)
{
    const int open = reply.indexOf(QLatin1Char('"'));
    if (open < 0)
        return QString();
    QString out;
    for (int i = open + 1; i < reply.size(); ++i) {
        if (reply[i] == QLatin1Char('"')) {
            // A doubled quote stands for one quote in the name: "/a ""b"" c" becomes /a "b" c. A
            // single quote ends the name, and a reply without one gives an empty result rather
            // than half a name.
            if (i + 1 < reply.size() && reply[i + 1] == QLatin1Char('"')) {
                out += QLatin1Char('"');
                ++i;
                continue;
            }
            return out;
        }
        out += reply[i];
    }
    return QString();
}

quint16 FtpSession::parseEpsv(const QString &reply)
{
    // The delimiter may be any printable ASCII character but must be the same all four times:
    // (|||6446|) gives 6446. Five digits can exceed a port, so 70000 passes the pattern and
    // becomes 0 below.
    static const QRegularExpression re(QStringLiteral(R"(\(([!-~])\1\1(\d{1,5})\1\))"));
    const QRegularExpressionMatch m = re.match(reply);
    if (!m.hasMatch())
        return 0;
    const int port = m.captured(2).toInt();
    return port > 0 && port < 65536 ? static_cast<quint16>(port) : 0;
}

quint16 FtpSession::parsePasv(const QString &reply)
{
    static const QRegularExpression re(
        QStringLiteral(R"((\d{1,3}),(\d{1,3}),(\d{1,3}),(\d{1,3}),(\d{1,3}),(\d{1,3}))"));
    const QRegularExpressionMatch m = re.match(reply);
    if (!m.hasMatch())
        return 0;
    // The port is high byte times 256 plus low byte: 19,137 gives 19 x 256 + 137 = 5001. The four
    // address numbers only locate these two and are not used.
    const int p1 = m.captured(5).toInt(), p2 = m.captured(6).toInt();
    if (p1 > 255 || p2 > 255)
        return 0;
    const int port = p1 * 256 + p2;
    return port > 0 ? static_cast<quint16>(port) : 0;
}

std::unique_ptr<QTcpSocket> FtpSession::openDataConnection()
{
    ShortWait wait(*this, m_options.openTimeoutMs);
    const QHostAddress peer = peerAddress();
    quint16 port = 0;
    if (!m_epsvRefused) {
        const FtpReply r = command(QStringLiteral("EPSV"));
        if (r.code == 229) {
            port = parseEpsv(r.text());
            if (port == 0)
                throw FtpError(FtpError::Kind::Protocol,
                               QStringLiteral("Unreadable EPSV answer: ") + r.text());
        } else if (r.isPermanentError()) {
            // Remembered until close(), so later transfers go straight to PASV. A temporary error
            // is thrown instead and EPSV is tried again next time.
            m_epsvRefused = true;
        } else {
            throw FtpError(FtpError::Kind::Refused, r.text());
        }
    }
    if (port == 0) {
        bool isV4 = peer.protocol() == QAbstractSocket::IPv4Protocol;
        // Wanted for the flag, not the address: it also turns true for an IPv4 peer shown as an
        // IPv4-mapped IPv6 address, as a dual-stack socket reports it.
        peer.toIPv4Address(&isV4);
        if (!isV4)
            throw FtpError(FtpError::Kind::Refused,
                           QStringLiteral("EPSV refused; PASV cannot work over IPv6"));
        const FtpReply r = command(QStringLiteral("PASV"));
        if (r.code != 227)
            throw FtpError(FtpError::Kind::Refused, r.text());
        port = parsePasv(r.text());
        if (port == 0)
            throw FtpError(FtpError::Kind::Protocol, QStringLiteral("Unreadable PASV answer: ") + r.text());
    }
    // Always the control connection's address: an address named in PASV is
    // not trusted (it may be private, wrong, or someone else's).
    auto data = std::make_unique<QTcpSocket>();
    data->connectToHost(peer, port);
    // The command time-out is the short one here, lowered by the scope above.
    QDeadlineTimer deadline(m_options.commandTimeoutMs);
    while (data->state() != QAbstractSocket::ConnectedState) {
        checkCancel();
        if (data->state() == QAbstractSocket::UnconnectedState)
            throw FtpError(FtpError::Kind::Closed,
                           QStringLiteral("Data connection failed: ") + data->errorString());
        if (deadline.hasExpired())
            throw FtpError(FtpError::Kind::Timeout, QStringLiteral("Data connection timed out"));
        data->waitForConnected(sliceMs(deadline.remainingTime()));
    }
    if (m_options.socketBufferSize > 0) {
        data->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, m_options.socketBufferSize);
        data->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, m_options.socketBufferSize);
    }
    return data;
}

void FtpSession::receiveData(QTcpSocket &data, const std::function<void(const char *, qsizetype)> &sink)
{
    QByteArray buf(ReadChunk, Qt::Uninitialized);
    // The first data (or the end) is due as soon as a present server has
    // opened the file; the long wait is for a transfer in progress.
    int waitMs = openTimeoutMs();
    QDeadlineTimer idle(waitMs);
    for (;;) {
        checkCancel();
        // Reading comes before the state check so that bytes still buffered after the server
        // closed are delivered before the end is reported.
        const qint64 n = data.read(buf.data(), buf.size());
        if (n > 0) {
            sink(buf.constData(), static_cast<qsizetype>(n));
            waitMs = m_options.commandTimeoutMs;
            idle.setRemainingTime(waitMs);
            continue;
        }
        if (n < 0 || data.state() != QAbstractSocket::ConnectedState) {
            // The server closing is the normal end of the data. A time-out error may be left over
            // from a slice that passed quietly, and the unknown error is the value a socket has
            // before anything went wrong.
            const auto err = data.error();
            if (err != QAbstractSocket::RemoteHostClosedError && err != QAbstractSocket::SocketTimeoutError &&
                err != QAbstractSocket::UnknownSocketError)
                throw FtpError(FtpError::Kind::Closed,
                               QStringLiteral("Data connection broken: ") + data.errorString());
            return;
        }
        if (idle.hasExpired())
            throw FtpError(FtpError::Kind::Timeout,
                           QStringLiteral("No data from the server within %1 s").arg(waitMs / 1000.0));
        // Reached only when no data is waiting, so an error reply never cuts off bytes that have
        // already arrived.
        pollControl();
        data.waitForReadyRead(sliceMs(idle.remainingTime()));
    }
}

void FtpSession::pollControl()
{
    if (m_early || !isOpen())
        return;
    // A wait of 0 takes in what the network has delivered, without blocking; with no event loop
    // running nothing else would.
    if (!m_control->canReadLine())
        m_control->waitForReadyRead(0);
    while (!m_early && m_control->canReadLine()) {
        // Blocks if only the first line of a multi-line reply is there, until the rest comes or
        // the command time-out passes.
        const FtpReply r = readReply();
        if (r.isPreliminary())
            continue;
        if (!r.isPositive())
            throw FtpError(FtpError::Kind::Refused, QStringLiteral("Transfer failed: ") + r.text());
        m_early = r; // the end of the transfer, told before its last data arrived
    }
}

void FtpSession::sendData(QTcpSocket &data, QIODevice &source, const std::function<void(qint64)> &progress)
{
    QByteArray buf(64 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    // Waits until no more than level bytes are unsent. The deadline restarts whenever the backlog
    // shrinks, so a slow server is tolerated and only a stalled one times out.
    auto drainTo = [&](qint64 level) {
        QDeadlineTimer idle(m_options.commandTimeoutMs);
        while (data.bytesToWrite() > level) {
            checkCancel();
            if (data.state() != QAbstractSocket::ConnectedState)
                throw FtpError(FtpError::Kind::Closed,
                               QStringLiteral("Data connection broken: ") + data.errorString());
            if (idle.hasExpired())
                throw FtpError(FtpError::Kind::Timeout, QStringLiteral("The server stopped taking data"));
            const qint64 before = data.bytesToWrite();
            data.waitForBytesWritten(sliceMs(idle.remainingTime()));
            if (data.bytesToWrite() < before)
                idle.setRemainingTime(m_options.commandTimeoutMs);
        }
    };
    for (;;) {
        const qint64 n = source.read(buf.data(), buf.size());
        if (n < 0)
            throw FtpError(FtpError::Kind::Local,
                           QStringLiteral("Cannot read the local file: ") + source.errorString());
        if (n == 0)
            break;
        if (data.write(buf.constData(), n) != n)
            throw FtpError(FtpError::Kind::Closed,
                           QStringLiteral("Data connection broken: ") + data.errorString());
        // Counts bytes handed to the socket; up to 256 KiB of them may still be unsent when
        // progress hears of it.
        total += n;
        drainTo(WriteHighWater);
        if (progress)
            progress(total);
    }
    // Closing the connection is how the server learns that the file is complete, so everything
    // must be written first. An empty source gets here directly and sends an empty file.
    drainTo(0);
    data.disconnectFromHost();
    QDeadlineTimer deadline(m_options.commandTimeoutMs);
    // Running out of time here throws nothing; whether the upload succeeded is told by the final
    // reply, which the caller reads.
    while (data.state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired()) {
        checkCancel();
        data.waitForDisconnected(sliceMs(deadline.remainingTime()));
    }
}
