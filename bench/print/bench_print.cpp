// bench_print --cups DIR [--work DIR] [--runs N] [--max-dpi D]
//
// DIR is a folder made by tests/support/cups-ctl.sh start (bench/print/run.sh
// does that). Makes (once) WORK/bench_print_50.pdf: 50 A4 pages, each with a
// photo-like picture and text, as a store's campaign leaflet. Then, in this
// one run, N times (default 3) after one warm-up:
//   - the viewer's print of all 50 pages to the cups-pdf queue: time until
//     the job is queued and until the queue has written its PDF; peak memory
//     of the print (VmHWM, reset before it); longest stall of the event loop;
//   - lp of the same file to the same queue: time until its PDF is written;
// and once the viewer's print of 10 of the pages, for the peak memory's
// (in)dependence on the page count. Medians are printed.

#include "ui/PdfPrinter.h"
#include "ui/PrintDialogSeam.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <climits>

#include <algorithm>
#include <cstdio>

namespace {

// Prints a generated PDF to a cups-pdf queue, once through the viewer's PdfPrinter and once
// through lp, and compares time, memory, event-loop stalls and output. main reads the queue's
// details from files in the --cups folder, and QueueSeam feeds the queue name to PdfPrinter in
// place of a dialog. For each print, Queue notes the PDFs already in the output folder, and then
// waits for a new one while the queue is idle. That PDF is measured and deleted before the next
// print begins, so prints must not overlap.
QString readLine(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

// Finds the first line starting with key and returns the number after it. The key needs its colon:
// for "VmHWM:   1234 kB" the rest is trimmed and split at spaces, giving 1234. Returns -1 if the
// file cannot be opened or no line matches.
qint64 procStatusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Lets VmHWM start again from the present resident size.
bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// Sorts its own copy and takes the upper middle value, so two runs report the larger one. An empty
// list gives 0.
double median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

bool makePdf(const QString &path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dpi one painter unit is one point, which the literal coordinates below rely on.
    writer.setResolution(72);
    QPainter p;
    if (!p.begin(&writer))
        return false;
    // The fixed seed makes the pictures the same each time the file is generated.
    QRandomGenerator rng(11);
    for (int n = 1; n <= pages; ++n) {
        // The writer begins with its first page open, so a new page is needed only between pages:
        // 49 calls for 50 pages.
        if (n > 1)
            writer.newPage();
        QImage img(1200, 900, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x) {
                // The noise of 0 to 23 keeps the gradients from compressing to almost nothing, and
                // n * 17 makes each page's picture differ. On page 1 at x = 100, y = 40 with noise
                // 0 the colour is red 37, green 10, blue 15.
                const int noise = int(rng.bounded(24));
                line[x] = qRgb((x / 5 + n * 17 + noise) & 0xFF, (y / 4 + noise) & 0xFF, (x + y) / 9 & 0xFF);
            }
        }
        p.fillRect(QRectF(0, 0, 595, 90), QColor(0, 120, 60));
        p.setPen(Qt::white);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 28, QFont::Bold));
        p.drawText(QRectF(20, 20, 555, 50), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Vecka %1").arg(n));
        p.drawImage(QRectF(30, 110, 535, 400), img);
        p.setPen(Qt::black);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
        // The baselines run from 540 to 795 points, inside A4's height of about 842.
        for (int l = 0; l < 16; ++l)
            p.drawText(QPointF(40, 540 + l * 17),
                       QStringLiteral("Erbjudande %1: kaffe, bröd och frukt till veckans pris, rad %2")
                           .arg(n)
                           .arg(l + 1));
    }
    return p.end();
}

// Answers the printer's dialog requests without showing anything: it selects the given queue and
// reports acceptance, so the benchmark runs unattended.
class QueueSeam : public PrintDialogSeam
{
public:
    explicit QueueSeam(QString queue) : m_queue(std::move(queue)) {}
    bool printDialog(QPrinter &printer, int, QWidget *) override { return printerSetup(printer, nullptr); }
    bool printerSetup(QPrinter &printer, QWidget *) override
    {
        // Native format sends the job to the print system rather than to a file.
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(m_queue);
        return true;
    }

private:
    QString m_queue;
};

// Watches one CUPS queue through lpstat and its output folder. The three fields must be set before
// any method is called.
class Queue
{
public:
    QString server, queue, out;

