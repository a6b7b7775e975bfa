/*
 * Turns a page choice into one print at a time. The entry points reduce the choice to 0-based page
 * indexes and meet in printPages(), which checks them against the file, may ask about the queue,
 * and calls start(). That fills a Job with everything the worker needs, and runJob() picks the
 * route on a thread of its own: queue the document, copy its pages, or draw them band by band. The
 * worker answers only through the Job, and the handler of the thread's finished signal turns its
 * outcome into the number given to the callback.
 */
#include "ui/PdfPrinter.h"

#include "ui/CupsJob.h"
#include "ui/PdfPages.h"
#include "ui/PrintDialogSeam.h"
#include "viewer/PdfView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <QProgressDialog>
#include <QSemaphore>
#include <QTemporaryFile>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <atomic>

Q_LOGGING_CATEGORY(lcPrint, "lumivara.print")

namespace {

// Largest band of a page rendered at once.
constexpr qint64 BandBytes = 16 * 1024 * 1024;

// Rendered pages are transparent where nothing is drawn: puts them on
// white paper in place. Most pixels are fully opaque or fully clear, so
// this is far cheaper than painting the band onto a white one.
QImage onPaper(QImage image)
{
    // Plain ARGB32 keeps the colours unmultiplied by alpha, which the blend below counts on.
    image = std::move(image).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *px = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0, w = image.width(); x < w; ++x) {
            const QRgb c = px[x];
            const uint a = qAlpha(c);
            if (a == 255)
                continue;
            const uint clear = 255 - a;
            // Blends each channel with white by its opacity. A red of 100 at alpha 51 gives (100 *
            // 51 + 255 * 204) / 255 = 224, and a fully clear pixel gives 255. qRgb also sets alpha
            // to 255.
            px[x] = qRgb(int((qRed(c) * a + 255 * clear) / 255), int((qGreen(c) * a + 255 * clear) / 255),
                         int((qBlue(c) * a + 255 * clear) / 255));
        }
    }
    // Both formats have 32 bits a pixel and every alpha is now 255, so relabelling is enough and
    // no second copy of the band is made.
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

QPageLayout::Orientation orientationOf(const QPdfDocument &doc, int page)
{
    const QSizeF size = doc.pagePointSize(page);
    // A square page counts as portrait.
    return size.width() > size.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
}

} // namespace

PdfPrinter::PdfPrinter(QObject *parent) : QObject(parent) {}

PdfPrinter::~PdfPrinter()
{
    // A print under way stops at the next band; nothing of it is queued.
    if (m_thread) {
        // The order matters: wait() alone would sit through the whole print. The worker cannot
        // hang on this blocked thread either, because pageDone looks at the cancel flag every 50
        // ms while it waits to be shown.
        cancel();
        m_thread->wait();
    }
}

