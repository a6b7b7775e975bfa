/*
 * Decides from existence, size and time stamp whether a copy is replaced; the tests run in order
 * and the first that applies settles it.
 */
#include "ftp/FtpReplaceRule.h"

namespace FtpReplaceRule {

bool shouldDownload(bool localExists, qint64 localSize, const QDateTime &localTime, qint64 remoteSize,
                    const QDateTime &remoteTime, int toleranceSeconds)
{
    if (!localExists)
        return true;
    if (localSize == 0 && remoteSize != 0)
        return true;
    if (!remoteTime.isValid() || !localTime.isValid())
        return false;
    // secsTo drops fractions: with a tolerance of 2, a lead of 2.9 s counts as 2 and does not
    // download.
    return localTime.secsTo(remoteTime) > toleranceSeconds;
}

bool shouldUpload(bool remoteExists, qint64 remoteSize, const QDateTime &remoteTime, qint64 localSize,
                  const QDateTime &localTime, int toleranceSeconds)
{
    if (!remoteExists)
        return true;
    if (remoteSize == 0 && localSize > 0)
        return true;
    if (!remoteTime.isValid())
        return true;
    // Compared in milliseconds, so here 2.9 s does exceed a tolerance of 2.
    return remoteTime.msecsTo(localTime) > qint64(toleranceSeconds) * 1000;
}

} // namespace FtpReplaceRule
