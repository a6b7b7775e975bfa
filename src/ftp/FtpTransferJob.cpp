/*
 * Runs one download, upload or query by handing a common operation context to the class that does
 * the work. The constructor picks the shared or an own connection and prepares the context, which
 * all operations of the job then use.
 */
#include "ftp/FtpTransferJob.h"

#include "ftp/FtpDownloadOperation.h"
#include "ftp/FtpListOperation.h"
#include "ftp/FtpSession.h"
#include "ftp/FtpUploadOperation.h"

namespace {

FtpConnection &connectionOf(FtpConnection *shared, std::unique_ptr<FtpConnection> &own)
{
    if (shared)
        return *shared;
    own = std::make_unique<FtpConnection>();
    return *own;
}

} // namespace

// The context refers to the connection, so m_ownConnection has to stay declared before m_ctx: it
// must exist when connectionOf fills it and be destroyed after the context.
FtpTransferJob::FtpTransferJob(const FtpClientConfig &config, FtpReportSink &sink,
                               const std::atomic<bool> &cancel, FtpCompressionVerdict *verdict,
                               FtpConnection *connection)
    : m_ctx(std::make_unique<FtpOperationContext>(config, sink, cancel, verdict,
                                                  connectionOf(connection, m_ownConnection))),
      m_files(*m_ctx)
{
    FtpConnection &conn = m_ctx->connection;
    if (!conn.keep()) {
        // Outside a cycle every job meets the server afresh.
        conn.modeZRefused = conn.mdtmRefused = conn.restRefused = false;
    }
    m_ctx->takeOver();
}

FtpTransferJob::~FtpTransferJob()
{
    // A kept session outlives this job, so it must not go on calling the callbacks that served it.
    FtpConnection &conn = m_ctx->connection;
    if (conn.isOpen() && conn.keep())
        conn.session()->setCallbacks({}, {});
}

FtpJobResult FtpTransferJob::download(const FtpDownloadRequest &request)
{
    m_ctx->meter.startJob();
    return FtpDownloadOperation(*m_ctx).run(request);
}

FtpJobResult FtpTransferJob::upload(const FtpUploadRequest &request)
{
    m_ctx->meter.startJob();
    return FtpUploadOperation(*m_ctx).run(request);
}

FtpFolderListing FtpTransferJob::list(const QString &remoteDir)
{
    return FtpListOperation(*m_ctx).list(remoteDir);
}

void FtpTransferJob::connect()
{
    m_ctx->onConnection([this] { m_ctx->ensureSession(); });
}
