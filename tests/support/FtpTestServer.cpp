#include "FtpTestServer.h"

#include "TestPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Has to name the same address as host(): the free port is looked for here, and the server binds
// to what host() returns.
QHostAddress loopback(FtpTestServer::Family family)
{
    return family == FtpTestServer::IPv6 ? QHostAddress(QHostAddress::LocalHostIPv6)
                                         : QHostAddress(QHostAddress::LocalHost);
}

// Listening on port 0 lets the kernel choose an unused port, which is released again when the
// probe goes out of scope. The number is thus only known to be free at that moment. Returns 0 when
// listening fails, for example on a machine without IPv6 loopback.
quint16 freePort(FtpTestServer::Family family)
{
    QTcpServer probe;
    if (!probe.listen(loopback(family), 0))
        return 0;
    return probe.serverPort();
}

// Gives two characters for each byte, limited to 0-9 and a-f, so the text needs no quoting in a
// configuration file or argument list.
QString randomText(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char &c : raw)
        c = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

// Truncates an existing file, so a further attempt with another port replaces the configuration of
// the attempt before it.
bool writeText(const QString &path, const QString &text, QFileDevice::Permissions perms)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(text.toUtf8());
    f.close();
    return f.setPermissions(perms);
}

// Replaces each @NAME@ marker by its value, in list order, so a later marker that occurs inside an
// earlier value is filled too. A marker without a value stays in the text. Failure shows only in
// *error, which the caller must pass in empty.
QString fillTemplate(const QString &templateName, const QList<QPair<QString, QString>> &values,
                     QString *error)
{
    const QString path = TestPaths::sourceDir() + QStringLiteral("/tests/support/") + templateName;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return QString();
    }
    QString text = QString::fromUtf8(f.readAll());
    for (const auto &v : values)
        text.replace(QLatin1Char('@') + v.first + QLatin1Char('@'), v.second);
    return text;
}

// An id without an account entry, as is common in containers, is returned as a number. getpwuid()
// hands out shared storage, so the name is copied into a QString at once.
QString userName(uid_t uid)
{
    const passwd *pw = ::getpwuid(uid);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

QString groupName(gid_t gid)
{
    const group *gr = ::getgrgid(gid);
    return gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(gid);
}

// vsftpd, started as root, runs anonymous sessions as this account and first
// changes into its home folder, which must therefore exist.
QString vsftpdAccount()
{
    // The first account that meets the conditions wins, so the order is the order of preference.
    for (const char *name : {"ftp", "daemon", "bin", "nobody"}) {
        const passwd *pw = ::getpwnam(name);
        // An account with uid 0 is refused because the sessions are meant to run without
        // privileges.
        if (pw && pw->pw_uid != 0 && pw->pw_dir && QFileInfo(QString::fromLocal8Bit(pw->pw_dir)).isDir())
            return QString::fromLatin1(name);
    }
    return QString();
}

} // namespace

FtpTestServer::FtpTestServer(Kind kind, Family family) : m_kind(kind), m_family(family)
{
    if (kind == Vsftpd) {
        m_user = QStringLiteral("anonymous");
        m_password = QStringLiteral("test@lumivara.example");
    } else {
        m_user = QStringLiteral("lmv");
        // 8 random bytes become 16 hex digits, so the password has 18 characters and differs
        // between instances.
        m_password = QStringLiteral("pw") + randomText(8);
    }
    // The root folder exists from the start, so files can be placed before start().
    m_tmp = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/lmv-ftp-XXXXXX"));
    // Without a valid temporary folder m_root stays empty. filePath() then returns an empty path,
    // and start() reports the missing folder.
    if (m_tmp->isValid()) {
        m_root = m_tmp->filePath(QStringLiteral("root"));
        QDir().mkpath(m_root);
    }
}

// The server must end before m_tmp deletes the folder it works in. Destroying the QProcess alone
// would not reach the session processes in its group.
FtpTestServer::~FtpTestServer()
{
    stop();
}

// The path is made absolute because it ends up in the server's configuration, where a relative one
// would depend on the working folder. The folder is not created here and must exist when start()
// is called.
void FtpTestServer::setRootFolder(const QString &path)
{
    m_root = QDir(path).absolutePath();
}

void FtpTestServer::setCredentials(const QString &user, const QString &password)
{
    // user() and password() go on returning the anonymous pair set in the constructor.
    if (m_kind == Vsftpd)
        return;
    m_user = user;
    m_password = password;
}

