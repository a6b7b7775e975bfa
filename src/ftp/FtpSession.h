#pragma once
// One FTP control connection with blocking, time-limited waits: logon, commands
// and passive data connections. The transfer jobs run it on the calling
// thread (the engine's, the command line's). Failures are thrown as FtpError.

#include "base/AnsiCodec.h"
#include "ftp/FtpReply.h"

#include <QHostAddress>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QTcpSocket;
class QIODevice;

class FtpError : public std::runtime_error
{
public:
    enum class Kind {
        Timeout,   // no answer within the command time-out
        Closed,    // the server closed or the network dropped the connection
        Protocol,  // garbage or an answer the client cannot use
        Refused,   // the server answered with an error code
        Cancelled, // cancel request
        Local      // local file or argument
    };
    FtpError(Kind kind, const QString &text)
        : std::runtime_error(text.toStdString()), m_kind(kind), m_text(text)
    {
    }
    Kind kind() const { return m_kind; }
    QString text() const { return m_text; }
    // The control connection can no longer be trusted after these.
    bool connectionLost() const
    {
        return m_kind == Kind::Timeout || m_kind == Kind::Closed || m_kind == Kind::Protocol;
    }

private:
    Kind m_kind;
    QString m_text;
};

struct FtpLogon
{
    QString host;
    quint16 port = 21;
    QString user;
    QString password;
    bool sendHost = false; // HOST before USER (RFC 7151)
    bool sendFeat = true;
    bool allowUtf8 = true;
    // The server's FEAT answer from an earlier logon to it: not asked again
    // when the server greets with knownGreeting.
    std::optional<QStringList> knownFeatures;
    QString knownGreeting;
    // The server refused OPTS UTF8 ON before: not sent again.
    bool utf8OptionRefused = false;
};

struct FtpSessionOptions
{
    int commandTimeoutMs = 600000; // an answer while a transfer is in progress, and commands
    // Connecting, the greeting and logon, EPSV/PASV and opening the data
    // connection: a server that is there answers these at once.
    int openTimeoutMs = 30000;
    int socketBufferSize = 0;        // data connections' SO_SNDBUF/SO_RCVBUF; 0 = system default
    std::function<bool()> cancelled; // polled while waiting
    std::function<void(const QString &)> conversation; // each line sent ("> ") and received ("< ")
    QString ansiCodePage;                              // names when the server does not speak UTF-8
};

class FtpSession
{
public:
    explicit FtpSession(FtpSessionOptions options = FtpSessionOptions());
    ~FtpSession();
    FtpSession(const FtpSession &) = delete;
    FtpSession &operator=(const FtpSession &) = delete;

    // Connects (every address of the host in turn), reads the greeting and logs
    // on: HOST, USER/PASS, FEAT (unless known), OPTS UTF8 ON when offered.
    // TYPE I and PWD wait until a command needs them (a transfer, SIZE, the
    // first CWD): a logon that only lists folders never sends them.
    void logon(const FtpLogon &logon);
    // QUIT, then close without waiting for the answer. Never throws, also after a cancel.
    void quit();
    // ABOR after a broken-off transfer; every reply the transfer and the
    // abort leave behind is read (up to the answer of a NOOP sent after
    // them), so the next command reads its own answer. Never throws; closes
    // the connection when the server does not answer within a short wait.
    void abortTransfer();
    // Drops the connection without a word.
    void close();
    bool isOpen() const;

    // Sends one command and returns its final reply (preliminary 1xx replies
    // are skipped). Arguments with CR or LF are refused.
    FtpReply command(const QString &line);
    // Sends one command and returns its first reply, 1xx included (transfers).
    FtpReply commandFirstReply(const QString &line);
    // RETR/STOR and their first reply, within the short wait for opening.
    FtpReply openTransfer(const QString &line);
    FtpReply readReply();
    // Reads replies up to the first that is not preliminary (1xx), e.g. the
    // end of a transfer.
    FtpReply finalReply();

