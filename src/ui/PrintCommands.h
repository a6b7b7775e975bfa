#pragma once
// The main window's printing: the printer and the print flow of the print
// button and the "Skriv ut..." menu item over the viewer.

#include "session/PrintFlow.h"

#include <memory>

struct AppContext;
class PdfPrinter;
class PdfView;

class PrintCommands
{
public:
    // Becomes the viewer's print handler until destroyed.
    PrintCommands(AppContext &ctx, PdfView &viewer, PrintFlow::List list, PrintFlow::Recorder record);
    ~PrintCommands();
    PrintCommands(const PrintCommands &) = delete;
    PrintCommands &operator=(const PrintCommands &) = delete;

    PdfPrinter &printer() { return *m_printer; }
    PrintFlow &flow() { return *m_flow; }

private:
    class ViewerCommands;

    std::unique_ptr<PdfPrinter> m_printer;
    std::unique_ptr<ViewerCommands> m_commands;
    std::unique_ptr<PrintFlow> m_flow;
};