    QString lpstat(const QStringList &args) const
    {
        QProcess p;
        p.start(QStringLiteral("lpstat"), QStringList{QStringLiteral("-h"), server} + args);
        p.waitForFinished(30000);
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }
    // lpstat -o lists the queue's unfinished jobs, so blank output means idle.
    bool busy() const { return !lpstat({QStringLiteral("-o"), queue}).trimmed().isEmpty(); }
    QStringList outputs() const { return QDir(out).entryList({QStringLiteral("*.pdf")}, QDir::Files); }
    // Waits for a PDF not in `before` with the queue idle; its path.
    QString waitForNew(const QStringList &before) const
    {
        QDeadlineTimer deadline(600000);
        while (!deadline.hasExpired()) {
            // Idleness is checked before the folder is read, because a PDF can show up there while
            // it is still being written. The measured completion time is therefore only as fine as
            // the 20 ms pause plus one lpstat run. If the deadline passes, the caller gets an
            // empty string.
            if (!busy()) {
                for (const QString &f : outputs())
                    if (!before.contains(f))
                        return out + QLatin1Char('/') + f;
            }
            QThread::msleep(20);
        }
        return QString();
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The value is the argument after the name; a name that comes last, with nothing following,
    // yields the fallback.
    auto option = [&](const QString &name, const QString &fallback) {
        const int i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : fallback;
    };
    const QString cupsDir = option(QStringLiteral("--cups"), QString());
    const QString work = option(QStringLiteral("--work"), QDir::tempPath() + QStringLiteral("/lmv-bench"));
    const int runs = std::max(1, option(QStringLiteral("--runs"), QStringLiteral("3")).toInt());
    const int maxDpi =
        option(QStringLiteral("--max-dpi"), QString::number(PdfPrinter::DefaultMaxRenderDpi)).toInt();
    if (cupsDir.isEmpty() || readLine(cupsDir + QStringLiteral("/state")) != QLatin1String("ready")) {
        std::printf("usage: bench_print --cups DIR (a folder made by cups-ctl.sh start)\n");
        return 2;
    }
    Queue q;
    q.server = readLine(cupsDir + QStringLiteral("/server"));
    q.queue = readLine(cupsDir + QStringLiteral("/queue"));
    q.out = cupsDir + QStringLiteral("/out");
    // Set before PdfPrinter is created, so that its printer looks at this server. Child processes
    // inherit it as well.
    qputenv("CUPS_SERVER", QFile::encodeName(q.server));

    QDir().mkpath(work);
    const QString pdf = work + QStringLiteral("/bench_print_50.pdf");
    // An existing file is used as it is, so a change to makePdf has no effect until the old file
    // is deleted.
    if (!QFileInfo::exists(pdf)) {
        std::printf("making %s ...\n", qPrintable(pdf));
        if (!makePdf(pdf, 50)) {
            std::printf("cannot write %s\n", qPrintable(pdf));
            return 1;
        }
    }
    std::printf("file: %s, 50 pages, %.1f MB; queue %s (cups-pdf)\n", qPrintable(pdf),
                QFileInfo(pdf).size() / 1048576.0, qPrintable(q.queue));

    QueueSeam seam(q.queue);
    PdfPrinter printer;
    printer.setDialogSeam(&seam);
    printer.setMaxRenderDpi(maxDpi);
    // Selects the queue early so that the resolution printed next is the queue's own.
    seam.printerSetup(printer.printer(), nullptr);
    // The render resolution is the printer's divided by a whole number, rounded up so the limit is
    // not exceeded. With 600 dpi and a limit of 250 the divisor is 3, giving 200 dpi.
    std::printf("printer resolution %d dpi, pages rendered at %d dpi\n", printer.printer().resolution(),
                printer.printer().resolution() /
                    std::max(1, (printer.printer().resolution() + maxDpi - 1) / maxDpi));

    QList<int> all, ten;
    for (int i = 0; i < 50; ++i)
        all << i;
    // Takes zero-based pages 0, 5, ... 45, spread over the whole document.
    for (int i = 0; i < 10; ++i)
        ten << i * 5;

    // Figures of one print, with times in ms and sizes in MB. A failed print returns the defaults,
    // so searchable stays false.
    struct Ours
    {
        double queued = 0, done = 0, peakMb = 0, stall = 0, outMb = 0;
        bool searchable = false; // the queue's PDF holds text, as the publication does
    };
    // Whitespace and form feeds are stripped, so a PDF holding only pictures counts as having no
    // text.
    auto hasText = [](const QString &file) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        p.waitForFinished(60000);
        return p.readAllStandardOutput().simplified().size() > 0;
    };
    auto printOurs = [&](const QList<int> &pages) {
        Ours r;
        const QStringList before = q.outputs();
        // The resident size before the print is the baseline that is later subtracted from the
        // peak.
        const qint64 base = procStatusKb("VmRSS:");
        const bool reset = resetPeak();
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer ticker;
        // With an idle loop the gaps between ticks are about 5 ms; anything that blocks the loop
        // stretches one gap, and the longest is kept.
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout,
                         [&] { longest = std::max(longest, sinceTick.restart()); });
        QElapsedTimer t;
        t.start();
        sinceTick.start();
        ticker.start();
        // INT_MIN marks that the callback has not come yet, since 0 and negative results are real
        // outcomes, treated as failures below.
        int result = INT_MIN;
        printer.printPages(pdf, pages, nullptr, [&](int r) { result = r; });
        (void)QTest::qWaitFor([&] { return result != INT_MIN; }, 3600 * 1000);
        ticker.stop();
        // A stall reaching to the end of the print has no tick after it, so the last open gap is
        // counted by hand.
        longest = std::max(longest, sinceTick.elapsed());
        r.queued = t.elapsed();
        // Read before waiting for the queue so that the peak covers the print alone. The wait
        // sleeps on this thread, which is also why the ticker is stopped first.
        const qint64 peak = procStatusKb("VmHWM:");
        const QString outPdf = q.waitForNew(before);
        r.done = t.elapsed();
        if (result <= 0 || outPdf.isEmpty()) {
            std::printf("print failed (%d): %s\n", result, qPrintable(printer.lastError()));
            return Ours{};
        }
        // Without a successful reset the old peak may predate this print, so the absolute figure
        // is given instead of the growth.
        r.peakMb = reset ? (peak - base) / 1024.0 : peak / 1024.0;
        r.stall = longest;
        r.outMb = QFileInfo(outPdf).size() / 1048576.0;
        r.searchable = hasText(outPdf);
        // If the queue reuses a file name, a PDF left here would be in the next snapshot and the
        // next print would not be seen as new.
        QFile::remove(outPdf);
        return r;
    };
    auto printLp = [&]() {
        const QStringList before = q.outputs();
        QElapsedTimer t;
        t.start();
        QProcess lp;
        lp.start(QStringLiteral("lp"), {QStringLiteral("-h"), q.server, QStringLiteral("-d"), q.queue, pdf});
        lp.waitForFinished(60000);
        // lp exits once it has handed over the job, so this is its queued time.
        const double queued = t.elapsed();
        const QString outPdf = q.waitForNew(before);
        const double done = t.elapsed();
        if (outPdf.isEmpty())
            std::printf("lp produced nothing\n");
        const double outMb = QFileInfo(outPdf).size() / 1048576.0;
        QFile::remove(outPdf);
        return std::make_tuple(queued, done, outMb);
    };

    // Warm-up (fonts, filters, caches).
    printOurs(ten);
    printLp();

    QList<double> oQueued, oDone, oPeak, oStall, lQueued, lDone;
    double oOut = 0, lOut = 0;
    bool searchable = true;
    // Viewer and lp take turns within each round, so a change in machine load touches both alike.
    for (int r = 0; r < runs; ++r) {
        const Ours o = printOurs(all);
        oQueued << o.queued;
        oDone << o.done;
        oPeak << o.peakMb;
        oStall << o.stall;
        // Output sizes are those of the last run, not medians.
        oOut = o.outMb;
        // One print without text is enough to make the whole result not searchable.
        searchable = searchable && o.searchable;
        const auto [queued, done, outMb] = printLp();
        lQueued << queued;
        lDone << done;
        lOut = outMb;
    }
    const Ours small = printOurs(ten);

    std::printf("\n%-52s %10s %10s\n", "50 pages, median of runs", "viewer", "lp");
    std::printf("%-52s %10.0f %10.0f\n", "ms until the job is queued", median(oQueued), median(lQueued));
    std::printf("%-52s %10.0f %10.0f\n", "ms until the queue has written its PDF", median(oDone),
                median(lDone));
    std::printf("%-52s %10.1f %10.1f\n", "MB of the queue's PDF", oOut, lOut);
    std::printf("%-52s %10.1f\n", "peak memory of the print above its start, MB", median(oPeak));
    std::printf("%-52s %10.1f\n", "same, 10 pages, MB", small.peakMb);
    std::printf("%-52s %10.0f\n", "longest event-loop stall while printing, ms", median(oStall));
    // The last reset was made for the 10-page print, so this peak belongs to that one.
    std::printf("runs: %d; peak process memory (VmHWM since last reset) %lld kB\n", runs,
                procStatusKb("VmHWM:"));

    const double ratio = median(lDone) > 0 ? median(oDone) / median(lDone) : 0;
    const double perPage = median(oQueued) / 50;
    // The second test stands for independence from page count. If memory grew by 2 MB a page, the
    // 40 extra pages would add 80 MB and miss the 60 MB limit.
    const bool memOk = median(oPeak) < 300 && std::abs(median(oPeak) - small.peakMb) < 60;
    const bool stallOk = median(oStall) < 500;
    const bool timeOk = perPage < 1000;
    std::printf(
        "end to end %.1fx lp (lp sends the PDF as it is; the rest is the queue's filters on pictures)\n",
        ratio);
    std::printf("\ngoals: peak < 300 MB and independent of page count: %s; stall < 500 ms: %s; "
                "queued within 1 s a page (%.0f ms): %s\n",
                memOk ? "met" : "MISSED", stallOk ? "met" : "MISSED", perPage, timeOk ? "met" : "MISSED");
    // This goal is only reported in the RESULT row; the exit code depends on memory, stall and
    // queueing time.
    const bool endToEndOk = ratio <= 1.2 && searchable;
    std::printf("RESULT|50-page print, dialog to job completed in cups-pdf (ms)|%.0f|%.0f|"
                "<= 1.2x, text searchable|%s\n",
                median(oDone), median(lDone), endToEndOk ? "yes" : (searchable ? "no" : "no (no text)"));
    return memOk && stallOk && timeOk ? 0 : 1;
}
