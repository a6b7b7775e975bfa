#include "session/PrintRecorder.h"

#include "base/AppContext.h"
#include "db/ServiceDatabase.h"
#include "session/PrintFlow.h"
#include "session/PrintMarks.h"

PrintRecorder::PrintRecorder(AppContext &ctx, PrintMarks &marks, ServiceDatabase &db)
    : m_ctx(ctx), m_marks(marks), m_db(db)
{
}

void PrintRecorder::record(const PrintRecord &print)
{
    const AppState &s = m_ctx.state;

    // 6-7.
    m_marks.addMark(print.printedFile);
    qint64 size = m_marks.localSize();

    // 8. A print through the dialog records the whole document, whatever
    // range was chosen there.
    PrintRow row;
    row.customerId = s.customerId;
    row.storeId = s.storeId;
    row.storeName = s.storeName;
    row.printDate = print.printDate;
    row.wholeDocument = print.wholeDocument;
    row.totalPages = print.pageCount;
    row.publicationName = print.addName;
    row.country = s.country;
    if (print.wholeDocument) {
        row.pages = QString::number(print.pageCount);
        row.printedPages = print.pageCount;
    } else {
        row.pages = print.pageList;
        row.printedPages = PrintFlow::pageListCount(print.pageList);
    }
    m_db.insertPrint(row);

    // 9. Only a local copy built on the server's may replace it; otherwise
    // the mark stays pending for a later upload.
    if (!m_marks.serverCopyFetched())
        size = m_marks.refreshBeforeUpload() ? m_marks.localSize() : 0;
    if (size > 0)
        m_marks.upload(size);
}
