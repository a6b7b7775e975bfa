#pragma once
// A real FTP server on a free loopback port for one test suite, with a
// throwaway configuration, account and root folder in a temporary folder.
// Stopped by process id (its whole process group) in the destructor; the
// server also dies with the test process, so none is left behind.
//
//   FtpTestServer ftp(FtpTestServer::Proftpd);
//   QVERIFY2(ftp.start(), qPrintable(ftp.errorString()));
//   ftp.putFile("1001/0046/a.pdf", bytes);
//   ... connect to ftp.host(), ftp.port() as ftp.user() / ftp.password()
//
// Kinds:
//   Proftpd    MLSD, MODE Z (mod_deflate), HOST. Run as root it chroots the
//              account into the root folder; unprivileged it uses mod_vroot,
//              so "/" is the root folder either way.
//   Vsftpd     LIST only, no MODE Z; anonymous account (user "anonymous",
//              any password) with anon_root. As root it chroots and runs the
//              session as an unprivileged system account: the root folder
//              itself is read-only, its subfolders writable (putFile and
//              fixPermissions keep them so). Unprivileged it cannot chroot
//              and the login folder is the root folder's full path.
//   Pyftpdlib  user/password account, "/" is the root folder; the only kind
//              that takes Faults.

#include <QByteArray>
#include <QDateTime>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class FtpTestServer
{
public:
    enum Kind { Proftpd, Vsftpd, Pyftpdlib };
    enum Family { IPv4, IPv6 };

    // Misbehaviour of the pyftpdlib server.
    struct Faults
    {
        qint64 dropAfterBytes = -1; // RETR: close both connections after this many bytes
        bool neverGreet = false;    // accept, never send the 220 greeting
        QString stallOn;            // never answer this command ("RETR", "SIZE", ...)
        QString mdtmReply;          // answer every MDTM with this line ("502 Command not implemented.")
        int replyDelayMs = 0;       // wait this long before every reply
        QString listing;       // MLSD/LIST instead: "empty", "garbage", "cut", "longline", "hide:TEXT",
                               // "nosize" (see ftp_fault_server.py)
        QString commandLog;    // append the verb of every command received to this file
                               // (and "SENT n", the bytes a RETR sent before its end)
        qint64 retrBytes = -1; // every RETR sends this many filler bytes instead of the file
    };

    explicit FtpTestServer(Kind kind, Family family = IPv4);
    ~FtpTestServer();
    FtpTestServer(const FtpTestServer &) = delete;
    FtpTestServer &operator=(const FtpTestServer &) = delete;

    // Before start(): serve this folder instead of the fresh empty one.
    void setRootFolder(const QString &path);
    // Before start(): the account (ignored by Vsftpd, which is anonymous).
    void setCredentials(const QString &user, const QString &password);
    // Before start(): Pyftpdlib only.
    void setFaults(const Faults &faults);
    // Before start(): Proftpd only, lines added to its configuration
    // ("AllowRetrieveRestart off": RETR after REST refused).
    void setExtraConfig(const QString &lines) { m_extraConfig = lines; }

    // Starts and waits until the port answers; false with errorString().
    bool start();
    void stop();
    bool isRunning() const;

    Kind kind() const { return m_kind; }
    QString host() const; // "127.0.0.1" or "::1"
    quint16 port() const { return m_port; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    QString rootPath() const { return m_root; }
    // False only for Vsftpd run without root: its login folder is then the
    // root folder's full path, not "/".
    bool loginFolderIsRoot() const;
    qint64 processId() const;
    QString errorString() const { return m_error; }
    // The server's own log, for failure messages.
    QString log() const;

    // Path of a file below the root folder ("a/b.txt").
    QString filePath(const QString &relative) const;
    // Writes a file below the root folder, creating its folders; with mtime,
    // sets its modification time. Keeps it readable and replaceable for the
    // server's account.
    bool putFile(const QString &relative, const QByteArray &data, const QDateTime &mtime = QDateTime());
    QByteArray readFile(const QString &relative) const;
    // Makes files added by other means usable by the server's account.
    void fixPermissions();

    static QString kindName(Kind kind);
    // Binary the kind needs; empty when it is missing (run install-tools.sh).
    static QString serverBinary(Kind kind);

private:
    bool startOnce(bool *portTaken);
    bool writeProftpdConfig(QStringList *args);
    bool writeVsftpdConfig(QStringList *args);
    void pyftpdlibArgs(QStringList *args) const;
    bool waitUntilReady(bool *portTaken);
    bool fail(const QString &message);

    Kind m_kind;
    Family m_family;
    QString m_user;
    QString m_password;
    QString m_root;
    Faults m_faults;
    QString m_extraConfig;
    quint16 m_port = 0;
    QString m_error;
    std::unique_ptr<QTemporaryDir> m_tmp;
    std::unique_ptr<QProcess> m_process;
};
