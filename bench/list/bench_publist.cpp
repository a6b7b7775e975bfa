// Times the publication list rebuild (print-mark fetch, enumeration, name
// parsing, tab placement, printed flag) over a folder of publications and
// compares it with `find <folder> -maxdepth 1` on the same folder.
//
//   bench_publist [count=10000] [rounds=15]
//
// The print-mark file is fetched through a transport that copies it from a
// local folder standing for the server; pass LMV_BENCH_NO_MARKS=1 to leave it
// out. Prints medians in milliseconds and the ratio, and a RESULT row for
// ./run bench; exits 1 above the goal of 1.5x.

#include "base/AppContext.h"
#include "session/PrintMarkTransport.h"
#include "session/PrintMarks.h"
#include "store/PublicationList.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class LocalCopyTransport : public PrintMarkTransport
{
public:
    explicit LocalCopyTransport(QString root) : m_root(std::move(root)) {}
    Fetch download(const QString &mask, const QString &localFolder, const QString &remoteFolder,
                   bool) override
    {
        // The mask is taken as a literal file name, so a wildcard is not expanded and normally
        // ends in NotOnServer.
        const QString src = m_root + QLatin1Char('/') + remoteFolder + QLatin1Char('/') + mask;
        QDir().mkpath(localFolder);
        if (!QFile::exists(src))
            return Fetch::NotOnServer;
        // QFile::copy refuses to overwrite, so without this removal each fetch after the first
        // would return Failed. The local name is lower-cased in both places.
        QFile::remove(localFolder + QLatin1Char('/') + mask.toLower());
        return QFile::copy(src, localFolder + QLatin1Char('/') + mask.toLower()) ? Fetch::Fetched
                                                                                 : Fetch::Failed;
    }
    void upload(const QString &, const QString &, const QString &, bool) override {}
    qint64 remoteSize(const QString &) override { return -2; }

private:
    QString m_root;
};

// Sorts its own copy, so the caller's samples keep their order. An even count yields the upper
// middle value: four samples give index 2. The vector must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, which is raised to 1 here; for the rounds this
    // also keeps median() from getting an empty vector.
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 15;
    const bool marks = qEnvironmentVariableIntValue("LMV_BENCH_NO_MARKS") == 0;

    QTemporaryDir tmp;
    const QString data = tmp.path() + "/data";
    const QString pdf = data + "/Pdf_1001";
    QDir().mkpath(pdf);
    QDir().mkpath(tmp.path() + "/server/1001/0046/reg");

    // A realistic mix: three tabs, several kinds, a few other customers, a
    // print mark for every tenth publication.
    const char *kinds[] = {"standard", "affisch", "kläder", "!"};
    QByteArray markBytes;
    for (int i = 0; i < count; ++i) {
        // Days stay within 1 to 28, so the date exists in every month; the month moves on after 28
        // files. For i = 30 this gives day 3 of month 2, hence 20210203 to 20210213.
        const int startDay = 1 + i % 28;
        const int month = 1 + (i / 28) % 12;
        const QString start = QString::asprintf("2021%02d%02d", month, startDay);
        // Capped at 28 so that the end stays in the start's month: a start on day 21 ends on 28,
        // not 31.
        const QString end = QString::asprintf("2021%02d%02d", month, std::min(28, startDay + 10));
        const QString cid = (i % 50 == 0) ? "1002" : "1001";
        // The padded index keeps names unique, as the dates repeat after 336 files.
        const QString name = QString("!_standard_!_0046_kampanj%1_%2_%3_%4_%5_.pdf")
                                 .arg(i, 5, 10, QLatin1Char('0'))
                                 .arg(start, end, cid, QString::fromUtf8(kinds[i % 4]));
        QFile f(pdf + "/" + name);
        if (!f.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(f.fileName()));
            // Exit code 2 marks a run that could not be measured, apart from 1 for a missed goal.
            return 2;
        }
        if (i % 10 == 0)
            markBytes += name.toLatin1() + "\r\n";
    }
    {
        // The enclosing block closes the file, so its bytes are on disk before the first fetch
        // copies it.
        QFile m(tmp.path() + "/server/1001/0046/reg/p_12_1001.txt");
        m.open(QIODevice::WriteOnly);
        m.write(markBytes);
    }

    AppContext ctx;
    NullStatusLine status;
    // A fixed day makes the row count independent of when the benchmark runs. Only June ranges
    // starting on day 5 to 15 contain it, 11 of every 336 files.
    FixedClock clock(QDateTime(QDate(2021, 6, 15), QTime(12, 0)));
    ctx.state.customerId = "1001";
    ctx.state.storeId = "12";
    ctx.state.publicationPath = "/1001/0046/";
    ctx.state.dataFolder = data;
    ctx.status = &status;
    ctx.clock = &clock;
    // The "none" folder is never created, so without marks a download reports NotOnServer.
    LocalCopyTransport transport(marks ? tmp.path() + "/server" : tmp.path() + "/none");
    PrintMarks printMarks(ctx, transport);
    PublicationList list(ctx);

    std::vector<double> listMs, findMs;
    int rows = 0;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        // The fetch is an argument of rebuild(), so it runs first and its time counts in the
        // sample.
        const auto result = list.rebuild(PublicationList::Aktuella, "*.*",
                                         printMarks.fetchForList(PublicationList::Aktuella));
        listMs.push_back(t.nsecsElapsed() / 1e6);
        rows = result.rows.size();

        QProcess find;
        find.setStandardOutputFile(QProcess::nullDevice());
        // The sample includes starting the process, not just the directory walk.
        t.restart();
        find.start("find", {pdf, "-maxdepth", "1"});
        find.waitForFinished(-1);
        findMs.push_back(t.nsecsElapsed() / 1e6);
        if (find.exitCode() != 0) {
            std::fprintf(stderr, "find failed\n");
            return 2;
        }
    }

    const double l = median(listMs), f = median(findMs);
    const double ratio = l / f;
    std::printf("publications %d, rows in \"Aktuella\" %d, print marks %s\n", count, rows,
                marks ? "on" : "off");
    std::printf("FillPdfList         median %8.2f ms\n", l);
    std::printf("find -maxdepth 1    median %8.2f ms\n", f);
    constexpr double Goal = 1.5;
    // The verdict uses the unrounded ratio: 1.504 prints as 1.50 and still fails.
    std::printf("ratio %.2f (goal <= %.2f): %s\n", ratio, Goal, ratio <= Goal ? "PASS" : "FAIL");
    std::printf("RESULT|Rebuilding a tab of %d local files (ms; anchor: find)|%.2f|%.2f|<= %.1fx|%s\n", count,
                l, f, Goal, ratio <= Goal ? "yes" : "no");
    return ratio <= Goal ? 0 : 1;
}
