/*
 * Runs the desktop's print dialog in two forms, one where a page range can be picked and one for
 * pages settled beforehand; both block until answered and leave the choices in the caller's
 * QPrinter.
 */
#include "ui/PrintDialogSeam.h"

#include <QPrintDialog>
#include <QPrinter>

bool QtPrintDialogSeam::printDialog(QPrinter &printer, int pageCount, QWidget *parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(tr("Skriv ut"));
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCurrentPage | QAbstractPrintDialog::PrintCollateCopies |
                      QAbstractPrintDialog::PrintShowPageSize);
    // The range fields count from 1, so a 12-page document offers 1 to 12.
    dialog.setMinMax(1, pageCount);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    return dialog.exec() == QDialog::Accepted;
}

bool QtPrintDialogSeam::printerSetup(QPrinter &printer, QWidget *parent)
{
    // The pages are already chosen: no range here.
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(tr("Skrivarinställningar"));
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintCollateCopies |
                      QAbstractPrintDialog::PrintShowPageSize);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    return dialog.exec() == QDialog::Accepted;
}
