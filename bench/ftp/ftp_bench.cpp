// Download throughput of the transfer service against curl and lftp, all
// fetching the same files from one proftpd on loopback, and the longest time
// the event loop of the calling thread was held up during the transfer.
//
//   ftp_bench [--files N] [--mb M] [--runs R] [--mode-z on|off] [--compressible]
//             [--result LABEL --goal-ratio R | --goal-faster]
//
// Prints one line per run and client, then a summary with the ratio
// ours / min(curl, lftp) (goal: <= 1.0) and the longest event-loop block
// (goal: < 50 ms). lftp's MODE Z follows --mode-z (it would use it by itself);
// curl never compresses and fetches all files over one connection. With
// --result, a last RESULT row for ./run bench compares ours with curl: goal
// ours/curl <= R, or ours faster than curl. Each of our runs is one fetch
// cycle, so compression is offered afresh in each.

#include "FtpTestServer.h"
#include "base/AppContext.h"
#include "ftp/FtpTransferService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

struct Options
{
    int files = 20;
    int mb = 10;
    int runs = 3;
    bool modeZ = true;
    bool compressible = false;
    QString result;         // label of the RESULT row
    double goalRatio = 1.0; // ours / curl at most
    bool goalFaster = false;
};

QByteArray content(qsizetype size, quint32 seed, bool compressible)
{
    QByteArray b(size, Qt::Uninitialized);
    if (compressible) {
        // Page content streams: text operators with varying numbers.
        QByteArray text;
        for (int i = 0; text.size() < size; ++i)
            text += "BT /F1 12 Tf 72 " + QByteArray::number(700 - i % 600) + " Td (Kampanj " +
                    QByteArray::number(i * 7919 % 100000) + ") Tj ET\n";
        return text.left(size);
    }
    QRandomGenerator gen(seed);
    auto *words = reinterpret_cast<quint32 *>(b.data());
    gen.fillRange(words, size / 4);
    return b;
}

qint64 folderBytes(const QString &path, int *count)
{
    qint64 total = 0;
    *count = 0;
    for (const QFileInfo &fi : QDir(path).entryInfoList(QDir::Files)) {
        total += fi.size();
        ++*count;
    }
    return total;
}

void fail(const QString &text)
{
    std::fprintf(stderr, "ftp_bench: %s\n", qPrintable(text));
    std::exit(1);
}

