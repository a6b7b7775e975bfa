#include "session/FtpPrintMarkTransport.h"

#include "ftp/FtpTransferService.h"

PrintMarkTransport::Fetch FtpPrintMarkTransport::download(const QString &FtpSrcFile, const QString &FtpLocDir,
                                                          const QString &FtpSrcDir, bool SubDir)
{
    const FtpJobResult r = m_service.download(FtpSrcFile, FtpLocDir, FtpSrcDir, SubDir);
    if (r.failed())
        return Fetch::Failed;
    return r.filesDone + r.filesSkipped > 0 ? Fetch::Fetched : Fetch::NotOnServer;
}

void FtpPrintMarkTransport::upload(const QString &FtpUpFile, const QString &FtpSrcPath,
                                   const QString &FtpSrcName)
{
    m_service.upload(FtpUpFile, FtpSrcPath, FtpSrcName);
}

qint64 FtpPrintMarkTransport::remoteSize(const QString &path)
{
    return m_service.remoteSize(path);
}