    // Passive data connection to the control connection's peer address: EPSV,
    // and PASV only on IPv4 when EPSV is refused.
    std::unique_ptr<QTcpSocket> openDataConnection();
    // Reads a data connection to its end; sink gets every chunk and may throw.
    // While the data connection is quiet the control connection is read too:
    // an error reply ends the transfer (FtpError Refused) although the data
    // connection is still open; a completion reply is kept for finalReply.
    void receiveData(QTcpSocket &data, const std::function<void(const char *, qsizetype)> &sink);
    // Writes source to a data connection and closes it; progress gets the bytes sent so far.
    void sendData(QTcpSocket &data, QIODevice &source, const std::function<void(qint64)> &progress);

    bool hasFeature(const QString &name) const { return m_features.contains(name.toUpper()); }
    QStringList featureLines() const { return m_featureLines; }
    bool utf8() const { return m_utf8; }
    // Names on a server that announces UTF8 are UTF-8. On one that does not,
    // a name (or listing line) that is valid UTF-8 is read as UTF-8, any
    // other in the code page; names are sent back in UTF-8 once the server
    // has shown UTF-8 names and none in the code page.
    QByteArray encodeName(const QString &name) const;
    QString decodeName(const QByteArray &bytes);
    QHostAddress peerAddress() const;
    // The folder shown right after logon (PWD, asked the first time it is
    // needed and before the first CWD); empty when the server does not tell.
    QString loginFolder();
    // The server's first line, as a sign of which server answers.
    QString greeting() const { return m_greeting; }
    // The logon's OPTS UTF8 ON was refused.
    bool utf8OptionRefused() const { return m_utf8OptionRefused; }
    // The logon sent FEAT (the features it knew did not fit the greeting, or it knew none).
    bool featuresAsked() const { return m_featuresAsked; }
    int commandTimeoutMs() const { return m_options.commandTimeoutMs; }
    int openTimeoutMs() const { return qMin(m_options.openTimeoutMs, m_options.commandTimeoutMs); }
    void setCommandTimeoutMs(int ms) { m_options.commandTimeoutMs = ms; }
    // Whom a session kept open for the next job reports to and asks about cancelling.
    void setCallbacks(std::function<bool()> cancelled, std::function<void(const QString &)> conversation)
    {
        m_options.cancelled = std::move(cancelled);
        m_options.conversation = std::move(conversation);
    }
    // Commands sent on this connection so far, the logon's included.
    int commandsSent() const { return m_commandsSent; }

    // "HOST" argument for a host: IPv6 literals in brackets.
    static QString hostArgument(const QString &host);
    // Folder from a 257 reply ("257 "/a ""b"" c" is created") or empty.
    static QString parse257(const QString &reply);
    // Port of an EPSV reply ("229 ... (|||6446|)"), 0 when malformed.
    static quint16 parseEpsv(const QString &reply);
    // Port of a PASV reply ("227 ... (h1,h2,h3,h4,p1,p2)"), 0 when malformed.
    static quint16 parsePasv(const QString &reply);

private:
    class ShortWait;
    void pollControl();
    void connectTo(const QString &host, quint16 port);
    void sendLine(const QString &line);
    QByteArray readLine();
    void checkCancel() const;
    void log(const QString &line) const;
    int sliceMs(qint64 remainingMs) const;
    // What a command needs sent first on this connection: TYPE I before a
    // transfer or SIZE, PWD before the first change of folder.
    void prepareFor(const QString &line);

    FtpSessionOptions m_options;
    std::unique_ptr<QTcpSocket> m_control;
    FtpReplyParser m_parser;
    QSet<QString> m_features;
    QStringList m_featureLines;
    bool m_utf8 = false;
    bool m_utf8Seen = false;         // non-ASCII names that were valid UTF-8
    bool m_ansiSeen = false;         // non-ASCII names that were not
    std::optional<FtpReply> m_early; // a transfer's final reply, read before its data ended
    bool m_epsvRefused = false;
    bool m_ignoreCancel = false; // while winding down after a cancel
    QString m_loginFolder;
    bool m_loginFolderKnown = false;
    bool m_binary = false; // TYPE I sent and accepted
    bool m_utf8OptionRefused = false;
    bool m_featuresAsked = false;
    QString m_greeting;
    AnsiCodec m_codec;
    int m_commandsSent = 0;
};
