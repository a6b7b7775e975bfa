#pragma once
// The transfer client: one download or upload at a time, run on a worker
// thread so that the window's event loop never waits for the network. Its
// reports and its end arrive as signals on the thread that owns it, in the
// order they were made.

#include "ftp/FtpClientConfig.h"
#include "ftp/FtpReportTypes.h"
#include "ftp/FtpTransferJob.h"

#include <QObject>
#include <atomic>
#include <memory>

class QThread;

class FtpClient : public QObject
{
    Q_OBJECT
public:
    explicit FtpClient(QObject *owner = nullptr);
    ~FtpClient() override; // cancels a running job and waits for its thread

    FtpClientConfig config;

    void startDownload(const FtpDownloadRequest &request);
    void startUpload(const FtpUploadRequest &request);
    // Asks the running job to stop; it ends with TaskResAbort.
    void cancel();
    bool isRunning() const;
    // Blocks until the worker has ended (shutdown only); true when it has.
    bool waitForWorker(int ms);

    FtpJobResult jobResult() const { return m_result; }
    TaskResult result() const { return m_result.result; }
    QString responseText() const { return m_result.response; }

signals:
    void report(LogLevel level, const QString &info, const TCopyProgress &progress);
    void finished();

private:
    class Sink;
    void start(std::function<FtpJobResult(FtpTransferJob &)> work);

    QThread *m_thread = nullptr;
    std::atomic<bool> m_cancel{false};
    FtpJobResult m_result;
    FtpJobResult m_workerResult; // written by the worker, read after it ended
    std::unique_ptr<Sink> m_sink;
};
