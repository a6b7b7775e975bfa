#pragma once
// Uploading one file: to a remote folder that is made when missing, only
// when the server's copy is older (or missing, or empty), in stream mode,
// tried again after a failure and confirmed by the server's size.

#include "ftp/FtpJobTypes.h"

class FtpOperationContext;

class FtpUploadOperation
{
public:
    explicit FtpUploadOperation(FtpOperationContext &context) : m_ctx(context) {}

    FtpJobResult run(const FtpUploadRequest &request);

private:
    void goToOrMake(const QString &rel);
    // One try; errors raise FtpError.
    void sendOnce(const FtpUploadRequest &req, qint64 localSize);

    FtpOperationContext &m_ctx;
};
