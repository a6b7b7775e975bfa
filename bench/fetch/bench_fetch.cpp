// A fetch cycle that finds nothing new: 2,000 publications on the server, of
// which 500 are meant for the store and already lie in its folder. Run
// against a pyftpdlib server on loopback and against the same server holding
// back every reply by --delay-ms (a store's WAN link), with lftp mirror doing
// the same listing and selection in one run for comparison. The server logs
// each connection and command, so logons and round trips are counted alike
// for both clients.
//
//   bench_fetch [--runs N] [--delay-ms D] [--server bench_ftp_server.py]
//
// Needs the test MariaDB (LMV_SERVICES_DIR or LMV_MARIADB_PORT; run.sh starts
// one) for the store and its groups. Goal: the timer cycle against the slow
// server no slower than lftp mirror, with at most 2 logons. The last line is
// a RESULT row for the closing table of ./run bench.

#include "TestDatabase.h"
#include "TestPaths.h"

#include "base/AppContext.h"
#include "base/SettingsFile.h"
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
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Builds a file tree and a matching test database, then times the same no-change job for
// FetchCycle and for lftp against one FTP server process at a time. Each pass of main's loop
// starts a Server, runs timer cycles, manual cycles and lftp mirrors against it, and stops it
// again. Client and the lftp folder outlive the passes, so files fetched on loopback are already
// in place for the slow server. All runs share one command log, which is emptied before each
// measured run and read after it, so runs must not overlap.
const QString kCid = QStringLiteral("90001-90002-90003");
const QString kStore = QStringLiteral("7001");

// The customer id, store and country are repeated here as literals and must agree with kCid,
// kStore and the folder 0046 in writeTree. Standard, Stor and Kedja appear in lower case in the
// file names and again in main's masks, so a change to one of them has to be made in all three
// places.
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

// Ends with 1, the same code as a missed goal, so the text on stderr is what tells the two apart.
// Callers rely on it not returning and carry on without an else.
[[noreturn]] void fail(const QString &text)
{
    std::fprintf(stderr, "bench_fetch: %s\n", qPrintable(text));
    std::exit(1);
}

// Listening on port 0 lets the system pick an unused port. The probe is closed on return, which
// releases the port for the server process to bind. Returns 0 when listening fails.
quint16 freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// 2,000 publications: 500 meant for store 7001 (Standard/Stor, group Kedja), the rest not.
int writeTree(const QString &root)
{
    const QString folder = root + QLatin1Char('/') + kCid + QStringLiteral("/0046");
    if (!QDir().mkpath(folder + QStringLiteral("/reg")))
        fail(QStringLiteral("cannot make %1").arg(folder));
    // The head holds four name fields: store or group, two sort names and the country. As the
    // flags show, "!" leaves a field open, so "!_!_stor_0046" is meant for the store while
    // "!_!_liten_0046" is not. Four kinds of 100 and two of 50 give the 500, and the other four
    // add 1,500.
    struct Kind
    {
        const char *head;
        int count;
        bool mine;
    };
    const Kind kinds[] = {{"!_standard_stor_0046", 100, true}, {"!_!_stor_0046", 100, true},
                          {"!_standard_!_0046", 100, true},    {"!_!_!_0046", 100, true},
                          {"7001_!_!_0046", 50, true},         {"kedja_!_!_0046", 50, true},
                          {"!_premium_!_0046", 400, false},    {"!_!_liten_0046", 400, false},
                          {"7002_!_!_0046", 300, false},       {"sommar_!_!_0046", 400, false}};
    QByteArray body(2048, 'x');
    int n = 0;
    int mine = 0;
    for (const Kind &k : kinds) {
        // The number n runs on across the kinds, from 0000 to 1999, so no two files share a name.
        // The first is
        // "!_standard_stor_0046_pub0000_20240101_20991231_90001-90002-90003_standard_.pdf".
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
    // The count comes from the flags in the table, not from the masks, so main can check both
    // clients' selections against it.
    return mine;
}

// The command total includes the PASS lines that are also counted as logons.
struct Counts
{
    int logons = 0;
    int commands = 0;
};

// Expects one bare word per line. CONNECT lines are left out because opening a connection is not a
// command, and the empty piece after the last newline is skipped. A log that cannot be opened
// gives zeros.
Counts readLog(const QString &path)
{
    QFile f(path);
    Counts c;
    if (!f.open(QIODevice::ReadOnly))
        return c;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.isEmpty() || line == "CONNECT")
            continue;
        ++c.commands;
        if (line == "PASS")
            ++c.logons;
    }
    return c;
}