void FtpTestServer::setFaults(const Faults &faults)
{
    m_faults = faults;
}

QString FtpTestServer::host() const
{
    return m_family == IPv6 ? QStringLiteral("::1") : QStringLiteral("127.0.0.1");
}

QString FtpTestServer::kindName(Kind kind)
{
    switch (kind) {
    case Proftpd:
        return QStringLiteral("proftpd");
    case Vsftpd:
        return QStringLiteral("vsftpd");
    case Pyftpdlib:
        return QStringLiteral("pyftpdlib");
    }
    return QString();
}

// For Pyftpdlib this is the script, not the interpreter; startOnce() passes it to Python as the
// first argument.
QString FtpTestServer::serverBinary(Kind kind)
{
    QString path;
    switch (kind) {
    case Proftpd:
        path = TestPaths::toolsDir() + QStringLiteral("/proftpd/usr/sbin/proftpd");
        break;
    case Vsftpd:
        path = TestPaths::toolsDir() + QStringLiteral("/vsftpd/usr/sbin/vsftpd");
        break;
    case Pyftpdlib:
        path = TestPaths::sourceDir() + QStringLiteral("/tests/support/ftp_fault_server.py");
        break;
    }
    return QFileInfo::exists(path) ? path : QString();
}

// Returns false so that callers can write "return fail(...)". The message gets the kind in front,
// as in "vsftpd: already running". A later success does not clear it, so it has meaning only after
// a false result.
bool FtpTestServer::fail(const QString &message)
{
    m_error = QStringLiteral("%1: %2").arg(kindName(m_kind), message);
    return false;
}

// A process that is still starting counts as running. m_process is null before the first attempt
// and after stop().
bool FtpTestServer::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

// Uses the same effective uid test as writeVsftpdConfig(), so the answer matches the configuration
// that was written.
bool FtpTestServer::loginFolderIsRoot() const
{
    return m_kind != Vsftpd || ::geteuid() == 0;
}

qint64 FtpTestServer::processId() const
{
    return m_process ? m_process->processId() : 0;
}

// Joins the logs one after the other, not by time: the merged output of the process, proftpd's
// system log, and what vsftpd wrote to its standard input. Files that do not exist for the kind
// are skipped.
QString FtpTestServer::log() const
{
    if (!m_tmp)
        return QString();
    QString text;
    for (const char *name : {"server.log", "system.log", "oops.log"}) {
        QFile f(m_tmp->filePath(QLatin1String(name)));
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(f.readAll());
    }
    return text;
}

bool FtpTestServer::start()
{
    if (isRunning())
        return fail(QStringLiteral("already running"));
    if (serverBinary(m_kind).isEmpty())
        return fail(QStringLiteral("server not found in %1; run tests/support/install-tools.sh")
                        .arg(m_kind == Pyftpdlib ? TestPaths::sourceDir() : TestPaths::toolsDir()));
    // Each test compares with the default in Faults. For the two byte counts -1 means off, so 0 is
    // a real fault and is refused here as well.
    if (m_kind != Pyftpdlib &&
        (m_faults.dropAfterBytes >= 0 || m_faults.neverGreet || !m_faults.stallOn.isEmpty() ||
         !m_faults.mdtmReply.isEmpty() || m_faults.replyDelayMs > 0 || !m_faults.listing.isEmpty() ||
         !m_faults.commandLog.isEmpty() || m_faults.retrBytes >= 0))
        return fail(QStringLiteral("faults need the pyftpdlib server"));

    if (!m_tmp->isValid())
        return fail(QStringLiteral("no temporary folder"));
    if (!QFileInfo(m_root).isDir())
        return fail(QStringLiteral("no root folder %1").arg(m_root));
    // Mode 0755 lets other accounts enter and read the root folder but not write to it. By default
    // vsftpd refuses a chroot folder that its session may write to.
    QFile::setPermissions(m_root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                      QFileDevice::ReadOther | QFileDevice::ExeOther);
    // Covers files that were in the folder before the start, for example in one given to
    // setRootFolder().
    if (m_kind == Vsftpd)
        fixPermissions();

    // A port found free can be taken before the server binds it: try again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        bool portTaken = false;
        if (startOnce(&portTaken))
            return true;
        // Clears away the ended or unresponsive process, so the next attempt begins without one
        // and a failed start leaves none behind.
        stop();
        // Only a taken port can turn out differently next time; other errors would just repeat.
        // m_error keeps the message of the last attempt.
        if (!portTaken)
            return false;
    }
    return false;
}

