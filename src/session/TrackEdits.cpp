/*
 * Brings the server's copy of a track file in line with the local one. sendAdded() sends an
 * existing local file and then fetches what a new track needs; publish() writes the local file
 * itself and then replaces or deletes the server's copy. Both first ask the server how it spells
 * the name, over a query connection that is ended before an upload starts.
 */
#include "session/TrackEdits.h"

#include "base/LmvError.h"
#include "ftp/FtpTransferService.h"
#include "session/ConfirmedUpload.h"
#include "session/FtpPrintMarkTransport.h"
#include "session/SessionCore.h"
#include "session/TrackDownloads.h"
#include "store/ServerLayout.h"
#include "store/TrackFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <optional>

Q_LOGGING_CATEGORY(lcTrackEdits, "lumivara.tracks")

namespace TrackEdits {

void sendAdded(SessionCore &core, const QString &localFile, const QString &remoteFolder, const QString &remoteName,
               const QString &customerId, const QString &groupFolder)
{
    if (remoteFolder.isEmpty()) {
        qCWarning(lcTrackEdits, "no server folder of the standard track: %s not sent", qPrintable(remoteName));
    } else {
        QString name = remoteName;
        // The spelling is a refinement only: if the query fails, name keeps the value of
        // remoteName and the upload goes ahead. Using the server's spelling replaces that file
        // instead of leaving a second one beside it.
        try {
            FtpTransferService::QueryScope query(core.transfer);
            QStringList spellings;
            if (ConfirmedUpload::serverSpellings(query.connection(), remoteFolder, remoteName, &spellings) &&
                !spellings.isEmpty())
                name = spellings.first();
        } catch (const LmvError &e) {
            // The upload tries the server itself and logs its outcome.
            qCWarning(lcTrackEdits, "%s", qPrintable(e.text()));
        }
        core.transfer.upload(localFile, remoteFolder, name);
    }
    // Runs even when nothing could be sent, since the image and the group list do not depend on
    // the track file.
    TrackDownloads::fetchImage(core.ctx, core.transfer, customerId);
    const QString reg = ServerLayout::registerFolder(core.ctx.state.dataFolder, customerId);
    if (!reg.isEmpty())
        core.transfer.download(ServerLayout::groupListFileName(customerId), reg, groupFolder, false);
}

bool publish(SessionCore &core, const QString &localFile, const QStringList &lines, const QString &remoteFolder,
             const QString &name, bool *written)
{
    // Opened before the local file is touched and outside any try block, so an error here leaves
    // the function with nothing changed. Without a remote folder only the local file is handled,
    // and the result is false.
    std::optional<FtpTransferService::QueryScope> query;
    if (!remoteFolder.isEmpty())
        query.emplace(core.transfer);
    QStringList spellings{name}; // when the server cannot tell: the name as sent
    if (query) {
        QStringList listed;
        // A successful answer may be an empty list: the delete below then has nothing to remove,
        // and the upload falls back to name.
        if (ConfirmedUpload::serverSpellings(query->connection(), remoteFolder, name, &listed))
            spellings = listed;
    }

    TrackFile file; // the system's ANSI code page, no byte-order mark
    file.lines = lines;
    QString error;
    if (!file.write(localFile, core.ctx.codec, &error))
        throw LmvError(QCoreApplication::translate("RemoveTrackDialog", "Kan inte skriva filen: %1")
                           .arg(QDir::toNativeSeparators(localFile)) +
                       QLatin1Char('\n') + error);
    *written = true;

    // The file has already been written with no lines, so if it cannot be deleted it at least
    // names no track.
    if (lines.isEmpty()) {
        if (!QFile::remove(localFile))
            qCWarning(lcTrackEdits, "cannot delete %s", qPrintable(localFile));
        if (!query)
            return false;
        // The folder and the name are joined as they are, so remoteFolder must end with a slash.
        for (const QString &n : spellings)
            query->connection().removeRemoteFile(remoteFolder + n);
        return true;
    }
    // Taken from the disk, because the size to confirm is that of the encoded bytes and not of the
    // strings in lines.
    const qint64 size = QFileInfo(localFile).size();
    // The size check opens a connection of its own.
    query.reset();
    if (remoteFolder.isEmpty())
        return false;
    return ConfirmedUpload::send(core.files, localFile, size, remoteFolder,
                                 spellings.isEmpty() ? name : spellings.first());
}

} // namespace TrackEdits
