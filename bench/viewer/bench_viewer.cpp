// bench_viewer [--pdf FILE] [--work DIR] [--runs N]
//
// Without --pdf, makes (once) DIR/bench_300.pdf: 300 A4 pages, each with a
// photo-like picture and a few lines of text, about 50 MB; the word
// "zebrahund" is on the last page only. Then, in this one run:
//   - load until the first page is drawn, vs. pdftoppm -f 1 -l 1 at
//     the same pixel width;
//   - load and at once a search from page 1 to the hit on page 300,
//     and one for a word that is nowhere, vs. pdftotext + grep;
//   - the same searches once the page text has been read in the background;
//   - the longest stall of the event loop while pages and thumbnails render;
//   - peak memory (VmHWM) after every thumbnail and every page has been
//     shown once with the thumbnails panel open.
// Medians of N runs (default 5) after one warm-up each. The last lines are
// one row per measure for collecting:
//   RESULT|<measure>|<ours>|<anchor>|<goal>|<met: yes/no>

#include "viewer/PdfPageImages.h"
#include "viewer/PdfPageTexts.h"
#include "viewer/PdfPageView.h"
#include "viewer/PdfThumbnailBar.h"
#include "viewer/PdfView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const char *const HitWord = "zebrahund";
const char *const MissingWord = "kvastvinge";

bool makePdf(const QString &path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    writer.setCreator(QStringLiteral("bench_viewer"));
    QPainter p;
    if (!p.begin(&writer))
        return false;
    QRandomGenerator rng(7);
    const int w = 680, h = 500;
    for (int n = 1; n <= 300; ++n) {
        if (n > 1)
            writer.newPage();
        QImage img(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[x] = qRgb((x * 255 / w + int(rng.bounded(24))) & 255,
                               (y * 255 / h + int(rng.bounded(24))) & 255, (x + y + n * 37) & 255);
        }
        p.fillRect(0, 0, 595, 90, QColor(20, 80, 160));
        p.setPen(Qt::white);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 26, QFont::Bold));
        p.drawText(40, 58, QStringLiteral("Veckans erbjudanden – sida %1").arg(n));
        p.drawImage(QRectF(40, 120, 515, 379), img);
        p.setPen(Qt::black);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
        for (int l = 0; l < 12; ++l)
            p.drawText(
                40, 540 + 22 * l,
                QStringLiteral("Rad %1 på sida %2: kaffe, lax, jordgubbar, smör och ost till bra pris.")
                    .arg(l + 1)
                    .arg(n));
        if (n == 300)
            p.drawText(40, 820, QString::fromLatin1(HitWord));
    }
    return p.end();
}

qint64 procStatusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Runs the event loop until done() or the timeout; returns done().
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

