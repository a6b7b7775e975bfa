#pragma once
// Records a print that was done: a mark in the print-mark file, a row in the
// store database's print records, then the upload of the marks. Only a local
// copy built on the server's may replace the server's; otherwise the mark
// stays pending for a later upload.
//
// A row the database does not take (it cannot be reached, or the insert
// fails) goes to the print journal instead, and the print is reported as
// saved for later, never as recorded. sendJournal sends the journal in order
// at the next contact: a row already in the database (found by store,
// customer, publication and time of the print) is not inserted again, and an
// entry leaves only once its row is in and its mark is on the server, so a
// run that ends at any point sends no row or mark twice.
//
// Errors that lose nothing are values; one that would lose a print (the
// journal cannot be written) is raised (LmvError), as are the upload's
// errors of a print whose row was recorded.

#include "session/PrintJournal.h"
#include "session/PrintRecord.h"

#include <QCoreApplication>
#include <functional>

struct AppContext;
class PrintMarks;
class ServiceDatabase;

class PrintRecorder
{
    Q_DECLARE_TR_FUNCTIONS(PrintRecorder)

public:
    // database: the service's databases, opened on first use (raises
    // DatabaseError when they cannot be); databaseLost: their connection
    // broke, the next use opens them afresh.
    PrintRecorder(AppContext &ctx, PrintMarks &marks, std::function<ServiceDatabase &()> database,
                  std::function<void()> databaseLost = {});

    PrintOutcome record(const PrintRecord &print);

    // What sendJournal did.
    struct Replay
    {
        int waiting = 0;       // entries in the journal before
        int sent = 0;          // rows that reached the database now
        int left = 0;          // entries still in the journal after
        int unreadable = 0;    // lines of the journal that are no entry
        bool marksSent = true; // no mark of the identity in use is left pending
        QString failure;       // why entries were left; empty when none was left for a failure
    };
    Replay sendJournal();

    PrintJournal journal() const;

    // "Utskriften är sparad och skickas när tjänsten svarar."
    static QString savedForLaterText();

private:
    AppContext &m_ctx;
    PrintMarks &m_marks;
    std::function<ServiceDatabase &()> m_database;
    std::function<void()> m_databaseLost;
};
