/*
 * Turns the FTP service's results into the few outcomes the print marks need. Uploads and size
 * queries pass straight through, while a download is reduced to one of three outcomes. A folder
 * listing is reduced to the size and time of a single name, and is reported as not known whenever
 * it leaves room for doubt.
 */
#include "session/FtpPrintMarkTransport.h"

#include "base/LmvError.h"
#include "ftp/FtpTransferService.h"

PrintMarkTransport::Fetch FtpPrintMarkTransport::download(const QString &mask, const QString &localFolder,
                                                          const QString &remoteFolder, bool subFolders)
{
    const FtpJobResult r = m_service.download(mask, localFolder, remoteFolder, subFolders);
    if (r.failed())
        return Fetch::Failed;
    // A skipped file was on the server too: 0 done and 1 skipped gives Fetched, 0 and 0 gives
    // NotOnServer.
    return r.filesDone + r.filesSkipped > 0 ? Fetch::Fetched : Fetch::NotOnServer;
}

void FtpPrintMarkTransport::upload(const QString &localFile, const QString &remoteFolder,
                                   const QString &remoteName, bool replace)
{
    m_service.upload(localFile, remoteFolder, remoteName, replace);
}

qint64 FtpPrintMarkTransport::remoteSize(const QString &path)
{
    return m_service.remoteSize(path);
}

PrintMarkTransport::Listed FtpPrintMarkTransport::listed(const QString &remoteFolder, const QString &name)
{
    FtpFolderListing folder;
    try {
        folder = m_service.listFolder(remoteFolder);
    } catch (const LmvError &) {
        return {}; // the download that follows says what went wrong
    }
    if (!folder.listed || !folder.listing.doubt.isEmpty())
        return {};
    Listed out;
    int spellings = 0;
    for (const FtpListEntry &e : folder.listing.entries) {
        if (e.type == FtpListEntry::Type::Dir || e.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        ++spellings;
        out.size = e.size;
        out.modified = e.exactTime ? e.modified.toUTC() : QDateTime();
    }
    // Names are compared without case, so "A.txt" beside "a.txt" makes two spellings and the
    // answer stays unknown. An entry without an exact time left modified invalid and ends the same
    // way.
    out.known = spellings == 1 && out.modified.isValid() && out.size >= 0;
    return out;
}
