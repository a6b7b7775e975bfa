/*
 * Connects the print flow to the viewer and printer, then follows what was queued. A finished
 * print comes back through recorded(), which passes the record on and, if it has a queue job,
 * keeps enough in m_followed to print it again. When the watch reports that job's end, the entry
 * is taken out, the outcome is logged and shown, and a lost job may go through reprint(), which
 * leads back to recorded(). Beside this, the queue's state is asked in the background and
 * announced when its text changes.
 */
#include "ui/PrintCommands.h"

#include "ui/PdfPrinter.h"
#include "ui/PrintJobWatch.h"
#include "ui/PrinterStateText.h"
#include "viewer/PdfView.h"

#include "base/AppContext.h"
#include "base/HandlerGuard.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QPrinter>
#include <QThreadPool>

#include <algorithm>

// The flow's view of the viewer and the printer.
class PrintCommands::ViewerCommands : public PrintFlow::Viewer
{
public:
    ViewerCommands(PdfView &viewer, PdfPrinter &printer) : m_v(viewer), m_printer(printer) {}

    int pageCount() override { return m_v.pageCount(); }
    bool isPageSelected(int index) override { return m_v.isPageSelected(index); }
    int selectedPageCount() override { return m_v.selectedPageCount(); }
    void printDialog(Done done) override { m_printer.printDialog(m_v, atEdge(std::move(done))); }
    int printerSetup() override { return m_printer.printerSetup(m_v); }
    void print(const QString &pageList, Done done) override
    {
        m_printer.print(m_v, pageList, atEdge(std::move(done)));
    }
    QString fileName() const override { return m_v.fileName(); }

    // Copied into each callback when the print is asked for, so it must be set before the first
    // print; while null, callbacks run without the guard.
    AppContext *ctx = nullptr;

private:
    // The rest of the flow runs when the print has ended, from the event
    // loop: its errors end there, in the standard error box.
    Done atEdge(Done done) const
    {
        return [ctx = ctx, done = std::move(done)](int result) {
            if (ctx)
                HandlerGuard::run(*ctx, [&] { done(result); });
            else
                done(result);
        };
    }

    PdfView &m_v;
    PdfPrinter &m_printer;
};

// Each part takes a reference to one before it: the commands need the printer, and the flow needs
// the commands. The flow is given recorded() instead of the caller's recorder, so that its prints
// are followed as well.
PrintCommands::PrintCommands(AppContext &ctx, PdfView &viewer, PrintFlow::List list,
                             PrintFlow::Recorder record)
    : m_ctx(ctx),
      m_viewer(viewer),
      m_list(list),
      m_record(std::move(record)),
      m_printer(std::make_unique<PdfPrinter>()),
      m_commands(std::make_unique<ViewerCommands>(viewer, *m_printer)),
      m_flow(std::make_unique<PrintFlow>(ctx, *m_commands, list,
                                         [this](const PrintRecord &print) { recorded(print); })),
      m_jobs(std::make_unique<PrintJobWatch>())
{
    m_commands->ctx = &ctx;
    m_printer->setConfirmQueue([this](const QString &queue, const CupsJob::QueueState &state) {
        // Stored before it is announced, so a background check that finds the same state does not
        // announce it twice.
        m_stateLine = PrinterStateText::line(queue, state);
        emit printerStateChanged(m_stateLine);
        // With no prompt to ask, the answer is no and the print is cancelled.
        return m_ctx.prompt && m_ctx.prompt->confirm(PrinterStateText::confirmNotReady(queue, state), false);
    });
    connect(m_jobs.get(), &PrintJobWatch::ended, this, [this](int jobId, const CupsJob::JobState &state) {
        const auto it = m_followed.constFind(jobId);
        // Jobs that were not recorded here are ignored.
        if (it == m_followed.constEnd())
            return;
        // Copied and removed before any question is asked: reprinting adds to the same map, which
        // could invalidate the iterator, and a job is then reported once.
        const Followed f = it.value();
        m_followed.erase(it);
        const QString publication = f.record.addName.isEmpty() ? f.record.printedFile : f.record.addName;
        const QString pages = PrinterStateText::pages(f.pages, f.record.pageCount);
        const QString text = PrinterStateText::jobEnded(publication, pages, state);
        qCInfo(lcPrint, "job %d of %s ended: state %d (%s)", jobId, qPrintable(f.record.printedFile),
               int(state.state), qPrintable(state.reasons.join(QLatin1Char(','))));
        m_ctx.activityLog.add(text);
        m_ctx.showStatus(text, false);
        emit jobEnded(jobId, text);
        // Only these two ends offer a reprint; any other is just reported.
        const bool lost =
            state.state == CupsJob::JobState::Aborted || state.state == CupsJob::JobState::Cancelled;
        if (lost && m_ctx.prompt && m_ctx.prompt->confirm(PrinterStateText::askReprint(publication, pages, state), true))
            reprint(f);
        refreshPrinterState();
    });
    // The queue's state may change at the printer at any time: asked again
    // every minute, and after every print.
    m_stateTimer.setInterval(60 * 1000);
    connect(&m_stateTimer, &QTimer::timeout, this, &PrintCommands::refreshPrinterState);
    m_stateTimer.start();
    QTimer::singleShot(0, this, &PrintCommands::refreshPrinterState);
}

