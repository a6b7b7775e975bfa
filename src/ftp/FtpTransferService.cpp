#include "ftp/FtpTransferService.h"

#include "base/AppContext.h"
#include "base/LmvError.h"
#include "ftp/FtpProgressText.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostInfo>
#include <QLocale>
#include <QTimer>

namespace {

constexpr int AbortPollMs = 100;
constexpr int ShutdownWaitMs = 30000;

bool hasLineBreak(const QString &s)
{
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
}

} // namespace

FtpTransferService::FtpTransferService(AppContext &ctx, QObject *parent) : QObject(parent), m_ctx(ctx) {}

FtpTransferService::~FtpTransferService()
{
    // A transfer still running (program closing in the middle of one): its
    // client stops the worker when it is destroyed with this object.
    if (runningClient)
        runningClient->cancel();
}

bool FtpTransferService::diagsOn() const
{
    return m_ctx.state.showDiagnosticsLow || m_ctx.state.showDiagnosticsHigh;
}

bool FtpTransferService::configureClient()
{
    addNote(QLocale().toString(m_ctx.now(), QStringLiteral("dd-MMM-yyyy hh:mm:ss")));
    m_ctx.state.cancelRequested = false;

    QString error;
    FtpClientConfig cfg;
    const AppState &s = m_ctx.state;
    cfg.localHostName = QHostInfo::localHostName();
    cfg.host = s.ftpHost.trimmed().isEmpty() ? m_ctx.deploy.ftpHost.trimmed() : s.ftpHost.trimmed();
    cfg.user = s.ftpUsername.isEmpty() ? m_ctx.deploy.ftpUsername : s.ftpUsername;
    cfg.password = s.ftpPassword.isEmpty() ? m_ctx.deploy.ftpPassword : s.ftpPassword;
    const QString portText = s.ftpPort.trimmed().isEmpty() ? m_ctx.deploy.ftpPort : s.ftpPort;
    if (!runningClient)
        error = QStringLiteral("No transfer client");
    else if (cfg.host.isEmpty())
        error = QStringLiteral("No FTP host given");
    else if (!FtpClientConfig::parsePort(portText, &cfg.port, &error))
        ; // error set
    else if (hasLineBreak(cfg.host) || hasLineBreak(cfg.user) || hasLineBreak(cfg.password))
        error = QStringLiteral("Invalid character in the host, user name or password");
    if (!error.isEmpty()) {
        addNote(QStringLiteral("FTP Error - ") + error);
        return true;
    }
    cfg.sendHost = !s.ftpNoHost;
    cfg.commandTimeoutMs = m_timing.commandTimeoutMs;
    cfg.logonPauseMs = m_timing.logonPauseMs;
    cfg.progressIntervalMs = m_timing.progressIntervalMs;
    cfg.zlibNoExtensions = FtpClientConfig::defaultZlibNoExtensions();
    cfg.allowModeZ = m_modeZAllowed;
    cfg.useProgressHandler = s.extendedProgress;
    cfg.ansiCodePage = m_ctx.deploy.codePage;
    m_useProgressHandler = cfg.useProgressHandler;
    runningClient->config = cfg;
    return false;
}

FtpJobResult FtpTransferService::download(const QString &FtpSrcFile, const QString &FtpLocDir,
                                          const QString &FtpSrcDir, bool SubDir)
{
    FtpDownloadRequest req;
    req.mask = FtpSrcFile;
    req.localDir = FtpLocDir;
    req.remoteDir = FtpSrcDir;
    req.subDirs = SubDir;
    return runTransfer([req](FtpClient *client) { client->startDownload(req); });
}

FtpJobResult FtpTransferService::upload(const QString &FtpUpFile, const QString &FtpSrcPath,
                                        const QString &FtpSrcName)
{
    FtpUploadRequest req;
    req.localFile = FtpUpFile;
    req.remoteDir = FtpSrcPath;
    req.remoteName = FtpSrcName;
    return runTransfer([req](FtpClient *client) { client->startUpload(req); });
}

void FtpTransferService::waitUntilIdle()
{
    while (runningClient && !m_endingApp) {
        QEventLoop loop;
        connect(this, &FtpTransferService::transferFinished, &loop, &QEventLoop::quit);
        if (loop.exec() == -1 && runningClient) {
            // The application is ending: event loops return at once. Stop the
            // running transfer and deliver its end here.
            m_endingApp = true;
            FtpClient *running = runningClient;
            running->cancel();
            running->waitForWorker(ShutdownWaitMs);
            QCoreApplication::sendPostedEvents(running);
        }
    }
}

