#include "session/FtpPrintMarkTransport.h"

#include "ftp/FtpTransferService.h"

void FtpPrintMarkTransport::download(const QString &FtpSrcFile, const QString &FtpLocDir,
                                     const QString &FtpSrcDir, bool SubDir)
{
    m_service.download(FtpSrcFile, FtpLocDir, FtpSrcDir, SubDir);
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
