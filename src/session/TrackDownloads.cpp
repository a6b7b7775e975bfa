#include "session/TrackDownloads.h"

#include "base/AppContext.h"
#include "ftp/FtpTransferService.h"
#include "session/FtpPrintMarkTransport.h"
#include "store/ServerLayout.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

Q_LOGGING_CATEGORY(lcTrackDownloads, "lumivara.tracks")

namespace TrackDownloads {

namespace {

// The image on disk is the server's as last fetched: the listing (which the
// download would read too) shows its size and time.
bool imageCurrent(const QString &image, const QString &customerId, FtpTransferService &transfer)
{
    const QFileInfo local(image);
    return local.isFile() && local.size() > 0 &&
           FtpPrintMarkTransport(transfer)
               .listed(ServerLayout::customerFolder(customerId), ServerLayout::trackImageName(customerId))
               .describes(local);
}

// The image is fetched afresh into a folder of its own and only then takes
// the place of the old one. The old one goes only when the server has
// listed the customer's folder and it holds no image; a server that cannot
// be reached keeps it.
void replaceImage(const QString &image, const QString &customerId, FtpTransferService &transfer)
{
    if (imageCurrent(image, customerId, transfer))
        return;
    const QFileInfo target(image);
    QTemporaryDir fresh(target.absolutePath() + QStringLiteral("/.track-XXXXXX"));
    if (!fresh.isValid()) {
        qCWarning(lcTrackDownloads, "cannot make a folder beside %s", qPrintable(image));
        return;
    }
    const QString name = ServerLayout::trackImageName(customerId);
    const FtpJobResult r =
        transfer.download(name, fresh.path(), ServerLayout::customerFolder(customerId), false);
    if (r.failed())
        return;
    const QString arrived = r.written.isEmpty() ? QString() : r.written.first().localPath;
    if (arrived.isEmpty()) {
        if (r.filesSkipped == 0 && QFile::exists(image))
            QFile::remove(image); // not on the server
        return;
    }
    if (QFile::exists(image) && !QFile::remove(image)) {
        qCWarning(lcTrackDownloads, "cannot replace %s", qPrintable(image));
        return;
    }
    if (!QFile::rename(arrived, image))
        qCWarning(lcTrackDownloads, "cannot move %s to %s", qPrintable(arrived), qPrintable(image));
}

} // namespace

void fetchImage(const AppContext &ctx, FtpTransferService &transfer, const QString &customerId)
{
    // A customer id that cannot name a local file gives an empty path: nothing is fetched.
    const QString image = ServerLayout::trackImagePath(ctx.programFolder, customerId);
    if (!image.isEmpty())
        replaceImage(image, customerId, transfer);
}

void fetch(AppContext &ctx, FtpTransferService &transfer)
{
    const AppState &s = ctx.state;
    fetchImage(ctx, transfer, s.customerId);
    const QString regFolder = ServerLayout::registerFolderLocal(s);
    if (!regFolder.isEmpty())
        transfer.download(ServerLayout::trackFileName(s.customerId, s.storeId), regFolder,
                          ServerLayout::registerFolder(s.publicationPath), false);
}

OneLogon::OneLogon(FtpTransferService &transfer) : m_transfer(transfer)
{
    m_transfer.beginCycle();
    // Within a run of several tracks: the logon goes on, each track reads the folders afresh.
    m_transfer.forgetListings();
}

OneLogon::~OneLogon()
{
    m_transfer.endCycle();
}

} // namespace TrackDownloads
