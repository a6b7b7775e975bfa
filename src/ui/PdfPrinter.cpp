#include "ui/PdfPrinter.h"

#include "viewer/PdfView.h"
#include "ui/CupsJob.h"
#include "ui/PrintDialogSeam.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <QProgressDialog>
#include <QScopedValueRollback>
#include <QTemporaryFile>
#include <QThread>
#include <algorithm>

Q_LOGGING_CATEGORY(lcPrint, "lumivara.print")

namespace {

// Largest band of a page rendered at once.
constexpr qint64 BandBytes = 16 * 1024 * 1024;

// Rendered pages are transparent where nothing is drawn: puts them on
// white paper in place. Most pixels are fully opaque or fully clear, so
// this is far cheaper than painting the band onto a white one.
QImage onPaper(QImage image)
{
    image = std::move(image).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *px = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0, w = image.width(); x < w; ++x) {
            const QRgb c = px[x];
            const uint a = qAlpha(c);
            if (a == 255)
                continue;
            const uint clear = 255 - a;
            px[x] = qRgb(int((qRed(c) * a + 255 * clear) / 255), int((qGreen(c) * a + 255 * clear) / 255),
                         int((qBlue(c) * a + 255 * clear) / 255));
        }
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

QPageLayout::Orientation orientationOf(const QPdfDocument &doc, int page)
{
    const QSizeF size = doc.pagePointSize(page);
    return size.width() > size.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
}

} // namespace

PdfPrinter::PdfPrinter(QObject *parent) : QObject(parent) {}

PdfPrinter::~PdfPrinter() = default;

QPrinter &PdfPrinter::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

PrintDialogSeam &PdfPrinter::seam()
{
    if (m_seam)
        return *m_seam;
    if (!m_defaultSeam)
        m_defaultSeam = std::make_unique<QtPrintDialogSeam>();
    return *m_defaultSeam;
}

