#pragma once
// The edge of every event handler: an LmvError (or any other exception) ends
// the handler and is shown in the standard error box, after which the
// program goes on; ProgramEnd closes the application. No exception ever
// crosses the event loop.

#include "base/AppContext.h"
#include "base/LmvError.h"

#include <QCoreApplication>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcHandler)

namespace HandlerGuard {

// Set once the program has been asked to end; later handlers do nothing.
bool ending();
void requestEnd(int code);
// For tests that start several programs in one process.
void reset();

template<typename F>
bool run(AppContext &ctx, F &&handler)
{
    if (ending())
        return false;
    try {
        handler();
        return true;
    } catch (const ProgramEnd &e) {
        requestEnd(e.code());
    } catch (const LmvError &e) {
        qCWarning(lcHandler, "%s", qPrintable(e.text()));
        if (ctx.prompt)
            ctx.prompt->error(e.text());
    } catch (const std::exception &e) {
        qCWarning(lcHandler, "%s", e.what());
        if (ctx.prompt)
            ctx.prompt->error(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace HandlerGuard