// Runs a client process to its end; returns the wall time in ms.
qint64 runProcess(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        fail(program + " failed: " + QString::fromLocal8Bit(p.readAllStandardOutput()));
    return t.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        auto next = [&] { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == "--files")
            o.files = next().toInt();
        else if (a == "--mb")
            o.mb = next().toInt();
        else if (a == "--runs")
            o.runs = next().toInt();
        else if (a == "--mode-z")
            o.modeZ = next() != "off";
        else if (a == "--compressible")
            o.compressible = true;
        else if (a == "--result")
            o.result = next();
        else if (a == "--goal-ratio")
            o.goalRatio = next().toDouble();
        else if (a == "--goal-faster")
            o.goalFaster = true;
        else
            fail("unknown argument " + a);
    }
    const QString curl = QStandardPaths::findExecutable("curl");
    const QString lftp = QStandardPaths::findExecutable("lftp");
    if (curl.isEmpty() || lftp.isEmpty())
        fail("curl and lftp are needed (apt-get install curl lftp)");

    FtpTestServer server(FtpTestServer::Proftpd);
    if (!server.start())
        fail(server.errorString());
    const qint64 fileSize = qint64(o.mb) * 1024 * 1024;
    for (int i = 1; i <= o.files; ++i) {
        const QString name = QStringLiteral("bench/bench_%1.pdf").arg(i, 2, 10, QLatin1Char('0'));
        if (!server.putFile(name, content(fileSize, quint32(i), o.compressible)))
            fail("cannot write " + name);
    }
    const qint64 totalBytes = fileSize * o.files;

    AppContext ctx;
    NullStatusLine status;
    ctx.status = &status;
    ctx.state.ftpHost = server.host();
    ctx.state.ftpPort = QString::number(server.port());
    ctx.state.ftpUsername = server.user();
    ctx.state.ftpPassword = server.password();
    FtpTransferService service(ctx);
    service.setModeZAllowed(o.modeZ);

    QTemporaryDir work;
    const QString url = QStringLiteral("ftp://%1:%2/bench/").arg(server.host()).arg(server.port());
    const QString userPass = server.user() + ":" + server.password();

    std::printf("files %d x %d MB = %lld bytes, %s content, MODE Z %s, proftpd on %s:%u\n", o.files, o.mb,
                static_cast<long long>(totalBytes), o.compressible ? "compressible" : "incompressible",
                o.modeZ ? "allowed" : "off", qPrintable(server.host()), server.port());

    QList<qint64> ours, curls, lftps;
    qint64 worstBlock = 0;
    for (int run = 1; run <= o.runs; ++run) {
        // Ours, with a 1 ms heartbeat timer on the calling thread.
        const QString dirOurs = work.filePath(QStringLiteral("ours%1").arg(run));
        QElapsedTimer beat;
        qint64 longest = 0;
        QTimer heartbeat;
        heartbeat.setTimerType(Qt::PreciseTimer);
        heartbeat.setInterval(1);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] { longest = std::max(longest, beat.restart()); });
        QElapsedTimer t;
        t.start();
        beat.start();
        heartbeat.start();
        // The transfer runs off the measuring thread, as the engine runs it.
        QEventLoop done;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            service.beginCycle();
            service.download("*.pdf", dirOurs, "/bench", false);
            service.endCycle();
        }));
        QObject::connect(worker.get(), &QThread::finished, &done, &QEventLoop::quit);
        worker->start();
        done.exec();
        worker->wait();
        heartbeat.stop();
        longest = std::max(longest, beat.elapsed());
        const qint64 msOurs = t.elapsed();
        int count = 0;
        if (folderBytes(dirOurs, &count) != totalBytes || count != o.files)
            fail("our download is incomplete: " + ctx.activityLog.lines().join('\n'));
        // Byte for byte: a file switched to stream mode within itself is
        // put together from two transfers.
        for (int i = 1; i <= o.files; ++i) {
            QFile f(QStringLiteral("%1/bench_%2.pdf").arg(dirOurs).arg(i, 2, 10, QLatin1Char('0')));
            if (!f.open(QIODevice::ReadOnly) || f.readAll() != content(fileSize, quint32(i), o.compressible))
                fail("our download differs from the server's file " + f.fileName());
        }
        ours << msOurs;
        worstBlock = std::max(worstBlock, longest);

        // curl: one process, one connection for all files.
        const QString dirCurl = work.filePath(QStringLiteral("curl%1").arg(run));
        QDir().mkpath(dirCurl);
        const qint64 msCurl = runProcess(
            curl, {"-s", "-S", "--ftp-pasv", "-u", userPass, "-o", dirCurl + "/#1.pdf",
                   url + QStringLiteral("bench_[01-%1].pdf").arg(o.files, 2, 10, QLatin1Char('0'))});
        if (folderBytes(dirCurl, &count) != totalBytes)
            fail("curl download incomplete");
        curls << msCurl;

        // lftp: mget over one connection.
        const QString dirLftp = work.filePath(QStringLiteral("lftp%1").arg(run));
        QDir().mkpath(dirLftp);
        // lftp uses MODE Z by itself when the server offers it; it follows our setting.
        const QString script =
            QStringLiteral("set ftp:passive-mode on; set net:max-retries 1; set xfer:clobber on; "
                           "set ftp:use-mode-z %2; mget -O %1 /bench/*.pdf; quit")
                .arg(dirLftp, o.modeZ ? "yes" : "no");
        const qint64 msLftp = runProcess(lftp, {"-u", server.user() + "," + server.password(), "-p",
                                                QString::number(server.port()), "-e", script, server.host()});
        if (folderBytes(dirLftp, &count) != totalBytes)
            fail("lftp download incomplete");
        lftps << msLftp;

        auto mbps = [&](qint64 ms) {
            return double(totalBytes) / 1048576.0 / (double(std::max<qint64>(ms, 1)) / 1000.0);
        };
        std::printf(
            "run %d: ours %lld ms (%.0f MB/s, longest event-loop block %lld ms), curl %lld ms (%.0f MB/s), "
            "lftp %lld ms (%.0f MB/s)\n",
            run, static_cast<long long>(msOurs), mbps(msOurs), static_cast<long long>(longest),
            static_cast<long long>(msCurl), mbps(msCurl), static_cast<long long>(msLftp), mbps(msLftp));
        std::fflush(stdout);
        QDir(dirOurs).removeRecursively();
        QDir(dirCurl).removeRecursively();
        QDir(dirLftp).removeRecursively();
    }
    auto median = [](QList<qint64> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const qint64 mOurs = median(ours), mCurl = median(curls), mLftp = median(lftps);
    const qint64 best = std::min(mCurl, mLftp);
    std::printf("median: ours %lld ms, curl %lld ms, lftp %lld ms; ratio ours/faster = %.2f (goal <= 1.00); "
                "longest event-loop block %lld ms (goal < 50)\n",
                static_cast<long long>(mOurs), static_cast<long long>(mCurl), static_cast<long long>(mLftp),
                double(mOurs) / double(best), static_cast<long long>(worstBlock));
    if (!o.result.isEmpty()) {
        const double ratio = double(mOurs) / double(std::max<qint64>(mCurl, 1));
        const bool met = o.goalFaster ? mOurs < mCurl : ratio <= o.goalRatio;
        const QString goal =
            o.goalFaster ? QStringLiteral("faster than curl") : QStringLiteral("<= %1x").arg(o.goalRatio);
        std::printf("RESULT|%s|%lld|%lld|%s|%s\n", qPrintable(o.result), static_cast<long long>(mOurs),
                    static_cast<long long>(mCurl), qPrintable(goal), met ? "yes" : "no");
    }
    return 0;
}
