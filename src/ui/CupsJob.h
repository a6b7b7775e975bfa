#pragma once
// Hands a finished print file to a CUPS queue with the settings chosen for
// the printer (copies, collation, sides, paper and the queue's own options
// from the print dialog). Printing through a file that is handed over only
// when complete is what makes a cancelled print leave nothing in the queue.
// The publication's own PDF goes as it is where the queue takes PDF, the
// pages to print named by page-ranges.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QPrinter;

class CupsJob
{
public:
    // A queue as the scheduler reports it. Reasons are CUPS's keywords
    // ("media-empty-error", "paused"); "none" is left out.
    struct QueueState
    {
        enum State { Unknown, Idle, Processing, Stopped };
        State state = Unknown;
        bool accepting = true;
        QStringList reasons;
        QString message; // the scheduler's own words, often empty
        // Nothing known against printing now. An unknown state is not held
        // against the queue: the scheduler may simply not say.
        bool ready() const { return state != Stopped && accepting && !hasErrors(); }
        bool hasErrors() const;
    };
    // A submitted job. The ended states are final.
    struct JobState
    {
        enum State { Unknown, Pending, Held, Processing, Stopped, Cancelled, Aborted, Completed };
        State state = Unknown;
        QStringList reasons;
        bool ended() const { return state == Cancelled || state == Aborted || state == Completed; }
    };

    // Asks the scheduler; blocking, so never on the window's thread.
    static QueueState queueState(const QString &queue);
    static JobState jobState(int jobId);

    // True when this build talks to CUPS and the printer is one of its queues.
    static bool handles(const QPrinter &printer);

    // Takes the queue and its settings from the printer.
    explicit CupsJob(const QPrinter &printer);
    // Adds a job option (after those taken from the printer, so it wins).
    void addOption(const QByteArray &name, const QByteArray &value) { m_options.append({name, value}); }
    // Queues the PDF file; the job id (above 0), or 0 with *error set.
    // Touches no Qt object, so it may run on a thread of its own.
    int submit(const QString &pdfFile, const QString &title, QString *error) const;

    // The document formats the queue says it prints; empty when it cannot
    // be asked.
    QStringList documentFormats() const;
    // Whether a queue printing these formats can be handed a PDF as it is.
    static bool takesPdf(const QStringList &formats);
    // The pages (0-based, any order, repeats allowed) as page-ranges, each
    // page once in page order, runs joined: {6,4,1,2} -> "2-3,5,7".
    static QByteArray pageRanges(const QList<int> &pages);

    // The queue's name without an instance.
    QString queue() const { return QString::fromLocal8Bit(m_queue); }

private:
    QByteArray m_queue;
    QByteArray m_instance;
    QList<QPair<QByteArray, QByteArray>> m_options;
};
