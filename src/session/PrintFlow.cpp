#include "session/PrintFlow.h"

#include "base/AppContext.h"
#include "base/Fields.h"
#include "db/LmvQuery.h"
#include "session/PrintMarks.h"

#include <QFileInfo>

PrintFlow::PrintFlow(AppContext &ctx, Viewer &viewer, PrintMarks &marks, LmvQuery &ADQuery_AddPrint,
                     List list)
    : m_ctx(ctx), m_viewer(viewer), m_marks(marks), m_addPrint(ADQuery_AddPrint), m_list(std::move(list))
{
}

QString PrintFlow::PageList(int n, const std::function<bool(int)> &selected)
{
    QString list;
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
    const AppState &s = m_ctx.state;

    // 1.
    int tab = m_list.selectedTab ? m_list.selectedTab() : 0;

    // 2-3.
    const int n = m_viewer.GetPageCount();
    const QString pageList = PageList(n, [this](int i) { return m_viewer.PageSelected(i); });
    const int k = m_viewer.PageSelectionCount();

    // The record names the document that is printed: the window keeps
    // running while the printer works, so both are taken before.
    const QString printed = QFileInfo(m_viewer.FileName()).fileName();
    const QString addName = m_list.currentName ? m_list.currentName() : QString();

    // 4-5.
    int result = 0;
    if (k == 0) {
        result = m_viewer.PrintDialog();
    } else {
        m_viewer.PrinterSetup();
        result = m_viewer.Print(pageList);
    }
    if (result <= 0)
        return;
    const QDateTime printDate = m_ctx.now();

    // 6-7.
    m_marks.addMark(printed);
    qint64 size = m_marks.localSize();

    // 8.
    if (k == 0)
        insertPrintRecord(s.customerId, s.storeId, s.storeName, QString::number(n), addName, s.country,
                    printDate, true, n, n);
    else
        insertPrintRecord(s.customerId, s.storeId, s.storeName, pageList, addName, s.country, printDate,
                    false, pageListCount(pageList), n);

    // 9. Only a local copy built on the server's may replace it; otherwise
    // the mark stays pending for a later upload.
    if (!m_marks.serverCopyFetched())
        size = m_marks.refreshBeforeUpload() ? m_marks.localSize() : 0;
    if (size > 0)
        m_marks.upload(size);

    // 10.
    if (m_list.rebuild)
        m_list.rebuild(tab);
}

void PrintFlow::insertPrintRecord(const QString &CID, const QString &StoreId, const QString &StoreName,
                            const QString &PrintPage, const QString &AddName, const QString &Country,
                            const QDateTime &PrintDate, bool Hole, int TotPrinted, int TotPages)
{
    if (!m_addPrint.Active())
        m_addPrint.Open();
    m_addPrint.Append();
    try {
        m_addPrint.SetField(QStringLiteral("AP_CID"), CID);
        m_addPrint.SetField(QStringLiteral("AP_StoreId"), StoreId);
        m_addPrint.SetField(QStringLiteral("AP_StoreName"), StoreName);
        m_addPrint.SetField(QStringLiteral("AP_PrintDate"), PrintDate);
        m_addPrint.SetField(QStringLiteral("AP_PrintPage"), PrintPage);
        m_addPrint.SetField(QStringLiteral("AP_HolePage"), Hole);
        m_addPrint.SetField(QStringLiteral("AP_TotNoPages"), TotPages);
        m_addPrint.SetField(QStringLiteral("AP_PrintedNoPages"), TotPrinted);
        m_addPrint.SetField(QStringLiteral("AP_AddName"), AddName);
        m_addPrint.SetField(QStringLiteral("AP_Country"), Country);
        m_addPrint.Post();
    } catch (...) {
        m_addPrint.Cancel(); // the next print starts with a fresh record
        throw;
    }
}
