// A fetch cycle that finds nothing new: 2,000 publications on the server, of
// which 500 are meant for the store and already lie in its folder. Run
// against a pyftpdlib server on loopback and against the same server holding
// back every reply by --delay-ms (a store's WAN link), with lftp mirror doing
// the same listing and selection in one run for comparison. Beside the
// cycle, the whole "--sync" an admin's scheduled task runs (sign-in, track
// image and file, print marks, the manual cycle), against its floor: a client
// that only connects, logs on and lists once each folder the run reads. The
// server logs each connection and command, so logons and round trips are
// counted alike for every client.
//
//   bench_fetch [--runs N] [--delay-ms D] [--server bench_ftp_server.py]
//
// Needs the test MariaDB (LMV_SERVICES_DIR or LMV_MARIADB_PORT; run.sh starts
// one) for the store and its groups. Goals at the slow server: the timer
// cycle at most 0.5x lftp mirror on one logon, the whole --sync within 1.2x
// of its floor on one logon. The last lines are RESULT rows for the closing
// table of ./run bench.

#include "TestDatabase.h"
#include "TestPaths.h"

#include "base/AppContext.h"
#include "base/IniFile.h"
#include "base/SettingsFile.h"
#include "cli/Headless.h"
#include "db/ServiceDatabase.h"
#include "db/Verification.h"
#include "ftp/FtpTransferService.h"
#include "session/FetchCycle.h"
#include "session/FtpPrintMarkTransport.h"
#include "session/PrintMarks.h"
#include "store/DownloadMasks.h"
#include "store/PublicationList.h"
#include "store/ServerLayout.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// The ids are repeated as literals in kFixture's SQL and in the "7001_" name head in writeTree, so
// a change here must be made there too.
const QString kCid = QStringLiteral("90001-90002-90003");
const QString kStore = QStringLiteral("7001");

// The two sort names, the group and the country are what tie the store to its 500 files: main
// builds lftp's masks from the same values, and the heads in writeTree spell them in lower case.
const char kFixture[] = R"SQL(
-- @database customer
INSERT INTO Lumivara_Cid (Cid, CWpID, cWpUser) VALUES ('90001-90002-90003', '9', 'Bench AB');
-- @database store
INSERT INTO Lumivara_Store (Scid, Sstore, Sname, Scountry, Sactive, Scity, Smail, Spassword, Ssort1, Ssort2) VALUES
 ('90001-90002-90003', '7001', 'Benchbutik', '0046', 1, 'Lund', 'b@example.net', NULL, 'Standard', 'Stor');
INSERT INTO Lumivara_GroupItem (groupitem_cid, groupitem_storeid, groupitem_name) VALUES
 ('90001-90002-90003', '7001', 'Kedja');
INSERT INTO Lumivara_AddSort (AddSort_CID, AddSort_SortName) VALUES ('90001-90002-90003', 'Standard');
)SQL";

// Exit status 1 is also what main returns for a missed goal; only the text on stderr tells the two
// apart.
[[noreturn]] void fail(const QString &text)
{
    std::fprintf(stderr, "bench_fetch: %s\n", qPrintable(text));
    std::exit(1);
}