int PdfPrinter::PrintDialog(PdfView &viewer)
{
    m_setupCancelled = false;
    if (m_printing)
        return 0;
    const int n = viewer.GetPageCount();
    if (n <= 0)
        return 0;
    QPrinter &p = printer();
    if (!seam().printDialog(p, n, viewer.window()))
        return 0;

    QList<int> pages;
    switch (p.printRange()) {
    case QPrinter::PageRange: {
        const int from = std::max(1, p.fromPage());
        const int to = p.toPage() > 0 ? std::min(n, p.toPage()) : n;
        for (int page = from; page <= to; ++page)
            pages << page - 1;
        break;
    }
    case QPrinter::CurrentPage:
        pages << std::max(1, viewer.GetViewPage()) - 1;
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
        return 0;
    return printPages(viewer.FileName(), pages, viewer.window());
}

int PdfPrinter::PrinterSetup(PdfView &viewer)
{
    if (m_printing)
        return 0;
    // Cancelling the set-up cancels the selection print that follows it.
    m_setupCancelled = !seam().printerSetup(printer(), viewer.window());
    return m_setupCancelled ? 0 : 1;
}

int PdfPrinter::Print(PdfView &viewer, const QString &pageList)
{
    if (m_setupCancelled) {
        m_setupCancelled = false;
        return 0;
    }
    if (m_printing)
        return 0;
    const QList<int> pages = pagesOf(pageList, viewer.GetPageCount());
    if (pages.isEmpty())
        return fail(QStringLiteral("no pages to print in \"%1\"").arg(pageList));
    return printPages(viewer.FileName(), pages, viewer.window());
}

QList<int> PdfPrinter::pagesOf(const QString &pageList, int pageCount)
{
    QStringList parts = pageList.split(QLatin1Char(','));
    if (!parts.isEmpty() && parts.constLast().isEmpty())
        parts.removeLast(); // every entry is followed by ","
    QList<int> pages;
    for (const QString &part : std::as_const(parts)) {
        bool ok = false;
        const int page = part.trimmed().toInt(&ok);
        if (!ok || page < 1 || page > pageCount)
            return {};
        if (!pages.contains(page - 1))
            pages << page - 1;
    }
    std::sort(pages.begin(), pages.end());
    return pages;
}

int PdfPrinter::fail(const QString &why)
{
    m_error = why;
    qCWarning(lcPrint, "print failed: %s", qPrintable(why));
    return -1;
}

QProgressDialog *PdfPrinter::progressDialog() const
{
    return m_progress.data();
}

bool PdfPrinter::cancelled() const
{
    return m_progress && m_progress->wasCanceled();
}

int PdfPrinter::printPages(const QString &pdfPath, const QList<int> &requested, QWidget *parent)
{
    if (m_printing)
        return 0;
    QScopedValueRollback<bool> busy(m_printing, true);
    m_error.clear();

    // A document of its own: the viewer may load another one while this prints.
    QPdfDocument doc;
    if (doc.load(pdfPath) != QPdfDocument::Error::None)
        return fail(QStringLiteral("cannot open %1").arg(pdfPath));
    QList<int> pages;
    for (int page : requested) {
        if (page >= 0 && page < doc.pageCount())
            pages << page;
    }
    if (pages.isEmpty())
        return fail(QStringLiteral("no pages to print"));

    QPrinter &p = printer();
    if (p.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(pages.begin(), pages.end());
    const bool viaCups = CupsJob::handles(p);
    if (!viaCups && p.outputFormat() == QPrinter::NativeFormat && p.copyCount() > 1 &&
        !p.supportsMultipleCopies()) {
        // The printer makes one copy: the copies are drawn.
        QList<int> all;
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
    const QString title = QFileInfo(pdfPath).fileName();

    QProgressDialog progress(parent);
    progress.setObjectName(QStringLiteral("PrintProgress"));
    progress.setWindowTitle(QStringLiteral("LMV Publish Admin"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setCancelButtonText(tr("Avbryt"));
    progress.setRange(0, int(pages.size()));
    progress.setMinimumDuration(500);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setLabelText(tr("Skriver ut sida %1 av %2").arg(1).arg(pages.size()));
    progress.setValue(0);
    m_progress = &progress;
    struct Forget
    {
        QPointer<QProgressDialog> &p;
        ~Forget() { p = nullptr; }
    } forget{m_progress};

    if (viaCups) {
        QTemporaryFile spool(QDir::tempPath() + QStringLiteral("/lmv-print-XXXXXX.pdf"));
        if (!spool.open())
            return fail(QStringLiteral("cannot create a spool file: %1").arg(spool.errorString()));
        Outcome outcome = Outcome::Failed;
        {
            QPdfWriter writer(&spool);
            writer.setResolution(p.resolution());
            writer.setPageLayout(p.pageLayout());
            writer.setTitle(title);
            writer.setCreator(QStringLiteral("Lumivara Publish Client"));
            outcome = paint(writer, nullptr, doc, pages);
        }
        if (outcome == Outcome::Cancelled)
            return 0;
        if (outcome == Outcome::Failed)
            return fail(m_error.isEmpty() ? QStringLiteral("rendering failed") : m_error);
        if (!spool.flush())
            return fail(QStringLiteral("cannot write the spool file: %1").arg(spool.errorString()));
        // Handing over a large file takes a while: the window keeps running.
        const CupsJob cups(p);
        const QString spoolName = spool.fileName();
        QString why;
        int job = 0;
        QEventLoop wait;
        std::unique_ptr<QThread> sender(QThread::create([&] { job = cups.submit(spoolName, title, &why); }));
        connect(sender.get(), &QThread::finished, &wait, &QEventLoop::quit);
        progress.setCancelButton(nullptr); // the job is on its way
        sender->start();
        wait.exec();
        sender->wait();
        if (job <= 0)
            return fail(QStringLiteral("%1: %2").arg(p.printerName(), why));
        qCInfo(lcPrint, "%s: job %d, %d pages", qPrintable(p.printerName()), job, int(pages.size()));
        return 1;
    }

    // Each page turns the paper; the person's choice is kept for next time.
    const QPageLayout::Orientation chosen = p.pageLayout().orientation();
    const Outcome outcome = paint(p, &p, doc, pages);
    p.setPageOrientation(chosen);
    if (outcome != Outcome::Done && p.outputFormat() == QPrinter::PdfFormat && !p.outputFileName().isEmpty())
        QFile::remove(p.outputFileName()); // no half file left behind
    if (outcome == Outcome::Cancelled)
        return 0;
    if (outcome == Outcome::Failed)
        return fail(m_error.isEmpty() ? QStringLiteral("printing failed") : m_error);
    return 1;
}

PdfPrinter::Outcome PdfPrinter::paint(QPagedPaintDevice &device, QPrinter *native, QPdfDocument &doc,
                                      const QList<int> &pages)
{
    QPainter painter;
    Outcome outcome = Outcome::Done;
    const int total = int(pages.size());
    for (int i = 0; i < total; ++i) {
        const int page = pages.at(i);
        device.setPageOrientation(orientationOf(doc, page));
        if (i == 0) {
            if (!painter.begin(&device)) {
                m_error = QStringLiteral("the printer cannot start");
                return Outcome::Failed;
            }
        } else if (!device.newPage()) {
            m_error = QStringLiteral("the printer refused a new page");
            outcome = Outcome::Failed;
            break;
        }
        if (m_progress)
            m_progress->setLabelText(tr("Skriver ut sida %1 av %2").arg(i + 1).arg(total));
        outcome = drawPage(painter, device, doc, page);
        if (outcome != Outcome::Done)
            break;
        if (m_progress)
            m_progress->setValue(i + 1);
        emit pagePrinted(i + 1, total);
        QCoreApplication::processEvents();
        if (cancelled()) {
            outcome = Outcome::Cancelled;
            break;
        }
    }
    if (outcome != Outcome::Done && native)
        native->abort();
    if (!painter.end() && outcome == Outcome::Done) {
        m_error = QStringLiteral("the printer could not finish");
        outcome = Outcome::Failed;
    }
    if (native && native->printerState() == QPrinter::Error && outcome == Outcome::Done) {
        m_error = QStringLiteral("printer error");
        outcome = Outcome::Failed;
    }
    return outcome;
}

PdfPrinter::Outcome PdfPrinter::drawPage(QPainter &painter, QPagedPaintDevice &device, QPdfDocument &doc,
                                         int page)
{
    const QSizeF points = doc.pagePointSize(page);
    const int width = device.width();
    const int height = device.height();
    if (points.isEmpty() || width <= 0 || height <= 0) {
        m_error = QStringLiteral("page %1 has no size").arg(page + 1);
        return Outcome::Failed;
    }
    // Rendered at the device's resolution divided by a whole number, so each
    // rendered pixel covers whole device pixels and bands meet without seams.
    const int dpi = std::max(1, device.logicalDpiX());
    const int divisor = std::max(1, (dpi + m_maxDpi - 1) / m_maxDpi);
    const double fit = std::min(width / points.width(), height / points.height()); // device pixels a point
    const QSize image(std::max(1, int(points.width() * fit / divisor)),
                      std::max(1, int(points.height() * fit / divisor)));
    const QSize target = image * divisor;
    const QPoint origin((width - target.width()) / 2, (height - target.height()) / 2);
    const int rows = int(std::clamp<qint64>(BandBytes / (qint64(image.width()) * 4), 1, image.height()));

    for (int y = 0; y < image.height(); y += rows) {
        const QRect clip(0, y, image.width(), std::min(rows, image.height() - y));
        QPdfDocumentRenderOptions options;
        options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
        QImage raw;
        if (clip.size() == image) {
            raw = doc.render(page, image, options);
        } else {
            options.setScaledSize(image);
            options.setScaledClipRect(clip);
            raw = doc.render(page, clip.size(), options);
        }
        if (raw.isNull()) {
            m_error = QStringLiteral("page %1 could not be rendered").arg(page + 1);
            return Outcome::Failed;
        }
        QImage band = onPaper(std::move(raw));
        painter.drawImage(
            QRect(origin.x(), origin.y() + y * divisor, target.width(), clip.height() * divisor), band);
        QCoreApplication::processEvents();
        if (cancelled())
            return Outcome::Cancelled;
    }
    return Outcome::Done;
}
