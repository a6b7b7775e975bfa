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
    if (MagFTPClient)
        MagFTPClient->cancel();
}

bool FtpTransferService::diagsOn() const
{
    return m_ctx.state.ShowDiagsLow || m_ctx.state.ShowDiagsHigh;
}

bool FtpTransferService::SetFTPGen()
{
    AddLogText(QLocale().toString(m_ctx.now(), QStringLiteral("dd-MMM-yyyy hh:mm:ss")));
    m_ctx.state.AbortFlag = false;

    QString error;
    FtpClientConfig cfg;
    const AppState &s = m_ctx.state;
    cfg.localHostName = QHostInfo::localHostName();
    cfg.host = s.IniFtpHost.trimmed().isEmpty() ? m_ctx.deploy.ftpHost.trimmed() : s.IniFtpHost.trimmed();
    cfg.user = s.IniFtpUsername.isEmpty() ? m_ctx.deploy.ftpUsername : s.IniFtpUsername;
    cfg.password = s.IniFtpPassword.isEmpty() ? m_ctx.deploy.ftpPassword : s.IniFtpPassword;
    const QString portText = s.IniFtpPort.trimmed().isEmpty() ? m_ctx.deploy.ftpPort : s.IniFtpPort;
    if (!MagFTPClient)
        error = QStringLiteral("No transfer client");
    else if (cfg.host.isEmpty())
        error = QStringLiteral("No FTP host given");
    else if (!FtpClientConfig::parsePort(portText, &cfg.port, &error))
        ; // error set
    else if (hasLineBreak(cfg.host) || hasLineBreak(cfg.user) || hasLineBreak(cfg.password))
        error = QStringLiteral("Invalid character in the host, user name or password");
    if (!error.isEmpty()) {
        AddLogText(QStringLiteral("FTP Error - ") + error);
        return true;
    }
    cfg.sendHost = !s.IniFtpNoHost;
    cfg.commandTimeoutMs = m_timing.commandTimeoutMs;
    cfg.logonPauseMs = m_timing.logonPauseMs;
    cfg.progressIntervalMs = m_timing.progressIntervalMs;
    cfg.zlibNoExtensions = FtpClientConfig::defaultZlibNoExtensions();
    cfg.allowModeZ = m_modeZAllowed;
    cfg.useProgressHandler = s.ShowXProgesss;
    cfg.ansiCodePage = m_ctx.deploy.codePage;
    m_useProgressHandler = cfg.useProgressHandler;
    MagFTPClient->config = cfg;
    return false;
}

void FtpTransferService::FtpDownload(const QString &FtpSrcFile, const QString &FtpLocDir,
                                     const QString &FtpSrcDir, bool SubDir)
{
    FtpDownloadRequest req;
    req.mask = FtpSrcFile;
    req.localDir = FtpLocDir;
    req.remoteDir = FtpSrcDir;
    req.subDirs = SubDir;
    runTransfer([req](FtpClient *client) { client->startDownload(req); });
}

void FtpTransferService::FtpSendOne(const QString &FtpUpFile, const QString &FtpSrcPath,
                                    const QString &FtpSrcName)
{
    FtpUploadRequest req;
    req.localFile = FtpUpFile;
    req.remoteDir = FtpSrcPath;
    req.remoteName = FtpSrcName;
    runTransfer([req](FtpClient *client) { client->startUpload(req); });
}

void FtpTransferService::waitUntilIdle()
{
    while (MagFTPClient && !m_endingApp) {
        QEventLoop loop;
        connect(this, &FtpTransferService::transferFinished, &loop, &QEventLoop::quit);
        if (loop.exec() == -1 && MagFTPClient) {
            // The application is ending: event loops return at once. Stop the
            // running transfer and deliver its end here.
            m_endingApp = true;
            FtpClient *running = MagFTPClient;
            running->cancel();
            running->waitForWorker(ShutdownWaitMs);
            QCoreApplication::sendPostedEvents(running);
        }
    }
}

