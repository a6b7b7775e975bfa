#pragma once
// The main window's printing: the printer behind the viewer's print
// commands and the print flow of SpeedButton2 / Skrivut1 over that viewer.

#include "session/PrintFlow.h"

#include <memory>

struct AppContext;
class LmvQuery;
class PdfPrinter;
class PrintMarks;
class PdfView;

class PrintCommands
{
public:
    // Becomes the viewer's print handler until destroyed.
    PrintCommands(AppContext &ctx, PdfView &viewer, PrintMarks &marks, LmvQuery &ADQuery_AddPrint,
                  PrintFlow::List list);
    ~PrintCommands();
    PrintCommands(const PrintCommands &) = delete;
    PrintCommands &operator=(const PrintCommands &) = delete;

    PdfPrinter &printer() { return *m_printer; }
    PrintFlow &flow() { return *m_flow; }

private:
    class ViewerCommands;

    PdfView &m_viewer;
    std::unique_ptr<PdfPrinter> m_printer;
    std::unique_ptr<ViewerCommands> m_commands;
    std::unique_ptr<PrintFlow> m_flow;
};
