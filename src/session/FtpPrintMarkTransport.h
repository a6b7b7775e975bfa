#pragma once
// The server's files through the FTP transfer service.

#include "session/PrintMarkTransport.h"

class FtpTransferService;

class FtpPrintMarkTransport : public PrintMarkTransport
{
public:
    explicit FtpPrintMarkTransport(FtpTransferService &service) : m_service(service) {}

    Fetch download(const QString &FtpSrcFile, const QString &FtpLocDir, const QString &FtpSrcDir,
                  bool SubDir) override;
    void upload(const QString &FtpUpFile, const QString &FtpSrcPath, const QString &FtpSrcName) override;
    qint64 remoteSize(const QString &path) override;

private:
    FtpTransferService &m_service;
};
