#pragma once
// The print dialogs are answered by a person: this seam lets tests answer
// them. The desktop's dialogs are the default.

#include <QCoreApplication>

class QPrinter;
class QWidget;

class PrintDialogSeam
{
public:
    virtual ~PrintDialogSeam() = default;
    // The print dialog for a document of pageCount pages: printer, range and
    // copies, written into printer. False when the person cancels.
    virtual bool printDialog(QPrinter &printer, int pageCount, QWidget *parent) = 0;
    // Printer and settings for the selection print that follows. False when
    // the person cancels.
    virtual bool printerSetup(QPrinter &printer, QWidget *parent) = 0;
};

// The desktop's print dialog (QPrintDialog), modal.
class QtPrintDialogSeam : public PrintDialogSeam
{
    Q_DECLARE_TR_FUNCTIONS(PrintDialogSeam)

public:
    bool printDialog(QPrinter &printer, int pageCount, QWidget *parent) override;
    bool printerSetup(QPrinter &printer, QWidget *parent) override;
};
