#include "session/TrackDownloads.h"

#include "base/AppContext.h"
#include "ftp/FtpTransferService.h"
#include "store/ServerLayout.h"

#include <QFile>

namespace TrackDownloads {

void fetch(AppContext &ctx, FtpTransferService &transfer)
{
    const AppState &s = ctx.state;
    // A customer id that cannot name a local file gives empty paths: nothing is fetched.
    const QString image = ServerLayout::trackImagePath(ctx.programFolder, s.IniFtpCid);
    if (!image.isEmpty()) {
        if (QFile::exists(image))
            QFile::remove(image);
        transfer.FtpDownload(ServerLayout::trackImageName(s.IniFtpCid), ctx.programFolder,
                             ServerLayout::customerFolder(s.IniFtpCid), false);
    }
    const QString regFolder = ServerLayout::registerFolderLocal(s);
    if (!regFolder.isEmpty())
        transfer.FtpDownload(ServerLayout::trackFileName(s.IniFtpCid, s.IniedStoreId), regFolder,
                             ServerLayout::registerFolder(s.IniFtpPath), false);
}

} // namespace TrackDownloads
