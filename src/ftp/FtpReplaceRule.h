#pragma once
// When a download replaces a local copy and when an upload replaces the
// server's copy. Time stamps are compared in UTC.

#include <QDateTime>

namespace FtpReplaceRule {

// No local copy; or the local copy is empty and the remote one is not (an
// unknown remote size counts as not empty); or the remote copy is newer by
// more than the tolerance.
bool shouldDownload(bool localExists, qint64 localSize, const QDateTime &localTime, qint64 remoteSize,
                    const QDateTime &remoteTime, int toleranceSeconds);

// No server copy; or the server's copy is empty and the local file is not; or
// the local file is newer by more than the tolerance. An unknown server time
// of an existing, non-empty copy cannot be judged: the file is sent.
bool shouldUpload(bool remoteExists, qint64 remoteSize, const QDateTime &remoteTime, qint64 localSize,
                  const QDateTime &localTime, int toleranceSeconds);

} // namespace FtpReplaceRule
