#pragma once
// One job of the transfer service: a download, an upload, or queries, over
// the shared connection, from logon (when no session is open) to release.
// Each operation is a class of its own (FtpLogonOperation, FtpListOperation,
// FtpDownloadOperation, FtpUploadOperation, FtpFileQuery) working on the
// job's FtpOperationContext; the job puts them together. It runs on the
// calling thread and talks to the rest of the program only through its
// report sink.

#include "ftp/FtpClientConfig.h"
#include "ftp/FtpConnection.h"
#include "ftp/FtpFileQuery.h"
#include "ftp/FtpJobTypes.h"
#include "ftp/FtpOperationContext.h"
#include "ftp/FtpReply.h"
#include "ftp/FtpReportTypes.h"

#include <QString>
#include <atomic>
#include <memory>

class FtpTransferJob
{
public:
    // verdict: kept by the caller across the jobs of a cycle; null: files are never judged.
    // connection: shared with the caller's other jobs; null: the job's own, closed at its end.
    FtpTransferJob(const FtpClientConfig &config, FtpReportSink &sink, const std::atomic<bool> &cancel,
                   FtpCompressionVerdict *verdict = nullptr, FtpConnection *connection = nullptr);
    ~FtpTransferJob();
    FtpTransferJob(const FtpTransferJob &) = delete;
    FtpTransferJob &operator=(const FtpTransferJob &) = delete;

    FtpJobResult download(const FtpDownloadRequest &request);
    FtpJobResult upload(const FtpUploadRequest &request);

    // Queries without a data transfer of a file, on the same connection.
    // Each logs on when no session is open; a failed logon, a lost
    // connection or a cancel raise FtpError, which the job does not report.
    // The listing of a remote folder (remembered within a cycle).
    FtpFolderListing list(const QString &remoteDir);
    // Size, time stamp, deletion of a remote file.
    FtpFileQuery &files() { return m_files; }
    // Logs on when no session is open.
    void connect();
    // Leaves the session to the next job of a cycle, or logs off.
    void release() { m_ctx->release(); }

private:
    std::unique_ptr<FtpConnection> m_ownConnection;
    std::unique_ptr<FtpOperationContext> m_ctx;
    FtpFileQuery m_files;
};