// Empties the log, or creates it, so that the next readLog sees only the run that follows.
void truncate(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

// One FTP server process that lives as long as the object. Its port is chosen before the process
// starts and passed on the command line, so clients can ask for it at once.
class Server
{
public:
    Server(const QString &script, const QString &root, const QString &log, int delayMs) : m_port(freePort())
    {
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.start(TestPaths::python(),
                     {script, QStringLiteral("--port"), QString::number(m_port), QStringLiteral("--root"),
                      root, QStringLiteral("--user"), user(), QStringLiteral("--password"), password(),
                      QStringLiteral("--delay-ms"), QString::number(delayMs), QStringLiteral("--log"), log});
        // Waits up to 15 seconds for the first output, which must already contain "ready". Without
        // this wait the first client could connect before the server listens.
        if (!m_proc.waitForReadyRead(15000) || !m_proc.readAllStandardOutput().contains("ready"))
            fail(QStringLiteral("the benchmark FTP server did not start"));
    }
    ~Server()
    {
        m_proc.kill();
        // Waiting after the kill makes sure the process has ended before the next pass starts
        // another server on the same tree and log.
        m_proc.waitForFinished(5000);
    }
    quint16 port() const { return m_port; }
    static QString user() { return QStringLiteral("bench"); }
    static QString password() { return QStringLiteral("bench-pass"); }

private:
    quint16 m_port;
    QProcess m_proc;
};

// The program's fetching parts wired together without a window. The order of the members matters:
// each is built from references to earlier ones, and they are destroyed in reverse, so ctx and
// transfer outlast the cycle that uses them.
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
    int fetched = 0;
    int removed = 0;

    Client(const Deployment &deploy, quint16 port) : db(deploy)
    {
        ctx.programFolder = home.path();
        ctx.deploy = deploy;
        ctx.status = &status;
        // The defaults go in first so that the values set below are the ones that stand.
        SettingsFile::applyDefaults(ctx);
        AppState &s = ctx.state;
        s.ftpHost = QStringLiteral("127.0.0.1");
        s.ftpPort = QString::number(port);
        s.ftpUsername = Server::user();
        s.ftpPassword = Server::password();
        s.customerId = kCid;
        s.storeId = kStore;
        s.publicationPath = ServerLayout::storeFolder(kCid, QStringLiteral("0046"));
        if (!db.open().ok)
            fail(QStringLiteral("cannot open the databases"));
        // The databases must be open before the store is checked. The check has to succeed for the
        // rows in kFixture, or no cycle is timed.
        Verification v(ctx, db);
        if (!v.checkStore(false))
            fail(QStringLiteral("store check failed"));
        // These hooks stand in for the window: the tab is fixed at 1, and a rebuild works on the
        // real list with its print marks.
        FetchCycle::Hooks hooks;
        hooks.currentTab = [] { return 1; };
        hooks.rebuildList = [this](int tab) {
            list.rebuild(tab, QStringLiteral("*.*"), marks.fetchForList(tab));
        };
        cycle.setHooks(hooks);
        // Both counters only grow here. timeCycle sets them to zero before each run and treats any
        // other value afterwards as a failure.
        QObject::connect(&cycle, &FetchCycle::fileFetched, [this] { ++fetched; });
        QObject::connect(&cycle, &FetchCycle::fileRemoved, [this] { ++removed; });
    }
    int localCount() const
    {
        return int(ServerLayout::publicationFiles(ServerLayout::publicationFolder(ctx.state)).size());
    }
};

