// bench_viewer [--pdf FILE] [--work DIR] [--runs N] [--large-pages N]
//
// Without --pdf, makes (once) DIR/bench_300.pdf: 300 A4 pages, each with a
// photo-like picture and a few lines of text, about 50 MB; the word
// "zebrahund" is on the last page only. Then, in this one run:
//   - load until the first page is drawn, vs. pdftoppm -f 1 -l 1 at
//     the same pixel width;
//   - load and at once a search from page 1 to the hit on page 300,
//     and one for a word that is nowhere, vs. pdftotext + grep;
//   - the same searches once the page text has been read in the background;
//   - the longest stall of the event loop (a 5 ms heartbeat) while a
//     document is opened over the one shown, scrolled through screen by
//     screen and its thumbnails too, and searched;
//   - peak memory (VmHWM), each in a process of its own, after every
//     thumbnail and every page has been shown once with the thumbnails panel
//     open: for the 300-page file and for DIR/bench_3000.pdf (made once
//     alike with --large-pages pages, default 3000, about 500 MB).
// Medians of N runs (default 5) after one warm-up each. The last lines are
// one row per measure for collecting:
//   RESULT|<measure>|<ours>|<anchor>|<goal>|<met: yes/no>
//
//   bench_viewer --memory FILE   (the child: prints MEMORY|peak KB|cached KB|ms|stall ms)
//   bench_viewer --make N FILE   (only makes the file)

#include "viewer/PdfPageImages.h"
#include "viewer/PdfPageTexts.h"
#include "viewer/PdfPageView.h"
#include "viewer/PdfThumbnailBar.h"
#include "viewer/PdfView.h"

#include "StallMeter.h"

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

bool makePdf(const QString &path, int pages)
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
    for (int n = 1; n <= pages; ++n) {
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
        if (n == pages)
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

bool openAndDraw(PdfView &viewer, const QString &pdf)
{
    bool drawn = false;
    const auto c = QObject::connect(&viewer, &PdfView::pagePainted, [&](int page) {
        if (page == 0)
            drawn = true;
    });
    const bool ok = viewer.load(pdf) && waitFor([&] { return drawn && viewer.pageSizesKnown(); }, 120000);
    QObject::disconnect(c);
    return ok && settle(viewer);
}

// Every thumbnail, then every page, shown once, each until drawn.
void showEveryPage(PdfView &viewer)
{
    PdfThumbnailBar *thumbs = viewer.thumbnailBar();
    QScrollBar *tbar = thumbs->verticalScrollBar();
    for (int v = 0;; v += thumbs->viewport()->height()) {
        tbar->setValue(std::min(v, tbar->maximum()));
        settle(viewer);
        if (v >= tbar->maximum())
            break;
    }
    for (int page = 0; page < viewer.pageCount(); ++page) {
        viewer.goToPage(page);
        settle(viewer);
    }
}

// One screen further every frame, as a reader dragging the scroll bar,
// from the top to the end; pictures are not waited for.
void scrollThrough(QScrollBar *bar)
{
    bar->setValue(0);
    while (bar->value() < bar->maximum()) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        waitFor([] { return false; }, 16);
    }
}

// The child process of --memory: peak memory for one file on its own.
int measureMemory(const QString &pdf)
{
    PdfView viewer;
    viewer.resize(1000, 800);
    viewer.show();
    waitFor([] { return false; }, 200);
    StallMeter meter;
    meter.start();
    QElapsedTimer t;
    t.start();
    if (!openAndDraw(viewer, pdf))
        return 2;
    showEveryPage(viewer);
    // The page texts for search are part of what an open file holds.
    waitFor([&] { return viewer.pageTexts()->pagesRead() >= viewer.pageCount(); }, 600000);
    meter.stop();
    std::printf("MEMORY|%lld|%lld|%lld|%lld\n", procStatusKb("VmHWM:"),
                viewer.pageImages()->cachedBytes() / 1024, t.elapsed(), meter.longest());
    return 0;
}

struct Memory
{
    double peakMb = -1, cachedMb = 0, ms = 0, stallMs = 0;
};

Memory childMemory(const QString &pdf)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory"), pdf});
    child.waitForFinished(-1);
    Memory m;
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> f = line.trimmed().split('|');
        if (f.size() == 5 && f.at(0) == "MEMORY") {
            m.peakMb = f.at(1).toDouble() / 1024;
            m.cachedMb = f.at(2).toDouble() / 1024;
            m.ms = f.at(3).toDouble();
            m.stallMs = f.at(4).toDouble();
        }
    }
    return m;
}

