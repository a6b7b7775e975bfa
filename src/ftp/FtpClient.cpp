/*
 * Runs a transfer job on its own thread and brings its reports and result back to the owner's
 * thread as queued calls. A start method wraps its request in a function, and start runs that
 * against a fresh job. The thread pointer doubles as the running flag: it is set at the start and
 * cleared just before finished() is emitted.
 */
#include "ftp/FtpClient.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

// Hands each report to the owner's thread as a queued call.
class FtpClient::Sink : public FtpReportSink
{
public:
    explicit Sink(FtpClient *client) : m_client(client) {}
    void report(LogLevel level, const QString &info, const TCopyProgress &progress) override
    {
        QPointer<FtpClient> client(m_client);
        // The values are captured by copy, since the call runs after report has returned.
        QMetaObject::invokeMethod(
            m_client,
            [client, level, info, progress] {
                if (client)
                    emit client->report(level, info, progress);
            },
            Qt::QueuedConnection);
    }

private:
    FtpClient *m_client;
};

FtpClient::FtpClient(QObject *owner) : QObject(owner), m_sink(std::make_unique<Sink>(this))
{
    qRegisterMetaType<TCopyProgress>();
    qRegisterMetaType<LogLevel>();
}

FtpClient::~FtpClient()
{
    // The finished handler has not run yet if the pointer is still set, so the thread is deleted
    // here.
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
        delete m_thread;
    }
}

bool FtpClient::isRunning() const
{
    // Stays true after the worker has ended, until the event loop runs the finished handler.
    return m_thread != nullptr;
}

void FtpClient::cancel()
{
    m_cancel = true;
}

bool FtpClient::waitForWorker(int ms)
{
    return !m_thread || m_thread->wait(QDeadlineTimer(ms));
}

void FtpClient::startDownload(const FtpDownloadRequest &request)
{
    start([request](FtpTransferJob &job) { return job.download(request); });
}

void FtpClient::startUpload(const FtpUploadRequest &request)
{
    start([request](FtpTransferJob &job) { return job.upload(request); });
}

void FtpClient::start(std::function<FtpJobResult(FtpTransferJob &)> work)
{
    Q_ASSERT(!m_thread);
    // A cancel made before the start is thereby forgotten.
    m_cancel = false;
    m_result = FtpJobResult{TaskRunning, QString()};
    // The job gets a copy, so later changes to config apply to the next transfer.
    const FtpClientConfig cfg = config;
    m_thread = QThread::create([this, cfg, work] {
        FtpTransferJob job(cfg, *m_sink, m_cancel);
        // An exception leaving the thread function would end the whole program, so it becomes a
        // failed result.
        try {
            m_workerResult = work(job);
        } catch (const std::exception &e) {
            m_workerResult = FtpJobResult{TaskResFail, QString::fromLocal8Bit(e.what())};
        } catch (...) {
            m_workerResult = FtpJobResult{TaskResFail, QStringLiteral("Unexpected error")};
        }
    });
    // QThread::finished comes from the worker after its last report was
    // queued, so this runs after every report has been delivered.
    connect(
        m_thread, &QThread::finished, this,
        [this] {
            m_thread->wait();
            delete m_thread;
            m_thread = nullptr;
            // The result is in place and the pointer cleared before the signal, so a slot may read
            // the result or start the next transfer.
            m_result = m_workerResult;
            emit finished();
        },
        Qt::QueuedConnection);
    m_thread->start();
}
