#include "base/HandlerGuard.h"

#include <QTimer>

Q_LOGGING_CATEGORY(lcHandler, "lumivara.handler")

namespace {
bool g_ending = false;
}

namespace HandlerGuard {

bool ending()
{
    return g_ending;
}

void requestEnd(int code)
{
    g_ending = true;
    // Leaves nested loops (modal boxes) and then the main loop.
    QCoreApplication::exit(code);
}

} // namespace HandlerGuard

namespace HandlerGuard {
void reset()
{
    if (g_ending) {
        // exit() leaves every later event loop returning at once until the
        // application loop runs again; run it for one pass to clear that.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
    }
    g_ending = false;
}
} // namespace HandlerGuard
