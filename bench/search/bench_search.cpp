// bench_search [--work DIR] [--runs N]
//
// Makes (once) with the sandbox's generator DIR/pubs: 200 publications of 10
// pages, and DIR/big: one of 300 pages, "Räksallad" on its last page. Then,
// with a window shown and a 5 ms heartbeat on its thread:
//   - indexes all 201 from a fresh index file in the background, the window
//     asking a search every 50 ms meanwhile as a person typing would; the
//     longest stall of the window's event loop (goal: no more than 16 ms);
//   - a search across all publications, asked from the window and answered
//     on it (median of N; goal: under 50 ms), for a word on 20 of them and
//     for one on every page;
//   - a search in the 300-page publication, every hit with its context,
//     against pdftotext FILE - | grep on the same file (goal: under 0.25x).
// The last lines are one row per measure for collecting:
//   RESULT|<measure>|<ours>|<anchor>|<goal>|<met: yes/no>

#include "StallMeter.h"

#include "search/SearchService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

[[noreturn]] void fail(const QString &text)
{
    std::fprintf(stderr, "bench_search: %s\n", qPrintable(text));
    std::exit(1);
}

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

void result(const char *measure, double ours, const QString &anchor, const char *goal, bool met)
{
    std::printf("RESULT|%s|%.1f|%s|%s|%s\n", measure, ours, qPrintable(anchor), goal, met ? "yes" : "no");
    std::fflush(stdout);
}

void generate(const QString &out, int count, int pages)
{
    if (QDir(out).entryList({QStringLiteral("*.pdf")}, QDir::Files).size() == count)
        return;
    const QString source = qEnvironmentVariable("LMV_SOURCE_DIR", QStringLiteral(LMV_SOURCE_DIR));
    std::printf("making %d publications of %d pages in %s ...\n", count, pages, qPrintable(out));
    std::fflush(stdout);
    QDir(out).removeRecursively();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {source + QStringLiteral("/sandbox/make-publications.py"), QStringLiteral("--out"), out,
             QStringLiteral("--bulk"), QString::number(count), QStringLiteral("--pages"), QString::number(pages)});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        fail(QStringLiteral("the generator failed: ") + QString::fromLocal8Bit(p.readAllStandardError()));
}

// Asks and waits for the answer on this thread; the time from asking to the answer.
double timed(const std::function<void(SearchService::Reply<SearchService::Results>)> &ask, int *hits)
{
    bool answered = false;
    QElapsedTimer t;
    t.start();
    double ms = 0;
    ask([&](const SearchService::Results &r) {
        ms = t.nsecsElapsed() / 1e6;
        *hits = r.available ? int(r.hits.size()) : -1;
        answered = true;
    });
    if (!waitFor([&] { return answered; }, 60000))
        fail(QStringLiteral("no answer"));
    return ms;
}

