#pragma once
// Printer and print-job states in the clerk's words: what CUPS reports as
// keywords ("media-empty-error", "toner-low-warning") said in the interface
// language, for the printer state line, the question before printing to a
// stopped queue and the end of a followed job.

#include "ui/CupsJob.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

class PrinterStateText
{
    Q_DECLARE_TR_FUNCTIONS(PrinterStateText)

public:
    // One reason, its severity suffix dropped; an unknown keyword as it is.
    static QString reason(const QString &keyword);
    // "stoppad, papperet är slut"; empty when there is nothing to say.
    static QString describe(const CupsJob::QueueState &state);
    // The state line: empty when the queue is ready and has no reasons.
    static QString line(const QString &queue, const CupsJob::QueueState &state);
    // Asked before printing to a queue that is not ready.
    static QString confirmNotReady(const QString &queue, const CupsJob::QueueState &state);

    // The printed pages (0-based): "sidorna 2, 5-7", or "alla 12 sidor"
    // when they are all of the document's.
    static QString pages(const QList<int> &pages, int pageCount);
    // A followed job's end, for the activity log and the status line.
    static QString jobEnded(const QString &publication, const QString &pages, const CupsJob::JobState &state);
    // Asked when a job did not come out: names the publication and pages.
    static QString askReprint(const QString &publication, const QString &pages, const CupsJob::JobState &state);
    // A print again that could not be queued.
    static QString reprintFailed(const QString &why);
};
