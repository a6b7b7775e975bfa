#pragma once
// The server's side of adding and removing tracks: the standard track's
// track file sent, fetched or published afresh, and a new track's image and
// group list fetched. Run on the session's engine.

#include <QString>
#include <QStringList>

class SessionCore;

namespace TrackEdits {

// The local track file sent to remoteFolder, under the spelling the server
// already holds it in (remoteName when it holds none), then the track image
// and the group list of customerId (groupFolder on the server).
void sendAdded(SessionCore &core, const QString &localFile, const QString &remoteFolder, const QString &remoteName,
               const QString &customerId, const QString &groupFolder);

// The query connection first, so that a server out of reach leaves
// everything as it was; then the file written afresh with lines; then the
// server's copy replaced and confirmed by its size, or deleted, in every
// spelling the server holds, when no line is left. True when the server's
// copy is known to be the local one (or gone); *written once the local file
// is written. A file that cannot be written raises LmvError.
bool publish(SessionCore &core, const QString &localFile, const QStringList &lines, const QString &remoteFolder,
             const QString &name, bool *written);

} // namespace TrackEdits
