#pragma once
// Printing the shown publication with Qt Print Support. On a CUPS queue
// that takes PDF the publication's own file is queued as it is, with the
// pages to print and the dialog's choices as job options, so the printer
// gets text and vectors. Printing to a file copies the chosen pages into a
// PDF of their own (where the build has qpdf).
//
// Otherwise, or when told to, pages are rendered by Qt PDF at the printer's
// resolution (divided down to at most maxRenderDpi), fitted into the
// printable area of paper turned to each page's orientation, one page and
// one band of a page at a time, so memory stays bounded however long the
// document. The pages are drawn on a thread of their own while the window
// runs; a progress window counts them and can cancel.
//
// On a CUPS queue the rendered pages are written to a spool file that is
// queued only once complete: a cancelled or failed print leaves nothing in
// the queue. A print starts from the event loop, so a cancel() right after
// starting it queues nothing.
// Results: above 0 printed, 0 cancelled, below 0 failed; they arrive by the
// callback once the print has ended.

#include "ui/CupsJob.h"

#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class PrintDialogSeam;
class QPagedPaintDevice;
class QPainter;
class QPdfDocument;
class QPrinter;
class QProgressDialog;
class QThread;
class QWidget;

Q_DECLARE_LOGGING_CATEGORY(lcPrint)

class PdfView;

class PdfPrinter : public QObject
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
    // Always prints page pictures, never the document itself (for a
    // printer whose own PDF handling cannot be trusted).
    void setPagePictures(bool on) { m_pictures = on; }
    bool pagePictures() const { return m_pictures; }

    using Done = std::function<void(int result)>;

    // Asked (on the window's thread) before a print goes to a CUPS queue
    // that is not ready, with the queue's name and state; false cancels the
    // print before anything is queued. Unset: such prints go ahead.
    using ConfirmQueue = std::function<bool(const QString &queue, const CupsJob::QueueState &state)>;
    void setConfirmQueue(ConfirmQueue confirm) { m_confirmQueue = std::move(confirm); }

    // The last print that went to a CUPS queue: its job id (0 when the last
    // print went elsewhere or failed), queue, file and pages (0-based).
    int lastJobId() const { return m_lastJobId; }
    QString lastQueue() const { return m_lastQueue; }
    QList<int> lastPages() const { return m_lastPages; }
    QString lastPath() const { return m_lastPath; }

    // The print dialog, then printing what it chose.
    void printDialog(PdfView &viewer, Done done);
    // The printer set-up before a selection is printed (modal); 1 = chosen.
    int printerSetup(PdfView &viewer);
    // The listed pages, 1-based, each followed by "," ("7,5,2,").
    void print(PdfView &viewer, const QString &pageList, Done done);

    // The printer and its settings, kept from one print to the next.
    QPrinter &printer();

    // Prints pages (0-based, in this order) of the PDF file on printer().
    void printPages(const QString &pdfPath, const QList<int> &pages, QWidget *parent, Done done);
    // Stops the print under way (as its progress window's cancel does).
    void cancel();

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
    struct Job;
    using PageStep = std::function<void(int index, int total)>;

    PrintDialogSeam &seam();
    // On the print's thread.
    static void runJob(Job &job, const PageStep &pageStarted, const PageStep &pageDone);
    static Outcome paint(Job &job, QPagedPaintDevice &device, QPrinter *native, QPdfDocument &doc,
                         const PageStep &pageStarted, const PageStep &pageDone);
    static Outcome sendDocument(Job &job, CupsJob &cups);
    static Outcome copyPages(Job &job);
    static Outcome drawPage(Job &job, QPainter &painter, QPagedPaintDevice &device, QPdfDocument &doc,
                            int page);
    int fail(const QString &why);
    void start(const QString &pdfPath, QList<int> pages, int pageCount, bool viaCups, QWidget *parent,
               Done done);

    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<PrintDialogSeam> m_defaultSeam;
    PrintDialogSeam *m_seam = nullptr;
    QPointer<QProgressDialog> m_progress;
    int m_maxDpi = DefaultMaxRenderDpi;
    bool m_pictures = false;
    bool m_printing = false;
    bool m_setupCancelled = false;
    QString m_error;
    ConfirmQueue m_confirmQueue;
    int m_lastJobId = 0;
    QString m_lastQueue;
    QList<int> m_lastPages;
    QString m_lastPath;
    std::shared_ptr<Job> m_job;
    std::unique_ptr<QThread> m_thread;
};
