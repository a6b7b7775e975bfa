#pragma once
// The PDF queue of the "cups" CTest fixture (tests/support/cups-ctl.sh): its
// scheduler's socket, the queue name and the folder the printed PDFs land in.
//
//   CupsTestQueue cups;
//   QString why;
//   if (!cups.open(&why)) QSKIP / QFAIL (cups.unavailable() tells which)
//   const QStringList before = cups.outputs();
//   ... print to cups.queue() ...
//   const QString pdf = cups.waitForNewOutput(before);

#include <QString>
#include <QStringList>

class CupsTestQueue
{
public:
    // Reads the fixture's state and points this process's CUPS clients
    // (Qt's and libcups) at its scheduler; call before the first QPrinter.
    // False with *why when there is no queue to print to.
    bool open(QString *why);
    // True when the fixture ran but found it cannot run cupsd here (not
    // root, CUPS or cups-pdf not installed): a reason to skip, not a failure.
    bool unavailable() const { return m_unavailable; }

    QString server() const { return m_server; }
    QString queue() const { return m_queue; }
    QString outFolder() const { return m_out; }

    // Jobs the queue has taken so far, finished or not.
    int jobCount() const;
    // True while a job is waiting or printing.
    bool busy() const;
    // The PDFs printed so far.
    QStringList outputs() const;
    // Waits until the queue is idle and a PDF not in `before` has appeared;
    // its path, or empty on timeout.
    QString waitForNewOutput(const QStringList &before, int timeoutMs = 120000) const;
    // Waits until the queue is idle.
    bool waitIdle(int timeoutMs = 60000) const;

private:
    QString lpstat(const QStringList &args) const;

    QString m_server;
    QString m_queue;
    QString m_out;
    bool m_unavailable = false;
};

// In a suite that holds m_cups, m_haveCups and m_noCups: skips the test where
// the machine has no CUPS at all, fails it where the queue could not start.
#define REQUIRE_CUPS()                                                                                       \
    do {                                                                                                     \
        if (!m_haveCups) {                                                                                   \
            if (m_cups.unavailable())                                                                        \
                QSKIP(qPrintable(m_noCups));                                                                 \
            QFAIL(qPrintable(m_noCups));                                                                     \
        }                                                                                                    \
    } while (0)