bool settle(const PdfView &viewer)
{
    // Paints come a turn of the loop after a scroll: wait for a few calm turns.
    int calm = 0;
    return waitFor(
        [&] {
            calm = viewer.pageImages()->settled() ? calm + 1 : 0;
            return calm >= 3;
        },
        60000);
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

void result(const char *measure, double ours, const QString &anchor, const char *goal, bool met)
{
    std::printf("RESULT|%s|%.1f|%s|%s|%s\n", measure, ours, qPrintable(anchor), goal, met ? "yes" : "no");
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
    QString pdf, work = QDir::tempPath() + QStringLiteral("/lmv-bench-viewer");
    int runs = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--pdf"))
            pdf = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--work"))
            work = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--runs"))
            runs = std::max(1, args.at(i + 1).toInt());
    }
    if (pdf.isEmpty()) {
        QDir().mkpath(work);
        pdf = work + QStringLiteral("/bench_300.pdf");
        if (!QFileInfo::exists(pdf)) {
            std::printf("making %s ...\n", qPrintable(pdf));
            std::fflush(stdout);
            if (!makePdf(pdf + QStringLiteral(".part")) || !QFile::rename(pdf + QStringLiteral(".part"), pdf))
                return 1;
        }
    }
    std::printf("file: %s, %.1f MB\n", qPrintable(pdf), QFileInfo(pdf).size() / 1048576.0);
    const qint64 rssStart = procStatusKb("VmRSS:");

    PdfView viewer;
    viewer.resize(1000, 800);
    viewer.show();
    waitFor([] { return false; }, 200); // window up

    // Event-loop stalls: the longest gap between ticks of a 5 ms timer.
    QElapsedTimer tickClock;
    tickClock.start();
    qint64 lastTick = 0, worstGap = 0;
    bool watching = false;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = tickClock.elapsed();
        if (watching)
            worstGap = std::max(worstGap, now - lastTick);
        lastTick = now;
    });
    ticker.start();

    // Every search starts anew at the first page, letter case ignored.
    const PdfView::FindOptions fromFirstPage =
        PdfView::FindOption::Highlight | PdfView::FindOption::CaseInsensitive;

    // Viewer and tools interleaved, so that a busy machine weighs on both.
    const QString q = QLatin1Char('\'') + pdf + QLatin1Char('\'');
    QList<double> firstPage, ppm, coldHit, coldMiss, text, textMiss, indexed, warmHit, warmMiss;
    int pageWidth = 0;
    auto since = [](const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; };
    for (int r = 0; r <= runs; ++r) {
        const bool keep = r > 0; // the first round warms up

        // From load to the first page drawn.
        viewer.load(QString());
        bool drawn = false;
        const auto c = QObject::connect(&viewer, &PdfView::pagePainted, [&](int page) {
            if (page == 0)
                drawn = true;
        });
        QElapsedTimer t;
        t.start();
        if (!viewer.load(pdf)) {
            std::printf("cannot load: %s\n", qPrintable(viewer.loadMessage()));
            return 2;
        }
        waitFor([&] { return drawn; }, 60000);
        const double first = since(t);
        QObject::disconnect(c);
        pageWidth = viewer.pageView()->pageRectInViewport(0).width();
        const double tool1 =
            timeCommand(QStringLiteral("pdftoppm -f 1 -l 1 -png -scale-to-x %1 -scale-to-y -1 %2 %3/ppm")
                            .arg(pageWidth)
                            .arg(q, work));

        // From load to a search through all pages answered, asked at once.
        t.restart();
        viewer.load(pdf);
        const int page = viewer.findText(QString::fromLatin1(HitWord), fromFirstPage);
        const double hit = since(t);
        if (page != 300) {
            std::printf("search found page %d, expected 300\n", page);
            return 3;
        }
        t.restart();
        viewer.load(pdf);
        const int none = viewer.findText(QString::fromLatin1(MissingWord), fromFirstPage);
        const double miss = since(t);
        if (none != -1)
            return 4;
        const double tool2 =
            timeCommand(QStringLiteral("pdftotext %1 - | grep -c %2 >/dev/null").arg(q, HitWord));
        const double tool3 =
            timeCommand(QStringLiteral("pdftotext %1 - | grep -c %2 >/dev/null").arg(q, MissingWord));

        // The usual case: the word is typed a moment after the document opened.
        t.restart();
        viewer.load(pdf);
        waitFor([&] { return viewer.pageTexts()->pagesRead() >= 300; }, 120000);
        const double index = since(t);
        t.restart();
        viewer.findText(QString::fromLatin1(HitWord), fromFirstPage);
        const double wHit = since(t);
        t.restart();
        viewer.findText(QString::fromLatin1(MissingWord), fromFirstPage);
        const double wMiss = since(t);

        if (keep) {
            firstPage << first;
            ppm << tool1;
            coldHit << hit;
            coldMiss << miss;
            text << tool2;
            textMiss << tool3;
            indexed << index;
            warmHit << wHit;
            warmMiss << wMiss;
        }
    }

    // Every thumbnail and every page shown once; memory and stalls meanwhile.
    viewer.load(pdf);
    settle(viewer);
    watching = true;
    QElapsedTimer sweep;
    sweep.start();
    PdfThumbnailBar *thumbs = viewer.thumbnailBar();
    QScrollBar *tbar = thumbs->verticalScrollBar();
    for (int v = 0;; v += thumbs->viewport()->height()) {
        tbar->setValue(std::min(v, tbar->maximum()));
        settle(viewer);
        if (v >= tbar->maximum())
            break;
    }
    for (int page = 0; page < 300; ++page) {
        viewer.goToPage(page);
        settle(viewer);
    }
    const double sweepMs = sweep.nsecsElapsed() / 1e6;
    watching = false;
    const qint64 peakKb = procStatusKb("VmHWM:");
    const qint64 cacheKb = viewer.pageImages()->cachedBytes() / 1024;

    std::printf("\n%-58s %9s %9s\n", "median of runs, ms", "viewer", "tool");
    std::printf("%-58s %9.1f %9.1f\n", "LoadFromFile to first page drawn | pdftoppm -f 1 -l 1",
                median(firstPage), median(ppm));
    std::printf("%-58s %9.1f %9.1f\n", "LoadFromFile + search, hit on p. 300 | pdftotext + grep",
                median(coldHit), median(text));
    std::printf("%-58s %9.1f %9.1f\n", "LoadFromFile + search, not found | pdftotext + grep",
                median(coldMiss), median(textMiss));
    std::printf("%-58s %9.1f\n", "LoadFromFile to text of all pages read (background)", median(indexed));
    std::printf("%-58s %9.1f\n", "then search, hit on page 300", median(warmHit));
    std::printf("%-58s %9.1f\n", "then search, not found", median(warmMiss));
    std::printf("\npage width drawn: %d px; runs: %d\n", pageWidth, runs);
    std::printf("all 300 thumbnails and pages shown once: %.0f ms, longest event-loop stall %lld ms\n",
                sweepMs, worstGap);
    std::printf(
        "memory: start %lld MB, peak (VmHWM) %lld MB, pictures cached %lld MB (goal: peak < 400 MB)\n",
        rssStart / 1024, peakKb / 1024, cacheKb / 1024);

    // Against the tools in this run, and against the viewer as it measured
    // before the search read page text with poppler.
    const auto ms = [](double v) { return QString::number(v, 'f', 1); };
    std::printf("\n");
    result("Open + search, hit on page 300 (ms)", median(coldHit), ms(median(text)), "<= 1.0x",
           median(coldHit) <= median(text));
    result("Open + search, not found (ms)", median(coldMiss), ms(median(textMiss)), "<= 1.0x",
           median(coldMiss) <= median(textMiss));
    result("First page drawn (ms)", median(firstPage), ms(median(ppm)), "<= 1.0x",
           median(firstPage) <= median(ppm));
    result("Peak memory (MB)", peakKb / 1024.0, QStringLiteral("238 MB today"), "no worse",
           peakKb / 1024.0 <= 238);
    result("Longest event-loop stall (ms)", double(worstGap), QStringLiteral("20 ms today"), "no worse",
           worstGap <= 20);
    return 0;
}