FtpJobResult FtpTransferService::runTransfer(const std::function<void(FtpClient *)> &start)
{
    waitUntilIdle();
    m_ctx.state.cancelRequested = false;
    FtpClient *client = new FtpClient(this);
    runningClient = client;
    emit transferStarted();
    if (m_endingApp || configureClient()) {
        const FtpJobResult notStarted{TaskResFail, QStringLiteral("The transfer client could not be set up")};
        endTransfer(client, notStarted);
        return notStarted;
    }

    bool done = false;
    FtpJobResult result;
    QEventLoop loop;
    connect(client, &FtpClient::report, this, &FtpTransferService::dispatchReport);
    connect(client, &FtpClient::finished, &loop, [this, client, &done, &loop, &result] {
        result = client->jobResult();
        addNote(QStringLiteral("Task Result: ") + taskResultName(result.result));
        addNote(result.response);
        endTransfer(client, result);
        done = true;
        loop.quit();
    });
    // A cancel request made while no report arrives (a slow server) still
    // reaches the transfer.
    QTimer abortPoll;
    abortPoll.setInterval(AbortPollMs);
    connect(&abortPoll, &QTimer::timeout, client, [this, client] {
        if (m_ctx.state.cancelRequested)
            client->cancel();
    });
    abortPoll.start();
    start(client);
    while (!done) {
        if (loop.exec() == -1 && !done) {
            m_endingApp = true;
            client->cancel();
            client->waitForWorker(ShutdownWaitMs);
            QCoreApplication::sendPostedEvents(client);
            if (!done) {
                // The worker did not stop in time; account for the transfer
                // all the same (the client waits for its thread when deleted).
                result = FtpJobResult{TaskResAbort, QStringLiteral("Transfer cancelled")};
                addNote(QStringLiteral("Task Result: ") + taskResultName(result.result));
                endTransfer(client, result);
                done = true;
            }
        }
    }
    return result;
}

void FtpTransferService::endTransfer(FtpClient *client, const FtpJobResult &result)
{
    if (runningClient == client)
        runningClient = nullptr;
    client->disconnect(this);
    client->deleteLater();
    m_ctx.activityLog.add(QStringLiteral("FTP Completed"));
    emit transferEnded(result);
    emit transferFinished();
}

void FtpTransferService::dispatchReport(LogLevel level, const QString &info, const TCopyProgress &progress)
{
    bool cancel = false;
    if (m_useProgressHandler)
        onProgressReport(runningClient, progress, cancel);
    else
        onCopyReport(level, info, cancel);
    if (cancel && runningClient)
        runningClient->cancel();
}

void FtpTransferService::onCopyReport(LogLevel LogLevel, const QString &Info, bool &Cancel)
{
    switch (LogLevel) {
    case LogLevelInfo:
    case LogLevelFile:
        addNote(Info);
        m_ctx.activityLog.add(Info);
        break;
    case LogLevelProg:
        m_ctx.activityLog.add(Info.isEmpty() ? QString() : QStringLiteral("Progress: ") + Info);
        break;
    case LogLevelDiag:
        if (diagsOn())
            addNote(Info);
        break;
    case LogLevelDelimFile:
    case LogLevelDelimTot:
        addNoteDelimiter(Info);
        break;
    }
    if (m_ctx.state.cancelRequested)
        Cancel = true;
}

void FtpTransferService::onProgressReport(QObject *Sender, const TCopyProgress &CopyProgress, bool &Cancel)
{
    Q_UNUSED(Sender);
    switch (CopyProgress.LogLevel) {
    case LogLevelInfo:
        addNote(CopyProgress.Info);
        m_ctx.activityLog.add(CopyProgress.Info);
        break;
    case LogLevelFile:
        addNote(CopyProgress.Info);
        break;
    case LogLevelProg:
        m_ctx.activityLog.add(FtpProgressText::progressText(CopyProgress));
        break;
    case LogLevelDiag:
        if (diagsOn())
            addNote(CopyProgress.Info);
        break;
    case LogLevelDelimFile:
    case LogLevelDelimTot:
        addNoteDelimiter(CopyProgress.Info);
        break;
    }
    if (m_ctx.state.cancelRequested)
        Cancel = true;
}

bool FtpTransferService::FtpConnect()
{
    if (m_queryOpen || FTP.Connected()) {
        // The second call of a pair closes, also when the server has dropped
        // the connection in between.
        m_queryOpen = false;
        FTP.Disconnect();
        return false;
    }
    const AppState &s = m_ctx.state;
    FTP.Host = s.ftpHost.trimmed().isEmpty() ? m_ctx.deploy.ftpHost.trimmed() : s.ftpHost.trimmed();
    FTP.Username = s.ftpUsername.isEmpty() ? m_ctx.deploy.ftpUsername : s.ftpUsername;
    FTP.Password = s.ftpPassword.isEmpty() ? m_ctx.deploy.ftpPassword : s.ftpPassword;
    FTP.Port = s.ftpPort.trimmed().isEmpty() ? m_ctx.deploy.ftpPort : s.ftpPort;
    FTP.SendHost = !s.ftpNoHost;
    FTP.commandTimeoutMs = m_timing.commandTimeoutMs;
    FTP.Connect();
    m_queryOpen = FTP.Connected();
    return m_queryOpen;
}

bool FtpTransferService::hasRemoteSize(const QString &FtpFileName, qint64 CheckFilSize)
{
    return FTP.Size(FtpFileName) == CheckFilSize;
}

bool FtpTransferService::ConfirmedUpload(const QString &localFile, const QString &remoteFolder,
                                         const QString &remoteName, QueryUse use, const QString &sizePath)
{
    const QFileInfo info(localFile);
    const qint64 size = info.exists() ? info.size() : 0;
    const QString checkPath = sizePath.isEmpty() ? remoteFolder + remoteName : sizePath;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!QFileInfo::exists(localFile) || size <= 0)
            return false;
        upload(localFile, remoteFolder, remoteName);
        if (use == QueryUse::HeldByCaller) {
            if (FTP.Connected() && hasRemoteSize(checkPath, size))
                return true;
            continue;
        }
        if (!FtpConnect())
            continue;
        bool same = false;
        try {
            same = hasRemoteSize(checkPath, size);
        } catch (...) {
            FtpConnect(); // close, so that the next pair starts closed
            throw;
        }
        FtpConnect();
        if (same)
            return true;
    }
    return false;
}
