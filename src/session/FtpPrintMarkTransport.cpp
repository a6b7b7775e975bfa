/*
 * Passes the print marks' downloads, uploads and size queries on to the FTP transfer service,
 * reducing a download's job result to one of three outcomes.
 */
#include "session/FtpPrintMarkTransport.h"

#include "ftp/FtpTransferService.h"

PrintMarkTransport::Fetch FtpPrintMarkTransport::download(const QString &mask, const QString &localFolder,
                                                          const QString &remoteFolder, bool subFolders)
{
    const FtpJobResult r = m_service.download(mask, localFolder, remoteFolder, subFolders);
    if (r.failed())
        return Fetch::Failed;
    // A skipped file counts as fetched: 0 done and 1 skipped gives Fetched, 0 and 0 gives
    // NotOnServer.
    return r.filesDone + r.filesSkipped > 0 ? Fetch::Fetched : Fetch::NotOnServer;
}

void FtpPrintMarkTransport::upload(const QString &localFile, const QString &remoteFolder,
                                   const QString &remoteName)
{
    m_service.upload(localFile, remoteFolder, remoteName);
}

qint64 FtpPrintMarkTransport::remoteSize(const QString &path)
{
    return m_service.remoteSize(path);
}