// Each call takes a new port and so has to write the configuration again. Only waitUntilReady()
// sets *portTaken, so the caller passes it in as false, and a failure before that point is not
// retried.
bool FtpTestServer::startOnce(bool *portTaken)
{
    m_port = freePort(m_family);
    if (m_port == 0)
        return fail(QStringLiteral("no free port on %1").arg(host()));

    QString program = serverBinary(m_kind);
    QStringList args;
    switch (m_kind) {
    case Proftpd:
        if (!writeProftpdConfig(&args))
            return false;
        break;
    case Vsftpd:
        if (!writeVsftpdConfig(&args))
            return false;
        break;
    case Pyftpdlib:
        args << program;
        program = TestPaths::python();
        pyftpdlibArgs(&args);
        break;
    }

    m_process = std::make_unique<QProcess>();
    m_process->setProgram(program);
    m_process->setArguments(args);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Output goes straight to a file rather than a pipe, which could fill up and block the server
    // as nothing here reads it.
    m_process->setStandardOutputFile(m_tmp->filePath(QStringLiteral("server.log")));
    // The name is encoded before the fork, because the child should make only simple system calls
    // before it runs the server and must not allocate memory.
    const QByteArray oops = QFile::encodeName(m_tmp->filePath(QStringLiteral("oops.log")));
    const bool stdinToLog = m_kind == Vsftpd;
    // The other kinds get an input that ends at once instead of an open pipe.
    if (!stdinToLog)
        m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setChildProcessModifier([oops, stdinToLog]() {
        // Own process group, so stop() reaches the session processes too; and
        // the server goes when the test process goes, even on a crash.
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (stdinToLog) {
            // vsftpd reports configuration errors on its standard input.
            const int fd = ::open(oops.constData(), O_RDWR | O_CREAT | O_APPEND, 0600);
            // If the log cannot be opened, standard input stays as QProcess set it up and the
            // server is started all the same.
            if (fd >= 0) {
                ::dup2(fd, 0);
                ::close(fd);
            }
        }
    });
    m_process->start();
    // This only shows that the program could be executed. A configuration error appears later,
    // when waitUntilReady() finds the process ended.
    if (!m_process->waitForStarted(5000))
        return fail(QStringLiteral("cannot start %1: %2").arg(program, m_process->errorString()));
    return waitUntilReady(portTaken);
}

// Polls for up to 15 seconds. An accepted connection is not enough, since the kernel accepts it
// before the server handles it, and another program might hold the port. Ready therefore means a
// 220 greeting while our own process is running.
bool FtpTestServer::waitUntilReady(bool *portTaken)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 15000) {
        if (m_process->state() == QProcess::NotRunning) {
            // The wording of the system error "Address already in use" in the log is what tells a
            // lost port from a faulty configuration.
            const QString text = log();
            *portTaken = text.contains(QLatin1String("in use"), Qt::CaseInsensitive);
            return fail(QStringLiteral("server ended at start:\n%1").arg(text));
        }
        QTcpSocket probe;
        probe.connectToHost(loopback(m_family), m_port);
        if (probe.waitForConnected(500)) {
            // A server told never to greet can only be judged by its accepting the connection.
            bool ready = m_faults.neverGreet;
            if (!ready) {
                QByteArray greeting;
                QElapsedTimer t;
                t.start();
                // The greeting may arrive in pieces: "22" followed by "0 ready" and a line end is
                // joined before the test. Half a second of silence ends this round, and the outer
                // loop connects again.
                while (!greeting.contains('\n') && t.elapsed() < 3000 && probe.waitForReadyRead(500))
                    greeting += probe.readAll();
                ready = greeting.startsWith("220");
            }
            probe.abort();
            // The process is checked again because it may have ended during the probe, in which
            // case something else gave the greeting.
            if (ready && m_process->state() == QProcess::Running)
                return true;
        }
        QThread::msleep(50);
    }
    // *portTaken stays false here, so start() gives up instead of waiting another 15 seconds.
    return fail(QStringLiteral("no answer on %1 port %2:\n%3").arg(host()).arg(m_port).arg(log()));
}

