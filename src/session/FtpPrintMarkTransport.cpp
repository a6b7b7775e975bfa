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

bool FtpPrintMarkTransport::FtpConnect()
{
    return m_service.FtpConnect();
}

bool FtpPrintMarkTransport::hasRemoteSize(const QString &FtpFileName, qint64 CheckFilSize)
{
    return m_service.hasRemoteSize(FtpFileName, CheckFilSize);
}

qint64 FtpPrintMarkTransport::FtpFileSize(const QString &FtpFileName)
{
    const qint64 size = m_service.FTP.Size(FtpFileName);
    if (size >= 0)
        return size;
    // 550: no such file; anything else (SIZE not offered, ...) tells nothing.
    return m_service.FTP.lastReply().code == 550 ? -1 : -2;
}