double timeCommand(const QString &shell)
{
    QElapsedTimer t;
    t.start();
    QProcess proc;
    proc.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), shell});
    proc.waitForFinished(-1);
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString work = QDir::tempPath() + QStringLiteral("/lmv-bench-search");
    int runs = 15;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--work"))
            work = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--runs"))
            runs = std::max(1, args.at(i + 1).toInt());
        else
            fail(QStringLiteral("unknown option ") + args.at(i));
    }
    const QString pubs = work + QStringLiteral("/pubs"), big = work + QStringLiteral("/big");
    generate(pubs, 200, 10);
    generate(big, 1, 300);
    const QString bigFile = QDir(big).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files).value(0).absoluteFilePath();
    const QString indexFile = work + QStringLiteral("/TextIndex.sqlite");
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(indexFile + QLatin1String(suffix));

    QLabel window(QStringLiteral("Lumivara"));
    window.resize(800, 600);
    window.show();
    waitFor([] { return false; }, 200);

    SearchService service;
    StallMeter meter;
    int indexed = 0;
    QObject::connect(&service, &SearchService::indexChanged, [&] { ++indexed; });
    // A person typing meanwhile: the window asks, the answers come back to it.
    int answers = 0;
    QTimer typing;
    typing.setInterval(50);
    QObject::connect(&typing, &QTimer::timeout, [&] {
        service.searchFolder(QStringLiteral("räksallad"), pubs, [&](const SearchService::Results &) { ++answers; });
    });
    bool idle = false;
    QObject::connect(&service, &SearchService::idle, [&] { idle = true; });
    QElapsedTimer indexing;
    indexing.start();
    meter.start();
    typing.start();
    service.open(indexFile);
    service.follow(pubs);
    service.follow(big);
    if (!waitFor([&] { return idle && service.pending() == 0; }, 600000))
        fail(QStringLiteral("indexing did not end"));
    typing.stop();
    const qint64 stall = meter.longest();
    meter.stop();
    const double indexMs = indexing.nsecsElapsed() / 1e6;
    // The machine's own noise: the same window watched as long again, with nothing to do.
    meter.start();
    waitFor([] { return false; }, int(indexMs));
    const qint64 quiet = meter.longest();
    meter.stop();
    std::printf("indexed %d files (2300 pages) in %.0f ms; index file %.1f MB; %d searches answered meanwhile\n",
                indexed, indexMs, QFileInfo(indexFile).size() / 1048576.0, answers);
    std::printf("longest event-loop stall while indexing: %lld ms (goal <= 16 ms); as long with nothing to do: %lld ms\n",
                static_cast<long long>(stall), static_cast<long long>(quiet));

    QList<double> across, common, inBig, tool;
    int acrossHits = 0, commonHits = 0, bigHits = 0;
    const QString q = QLatin1Char('\'') + bigFile + QLatin1Char('\'');
    for (int r = 0; r <= runs; ++r) {
        const bool keep = r > 0; // the first round warms up
        const double a = timed([&](auto reply) { service.searchFolder(QStringLiteral("räksallad"), pubs, reply); },
                               &acrossHits);
        const double c = timed([&](auto reply) { service.searchFolder(QStringLiteral("kaffe"), pubs, reply); },
                               &commonHits);
        const double b = timed([&](auto reply) { service.searchFile(QStringLiteral("räksallad"), bigFile, reply); },
                               &bigHits);
        const double t = timeCommand(QStringLiteral("pdftotext %1 - | grep -c 'Räksallad' >/dev/null").arg(q));
        if (keep) {
            across << a;
            common << c;
            inBig << b;
            tool << t;
        }
    }
    if (acrossHits != 20 || bigHits < 1)
        fail(QStringLiteral("expected 20 pages across all and a hit in the 300-page file, found %1 and %2")
                 .arg(acrossHits)
                 .arg(bigHits));
    std::printf("across 200 publications, \"räksallad\" (%d pages): median %.2f ms of %d\n", acrossHits,
                median(across), runs);
    std::printf("across 200 publications, \"kaffe\" (on 1600 pages, the first %d given): median %.2f ms\n",
                commonHits, median(common));
    std::printf("in the 300-page publication, \"räksallad\" (%d hits): median %.2f ms; pdftotext | grep %.1f ms\n",
                bigHits, median(inBig), median(tool));

    result("Indexing 200+1 publications: longest window stall (ms)", double(stall), QStringLiteral("-"), "<= 16",
           stall <= 16);
    result("Search across 200 publications, 20 pages found (ms)", median(across), QStringLiteral("-"), "< 50",
           median(across) < 50);
    result("Search across 200 publications, 1600 pages found (ms)", median(common), QStringLiteral("-"), "< 50",
           median(common) < 50);
    const double ratio = median(inBig) / median(tool);
    result("Search in the 300-page publication vs pdftotext + grep (ms)", median(inBig),
           QString::asprintf("%.1f", median(tool)), "< 0.25x", ratio < 0.25);
    return stall <= 16 && median(across) < 50 && ratio < 0.25 ? 0 : 1;
}
