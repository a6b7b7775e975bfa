/*
 * Implements the print marks' transport by handing each call to an FTP transfer service that
 * somebody else owns.
 */
#pragma once
// The server's files through the FTP transfer service.

#include "session/PrintMarkTransport.h"

class FtpTransferService;

class FtpPrintMarkTransport : public PrintMarkTransport
{
public:
    explicit FtpPrintMarkTransport(FtpTransferService &service) : m_service(service) {}

    Fetch download(const QString &mask, const QString &localFolder, const QString &remoteFolder,
                   bool subFolders) override;
    void upload(const QString &localFile, const QString &remoteFolder, const QString &remoteName,
                bool replace = false) override;
    qint64 remoteSize(const QString &path) override;
    Listed listed(const QString &remoteFolder, const QString &name) override;

private:
    // Held by reference and not owned, so the service must outlive this object.
    FtpTransferService &m_service;
};