bool ensurePdf(const QString &pdf, int pages)
{
    if (QFileInfo::exists(pdf))
        return true;
    std::printf("making %s ...\n", qPrintable(pdf));
    std::fflush(stdout);
    // A name of this run's own: two runs at once must not write one file.
    const QString part = pdf + QStringLiteral(".%1.part").arg(QCoreApplication::applicationPid());
    return makePdf(part, pages) &&
           (QFile::rename(part, pdf) || (QFile::remove(part) && QFileInfo::exists(pdf)));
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
    int runs = 5, largePages = 3000;
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--memory"))
        return measureMemory(args.at(2));
    if (args.size() == 4 && args.at(1) == QLatin1String("--make"))
        return makePdf(args.at(3), args.at(2).toInt()) ? 0 : 1;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--pdf"))
            pdf = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--work"))
            work = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--runs"))
            runs = std::max(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--large-pages"))
            largePages = std::max(1, args.at(i + 1).toInt());
    }
    QDir().mkpath(work);
    if (pdf.isEmpty()) {
        pdf = work + QStringLiteral("/bench_300.pdf");
        if (!ensurePdf(pdf, 300))
            return 1;
    }
    const QString large = work + QStringLiteral("/bench_%1.pdf").arg(largePages);
    if (!ensurePdf(large, largePages))
        return 1;
    std::printf("file: %s, %.1f MB\n", qPrintable(pdf), QFileInfo(pdf).size() / 1048576.0);

    PdfView viewer;
    viewer.resize(1000, 800);
    viewer.show();
    waitFor([] { return false; }, 200); // window up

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

    // The longest stall of the window's loop while viewing, by phase.
    StallMeter meter;
    meter.start();
    QList<double> openStall, scrollStall, thumbStall, searchStall, sweepStall;
    for (int r = 0; r < std::max(1, runs / 2); ++r) {
        // A document is shown, and drawing, when the next is opened.
        viewer.load(pdf);
        settle(viewer);
        viewer.goToPage(1);
        meter.reset();
        if (!openAndDraw(viewer, pdf))
            return 5;
        openStall << double(meter.longest());

        meter.reset();
        scrollThrough(viewer.pageView()->verticalScrollBar());
        scrollStall << double(meter.longest());
        meter.reset();
        scrollThrough(viewer.thumbnailBar()->verticalScrollBar());
        thumbStall << double(meter.longest());

        // Searched a moment after opening, the page text read meanwhile.
        waitFor([&] { return viewer.pageTexts()->pagesRead() >= 300; }, 120000);
        settle(viewer);
        meter.reset();
        bool searched = viewer.findText(QString::fromLatin1(HitWord), fromFirstPage) == 300;
        waitFor([] { return false; }, 20);
        searched = searched && viewer.findText(QString::fromLatin1(MissingWord), fromFirstPage) == -1;
        waitFor([] { return false; }, 20);
        for (int n = 0; n < 10 && searched; ++n) {
            searched =
                viewer.findText(QStringLiteral("kaffe"), fromFirstPage | PdfView::FindOption::Next) > 0;
            waitFor([] { return false; }, 20);
        }
        if (!searched)
            return 6;
        settle(viewer);
        searchStall << double(meter.longest());
    }
    // Every thumbnail and every page shown once, each until drawn.
    viewer.load(pdf);
    settle(viewer);
    meter.reset();
    QElapsedTimer sweep;
    sweep.start();
    showEveryPage(viewer);
    const double sweepMs = sweep.nsecsElapsed() / 1e6;
    sweepStall << double(meter.longest());
    meter.stop();
    // The cold search waits for the text it needs, on purpose: reported apart.
    const double stall = std::max({median(openStall), median(scrollStall), median(thumbStall),
                                   median(searchStall), median(sweepStall)});

    const Memory small = childMemory(pdf);
    const Memory big = childMemory(large);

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
    std::printf("longest event-loop stall, ms (median of %d): open over another document %.0f, scroll "
                "pages %.0f, scroll thumbnails %.0f, search %.0f; every page and thumbnail drawn "
                "once (%.0f ms) %.0f\n",
                int(openStall.size()), median(openStall), median(scrollStall), median(thumbStall),
                median(searchStall), sweepMs, median(sweepStall));
    std::printf("a search asked before the page text is read waits for it: %.0f ms (see above)\n",
                median(coldHit));
    for (const auto &[name, m] : {std::pair<QString, Memory>{pdf, small}, {large, big}})
        std::printf("memory, %s on its own, every page and thumbnail drawn once (%.0f s): peak (VmHWM) "
                    "%.0f MB, pictures cached at the end %.1f MB, longest stall %.0f ms\n",
                    qPrintable(QFileInfo(name).fileName()), m.ms / 1000, m.peakMb, m.cachedMb, m.stallMs);

    const auto ms = [](double v) { return QString::number(v, 'f', 1); };
    std::printf("\n");
    result("Open + search, hit on page 300 (ms)", median(coldHit), ms(median(text)), "<= 1.0x",
           median(coldHit) <= median(text));
    result("Open + search, not found (ms)", median(coldMiss), ms(median(textMiss)), "<= 1.0x",
           median(coldMiss) <= median(textMiss));
    result("First page drawn (ms)", median(firstPage), ms(median(ppm)), "<= 1.0x",
           median(firstPage) <= median(ppm));
    result("Viewer peak memory, 300 pages, all shown (MB)", small.peakMb, QStringLiteral("242 MB before"),
           "< 200 MB", small.peakMb > 0 && small.peakMb < 200);
    result(qPrintable(QStringLiteral("Viewer peak memory, %1 pages vs 300 (MB)").arg(largePages)), big.peakMb,
           ms(small.peakMb), "<= 1.1x",
           big.peakMb > 0 && small.peakMb > 0 && big.peakMb <= 1.1 * small.peakMb);
    result("Longest stall opening, scrolling, searching 300 pages (ms)", stall, QStringLiteral("-"), "< 16",
           stall < 16);
    return 0;
}
