/*
 * Judges an upload by the size the server reports afterwards, not by the upload call itself, and
 * finds a file's spellings by comparing names in the folder's listing.
 */
#include "session/ConfirmedUpload.h"

#include "ftp/FtpTransferService.h"
#include "session/PrintMarkTransport.h"

#include <QFileInfo>

namespace ConfirmedUpload {

bool send(PrintMarkTransport &server, const QString &localFile, qint64 size, const QString &remoteFolder,
          const QString &remoteName, const QString &sizePath, bool replace)
{
    // The parts are joined as they are, so remoteFolder must already end with its separator.
    const QString checkPath = sizePath.isEmpty() ? remoteFolder + remoteName : sizePath;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Looked at again before each attempt, as the local file may vanish between two of them.
        if (localFile.isEmpty() || !QFileInfo::exists(localFile) || size <= 0)
            return false; // nothing to send: the server keeps its copy
        server.upload(localFile, remoteFolder, remoteName, replace);
        if (server.remoteSize(checkPath) == size)
            return true;
    }
    return false;
}

bool serverSpellings(FtpTransferService &server, const QString &remoteFolder, const QString &name,
                     QStringList *spellings)
{
    spellings->clear();
    const FtpFolderListing folder = server.listFolder(remoteFolder);
    if (!folder.listed)
        return false;
    for (const FtpListEntry &e : folder.listing.entries) {
        if (e.type == FtpListEntry::Type::Dir || e.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // For a.trk, a listing of A.trk then a.trk gives a.trk, A.trk.
        if (e.name == name)
            spellings->prepend(e.name);
        else
            spellings->append(e.name);
    }
    // True with an empty list means the folder was listed and holds no such file.
    return true;
}

} // namespace ConfirmedUpload
