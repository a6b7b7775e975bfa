#pragma once
// Records a print that was done: a mark in the print-mark file, a row in the
// store database's print records, then the upload of the marks. Only a local
// copy built on the server's may replace the server's; otherwise the mark
// stays pending for a later upload. Errors are raised (LmvError,
// DatabaseError).

#include "session/PrintRecord.h"

struct AppContext;
class PrintMarks;
class ServiceDatabase;

class PrintRecorder
{
public:
    PrintRecorder(AppContext &ctx, PrintMarks &marks, ServiceDatabase &db);

    void record(const PrintRecord &print);

private:
    AppContext &m_ctx;
    PrintMarks &m_marks;
    ServiceDatabase &m_db;
};