PrintCommands::~PrintCommands() = default;

void PrintCommands::refreshPrinterState()
{
    // One question at a time: if the scheduler takes longer than a minute, further ticks are
    // skipped instead of piling up on the pool. The flag is changed only on the window's thread.
    if (m_stateAsked || !CupsJob::handles(m_printer->printer()))
        return;
    m_stateAsked = true;
    const QString queue = m_printer->printer().printerName();
    QPointer<PrintCommands> self(this);
    QThreadPool::globalInstance()->start([self, queue] {
        const CupsJob::QueueState state = CupsJob::queueState(queue);
        QMetaObject::invokeMethod(qApp, [self, queue, state] {
            if (!self)
                return;
            self->m_stateAsked = false;
            const QString line = PrinterStateText::line(queue, state);
            if (line != self->m_stateLine) {
                self->m_stateLine = line;
                emit self->printerStateChanged(line);
            }
        });
    });
}

void PrintCommands::recorded(const PrintRecord &print)
{
    // The caller's recorder comes first, and gets prints that have no queue job too.
    if (m_record)
        m_record(print);
    const int job = m_printer->lastJobId();
    if (job > 0) {
        // Path and pages come from the printer, as they were really sent; the viewer may show
        // another file by now.
        m_followed.insert(job, Followed{print, m_printer->lastPath(), m_printer->lastPages()});
        m_jobs->follow(job);
    }
    refreshPrinterState();
}

// An empty list means the whole document. True says only that the print was handed to the printer;
// how it ends comes later, through the callback in reprint().
bool PrintCommands::printAgain(const QString &pageList)
{
    const int n = m_viewer.pageCount();
    if (n <= 0 || m_viewer.fileName().isEmpty() || m_printer->isPrinting())
        return false;
    Followed f;
    f.path = m_viewer.fileName();
    f.record.tab = m_list.selectedTab ? m_list.selectedTab() : 0;
    f.record.printedFile = QFileInfo(f.path).fileName();
    f.record.addName = m_list.currentName ? m_list.currentName() : QString();
    f.record.pageCount = n;
    f.record.wholeDocument = pageList.isEmpty();
    f.record.pageList = pageList;
    if (f.record.wholeDocument) {
        for (int p = 0; p < n; ++p)
            f.pages << p;
    } else {
        // A single bad entry empties the result, so "2,99," on a 10-page document prints nothing.
        f.pages = PdfPrinter::pagesOf(pageList, n);
        if (f.pages.isEmpty())
            return false;
    }
    reprint(f);
    return true;
}

void PrintCommands::reprint(const Followed &f)
{
    QList<int> pages = f.pages;
    // The stored pages may be in reversed order, and printPages() reverses again when the printer
    // is set to last page first. Sorting 6, 4, 1 back to 1, 4, 6 keeps the two from cancelling
    // out.
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    // The record is captured by value, since the caller's copy is gone before the print ends.
    m_printer->printPages(f.path, pages, m_viewer.window(), [this, f](int result) {
        // A cancel passes silently; only a failure is shown.
        if (result <= 0) {
            if (result < 0 && m_ctx.prompt)
                m_ctx.prompt->error(PrinterStateText::reprintFailed(m_printer->lastError()));
            return;
        }
        PrintRecord again = f.record;
        // A reprint is recorded as a print of its own with a new time, so its job is followed too
        // and can be offered again if lost.
        again.printDate = m_ctx.now();
        recorded(again);
    });
}
