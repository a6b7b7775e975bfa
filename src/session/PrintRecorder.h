#pragma once
// Records a print that was done: a mark in the print-mark file, a row in
// Lumivara_AddPrint, then the upload of the marks. Only a local copy built on
// the server's may replace the server's; otherwise the mark stays pending
// for a later upload. Errors are raised (LmvError, DatabaseError).

#include "session/PrintRecord.h"

#include <QDateTime>
#include <QString>

struct AppContext;
class LmvQuery;
class PrintMarks;

class PrintRecorder
{
public:
    PrintRecorder(AppContext &ctx, PrintMarks &marks, LmvQuery &ADQuery_AddPrint);

    void record(const PrintRecord &print);

    // Inserts one print row.
    void insertPrintRecord(const QString &CID, const QString &StoreId, const QString &StoreName,
                           const QString &PrintPage, const QString &AddName, const QString &Country,
                           const QDateTime &PrintDate, bool Hole, int TotPrinted, int TotPages);

private:
    AppContext &m_ctx;
    PrintMarks &m_marks;
    LmvQuery &m_addPrint;
};
