#include "session/PrintRecorder.h"

#include "base/AppContext.h"
#include "db/LmvQuery.h"
#include "session/PrintFlow.h"
#include "session/PrintMarks.h"

PrintRecorder::PrintRecorder(AppContext &ctx, PrintMarks &marks, LmvQuery &ADQuery_AddPrint)
    : m_ctx(ctx), m_marks(marks), m_addPrint(ADQuery_AddPrint)
{
}

void PrintRecorder::record(const PrintRecord &print)
{
    const AppState &s = m_ctx.state;

    // 6-7.
    m_marks.addMark(print.printedFile);
    qint64 size = m_marks.localSize();

    // 8.
    const int n = print.pageCount;
    if (print.wholeDocument)
        insertPrintRecord(s.customerId, s.storeId, s.storeName, QString::number(n), print.addName, s.country,
                          print.printDate, true, n, n);
    else
        insertPrintRecord(s.customerId, s.storeId, s.storeName, print.pageList, print.addName, s.country,
                          print.printDate, false, PrintFlow::pageListCount(print.pageList), n);

    // 9. Only a local copy built on the server's may replace it; otherwise
    // the mark stays pending for a later upload.
    if (!m_marks.serverCopyFetched())
        size = m_marks.refreshBeforeUpload() ? m_marks.localSize() : 0;
    if (size > 0)
        m_marks.upload(size);
}

void PrintRecorder::insertPrintRecord(const QString &CID, const QString &StoreId, const QString &StoreName,
                                      const QString &PrintPage, const QString &AddName,
                                      const QString &Country, const QDateTime &PrintDate, bool Hole,
                                      int TotPrinted, int TotPages)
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