// Listening on port 0 lets the system choose a free port. The probe closes when the function
// returns, which leaves the number free for the server process to bind. The result is 0 when
// listening fails.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// 2,000 publications: 500 meant for store 7001 (Standard/Stor, group Kedja), the rest not.
int writeTree(const QString &root)
{
    const QString folder = root + QLatin1Char('/') + kCid + QStringLiteral("/0046");
    // Making reg creates the country folder above it in the same call. writeStoreFiles later
    // writes into reg and relies on it being there.
    if (!QDir().mkpath(folder + QStringLiteral("/reg")))
        fail(QStringLiteral("cannot make %1").arg(folder));
    // One group of equally named files. mine says whether the store should get them, and the sum
    // of those counts is what main expects both our client and lftp to select.
    struct Kind
    {
        const char *head;
        int count;
        bool mine;
    };
    // The head's fields are group or store id, first sort, second sort and country, with "!" where
    // a file names none. "!_premium_!_0046" is not for this store because its first sort is
    // Standard. The true rows add up to 4 x 100 + 2 x 50 = 500, the others to 1500.
    const Kind kinds[] = {{"!_standard_stor_0046", 100, true}, {"!_!_stor_0046", 100, true},
                          {"!_standard_!_0046", 100, true},    {"!_!_!_0046", 100, true},
                          {"7001_!_!_0046", 50, true},         {"kedja_!_!_0046", 50, true},
                          {"!_premium_!_0046", 400, false},    {"!_!_liten_0046", 400, false},
                          {"7002_!_!_0046", 300, false},       {"sommar_!_!_0046", 400, false}};
    QByteArray body(2048, 'x');
    int n = 0;
    int mine = 0;
    for (const Kind &k : kinds) {
        // n runs on across the kinds while i starts again, so every file has its own number: the
        // first kind gets pub0000 to pub0099, the second starts at pub0100, and the last file is
        // pub1999.
        for (int i = 0; i < k.count; ++i, ++n) {
            const QString name = QStringLiteral("%1_pub%2_20240101_20991231_%3_standard_.pdf")
                                     .arg(QLatin1String(k.head))
                                     .arg(n, 4, 10, QLatin1Char('0'))
                                     .arg(kCid);
            QFile f(folder + QLatin1Char('/') + name);
            if (!f.open(QIODevice::WriteOnly) || f.write(body) != body.size())
                fail(QStringLiteral("cannot write %1").arg(f.fileName()));
            mine += k.mine ? 1 : 0;
        }
    }
    return mine;
}

// What one run sent, as the server logged it. logons counts PASS commands, so a client that opens
// a second session shows up as 2 even if the rest of its traffic is the same.
struct Counts
{
    int logons = 0;
    int commands = 0;
    QMap<QString, int> verbs; // commands by verb
    // QMap iterates in key order, so the verbs come out alphabetically and the lines of two
    // clients can be compared by eye, for example "EPSV 3, MLSD 3, PASS 1, USER 1".
    QString text() const
    {
        QStringList parts;
        for (auto it = verbs.constBegin(); it != verbs.constEnd(); ++it)
            parts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        return parts.join(QStringLiteral(", "));
    }
};

// Works on the whole log, so the caller must have emptied it just before the run it wants counted.
// A log that cannot be opened gives zero counts.
Counts readLog(const QString &path)
{
    QFile f(path);
    Counts c;
    if (!f.open(QIODevice::ReadOnly))
        return c;
    for (const QByteArray &line : f.readAll().split('\n')) {
        // The split leaves an empty piece after the last newline, and CONNECT marks a connection,
        // not a command; neither may raise the command count.
        if (line.isEmpty() || line == "CONNECT")
            continue;
        ++c.commands;
        ++c.verbs[QString::fromLatin1(line)];
        if (line == "PASS")
            ++c.logons;
    }
    return c;
}

// Every timed run starts against a server that has answered everything
// before (the last run's QUIT among it): the server holds each reply back.
void idle()
{
    QThread::msleep(100);
}

