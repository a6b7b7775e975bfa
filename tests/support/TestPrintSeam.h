#pragma once
// Answers the print dialogs as a person would: picks a printer (a CUPS
// queue, or a PDF file), a range, or cancels. Counts what was asked.

#include "ui/PrintDialogSeam.h"

#include <QPrinter>

class TestPrintSeam : public PrintDialogSeam
{
public:
    QString queue;      // CUPS queue to pick
    QString outputFile; // else: print to this PDF file
    bool acceptPrint = true;
    bool acceptSetup = true;
    QPrinter::PrintRange range = QPrinter::AllPages;
    int from = 0, to = 0;
    int resolution = 0; // 0: the printer's own

    int dialogs = 0;
    int setups = 0;
    int lastPageCount = 0;

    bool printDialog(QPrinter &printer, int pageCount, QWidget *) override
    {
        ++dialogs;
        lastPageCount = pageCount;
        choose(printer);
        printer.setPrintRange(range);
        printer.setFromTo(range == QPrinter::PageRange ? from : 0, range == QPrinter::PageRange ? to : 0);
        return acceptPrint;
    }
    bool printerSetup(QPrinter &printer, QWidget *) override
    {
        ++setups;
        choose(printer);
        return acceptSetup;
    }

private:
    void choose(QPrinter &printer)
    {
        if (!outputFile.isEmpty()) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(outputFile);
        } else {
            printer.setOutputFormat(QPrinter::NativeFormat);
            printer.setPrinterName(queue);
        }
        if (resolution > 0)
            printer.setResolution(resolution);
    }
};
