#pragma once
// The viewer's print commands with Qt Print Support. Pages are rendered by
// Qt PDF at the printer's resolution (divided down to at most maxRenderDpi),
// fitted into the printable area of paper turned to each page's orientation,
// one page and one band of a page at a time, so memory stays bounded however
// long the document. A progress window counts the pages and can cancel; the
// window keeps handling events between bands.
//
// On a CUPS queue the pages are written to a spool file that is queued only
// once complete: a cancelled or failed print leaves nothing in the queue.
// Results follow the viewer's commands: above 0 printed, 0 cancelled,
// below 0 failed.

#include "viewer/PdfViewPrintHandler.h"

#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class PrintDialogSeam;
class QPagedPaintDevice;
class QPainter;
class QPdfDocument;
class QPrinter;
class QProgressDialog;
class QWidget;

Q_DECLARE_LOGGING_CATEGORY(lcPrint)

class PdfPrinter : public QObject, public PdfViewPrintHandler
{
    Q_OBJECT

public:
    static constexpr int DefaultMaxRenderDpi = 600;

    explicit PdfPrinter(QObject *parent = nullptr);
    ~PdfPrinter() override;

    // Who answers the dialogs; nullptr: the desktop's print dialog.
    void setDialogSeam(PrintDialogSeam *seam) { m_seam = seam; }
    // Pages are rendered at the printer's resolution divided by the
    // smallest whole number that brings it to this or below.
    void setMaxRenderDpi(int dpi) { m_maxDpi = dpi > 0 ? dpi : DefaultMaxRenderDpi; }
    int maxRenderDpi() const { return m_maxDpi; }

    int PrintDialog(PdfView &viewer) override;
    int PrinterSetup(PdfView &viewer) override;
    int Print(PdfView &viewer, const QString &pageList) override;

    // The printer and its settings, kept from one print to the next.
    QPrinter &printer();

    // Prints pages (0-based, in this order) of the PDF file on printer().
    int printPages(const QString &pdfPath, const QList<int> &pages, QWidget *parent);

    // The pages of a page list ("7,5,2,"), 0-based in document order; empty
    // when an entry is not a page of a pageCount-page document.
    static QList<int> pagesOf(const QString &pageList, int pageCount);

    bool isPrinting() const { return m_printing; }
    // The progress window while printing, else nullptr.
    QProgressDialog *progressDialog() const;
    // Why the last print failed; empty after success or cancel.
    QString lastError() const { return m_error; }

signals:
    // A page has been drawn (done of total).
    void pagePrinted(int done, int total);

private:
    enum class Outcome { Done, Cancelled, Failed };

    PrintDialogSeam &seam();
    Outcome paint(QPagedPaintDevice &device, QPrinter *native, QPdfDocument &doc, const QList<int> &pages);
    Outcome drawPage(QPainter &painter, QPagedPaintDevice &device, QPdfDocument &doc, int page);
    bool cancelled() const;
    int fail(const QString &why);

    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<PrintDialogSeam> m_defaultSeam;
    PrintDialogSeam *m_seam = nullptr;
    QPointer<QProgressDialog> m_progress;
    int m_maxDpi = DefaultMaxRenderDpi;
    bool m_printing = false;
    bool m_setupCancelled = false;
    QString m_error;
};
