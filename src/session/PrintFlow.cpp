/*
 * Runs a print from the click to the recorder. onPrintClicked() notes the tab, the page selection
 * and the names, starts the viewer's printing and leaves the rest to a callback, which completes
 * the record and hands it on.
 */
#include "session/PrintFlow.h"

#include "base/AppContext.h"
#include "base/Fields.h"

#include <QFileInfo>

PrintFlow::PrintFlow(AppContext &ctx, Viewer &viewer, List list, Recorder record)
    : m_ctx(ctx), m_viewer(viewer), m_list(std::move(list)), m_record(std::move(record))
{
}

QString PrintFlow::PageList(int n, const std::function<bool(int)> &selected)
{
    QString list;
    // Counts down for the highest page first and turns 0-based indexes into page numbers: indexes
    // 1, 4 and 6 give "7,5,2,".
    for (int i = n - 1; i >= 0; --i) {
        if (selected(i))
            list += QString::number(i + 1) + QLatin1Char(',');
    }
    return list;
}

int PrintFlow::pageListCount(QString pageList)
{
    int count = 0;
    while (!pageList.isEmpty()) {
        takeField(pageList, QStringLiteral(","));
        ++count;
    }
    return count;
}

void PrintFlow::onPrintClicked()
{
    PrintRecord print;

    // 1.
    print.tab = m_list.selectedTab ? m_list.selectedTab() : 0;

    // 2-3.
    const int n = m_viewer.pageCount();
    const QString pageList = PageList(n, [this](int i) { return m_viewer.isPageSelected(i); });
    const int k = m_viewer.selectedPageCount();

    // The record names the document that is printed: the window keeps
    // running while the printer works, so both are taken before.
    print.printedFile = QFileInfo(m_viewer.fileName()).fileName();
    print.addName = m_list.currentName ? m_list.currentName() : QString();

    // 4-5; 6-10 once the printer has done its part.
    auto printed = [this, print, n, k, pageList](int result) mutable {
        // May run after onPrintClicked() has returned: the values are copies, but the flow itself
        // is captured by pointer and must still exist.
        if (result <= 0)
            return;
        print.printDate = m_ctx.now();
        print.wholeDocument = k == 0;
        print.pageList = k == 0 ? QString() : pageList;
        print.pageCount = n;
        if (m_record)
            m_record(print);
    };
    if (k == 0) {
        m_viewer.printDialog(printed);
    } else {
        m_viewer.printerSetup();
        m_viewer.print(pageList, printed);
    }
}
