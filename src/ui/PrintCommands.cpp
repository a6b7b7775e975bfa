#include "ui/PrintCommands.h"

#include "viewer/PdfView.h"
#include "ui/PdfPrinter.h"

// The flow reaches the viewer only through its numbered commands.
class PrintCommands::ViewerCommands : public PrintFlow::Viewer
{
public:
    explicit ViewerCommands(PdfView &viewer) : m_v(viewer) {}

    int GetPageCount() override { return m_v.CommandEx(PdfView::COMPDF_GetPageCount, 0); }
    bool PageSelected(int index) override
    {
        return m_v.CommandEx(PdfView::COMPDF_PageSelectionGet, index) == 1;
    }
    int PageSelectionCount() override { return m_v.CommandEx(PdfView::COMPDF_PageSelectionCount, 0); }
    int PrintDialog() override { return m_v.CommandEx(PdfView::COMPDF_PrintDialog, 0); }
    int PrinterSetup() override { return m_v.CommandEx(PdfView::COMPDF_PrinterSetup, 0); }
    int Print(const QString &pageList) override { return m_v.CommandStr(PdfView::COMPDF_Print, pageList); }
    QString FileName() const override { return m_v.FileName(); }

private:
    PdfView &m_v;
};

PrintCommands::PrintCommands(AppContext &ctx, PdfView &viewer, PrintMarks &marks,
                             LmvQuery &ADQuery_AddPrint, PrintFlow::List list)
    : m_viewer(viewer), m_printer(std::make_unique<PdfPrinter>()),
      m_commands(std::make_unique<ViewerCommands>(viewer)),
      m_flow(std::make_unique<PrintFlow>(ctx, *m_commands, marks, ADQuery_AddPrint, std::move(list)))
{
    m_viewer.setPrintHandler(m_printer.get());
}

PrintCommands::~PrintCommands()
{
    if (m_viewer.printHandler() == m_printer.get())
        m_viewer.setPrintHandler(nullptr);
}