// Empties the log where it lies, so the path given to the running server stays the same for the
// next run.
void truncate(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

// Runs the FTP server script as a child process for as long as the object lives. The constructor
// returns only when the server has reported itself ready, so a client may connect at once.
class Server
{
public:
    Server(const QString &script, const QString &root, const QString &log, int delayMs) : m_port(freePort())
    {
        // Only the error channel is passed through to the console. Standard output stays readable
        // here, because the ready message below arrives on it.
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start(TestPaths::python(),
                     {script, QStringLiteral("--port"), QString::number(m_port), QStringLiteral("--root"),
                      root, QStringLiteral("--user"), user(), QStringLiteral("--password"), password(),
                      QStringLiteral("--delay-ms"), QString::number(delayMs), QStringLiteral("--log"), log});
        // The first output must already hold "ready". The wait ends after 15 s without output, and
        // sooner if the process exits, so a script that cannot start ends the benchmark here and
        // not in a client's connection error.
        if (!m_proc.waitForReadyRead(15000) || !m_proc.readAllStandardOutput().contains("ready"))
            fail(QStringLiteral("the benchmark FTP server did not start"));
    }
    ~Server()
    {
        m_proc.kill();
        // Waiting for the end keeps the old process from writing to the log that the next pass's
        // server shares, and lets QProcess be destroyed with its child gone.
        m_proc.waitForFinished(5000);
    }
    quint16 port() const { return m_port; }
    // Static, so the client, the deployment file, lftp and the floor client take the same logon
    // from here without needing a server object.
    static QString user() { return QStringLiteral("bench"); }
    static QString password() { return QStringLiteral("bench-pass"); }

private:
    quint16 m_port;
    QProcess m_proc;
};

// The program's fetch parts wired together without a window. Members are built in the order they
// are declared, and the later ones take references or pointers to the earlier ones: transport
// needs transfer, marks needs both ctx and transport, cycle needs nearly all. Reordering them
// would hand out references to objects not yet built. ctx still has its initial values at that
// point and is filled in the constructor's body.
struct Client
{
    QTemporaryDir home;
    AppContext ctx;
    NullStatusLine status;
    FtpTransferService transfer{ctx};
    FtpPrintMarkTransport transport{transfer};
    PrintMarks marks{ctx, transport};
    PublicationList list{ctx};
    ServiceDatabase db;
    FetchCycle cycle{ctx, transfer, &db, &marks};
    // Counted by the signal handlers set up in the constructor and reset by timeCycle before each
    // run, so they describe one run only.
    int fetched = 0;
    int removed = 0;

    Client(const Deployment &deploy, quint16 port) : db(deploy)
    {
        ctx.programFolder = home.path();
        ctx.deploy = deploy;
        ctx.status = &status;
        // The defaults go in first, so the benchmark's own server, logon and store set below are
        // what stands.
        SettingsFile::applyDefaults(ctx);
        AppState &s = ctx.state;
        s.ftpHost = QStringLiteral("127.0.0.1");
        s.ftpPort = QString::number(port);
        s.ftpUsername = Server::user();
        s.ftpPassword = Server::password();
        s.customerId = kCid;
        s.storeId = kStore;
        s.publicationPath = ServerLayout::storeFolder(kCid, QStringLiteral("0046"));
        // The databases must be open before the store check, which looks for the store that
        // kFixture put there.
        if (!db.open().ok)
            fail(QStringLiteral("cannot open the databases"));
        Verification v(ctx, db);
        if (!v.checkStore(false))
            fail(QStringLiteral("store check failed"));
        // Stands in for the window: the tab is always 1, and a rebuild fetches the print marks
        // first, as the argument, and then builds the list with them. That work is therefore part
        // of the time of a cycle that calls the hook.
        FetchCycle::Hooks hooks;
        hooks.currentTab = [] { return 1; };
        hooks.rebuildList = [this](int tab) {
            list.rebuild(tab, QStringLiteral("*.*"), marks.fetchForList(tab));
        };
        cycle.setHooks(hooks);
        // These handlers, like the rebuild hook, hold this, so the object must stay at one
        // address; main keeps it on the heap behind a unique_ptr. The connections end with cycle,
        // which is a member.
        QObject::connect(&cycle, &FetchCycle::fileFetched, [this] { ++fetched; });
        QObject::connect(&cycle, &FetchCycle::fileRemoved, [this] { ++removed; });
    }
    int localCount() const
    {
        return int(ServerLayout::publicationFiles(ServerLayout::publicationFolder(ctx.state)).size());
    }
};

// Takes its own copy, so sorting leaves the caller's list alone. With an even number of values it
// gives the upper of the middle two: 10, 20, 30, 40 gives index 2, which is 30. An empty list
// gives 0.
qint64 median(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// ms is the median over the runs, while counts come from the last run alone.
struct Figures
{
    qint64 ms = 0;
    Counts counts;
};

// Times one kind of cycle on a client whose folder is already filled. Each run must leave the
// files as they are, or the benchmark stops, since a time that includes a transfer would not be
// comparable.
Figures timeCycle(Client &c, const QString &log, int runs, bool manual)
{
    QList<qint64> times;
    Counts counts;
    // Untimed first: what the client learns of a server it meets for the
    // first time (its FEAT) is not the no-change cycle measured.
    if (manual)
        c.cycle.manualFetch();
    else
        c.cycle.timerFetch();
    for (int r = 0; r < runs; ++r) {
        // The pause must come before the log is emptied. A late command of the previous run would
        // otherwise land in the fresh log and be counted for this run.
        idle();
        truncate(log);
        c.fetched = c.removed = 0;
        QElapsedTimer t;
        t.start();
        if (manual)
            c.cycle.manualFetch();
        else
            c.cycle.timerFetch();
        // The time is taken before the log is read, so reading and parsing it are not part of the
        // figure.
        times << t.elapsed();
        counts = readLog(log);
        if (c.fetched != 0 || c.removed != 0 || c.cycle.failedTransfers() != 0)
            fail(QStringLiteral("the cycle changed files (%1 fetched, %2 removed, %3 failed)")
                     .arg(c.fetched)
                     .arg(c.removed)
                     .arg(c.cycle.failedTransfers()));
    }
    return {median(times), counts};
}

// Lets lftp make the same selection from the same server. Each run is a new lftp process, so its
// figure includes program start and a logon of its own.
Figures timeLftp(const QString &lftp, quint16 port, const QString &local, const QString &log, int runs,
                 const QStringList &masks)
{
    QString include;
    for (const QString &m : masks)
        include += QStringLiteral(" --include-glob '%1'").arg(m);
    // The single quotes keep lftp's own command line from treating the patterns and the path as
    // anything but plain arguments. The closing quit matters: after commands given with -e lftp
    // goes on to its prompt, and the wait below would run out. All three values go into one arg
    // call, so a percent sign in a mask would not be taken for a place to fill.
    const QString script = QStringLiteral("set ftp:passive-mode on; set net:max-retries 1; "
                                          "mirror --only-newer --no-perms --no-umask%1 "
                                          "--exclude-glob '*.tmp' --exclude-glob '*.ftp' %2/0046 '%3'; quit")
                               .arg(include, kCid, local);
    const QStringList args{QStringLiteral("-u"),       Server::user() + QLatin1Char(',') + Server::password(),
                           QStringLiteral("-p"),       QString::number(port),
                           QStringLiteral("-e"),       script,
                           QStringLiteral("127.0.0.1")};
    // Only the first run of a folder fetches: later ones find every file current.
    auto once = [&] {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer t;
        t.start();
        p.start(lftp, args);
        if (!p.waitForFinished(300000) || p.exitCode() != 0)
            fail(QStringLiteral("lftp mirror failed"));
        return t.elapsed();
    };
    // The folder outlives the call, so the untimed filling run happens only the first time; in the
    // later pass the files are there and the timed runs start directly.
    if (QDir(local).isEmpty())
        once();
    QList<qint64> times;
    Counts counts;
    for (int r = 0; r < runs; ++r) {
        idle();
        truncate(log);
        times << once();
        counts = readLog(log);
    }
    return {median(times), counts};
}

// The print-mark file, the track file and the track image the whole run
// finds on the server, unchanged since the run before.
void writeStoreFiles(const QString &root, const QStringList &marked)
{
    const QString reg = root + QLatin1Char('/') + kCid + QStringLiteral("/0046/reg/");
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            fail(QStringLiteral("cannot write %1").arg(path));
    };
    // One publication name to a line, each ended by CR LF.
    QByteArray marks;
    for (const QString &m : marked)
        marks += m.toLatin1() + "\r\n";
    write(reg + QStringLiteral("p_%1_%2.txt").arg(kStore, kCid), marks);
    write(reg + QStringLiteral("AddTrack_%1_%2.txt").arg(kCid, kStore),
          QStringLiteral("Benchbutik;%1;%2\r\n").arg(kCid, kStore).toLatin1());
    // The track image lies in the customer's folder, one level above the country folder. That is
    // why the whole run, and so its floor, reads a third folder.
    write(root + QLatin1Char('/') + kCid + QStringLiteral("/track_%1.wmf").arg(kCid), QByteArray(512, 'w'));
}

// A program folder as an admin's scheduled task finds it: the deployment
// file, and a settings file naming the store.
void writeHome(const QString &home, const Deployment &d, quint16 port)
{
    // Called again for each server, because each one listens on a new port and the run learns the
    // port from this file. The settings file is rewritten with it, so both passes start from the
    // same settings.
    IniFile ini;
    ini.setEncoding(IniFile::Encoding::Utf8Bom);
    auto set = [&ini](const char *sec, const char *key, const QString &value) {
        ini.setValue(QString::fromLatin1(sec), QString::fromLatin1(key), value);
    };
    set("Ftp", "Host", QStringLiteral("127.0.0.1"));
    set("Ftp", "Port", QString::number(port));
    set("Ftp", "Username", Server::user());
    set("Ftp", "Password", Server::password());
    set("Database", "Host", d.dbHost);
    set("Database", "Port", QString::number(d.dbPort));
    set("Database", "Username", d.dbUsername);
    set("Database", "Password", d.dbPassword);
    set("Database", "CustomerDb", d.customerDb);
    set("Database", "StoreDb", d.storeDb);
    set("Database", "WebShopDb", d.webShopDb);
    if (!ini.save(QDir(home).filePath(QString::fromLatin1(Deployment::fileName))))
        fail(QStringLiteral("cannot write the deployment file"));
    QFile settings(QDir(home).filePath(QStringLiteral("Lumivara_Store.ini")));
    if (!settings.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        settings.write(QStringLiteral("[main]\r\nCid=%1\r\nStoreId=%2\r\nFtpPath_Text=/%1/0046/\r\n")
                           .arg(kCid, kStore)
                           .toLatin1()) <= 0)
        fail(QStringLiteral("cannot write the settings file"));
}

// One "--sync" as the scheduled task runs it, in this process.
int syncOnce(const QString &home, QString *out)
{
    // Temporary files take the run's output and error text so that they can be read back; such a
    // file disappears when it is closed.
    FILE *o = std::tmpfile();
    FILE *e = std::tmpfile();
    const int rc = Headless::run({QStringLiteral("--sync")}, home, home, o, e);
    QByteArray text;
    for (FILE *f : {o, e}) {
        // The position is at the end after the run has written, so reading without going back
        // would find nothing. What the run sent to standard output comes first in the text, errors
        // after it, whatever their order in time.
        std::rewind(f);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, qsizetype(n));
        std::fclose(f);
    }
    *out = QString::fromUtf8(text);
    return rc;
}

