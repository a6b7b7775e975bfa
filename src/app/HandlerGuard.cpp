#include "app/HandlerGuard.h"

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
    g_ending = false;
}
} // namespace HandlerGuard
