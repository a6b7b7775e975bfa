#pragma once
// What the viewer's three print commands do. The printing subsystem supplies
// it (PdfView::setPrintHandler); without one the commands report 0, i.e.
// nothing printed.

#include <QString>

class PdfView;

class PdfViewPrintHandler
{
public:
    virtual ~PdfViewPrintHandler() = default;
    // COMPDF_PrintDialog: the print dialog, then printing. Above 0 = printed.
    virtual int PrintDialog(PdfView &viewer) = 0;
    // COMPDF_PrinterSetup: printer set-up before a selection is printed.
    virtual int PrinterSetup(PdfView &viewer) = 0;
    // COMPDF_Print: the listed pages, 1-based, each followed by "," ("7,5,2,").
    // Above 0 = printed.
    virtual int Print(PdfView &viewer, const QString &pageList) = 0;
};