// Unlike timeCycle, which reuses one client, each run here goes through Headless::run from the
// start, so reading the settings and signing in are in the figure.
Figures timeSync(const QString &home, const QString &log, int runs)
{
    QList<qint64> times;
    Counts counts;
    QString first;
    syncOnce(home, &first); // untimed, as the cycle's first
    for (int r = 0; r < runs; ++r) {
        idle();
        truncate(log);
        QString out;
        QElapsedTimer t;
        t.start();
        const int rc = syncOnce(home, &out);
        times << t.elapsed();
        counts = readLog(log);
        // The check looks for this exact, tab-separated summary, so a change to its wording in the
        // program must be followed here. An exit status of 0 alone would not show that files were
        // moved.
        if (rc != 0 || !out.contains(QLatin1String("summary\tfetched 0\tremoved 0\tfailed transfers 0")))
            fail(QStringLiteral("the whole run changed files or failed (exit %1):\n%2").arg(rc).arg(out));
    }
    return {median(times), counts};
}

// The least any client can do for the same run: connect, the greeting, the
// logon and one listing of each folder the run reads (EPSV and MLSD), and
// nothing else. The anchor that the whole run is measured against.
class FloorClient
{
public:
    Figures run(quint16 port, const QStringList &folders, int runs, const QString &log)
    {
        QList<qint64> times;
        Counts counts;
        for (int r = 0; r < runs; ++r) {
            idle();
            truncate(log);
            QElapsedTimer t;
            t.start();
            once(port, folders);
            times << t.elapsed();
            counts = readLog(log);
        }
        return {median(times), counts};
    }

private:
    // One control connection, used again for each run; once leaves it closed so that the next run
    // can connect.
    QTcpSocket m_control;

