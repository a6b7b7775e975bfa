/*
 * Gives the path of a customer's offline folder, making the folder on request.
 */
#include "session/OfflineFolder.h"

#include "base/AppState.h"
#include "base/LocalPaths.h"

namespace OfflineFolder {

QString path(const AppState &state, bool make)
{
    const QString name = QStringLiteral("offline_") + state.customerId;
    if (state.customerId.isEmpty() || state.dataFolder.isEmpty() || !LocalPaths::isSafeName(name))
        return {};
    // Without make the folder returned need not exist.
    return make ? LocalPaths::ensureFolder(state.dataFolder, name) : LocalPaths::resolve(state.dataFolder, name);
}

} // namespace OfflineFolder