QPrinter &PdfPrinter::printer()
{
    // Made on first use and then kept, so the choices made in one dialog are still there for the
    // next print.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

PrintDialogSeam &PdfPrinter::seam()
{
    // A seam that was set wins even after the default one has been made; it is not owned here.
    if (m_seam)
        return *m_seam;
    if (!m_defaultSeam)
        m_defaultSeam = std::make_unique<QtPrintDialogSeam>();
    return *m_defaultSeam;
}

void PdfPrinter::printDialog(PdfView &viewer, Done done)
{
    // A set-up cancelled earlier must not swallow a later print(), so opening the full dialog
    // forgets it.
    m_setupCancelled = false;
    const int n = viewer.pageCount();
    if (m_printing || n <= 0)
        return done(0);
    QPrinter &p = printer();
    if (!seam().printDialog(p, n, viewer.window()))
        return done(0);

    QList<int> pages;
    switch (p.printRange()) {
    case QPrinter::PageRange: {
        // Page numbers here are 1-based, and 0 means not set. With 10 pages, 8 to 15 becomes
        // indexes 7, 8 and 9; a range starting at 12 leaves the list empty, which ends as
        // cancelled.
        const int from = std::max(1, p.fromPage());
        const int to = p.toPage() > 0 ? std::min(n, p.toPage()) : n;
        for (int page = from; page <= to; ++page)
            pages << page - 1;
        break;
    }
    case QPrinter::CurrentPage:
        // A viewer that reports 0 as its current page still gives index 0, not -1.
        pages << std::max(1, viewer.currentPage()) - 1;
        break;
    case QPrinter::Selection:
        pages = viewer.selectedPages();
        break;
    case QPrinter::AllPages:
        for (int page = 0; page < n; ++page)
            pages << page;
        break;
    }
    if (pages.isEmpty())
        return done(0);
    printPages(viewer.fileName(), pages, viewer.window(), std::move(done));
}

int PdfPrinter::printerSetup(PdfView &viewer)
{
    if (m_printing)
        return 0;
    // Cancelling the set-up cancels the selection print that follows it.
    m_setupCancelled = !seam().printerSetup(printer(), viewer.window());
    return m_setupCancelled ? 0 : 1;
}

void PdfPrinter::print(PdfView &viewer, const QString &pageList, Done done)
{
    if (m_setupCancelled) {
        // Used up by this one call, so the next print goes ahead.
        m_setupCancelled = false;
        return done(0);
    }
    if (m_printing)
        return done(0);
    const QList<int> pages = pagesOf(pageList, viewer.pageCount());
    if (pages.isEmpty())
        return done(fail(QStringLiteral("no pages to print in \"%1\"").arg(pageList)));
    printPages(viewer.fileName(), pages, viewer.window(), std::move(done));
}

QList<int> PdfPrinter::pagesOf(const QString &pageList, int pageCount)
{
    // "7,5,2," splits into "7", "5", "2" and an empty last part. Only that last part is dropped:
    // an empty entry in the middle, as in "7,,2,", fails the number test and refuses the whole
    // list.
    QStringList parts = pageList.split(QLatin1Char(','));
    if (!parts.isEmpty() && parts.constLast().isEmpty())
        parts.removeLast(); // every entry is followed by ","
    QList<int> pages;
    for (const QString &part : std::as_const(parts)) {
        bool ok = false;
        const int page = part.trimmed().toInt(&ok);
        if (!ok || page < 1 || page > pageCount)
            return {};
        // A page listed twice is printed once: "3,1,3," gives 0 and 2.
        if (!pages.contains(page - 1))
            pages << page - 1;
    }
    std::sort(pages.begin(), pages.end());
    return pages;
}

int PdfPrinter::fail(const QString &why)
{
    // Kept for lastError() and logged; the fixed -1 lets a caller pass the return value straight
    // to its callback.
    m_error = why;
    qCWarning(lcPrint, "print failed: %s", qPrintable(why));
    return -1;
}

QProgressDialog *PdfPrinter::progressDialog() const
{
    return m_progress.data();
}

// What the worker thread shares with the window's thread while it prints.
struct PdfPrinter::Job
{
    QString pdfPath;
    QString title;
    // 0-based and in the order to be drawn, already reversed and with repeated copies where
    // printPages() had to add them.
    QList<int> pages;
    QPrinter *printer = nullptr; // drawn on by the worker only while it runs
    bool viaCups = false;
    bool pictures = false;  // never the document itself
    QString outputFile;     // printing to this PDF file
    int pageCount = 0;      // of the document
    bool landscape = false; // the paper as chosen in the dialog
    bool reversed = false;  // last page first
    int maxDpi = DefaultMaxRenderDpi;
    // Set on the window's thread and read by the worker, hence atomic.
    std::atomic<bool> cancel{false};
    QSemaphore shown; // the window has shown a finished page
    // This and the two results below are written by the worker and read by the window only after
    // the thread has finished, so they need no lock.
    QString error;
    int jobId = 0;
    // Failed until proven otherwise, so a plain return from runJob() counts as a failure.
    Outcome outcome = Outcome::Failed;
};

void PdfPrinter::cancel()
{
    // Only raises the flag; the worker notices it at its next check, and the callback still comes
    // with the result.
    if (m_job)
        m_job->cancel = true;
}

void PdfPrinter::printPages(const QString &pdfPath, const QList<int> &requested, QWidget *parent, Done done)
{
    if (m_printing)
        return done(0);
    m_error.clear();

    // Opened here only to count the pages and find an unreadable file early; the worker opens the
    // file again for itself.
    QPdfDocument doc;
    if (doc.load(pdfPath) != QPdfDocument::Error::None)
        return done(fail(QStringLiteral("cannot open %1").arg(pdfPath)));
    const int pageCount = doc.pageCount();
    QList<int> pages;
    for (int page : requested) {
        // Indexes outside the file are dropped and the rest keep their order. The print fails only
        // when none remain.
        if (page >= 0 && page < pageCount)
            pages << page;
    }
    doc.close();
    if (pages.isEmpty())
        return done(fail(QStringLiteral("no pages to print")));

    QPrinter &p = printer();
    // Reversed before copies are added, so collated copies each run from last page to first.
    if (p.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(pages.begin(), pages.end());
    const bool viaCups = CupsJob::handles(p);
    if (!viaCups && p.outputFormat() == QPrinter::NativeFormat && p.copyCount() > 1 &&
        !p.supportsMultipleCopies()) {
        // The printer makes one copy: the copies are drawn.
        QList<int> all;
        // For pages 1 and 2 in two copies, collated gives 1, 2, 1, 2 and uncollated gives 1, 1, 2,
        // 2.
        if (p.collateCopies()) {
            for (int c = 0; c < p.copyCount(); ++c)
                all += pages;
        } else {
            for (int page : std::as_const(pages))
                for (int c = 0; c < p.copyCount(); ++c)
                    all << page;
        }
        pages = all;
    }

    // Cleared before any route is taken, so a print that never reaches a queue cannot be mistaken
    // for the job before it.
    m_lastJobId = 0;
    if (!viaCups || !m_confirmQueue)
        return start(pdfPath, pages, pageCount, viaCups, parent, std::move(done));

    // The queue's state is asked off the window's thread (the scheduler may
    // be slow to answer); until it has answered this is the print under way.
    m_printing = true;
    // The name is copied here so that the pool thread never touches the printer object.
    const QString queue = p.printerName();
    QPointer<PdfPrinter> self(this);
    QPointer<QWidget> owner(parent);
    QThreadPool::globalInstance()->start([self, queue, pdfPath, pages, pageCount, owner, done]() mutable {
        const CupsJob::QueueState state = CupsJob::queueState(queue);
        // Sent to the application object, because this printer may be gone by the time the queue
        // answers. The guarded pointers are looked at only back on the window's thread; if the
        // printer is gone the callback is not called.
        QMetaObject::invokeMethod(qApp, [self, queue, state, pdfPath, pages, pageCount, owner, done]() mutable {
            if (!self)
                return;
            // Lowered before the question, so a refusal leaves the printer free for the next
            // print; start() raises it again.
            self->m_printing = false;
            if (!state.ready() && !self->m_confirmQueue(queue, state)) {
                qCInfo(lcPrint, "%s is not ready; print not queued", qPrintable(queue));
                return done(0);
            }
            self->start(pdfPath, pages, pageCount, true, owner, std::move(done));
        });
    });
}

void PdfPrinter::start(const QString &pdfPath, QList<int> pages, int pageCount, bool viaCups, QWidget *parent,
                       Done done)
{
    QPrinter &p = printer();
    // Shared by this object, the worker and the queued calls between them, so it lives until the
    // last of them lets go.
    auto job = std::make_shared<Job>();
    job->pdfPath = pdfPath;
    job->title = QFileInfo(pdfPath).fileName();
    job->pages = pages;
    job->printer = &p;
    job->viaCups = viaCups;
    job->pictures = m_pictures;
    // Empty for any other output; runJob() takes a set path as leave to copy pages instead of
    // drawing them.
    if (p.outputFormat() == QPrinter::PdfFormat)
        job->outputFile = p.outputFileName();
    job->pageCount = pageCount;
    job->landscape = p.pageLayout().orientation() == QPageLayout::Landscape;
    job->reversed = p.pageOrder() == QPrinter::LastPageFirst;
    job->maxDpi = m_maxDpi;
    m_job = job;
    m_printing = true;

    auto *progress = new QProgressDialog(parent);
    // The finished handler deletes the dialog, so closing it must not.
    progress->setAttribute(Qt::WA_DeleteOnClose, false);
    progress->setObjectName(QStringLiteral("PrintProgress"));
    progress->setWindowTitle(QStringLiteral("LMV Publish Admin"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setCancelButtonText(tr("Avbryt"));
    progress->setRange(0, int(pages.size()));
    progress->setMinimumDuration(500);
    // With the defaults the dialog would reset and hide as soon as the last page is counted, while
    // the file may still have to be finished and queued.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setLabelText(tr("Skriver ut sida %1 av %2").arg(1).arg(pages.size()));
    progress->setValue(0);
    connect(progress, &QProgressDialog::canceled, this, [job] { job->cancel = true; });
    m_progress = progress;

    // The pages are drawn on a thread of their own, so the window keeps
    // running; each finished page is shown before the next is drawn.
    const QPageLayout::Orientation chosen = p.pageLayout().orientation();
    QPointer<PdfPrinter> self(this);
    m_thread.reset(QThread::create([this, job, self] {
        auto pageStarted = [this, job, self](int i, int total) {
            // Runs on the window's thread, since widgets may only be touched there.
            QMetaObject::invokeMethod(this, [this, self, i, total] {
                if (self && m_progress)
                    m_progress->setLabelText(tr("Skriver ut sida %1 av %2").arg(i + 1).arg(total));
            });
        };
        auto pageDone = [this, job, self](int i, int total) {
            QMetaObject::invokeMethod(this, [this, self, job, i, total] {
                if (self) {
                    if (m_progress)
                        m_progress->setValue(i + 1);
                    emit pagePrinted(i + 1, total);
                    if (m_progress && m_progress->wasCanceled())
                        job->cancel = true;
                }
                job->shown.release();
            });
            // Holds the worker until the window has shown the page, so drawing cannot run ahead of
            // the progress. The 50 ms limit lets a cancel end the wait when the window is not
            // answering.
            while (!job->shown.tryAcquire(1, 50)) {
                if (job->cancel)
                    return;
            }
        };
        runJob(*job, pageStarted, pageDone);
    }));
    connect(m_thread.get(), &QThread::finished, this, [this, job, chosen, done = std::move(done)] {
        // This call belongs to the thread object: it goes once the call is over.
        m_thread->wait();
        m_thread.release()->deleteLater();
        delete m_progress.data();
        // The job and the flag are cleared before the callback at the end, which may therefore
        // start another print at once.
        m_job.reset();
        m_printing = false;
        int result = 1;
        // On a queue the dialog's printer was never painted on, so there is no orientation to
        // restore and no output file to remove.
        if (job->viaCups) {
            if (job->outcome == Outcome::Cancelled)
                result = 0;
            else if (job->outcome == Outcome::Failed)
                result = fail(job->error.isEmpty() ? QStringLiteral("rendering failed") : job->error);
            else {
                qCInfo(lcPrint, "%s: job %d, %d pages", qPrintable(printer().printerName()), job->jobId,
                       int(job->pages.size()));
                // Set only on success; a failed or cancelled print leaves the id at 0.
                m_lastJobId = job->jobId;
                m_lastQueue = printer().printerName();
                m_lastPages = job->pages;
                m_lastPath = job->pdfPath;
            }
        } else {
            // Each page turns the paper; the person's choice is kept for next time.
            printer().setPageOrientation(chosen);
            QPrinter &p = printer();
            if (job->outcome != Outcome::Done && p.outputFormat() == QPrinter::PdfFormat &&
                !p.outputFileName().isEmpty())
                QFile::remove(p.outputFileName()); // no half file left behind
            if (job->outcome == Outcome::Cancelled)
                result = 0;
            else if (job->outcome == Outcome::Failed)
                result = fail(job->error.isEmpty() ? QStringLiteral("printing failed") : job->error);
        }
        done(result);
    });
    // Started from the event loop: a cancel in this turn queues nothing.
    QTimer::singleShot(0, m_thread.get(), [thread = m_thread.get()] { thread->start(); });
}

void PdfPrinter::runJob(Job &job, const PageStep &pageStarted, const PageStep &pageDone)
{
    // Both quick routes leave the document undrawn and call neither page step. A queue that does
    // not take PDF falls through to drawing, as does file output in a build without qpdf.
    if (!job.pictures) {
        if (job.viaCups) {
            CupsJob cups(*job.printer);
            if (CupsJob::takesPdf(cups.documentFormats())) {
                job.outcome = sendDocument(job, cups);
                return;
            }
            qCInfo(lcPrint, "%s does not take PDF: printing page pictures",
                   qPrintable(job.printer->printerName()));
        } else if (!job.outputFile.isEmpty() && PdfPages::available()) {
            job.outcome = copyPages(job);
            return;
        }
    }
    // A document of its own: the viewer may load another one while this prints.
    QPdfDocument doc;
    if (doc.load(job.pdfPath) != QPdfDocument::Error::None) {
        job.error = QStringLiteral("cannot open %1").arg(job.pdfPath);
        return;
    }
    if (!job.viaCups) {
        job.outcome = paint(job, *job.printer, job.printer, doc, pageStarted, pageDone);
        return;
    }
    // Removes its file when this function returns, by whichever path.
    QTemporaryFile spool(QDir::tempPath() + QStringLiteral("/lmv-print-XXXXXX.pdf"));
    if (!spool.open()) {
        job.error = QStringLiteral("cannot create a spool file: %1").arg(spool.errorString());
        return;
    }
    {
        // The inner block ends the writer's life before the spool is flushed and handed over.
        QPdfWriter writer(&spool);
        writer.setResolution(job.printer->resolution());
        writer.setPageLayout(job.printer->pageLayout());
        writer.setTitle(job.title);
        writer.setCreator(QStringLiteral("Lumivara Publish Client"));
        // No native printer is passed: this device is a file, so there is no print job to abort
        // and no printer state to ask.
        job.outcome = paint(job, writer, nullptr, doc, pageStarted, pageDone);
    }
    if (job.outcome != Outcome::Done)
        return;
    if (!spool.flush()) {
        job.error = QStringLiteral("cannot write the spool file: %1").arg(spool.errorString());
        job.outcome = Outcome::Failed;
        return;
    }
    // Only a complete file is queued: a cancelled print leaves nothing behind.
    const CupsJob cups(*job.printer);
    QString why;
    job.jobId = cups.submit(spool.fileName(), job.title, &why);
    if (job.jobId <= 0) {
        job.error = QStringLiteral("%1: %2").arg(job.printer->printerName(), why);
        job.outcome = Outcome::Failed;
    }
}

PdfPrinter::Outcome PdfPrinter::sendDocument(Job &job, CupsJob &cups)
{
    const QByteArray ranges = CupsJob::pageRanges(job.pages);
    // The option is left out when the whole document is wanted: "1-12" for 12 pages, or "1" for a
    // single page. A list such as "2,5-7" is sent.
    if (ranges != "1-" + QByteArray::number(job.pageCount) && !(job.pageCount == 1 && ranges == "1"))
        cups.addOption("page-ranges", ranges);
    // These are the IPP values: 3 is portrait, 4 is landscape.
    cups.addOption("orientation-requested", job.landscape ? "4" : "3");
    if (job.reversed)
        cups.addOption("outputorder", "reverse");
    // The last moment at which a cancel counts on this route; once submitted, the job is reported
    // as done.
    if (job.cancel)
        return Outcome::Cancelled;
    QString why;
    job.jobId = cups.submit(job.pdfPath, job.title, &why);
    if (job.jobId <= 0) {
        job.error = QStringLiteral("%1: %2").arg(job.printer->printerName(), why);
        return Outcome::Failed;
    }
    return Outcome::Done;
}

PdfPrinter::Outcome PdfPrinter::copyPages(Job &job)
{
    if (job.cancel)
        return Outcome::Cancelled;
    QString why;
    if (!PdfPages::copy(job.pdfPath, job.pages, job.outputFile, &why)) {
        job.error = QStringLiteral("%1: %2").arg(job.outputFile, why);
        return Outcome::Failed;
    }
    // The copy cannot be interrupted, so a cancel made meanwhile is honoured here, and the
    // finished handler then removes the completed file.
    return job.cancel ? Outcome::Cancelled : Outcome::Done;
}

PdfPrinter::Outcome PdfPrinter::paint(Job &job, QPagedPaintDevice &device, QPrinter *native,
                                      QPdfDocument &doc, const PageStep &pageStarted,
                                      const PageStep &pageDone)
{
    QPainter painter;
    Outcome outcome = Outcome::Done;
    const QList<int> &pages = job.pages;
    const int total = int(pages.size());
    for (int i = 0; i < total; ++i) {
        const int page = pages.at(i);
        // Set before the page begins, because a page's orientation is fixed once it has started.
        // The first page is started by begin() and later ones by newPage().
        device.setPageOrientation(orientationOf(doc, page));
        if (i == 0) {
            if (!painter.begin(&device)) {
                job.error = QStringLiteral("the printer cannot start");
                return Outcome::Failed;
            }
        } else if (!device.newPage()) {
            job.error = QStringLiteral("the printer refused a new page");
            outcome = Outcome::Failed;
            break;
        }
        pageStarted(i, total);
        outcome = drawPage(job, painter, device, doc, page);
        if (outcome != Outcome::Done)
            break;
        pageDone(i, total);
        // Checked after the last page too, so a cancel made while it is being shown still ends the
        // print as cancelled.
        if (job.cancel) {
            outcome = Outcome::Cancelled;
            break;
        }
    }
    // Has to come before end(), which would otherwise complete the job and let the printer have
    // it.
    if (outcome != Outcome::Done && native)
        native->abort();
    // end() stands first in the test so that it runs on every outcome; its failure matters only
    // when nothing went wrong earlier.
    if (!painter.end() && outcome == Outcome::Done) {
        job.error = QStringLiteral("the printer could not finish");
        outcome = Outcome::Failed;
    }
    if (native && native->printerState() == QPrinter::Error && outcome == Outcome::Done) {
        job.error = QStringLiteral("printer error");
        outcome = Outcome::Failed;
    }
    return outcome;
}

PdfPrinter::Outcome PdfPrinter::drawPage(Job &job, QPainter &painter, QPagedPaintDevice &device,
                                         QPdfDocument &doc, int page)
{
    const QSizeF points = doc.pagePointSize(page);
    const int width = device.width();
    const int height = device.height();
    if (points.isEmpty() || width <= 0 || height <= 0) {
        job.error = QStringLiteral("page %1 has no size").arg(page + 1);
        return Outcome::Failed;
    }
    // Rendered at the device's resolution divided by a whole number, so each
    // rendered pixel covers whole device pixels and bands meet without seams.
    const int dpi = std::max(1, device.logicalDpiX());
    // Division rounded up. With a limit of 600, a 1200 dpi device gives 1799 / 600 = 2 and is
    // rendered at 600; at 1201 dpi it gives 3, so the result stays below the limit.
    const int divisor = std::max(1, (dpi + job.maxDpi - 1) / job.maxDpi);
    // The smaller ratio keeps the whole page inside the paper. A 600 x 800 point page on 9600 x
    // 13200 pixels gets min(16, 16.5) = 16; with divisor 2 the image is 4800 x 6400, the target
    // 9600 x 12800 and the origin (0, 200).
    const double fit = std::min(width / points.width(), height / points.height()); // device pixels a point
    const QSize image(std::max(1, int(points.width() * fit / divisor)),
                      std::max(1, int(points.height() * fit / divisor)));
    const QSize target = image * divisor;
    const QPoint origin((width - target.width()) / 2, (height - target.height()) / 2);
    // Four bytes a pixel: at 4800 wide, 16777216 / 19200 gives 873 rows, so 6400 rows take eight
    // bands, the last of 289. The lower bound of 1 keeps the loop moving for an extremely wide
    // image.
    const int rows = int(std::clamp<qint64>(BandBytes / (qint64(image.width()) * 4), 1, image.height()));

    for (int y = 0; y < image.height(); y += rows) {
        const QRect clip(0, y, image.width(), std::min(rows, image.height() - y));
        QPdfDocumentRenderOptions options;
        options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
        QImage raw;
        // A page that fits in one band needs no clipping. Otherwise the page is scaled to the full
        // image size and only the clip's part of it is rendered.
        if (clip.size() == image) {
            raw = doc.render(page, image, options);
        } else {
            options.setScaledSize(image);
            options.setScaledClipRect(clip);
            raw = doc.render(page, clip.size(), options);
        }
        if (raw.isNull()) {
            job.error = QStringLiteral("page %1 could not be rendered").arg(page + 1);
            return Outcome::Failed;
        }
        QImage band = onPaper(std::move(raw));
        // Position and height are both multiplied by the divisor, so one band ends exactly where
        // the next begins: in the example above the second starts at 200 + 873 * 2 = 1946.
        painter.drawImage(
            QRect(origin.x(), origin.y() + y * divisor, target.width(), clip.height() * divisor), band);
        if (job.cancel)
            return Outcome::Cancelled;
    }
    return Outcome::Done;
}
