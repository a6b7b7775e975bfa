#pragma once
// The print button's flow (SpeedButton2Click, also the menu's "Skriv ut..."):
// prints the document shown in the viewer, the marked pages or, through the
// print dialog, the whole document, and records every print that the viewer
// reports as done: a mark in the print-mark file, a row in
// Lumivara_AddPrint, the upload of the marks and the list rebuilt for the
// tab that was selected. A cancelled or failed print leaves no trace.
//
// Errors that end the flow are raised (LmvError, DatabaseError); the
// window's handler edge shows them.

#include <QDateTime>
#include <QString>
#include <functional>

struct AppContext;
class LmvQuery;
class PrintMarks;

class PrintFlow
{
public:
    // What the flow asks of the viewer (its numbered commands).
    class Viewer
    {
    public:
        virtual ~Viewer() = default;
        virtual int GetPageCount() = 0;                 // COMPDF_GetPageCount
        virtual bool PageSelected(int index) = 0;       // COMPDF_PageSelectionGet, 0-based
        virtual int PageSelectionCount() = 0;           // COMPDF_PageSelectionCount
        virtual int PrintDialog() = 0;                  // COMPDF_PrintDialog; above 0 = printed
        virtual int PrinterSetup() = 0;                 // COMPDF_PrinterSetup
        virtual int Print(const QString &pageList) = 0; // COMPDF_Print; above 0 = printed
        // The viewer's current file, with its folder.
        virtual QString FileName() const = 0;
    };

    // What it asks of the publication list.
    struct List
    {
        std::function<int()> selectedTab;       // TabSet1's index
        std::function<QString()> currentName;   // column 0 of the current row
        std::function<void(int &)> rebuild; // rebuild for a tab
    };

    PrintFlow(AppContext &ctx, Viewer &viewer, PrintMarks &marks, LmvQuery &ADQuery_AddPrint, List list);

    void onPrintClicked();
    void onPrintMenuClicked() { onPrintClicked(); }

    // Inserts one print record.
    void insertPrintRecord(const QString &CID, const QString &StoreId, const QString &StoreName,
                     const QString &PrintPage, const QString &AddName, const QString &Country,
                     const QDateTime &PrintDate, bool Hole, int TotPrinted, int TotPages);

    // The marked pages of n, highest first, each followed by "," ("7,5,2,").
    static QString PageList(int n, const std::function<bool(int)> &selected);
    // Entries of a page list, counted with the field splitter.
    static int pageListCount(QString pageList);

private:
    AppContext &m_ctx;
    Viewer &m_viewer;
    PrintMarks &m_marks;
    LmvQuery &m_addPrint;
    List m_list;
};