// Takes its own copy, so sorting leaves the caller's list alone. With an even number of runs it
// returns the upper middle value: 10, 20, 30 and 40 give 30.
qint64 median(QList<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// The time is the median over the runs, but the counts are those of the last run alone.
struct Figures
{
    qint64 ms = 0;
    Counts counts;
};

Figures timeCycle(Client &c, const QString &log, int runs, bool manual)
{
    QList<qint64> times;
    Counts counts;
    for (int r = 0; r < runs; ++r) {
        // The log is emptied before the clock starts and read after it stops, so neither adds to
        // the measured time.
        truncate(log);
        c.fetched = c.removed = 0;
        QElapsedTimer t;
        t.start();
        if (manual)
            c.cycle.manualFetch();
        else
            c.cycle.timerFetch();
        times << t.elapsed();
        counts = readLog(log);
        // A cycle that fetched, removed or failed to transfer something did other work than the
        // no-change case, so its time would not be comparable.
        if (c.fetched != 0 || c.removed != 0 || c.cycle.failedTransfers() != 0)
            fail(QStringLiteral("the cycle changed files (%1 fetched, %2 removed, %3 failed)")
                     .arg(c.fetched)
                     .arg(c.removed)
                     .arg(c.cycle.failedTransfers()));
    }
    return {median(times), counts};
}

Figures timeLftp(const QString &lftp, quint16 port, const QString &local, const QString &log, int runs,
                 const QStringList &masks)
{
    QString include;
    // The quotes are for lftp's own command parser and keep each mask together as one word.
    for (const QString &m : masks)
        include += QStringLiteral(" --include-glob '%1'").arg(m);
    // The three values are filled in by a single arg call, so a percent sign inside a mask would
    // not be taken for a placeholder. The remote path is relative to the server's root, where
    // writeTree put the customer's folder.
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
        // The clock starts before the process does, so lftp's start-up counts towards its time.
        t.start();
        p.start(lftp, args);
        if (!p.waitForFinished(300000) || p.exitCode() != 0)
            fail(QStringLiteral("lftp mirror failed"));
        return t.elapsed();
    };
    // This filling run is not timed. In the second pass the folder already has its files and the
    // step is skipped.
    if (QDir(local).isEmpty())
        once();
    QList<qint64> times;
    Counts counts;
    for (int r = 0; r < runs; ++r) {
        truncate(log);
        times << once();
        counts = readLog(log);
    }
    return {median(times), counts};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int runs = 3;
    int delayMs = 20;
    QString script = TestPaths::sourceDir() + QStringLiteral("/bench/fetch/bench_ftp_server.py");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        // Text that is not a number converts to 0, which leaves one run here and no delay below.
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

    // lftp cannot look up the store in the database, so its masks are built from the same sort
    // names and group that kFixture holds.
    QStringList masks = DownloadMasks::storeMasks(QStringLiteral("Standard"), QStringLiteral("Stor"),
                                                  QStringLiteral("0046"), kStore);
    masks << DownloadMasks::groupMask(QStringLiteral("Kedja"), QStringLiteral("0046"));

    std::printf("fetch cycle without changes: 2000 publications on the server, %d for the store, "
                "%d runs (median)\n",
                mine, runs);
    std::printf("%-28s %10s %8s %9s\n", "", "time", "logons", "commands");
    bool goal = true;
    Figures slowTimer, slowMirror;
    std::unique_ptr<Client> c;
    QTemporaryDir lftpDir;
    // Loopback comes first, so the fetch that fills the publication folder is not slowed by the
    // delay.
    for (int delay : {0, delayMs}) {
        Server server(script, root, log, delay);
        if (!c) {
            c = std::make_unique<Client>(db.deployment(), server.port());
            c->cycle.manualFetch(); // fills the publication folder
            // Proves that the program selects exactly the files meant for the store before any
            // cycle is timed.
            if (c->localCount() != mine)
                fail(QStringLiteral("%1 publications fetched, %2 expected").arg(c->localCount()).arg(mine));
        }
        // Each pass has a server on a new port. The client is kept and only pointed at it, since a
        // new one would start with an empty folder.
        c->ctx.state.ftpPort = QString::number(server.port());
        const Figures timer = timeCycle(*c, log, runs, false);
        const Figures manual = timeCycle(*c, log, runs, true);
        const Figures mirror = timeLftp(lftp, server.port(), lftpDir.path(), log, runs, masks);
        // Compares the number of files only. A difference means the masks and the program's own
        // selection have drifted apart, and the two times no longer describe the same job.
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
        // Shows the finished rows at once even when the output goes to a pipe, as the slow pass
        // can take long.
        std::fflush(stdout);
        if (delay > 0) {
            slowTimer = timer;
            slowMirror = mirror;
            // Only the slow pass decides. A timer cycle of 900 ms against 1000 ms for lftp meets
            // the goal with 2 logons but misses it with 3.
            goal = timer.ms <= mirror.ms && timer.counts.logons <= 2;
        }
    }
    std::printf("goal: timer cycle against the slow server <= 1.0x lftp mirror, <= 2 logons: %s\n",
                goal ? "met" : "NOT met");
    // The fields are the label, our time and logons, lftp's time and logons, the goal and the
    // verdict. The "500 of 2000" is fixed text and has to follow any change to the table in
    // writeTree.
    std::printf("RESULT|No-change cycle, 500 of 2000, %d ms per reply (ms; logons)|%lld; %d|%lld; %d|"
                "<= 1.0x, <= 2 logons|%s\n",
                delayMs, static_cast<long long>(slowTimer.ms), slowTimer.counts.logons,
                static_cast<long long>(slowMirror.ms), slowMirror.counts.logons, goal ? "yes" : "no");
    return goal ? 0 : 1;
}
