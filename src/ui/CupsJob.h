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

private:
    QByteArray m_queue;
    QByteArray m_instance;
    QList<QPair<QByteArray, QByteArray>> m_options;
};
