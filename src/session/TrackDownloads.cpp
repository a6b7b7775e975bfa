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
    const QString image = ServerLayout::trackImagePath(ctx.programFolder, s.customerId);
    if (!image.isEmpty()) {
        if (QFile::exists(image))
            QFile::remove(image);
        transfer.download(ServerLayout::trackImageName(s.customerId), ctx.programFolder,
                             ServerLayout::customerFolder(s.customerId), false);
    }
    const QString regFolder = ServerLayout::registerFolderLocal(s);
    if (!regFolder.isEmpty())
        transfer.download(ServerLayout::trackFileName(s.customerId, s.storeId), regFolder,
                             ServerLayout::registerFolder(s.publicationPath), false);
}

} // namespace TrackDownloads