void FtpTransferService::runTransfer(const std::function<void(FtpClient *)> &start)
{
    waitUntilIdle();
    m_ctx.state.AbortFlag = false;
    FtpClient *client = new FtpClient(this);
    MagFTPClient = client;
    emit transferStarted();
    if (m_endingApp || SetFTPGen()) {
        endTransfer(client);
        return;
    }

    bool done = false;
    QEventLoop loop;
    connect(client, &FtpClient::report, this, &FtpTransferService::dispatchReport);
    connect(client, &FtpClient::finished, &loop, [this, client, &done, &loop] {
        AddLogText(QStringLiteral("Task Result: ") + taskResultName(client->result()));
        AddLogText(client->responseText());
        endTransfer(client);
        done = true;
        loop.quit();
    });
    // A cancel request made while no report arrives (a slow server) still
    // reaches the transfer.
    QTimer abortPoll;
    abortPoll.setInterval(AbortPollMs);
    connect(&abortPoll, &QTimer::timeout, client, [this, client] {
        if (m_ctx.state.AbortFlag)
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
                AddLogText(QStringLiteral("Task Result: ") + taskResultName(TaskResAbort));
                endTransfer(client);
                done = true;
            }
        }
    }
}

void FtpTransferService::endTransfer(FtpClient *client)
{
    if (MagFTPClient == client)
        MagFTPClient = nullptr;
    client->disconnect(this);
    client->deleteLater();
    m_ctx.ProgList.add(QStringLiteral("FTP Completed"));
    emit transferFinished();
}

void FtpTransferService::dispatchReport(LogLevel level, const QString &info, const TCopyProgress &progress)
{
    bool cancel = false;
    if (m_useProgressHandler)
        onProgressEvent(MagFTPClient, progress, cancel);
    else
        onCopyEvent(level, info, cancel);
    if (cancel && MagFTPClient)
        MagFTPClient->cancel();
}

void FtpTransferService::onCopyEvent(LogLevel LogLevel, const QString &Info, bool &Cancel)
{
    switch (LogLevel) {
    case LogLevelInfo:
    case LogLevelFile:
        AddLogText(Info);
        m_ctx.ProgList.add(Info);
        break;
    case LogLevelProg:
        m_ctx.ProgList.add(Info.isEmpty() ? QString() : QStringLiteral("Progress: ") + Info);
        break;
    case LogLevelDiag:
        if (diagsOn())
            AddLogText(Info);
        break;
    case LogLevelDelimFile:
    case LogLevelDelimTot:
        AddLogDelim(Info);
        break;
    }
    if (m_ctx.state.AbortFlag)
        Cancel = true;
}

void FtpTransferService::onProgressEvent(QObject *Sender, const TCopyProgress &CopyProgress, bool &Cancel)
{
    Q_UNUSED(Sender);
    switch (CopyProgress.LogLevel) {
    case LogLevelInfo:
        AddLogText(CopyProgress.Info);
        m_ctx.ProgList.add(CopyProgress.Info);
        break;
    case LogLevelFile:
        AddLogText(CopyProgress.Info);
        break;
    case LogLevelProg:
        m_ctx.ProgList.add(FtpProgressText::progressText(CopyProgress));
        break;
    case LogLevelDiag:
        if (diagsOn())
            AddLogText(CopyProgress.Info);
        break;
    case LogLevelDelimFile:
    case LogLevelDelimTot:
        AddLogDelim(CopyProgress.Info);
        break;
    }
    if (m_ctx.state.AbortFlag)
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
    FTP.Host = s.IniFtpHost.trimmed().isEmpty() ? m_ctx.deploy.ftpHost.trimmed() : s.IniFtpHost.trimmed();
    FTP.Username = s.IniFtpUsername.isEmpty() ? m_ctx.deploy.ftpUsername : s.IniFtpUsername;
    FTP.Password = s.IniFtpPassword.isEmpty() ? m_ctx.deploy.ftpPassword : s.IniFtpPassword;
    FTP.Port = s.IniFtpPort.trimmed().isEmpty() ? m_ctx.deploy.ftpPort : s.IniFtpPort;
    FTP.SendHost = !s.IniFtpNoHost;
    FTP.commandTimeoutMs = m_timing.commandTimeoutMs;
    FTP.Connect();
    m_queryOpen = FTP.Connected();
    return m_queryOpen;
}

bool FtpTransferService::CheckFTPFileSize(const QString &FtpFileName, qint64 CheckFilSize)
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
        FtpSendOne(localFile, remoteFolder, remoteName);
        if (use == QueryUse::HeldByCaller) {
            if (FTP.Connected() && CheckFTPFileSize(checkPath, size))
                return true;
            continue;
        }
        if (!FtpConnect())
            continue;
        bool same = false;
        try {
            same = CheckFTPFileSize(checkPath, size);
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
