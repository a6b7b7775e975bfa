#pragma once
// Hands a finished print file to a CUPS queue with the settings chosen for
// the printer (copies, collation, sides, paper and the queue's own options
// from the print dialog). Printing through a file that is handed over only
// when complete is what makes a cancelled print leave nothing in the queue.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class QPrinter;

class CupsJob
{
public:
    // True when this build talks to CUPS and the printer is one of its queues.
    static bool handles(const QPrinter &printer);

    // Takes the queue and its settings from the printer.
    explicit CupsJob(const QPrinter &printer);
    // Queues the PDF file; the job id (above 0), or 0 with *error set.
    // Touches no Qt object, so it may run on a thread of its own.
    int submit(const QString &pdfFile, const QString &title, QString *error) const;

private:
    QByteArray m_queue;
    QByteArray m_instance;
    QList<QPair<QByteArray, QByteArray>> m_options;
};