    // Returns the last line of a server reply. In FTP the lines before it in a longer reply have a
    // hyphen or other text after the code, so "220-Welcome" is passed over and "220 Ready" is
    // returned. Each wait for more data is limited to 30 s.
    QByteArray reply()
    {
        for (;;) {
            while (!m_control.canReadLine())
                if (!m_control.waitForReadyRead(30000))
                    fail(QStringLiteral("floor client: no answer"));
            const QByteArray line = m_control.readLine().trimmed();
            if (line.size() >= 4 && line[3] == ' ')
                return line;
        }
    }
    // Sends one command and waits for its reply before the next can go out, so every command pays
    // the server's delay in full. The write is only buffered; the wait in reply is what sends it.
    QByteArray command(const QByteArray &line)
    {
        m_control.write(line + "\r\n");
        return reply();
    }
    // For the three folders this sends 8 commands: USER and PASS, then EPSV and MLSD for each
    // folder.
    void once(quint16 port, const QStringList &folders)
    {
        m_control.connectToHost(QHostAddress::LocalHost, port);
        if (!m_control.waitForConnected(30000) || !reply().startsWith("220"))
            fail(QStringLiteral("floor client: no greeting"));
        // The answer to USER is not judged; the 230 after PASS decides whether the logon worked.
        command("USER " + Server::user().toLatin1());
        if (!command("PASS " + Server::password().toLatin1()).startsWith("230"))
            fail(QStringLiteral("floor client: logon refused"));
        for (const QString &folder : folders) {
            const QByteArray epsv = command("EPSV");
            // The port stands between the bars of the reply: in "229 Entering Extended Passive
            // Mode (|||50123|)" the text after the three bars is "50123|)", and its part before
            // the next bar is 50123.
            const int bar = epsv.indexOf("|||");
            if (!epsv.startsWith("229") || bar < 0)
                fail(QStringLiteral("floor client: no EPSV"));
            QTcpSocket data;
            data.connectToHost(QHostAddress::LocalHost,
                               quint16(epsv.mid(bar + 3).split('|').first().toInt()));
            if (!data.waitForConnected(30000))
                fail(QStringLiteral("floor client: no data connection"));
            // A reply starting with 1 only announces the listing. The final 226 is read
            // separately, after the data connection has been drained.
            if (!command("MLSD " + folder.toUtf8()).startsWith("1"))
                fail(QStringLiteral("floor client: MLSD refused"));
            // The server marks the end of the listing by closing the data connection. The bytes
            // are dropped, since only the time of receiving them matters here.
            while (data.state() == QAbstractSocket::ConnectedState && data.waitForReadyRead(30000))
                data.readAll();
            if (!reply().startsWith("226"))
                fail(QStringLiteral("floor client: MLSD failed"));
        }
        // Closes at once without a QUIT, which would add a command to the floor, and leaves the
        // socket unconnected for the next run.
        m_control.abort();
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int runs = 5;
    int delayMs = 20;
    QString script = TestPaths::sourceDir() + QStringLiteral("/bench/fetch/bench_ftp_server.py");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        // At least one run is made, so there is a time to take the median of. Text that is not a
        // number reads as 0 and so gives one run.
        if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--delay-ms"))
            delayMs = std::max(0, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--server"))
            script = args[i + 1];
        else
            fail(QStringLiteral("unknown option %1").arg(args[i]));
    }
    const QString lftp = QStandardPaths::findExecutable(QStringLiteral("lftp"));
    if (lftp.isEmpty())
        fail(QStringLiteral("lftp is needed (apt-get install lftp)"));

    TestDatabase db;
    if (!db.create(QStringLiteral("bench_fetch")) || !db.loadScript(QString::fromUtf8(kFixture)))
        fail(db.errorString());

    QTemporaryDir work;
    const QString root = work.filePath(QStringLiteral("ftp"));
    const int mine = writeTree(root);
    const QString log = work.filePath(QStringLiteral("commands.log"));

    // These must describe the store as kFixture does, because the number of files lftp selects
    // with them is checked against mine.
    QStringList masks = DownloadMasks::storeMasks(QStringLiteral("Standard"), QStringLiteral("Stor"),
                                                  QStringLiteral("0046"), kStore);
    masks << DownloadMasks::groupMask(QStringLiteral("Kedja"), QStringLiteral("0046"));

    std::printf("fetch cycle without changes: 2000 publications on the server, %d for the store, "
                "%d runs (median)\n",
                mine, runs);
    std::printf("%-28s %10s %8s %9s\n", "", "time", "logons", "commands");
    bool goal = true;
    Figures slowTimer, slowMirror, slowSync, slowFloor;
    QTemporaryDir syncHome;
    // What the whole run lists: the publications, the register folder (print
    // marks, track file) and the customer's folder (track image).
    const QStringList runFolders{kCid + QStringLiteral("/0046"), kCid + QStringLiteral("/0046/reg"), kCid};
    std::unique_ptr<Client> c;
    QTemporaryDir lftpDir;
    // The undelayed pass comes first, so the 500 files are fetched once by each client at full
    // speed. Both passes then measure against the same filled folders.
    for (int delay : {0, delayMs}) {
        Server server(script, root, log, delay);
        if (!c) {
            c = std::make_unique<Client>(db.deployment(), server.port());
            c->cycle.manualFetch(); // fills the publication folder
            // Checks the selection before anything is timed: a wrong set of files would make the
            // comparison with lftp meaningless.
            if (c->localCount() != mine)
                fail(QStringLiteral("%1 publications fetched, %2 expected").arg(c->localCount()).arg(mine));
            const QStringList local =
                ServerLayout::publicationFiles(ServerLayout::publicationFolder(c->ctx.state));
            // The first 40 fetched names become the print marks, so the file can only be written
            // after the first fetch. It must also be there before the first whole run, which then
            // takes it in untimed.
            writeStoreFiles(root, local.mid(0, 40));
            writeHome(syncHome.path(), db.deployment(), server.port());
            QString out;
            if (syncOnce(syncHome.path(), &out) != 0) // fills the run's own folders
                fail(QStringLiteral("the first whole run failed:\n%1").arg(out));
        }
        writeHome(syncHome.path(), db.deployment(), server.port());
        // The client is kept from the first pass, so its port in memory must follow the new
        // server, just as writeHome updates the one on disk.
        c->ctx.state.ftpPort = QString::number(server.port());
        const Figures timer = timeCycle(*c, log, runs, false);
        const Figures manual = timeCycle(*c, log, runs, true);
        const Figures mirror = timeLftp(lftp, server.port(), lftpDir.path(), log, runs, masks);
        const Figures sync = timeSync(syncHome.path(), log, runs);
        const Figures floor = FloorClient().run(server.port(), runFolders, runs, log);
        // Compares the number of files, not their names, so it shows that lftp's masks pick as
        // many files as the store should have.
        if (QDir(lftpDir.path()).entryList(QDir::Files).size() != mine)
            fail(QStringLiteral("lftp mirror selected another set of files"));

        const QString where =
            delay == 0 ? QStringLiteral("loopback") : QStringLiteral("%1 ms per reply").arg(delay);
        auto row = [&](const char *what, const Figures &f) {
            std::printf("%-28s %7lld ms %8d %9d\n",
                        qPrintable(where + QLatin1String(", ") + QLatin1String(what)),
                        static_cast<long long>(f.ms), f.counts.logons, f.counts.commands);
        };
        row("timer cycle", timer);
        row("manual cycle", manual);
        row("lftp mirror", mirror);
        row("whole --sync", sync);
        row("floor of the whole run", floor);
        std::printf("  whole --sync sends: %s\n  floor sends: %s\n", qPrintable(sync.counts.text()),
                    qPrintable(floor.counts.text()));
        // Output to a pipe is held in a buffer; flushing shows the first pass's rows while the
        // slower pass is still running.
        std::fflush(stdout);
        // Only the delayed pass is kept for the goals and the RESULT rows; the loopback figures
        // appear in the table alone.
        if (delay > 0) {
            slowTimer = timer;
            slowMirror = mirror;
            slowSync = sync;
            slowFloor = floor;
        }
    }
    // Whole numbers are enough for half: 400 ms against lftp's 800 ms meets the goal, 401 ms does
    // not. Both the time and the single logon must hold.
    const bool timerMet = slowTimer.ms * 2 <= slowMirror.ms && slowTimer.counts.logons <= 1;
    // 1.2x is written as 10 against 12 to stay in whole numbers: with a floor of 200 ms the limit
    // is 240 ms, as 240 x 10 equals 200 x 12.
    const bool floorMet = slowSync.ms * 10 <= slowFloor.ms * 12 && slowSync.counts.logons <= 1;
    goal = timerMet && floorMet;
    std::printf(
        "goals at %d ms per reply: timer cycle <= 0.5x lftp mirror, 1 logon: %s; whole --sync <= 1.2x "
        "its floor, 1 logon: %s (whole --sync %.2fx lftp mirror, which lists one folder of its three)\n",
        delayMs, timerMet ? "met" : "NOT met", floorMet ? "met" : "NOT met",
        slowMirror.ms ? double(slowSync.ms) / double(slowMirror.ms) : 0.0);
    // The fields between the bars are the title, our figures, those compared with, the goal and
    // whether it was met. "500 of 2000" is fixed text and must follow any change to the counts in
    // writeTree.
    std::printf("RESULT|No-change cycle, 500 of 2000, %d ms per reply (ms; logons; commands)|%lld; %d; %d|"
                "%lld; %d; %d|<= 0.5x lftp, 1 logon|%s\n",
                delayMs, static_cast<long long>(slowTimer.ms), slowTimer.counts.logons,
                slowTimer.counts.commands, static_cast<long long>(slowMirror.ms), slowMirror.counts.logons,
                slowMirror.counts.commands, timerMet ? "yes" : "no");
    std::printf("RESULT|  floor: whole no-change --sync vs its floor, %d ms per reply (ms; logons; commands)|"
                "%lld; %d; %d|%lld; %d; %d|<= 1.2x floor, 1 logon|%s\n",
                delayMs, static_cast<long long>(slowSync.ms), slowSync.counts.logons,
                slowSync.counts.commands, static_cast<long long>(slowFloor.ms), slowFloor.counts.logons,
                slowFloor.counts.commands, floorMet ? "yes" : "no");
    return goal ? 0 : 1;
}