bool FtpTestServer::writeProftpdConfig(QStringList *args)
{
    const QString tools = TestPaths::toolsDir() + QStringLiteral("/proftpd");
    const QString modules = tools + QStringLiteral("/usr/lib/proftpd");
    const bool root = ::geteuid() == 0;

    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("passwd"), QStringLiteral("-6"), QStringLiteral("-stdin")});
    openssl.write(m_password.toUtf8() + '\n');
    openssl.closeWriteChannel();
    if (!openssl.waitForFinished(10000) || openssl.exitCode() != 0)
        return fail(QStringLiteral("openssl passwd failed"));
    const QString hash = QString::fromLatin1(openssl.readAllStandardOutput()).trimmed();

    QString privileges;
    uid_t uid = 0;
    gid_t gid = 0;
    QString runUser, runGroup;
    if (root) {
        // The account is uid 0 so that it may write everywhere below its
        // chroot, whoever created the files there.
        privileges = QStringLiteral("RootLogin               on");
        runUser = runGroup = QStringLiteral("root");
    } else {
        if (!QFileInfo::exists(modules + QStringLiteral("/mod_vroot.so")))
            return fail(
                QStringLiteral("mod_vroot missing: without root proftpd cannot make the root folder \"/\""));
        uid = ::getuid();
        gid = ::getgid();
        runUser = userName(uid);
        runGroup = groupName(gid);
        privileges = QStringLiteral("LoadModule              mod_vroot.c\nVRootEngine             on");
    }
    const QString users = m_tmp->filePath(QStringLiteral("ftpd.passwd"));
    if (!writeText(
            users,
            QStringLiteral("%1:%2:%3:%4::%5:/bin/false\n").arg(m_user, hash).arg(uid).arg(gid).arg(m_root),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(QStringLiteral("cannot write %1").arg(users));

    QString error;
    const QString conf =
        fillTemplate(QStringLiteral("proftpd.conf.in"),
                     {{QStringLiteral("PORT"), QString::number(m_port)},
                      {QStringLiteral("ADDRESS"), host()},
                      {QStringLiteral("USER"), runUser},
                      {QStringLiteral("GROUP"), runGroup},
                      {QStringLiteral("AUTHUSERFILE"), users},
                      {QStringLiteral("SYSTEMLOG"), m_tmp->filePath(QStringLiteral("system.log"))},
                      {QStringLiteral("PIDFILE"), m_tmp->filePath(QStringLiteral("proftpd.pid"))},
                      {QStringLiteral("SCOREBOARD"), m_tmp->filePath(QStringLiteral("proftpd.scoreboard"))},
                      {QStringLiteral("MODULEPATH"), modules},
                      {QStringLiteral("PRIVILEGES"), privileges}},
                     &error);
    if (!error.isEmpty())
        return fail(error);
    const QString confPath = m_tmp->filePath(QStringLiteral("proftpd.conf"));
    if (!writeText(confPath, conf + QLatin1Char('\n') + m_extraConfig + QLatin1Char('\n'),
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(QStringLiteral("cannot write %1").arg(confPath));
    *args << QStringLiteral("-n") << QStringLiteral("-c") << confPath;
    return true;
}

bool FtpTestServer::writeVsftpdConfig(QStringList *args)
{
    QString privileges;
    if (::geteuid() == 0) {
        const QString account = vsftpdAccount();
        if (account.isEmpty())
            return fail(QStringLiteral("no system account with a home folder for anonymous sessions"));
        // vsftpd locks processes that need no file access into this folder, which must be empty
        // and not writable by the session account.
        const QString empty = m_tmp->filePath(QStringLiteral("empty"));
        QDir().mkpath(empty);
        QFile::setPermissions(empty, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                         QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                         QFileDevice::ExeOther);
        privileges = QStringLiteral("ftp_username=%1\nsecure_chroot_dir=%2").arg(account, empty);
    } else {
        // The account must exist even though the sessions stay with our user.
        privileges = QStringLiteral("run_as_launching_user=YES\nftp_username=%1").arg(userName(::getuid()));
    }
    // vsftpd does not accept listen and listen_ipv6 together, so each case switches on exactly
    // one.
    const QString listen = m_family == IPv6
                               ? QStringLiteral("listen=NO\nlisten_ipv6=YES\nlisten_address6=::1")
                               : QStringLiteral("listen=YES\nlisten_address=127.0.0.1");
    QString error;
    // LISTEN and PRIVILEGES are filled with several lines of settings, so their markers need a
    // line of their own in the template.
    const QString conf = fillTemplate(QStringLiteral("vsftpd.conf.in"),
                                      {{QStringLiteral("LISTEN"), listen},
                                       {QStringLiteral("PORT"), QString::number(m_port)},
                                       {QStringLiteral("ROOT"), m_root},
                                       {QStringLiteral("PRIVILEGES"), privileges}},
                                      &error);
    if (!error.isEmpty())
        return fail(error);
    const QString confPath = m_tmp->filePath(QStringLiteral("vsftpd.conf"));
    if (!writeText(confPath, conf, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(QStringLiteral("cannot write %1").arg(confPath));
    *args << confPath;
    return true;
}

// Everything is passed as options, without a configuration file. A fault is added only when it
// differs from its default, by the same tests as in start(); a new fault has to be added in both
// places.
void FtpTestServer::pyftpdlibArgs(QStringList *args) const
{
    *args << QStringLiteral("--host") << host() << QStringLiteral("--port") << QString::number(m_port)
          << QStringLiteral("--root") << m_root << QStringLiteral("--user") << m_user
          << QStringLiteral("--password") << m_password;
    // With 0 this passes "--drop-after 0"; with -1 the option is left out.
    if (m_faults.dropAfterBytes >= 0)
        *args << QStringLiteral("--drop-after") << QString::number(m_faults.dropAfterBytes);
    if (m_faults.neverGreet)
        *args << QStringLiteral("--never-greet");
    if (!m_faults.stallOn.isEmpty())
        *args << QStringLiteral("--stall-on") << m_faults.stallOn;
    if (!m_faults.mdtmReply.isEmpty())
        *args << QStringLiteral("--mdtm-reply") << m_faults.mdtmReply;
    if (m_faults.replyDelayMs > 0)
        *args << QStringLiteral("--delay-ms") << QString::number(m_faults.replyDelayMs);
    if (!m_faults.listing.isEmpty())
        *args << QStringLiteral("--listing") << m_faults.listing;
    if (!m_faults.commandLog.isEmpty())
        *args << QStringLiteral("--log") << m_faults.commandLog;
    if (m_faults.retrBytes >= 0)
        *args << QStringLiteral("--retr-bytes") << QString::number(m_faults.retrBytes);
}

// Asks the process group to end, waits up to 5 seconds and then kills it. Calling it again does
// nothing, as m_process is null by then.
void FtpTestServer::stop()
{
    if (!m_process)
        return;
    // Read before waiting, because QProcess returns 0 once the process has ended and the group
    // still has to be signalled afterwards.
    const qint64 pid = m_process->processId();
    // A negative id addresses the process group, whose id equals the server's own since setsid().
    // The second signal reaches the server even if that group does not exist yet.
    if (pid > 0 && m_process->state() != QProcess::NotRunning) {
        ::kill(-pid_t(pid), SIGTERM);
        ::kill(pid_t(pid), SIGTERM);
        if (!m_process->waitForFinished(5000)) {
            ::kill(-pid_t(pid), SIGKILL);
            m_process->waitForFinished(3000);
        }
    }
    // Session processes of the server may outlive it in its group.
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    m_process.reset();
}

// QDir returns an absolute argument unchanged, so the path must not begin with a slash if it is to
// stay below the root folder.
QString FtpTestServer::filePath(const QString &relative) const
{
    return m_root.isEmpty() ? QString() : QDir(m_root).filePath(relative);
}

bool FtpTestServer::putFile(const QString &relative, const QByteArray &data, const QDateTime &mtime)
{
    const QString path = filePath(relative);
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile f(path);
    // A short write counts as failure. Empty data passes, since 0 bytes equal a size of 0, and
    // leaves an empty file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        return false;
    // setFileTime() works only on an open file, so it comes before close().
    if (mtime.isValid() && !f.setFileTime(mtime, QFileDevice::FileModificationTime))
        return false;
    f.close();
    // New files and folders get their mode from the umask, which may shut out the account of the
    // anonymous session.
    if (m_kind == Vsftpd)
        fixPermissions();
    return true;
}

// A missing file and an empty one both give an empty array.
QByteArray FtpTestServer::readFile(const QString &relative) const
{
    QFile f(filePath(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sets folders below the root folder to 0777 and files to 0666. The iterator does not return the
// root folder itself, which so keeps the mode set by start().
void FtpTestServer::fixPermissions()
{
    if (m_root.isEmpty())
        return;
    const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                     QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    const auto exec = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    QDirIterator it(m_root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Changing the mode of a link would change its target, which may lie outside the root
        // folder.
        if (info.isSymLink())
            continue;
        QFile::setPermissions(path, info.isDir() ? all | exec : all);
    }
}
