/*
 * Turns Qt's wrong-thread warnings into a fatal error. failOnThem() installs handler() and keeps
 * the handler it replaced; handler() passes each message on to that one, raised to fatal first
 * when a warning or critical matches a known text.
 */
#include "ThreadWarnings.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

// Atomic because messages can arrive on any thread.
std::atomic<QtMessageHandler> previous{nullptr};

bool isThreadAffinity(const QString &message)
{
    static const char *const Texts[] = {
        "different thread",
        "Cannot create children",
        "QObject::killTimer: Timers cannot be stopped from another thread",
        "QObject::startTimer: Timers cannot be started from another thread",
    };
    for (const char *t : Texts) {
        if (message.contains(QLatin1String(t)))
            return true;
    }
    return false;
}

void forward(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (QtMessageHandler h = previous.load())
        h(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if ((type == QtWarningMsg || type == QtCriticalMsg) && isThreadAffinity(message)) {
        // The test library records it as the running test's failure and
        // closes its log; the process ends as after any fatal error.
        forward(QtFatalMsg, context,
                QStringLiteral("Qt object used from a thread it does not belong to: ") + message);
        // Reached when the earlier handler returns, as the stderr fallback does.
        std::abort();
    }
    forward(type, context, message);
}

} // namespace

void ThreadWarnings::failOnThem()
{
    // On a repeated call the current handler is already this one; storing it would make forward()
    // call handler() endlessly.
    const QtMessageHandler current = qInstallMessageHandler(handler);
    if (current != handler)
        previous = current;
}
