#include "ui/PrintCommands.h"

#include "ui/PdfPrinter.h"
#include "viewer/PdfView.h"

#include "base/HandlerGuard.h"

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

PrintCommands::PrintCommands(AppContext &ctx, PdfView &viewer, PrintFlow::List list,
                             PrintFlow::Recorder record)
    : m_printer(std::make_unique<PdfPrinter>()),
      m_commands(std::make_unique<ViewerCommands>(viewer, *m_printer)),
      m_flow(std::make_unique<PrintFlow>(ctx, *m_commands, std::move(list), std::move(record)))
{
    m_commands->ctx = &ctx;
}

PrintCommands::~PrintCommands() = default;
