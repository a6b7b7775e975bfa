#pragma once
// The print button's flow (also the menu's "Skriv ut..."): prints the
// document shown in the viewer, the marked pages or, through the print
// dialog, the whole document, and hands every print that the viewer reports
// as done to the recorder (PrintRecorder: the mark, the print row, the upload
// of the marks, then the list rebuilt for the tab that was selected). A
// cancelled or failed print leaves no trace.

#include "session/PrintRecord.h"

#include <QString>
#include <functional>

struct AppContext;

class PrintFlow
{
public:
    // What the flow asks of the viewer (its numbered commands).
    class Viewer
    {
    public:
        virtual ~Viewer() = default;
        virtual int pageCount() = 0;
        virtual bool isPageSelected(int index) = 0; // 0-based
        virtual int selectedPageCount() = 0;
        // Printing ends by done(result): above 0 printed, 0 cancelled, below 0 failed.
        using Done = std::function<void(int result)>;
        virtual void printDialog(Done done) = 0; // the print dialog, then printing
        virtual int printerSetup() = 0;          // the printer set-up before a selection is printed
        virtual void print(const QString &pageList, Done done) = 0; // "7,5,2,"
        // The viewer's current file, with its folder.
        virtual QString fileName() const = 0;
    };

    // What it asks of the publication list.
    struct List
    {
        std::function<int()> selectedTab;     // the status tabs' index
        std::function<QString()> currentName; // column 0 of the current row
    };
    // Records a print that was done.
    using Recorder = std::function<void(const PrintRecord &)>;

    PrintFlow(AppContext &ctx, Viewer &viewer, List list, Recorder record);

    void onPrintClicked();
    void onPrintMenuClicked() { onPrintClicked(); }

    // The marked pages of n, highest first, each followed by "," ("7,5,2,").
    static QString PageList(int n, const std::function<bool(int)> &selected);
    // Entries of a page list, counted with the field splitter.
    static int pageListCount(QString pageList);

private:
    AppContext &m_ctx;
    Viewer &m_viewer;
    List m_list;
    Recorder m_record;
};
