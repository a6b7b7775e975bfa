#pragma once
// The print marks' transport over the program's FTP transfer service.

#include "session/PrintMarkTransport.h"

class FtpTransferService;

class FtpPrintMarkTransport : public PrintMarkTransport
{
public:
    explicit FtpPrintMarkTransport(FtpTransferService &service) : m_service(service) {}

    void download(const QString &FtpSrcFile, const QString &FtpLocDir, const QString &FtpSrcDir,
                     bool SubDir) override;
    void upload(const QString &FtpUpFile, const QString &FtpSrcPath, const QString &FtpSrcName) override;
    bool FtpConnect() override;
    bool hasRemoteSize(const QString &FtpFileName, qint64 CheckFilSize) override;
    qint64 FtpFileSize(const QString &FtpFileName) override;

private:
    FtpTransferService &m_service;
};
