#include "ftp/FtpTransferService.h"

#include "base/AppContext.h"
#include "base/LmvError.h"
#include "ftp/FtpProgressText.h"
#include "ftp/FtpSession.h"

#include <QFileInfo>
#include <QHostInfo>
#include <QLocale>

namespace {

bool hasLineBreak(const QString &s)
{
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
}

} // namespace

// Hands the transfer's reports to the service's handlers, on the thread
// that runs the transfer.
class FtpTransferService::Sink : public FtpReportSink
{
public:
    explicit Sink(FtpTransferService &service) : m_service(service) {}
    void report(LogLevel level, const QString &info, const TCopyProgress &progress) override
    {
        // Names and replies of the server reach the log as readable lines.
        TCopyProgress shown = progress;
        shown.Info = ActivityLog::printable(progress.Info);
        shown.CurSrcName = ActivityLog::printable(progress.CurSrcName);
        shown.CurTarName = ActivityLog::printable(progress.CurTarName);
        m_service.dispatchReport(level, ActivityLog::printable(info), shown);
    }

private:
    FtpTransferService &m_service;
};

FtpTransferService::FtpTransferService(AppContext &ctx, QObject *parent) : QObject(parent), m_ctx(ctx) {}

FtpTransferService::~FtpTransferService() = default;

void FtpTransferService::cancel()
{
    m_cancel = true;
}

void FtpTransferService::close()
{
    m_closed = true;
    m_cancel = true;
}

bool FtpTransferService::diagsOn() const
{
    return m_ctx.state.showDiagnosticsLow || m_ctx.state.showDiagnosticsHigh;
}

QString FtpTransferService::deadlineText() const
{
    return QStringLiteral("The fetch cycle reached its time limit of %1 minutes and was ended")
        .arg(m_timing.cycleLimitMs / 60000.0);
}

QString FtpTransferService::silentText() const
{
    return QStringLiteral("Not tried: the server stopped answering a moment ago (%1)").arg(m_silentWhy);
}

QString FtpTransferService::notConfiguredText()
{
    return QStringLiteral("The FTP host is not configured (FtpHost_Text in Lumivara_Store.ini or Host in the "
                          "[Ftp] section of Lumivara_Deploy.ini)");
}

bool FtpTransferService::configureClient(FtpClientConfig *out, QString *why)
{
    addNote(QLocale().toString(m_ctx.now(), QStringLiteral("dd-MMM-yyyy hh:mm:ss")));
    m_ctx.state.cancelRequested = false;
    QString error;
    if (clientConfig(out, &error))
        return true;
    addNote(QStringLiteral("FTP Error - ") + error);
    if (why)
        *why = error;
    return false;
}

bool FtpTransferService::clientConfig(FtpClientConfig *out, QString *why)
{
    QString error;
    FtpClientConfig cfg;
    const AppState &s = m_ctx.state;
    cfg.localHostName = QHostInfo::localHostName();
    cfg.host = s.ftpHost.trimmed().isEmpty() ? m_ctx.deploy.ftpHost.trimmed() : s.ftpHost.trimmed();
    cfg.user = s.ftpUsername.isEmpty() ? m_ctx.deploy.ftpUsername : s.ftpUsername;
    cfg.password = s.ftpPassword.isEmpty() ? m_ctx.deploy.ftpPassword : s.ftpPassword;
    const QString portText = s.ftpPort.trimmed().isEmpty() ? m_ctx.deploy.ftpPort : s.ftpPort;
    if (cfg.host.isEmpty())
        error = notConfiguredText();
    else if (!FtpClientConfig::parsePort(portText, &cfg.port, &error))
        ; // error set
    else if (hasLineBreak(cfg.host) || hasLineBreak(cfg.user) || hasLineBreak(cfg.password))
        error = QStringLiteral("Invalid character in the host, user name or password");
    if (!error.isEmpty()) {
        *why = error;
        return false;
    }
    cfg.sendHost = !s.ftpNoHost;
    cfg.commandTimeoutMs = m_timing.commandTimeoutMs;
    cfg.openTimeoutMs = m_timing.openTimeoutMs;
    cfg.freeSpaceMargin = m_timing.freeSpaceMargin;
    cfg.deadline = m_deadline;
    cfg.logonPauseMs = m_timing.logonPauseMs;
    cfg.progressIntervalMs = m_timing.progressIntervalMs;
    cfg.zlibNoExtensions = FtpClientConfig::defaultZlibNoExtensions();
    cfg.allowModeZ = m_modeZAllowed;
    cfg.useProgressHandler = s.extendedProgress;
    cfg.ansiCodePage = m_ctx.deploy.codePage;
    *out = cfg;
    return true;
}

FtpJobResult FtpTransferService::download(const QString &mask, const QString &localFolder,
                                          const QString &remoteFolder, bool subFolders)
{
    FtpDownloadRequest req;
    req.mask = mask;
    req.localDir = localFolder;
    req.remoteDir = remoteFolder;
    req.subDirs = subFolders;
    return download(req);
}

FtpJobResult FtpTransferService::download(const FtpDownloadRequest &request)
{
    return runTransfer([&request](FtpTransferJob &job) { return job.download(request); });
}

FtpJobResult FtpTransferService::upload(const QString &localFile, const QString &remoteFolder,
                                        const QString &remoteName)
{
    FtpUploadRequest req;
    req.localFile = localFile;
    req.remoteDir = remoteFolder;
    req.remoteName = remoteName;
    return runTransfer([&req](FtpTransferJob &job) { return job.upload(req); });
}

FtpJobResult FtpTransferService::runTransfer(const std::function<FtpJobResult(FtpTransferJob &)> &work)
{
    m_busy = true;
    m_ctx.state.cancelRequested = false;
    m_cancel = m_closed.load();
    emit transferStarted();
    FtpClientConfig config;
    QString why;
    if (!configureClient(&config, &why)) {
        const FtpJobResult notStarted{TaskResFail, why};
        endTransfer(notStarted);
        return notStarted;
    }
    if (!m_silentUntil.hasExpired()) {
        // The server has just let a whole transfer wait in vain: the next
        // ones of the same run would only wait the same way.
        FtpJobResult notTried{TaskResFail, silentText()};
        notTried.serverSilent = true;
        addNote(notTried.response);
        m_ctx.activityLog.add(notTried.response);
        endTransfer(notTried);
        return notTried;
    }
    m_useProgressHandler = config.useProgressHandler;
    Sink sink(*this);
    FtpTransferJob job(config, sink, m_cancel, &m_compression, &m_connection);
    const FtpJobResult result = work(job);
    if (result.serverSilent) {
        m_silentUntil.setRemainingTime(m_timing.silentPauseMs);
        m_silentWhy = ActivityLog::printable(result.response);
    }
    addNote(QStringLiteral("Task Result: ") + taskResultName(result.result));
    addNote(ActivityLog::printable(result.response));
    endTransfer(result);
    return result;
}

void FtpTransferService::endTransfer(const FtpJobResult &result)
{
    m_busy = false;
    m_ctx.activityLog.add(QStringLiteral("FTP Completed"));
    emit transferEnded(result);
    emit transferFinished();
}

void FtpTransferService::dispatchReport(LogLevel level, const QString &info, const TCopyProgress &progress)
{
    bool cancel = false;
    if (level == LogLevelProg)
        emit this->progress(progress);
    if (m_useProgressHandler)
        onProgressReport(this, progress, cancel);
    else
        onCopyReport(level, info, cancel);
    if (cancel)
        m_cancel = true;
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

void FtpTransferService::openQuery()
{
    const AppState &s = m_ctx.state;
    FTP.Host = s.ftpHost.trimmed().isEmpty() ? m_ctx.deploy.ftpHost.trimmed() : s.ftpHost.trimmed();
    if (FTP.Host.isEmpty())
        throw LmvError(notConfiguredText());
    FTP.Username = s.ftpUsername.isEmpty() ? m_ctx.deploy.ftpUsername : s.ftpUsername;
    FTP.Password = s.ftpPassword.isEmpty() ? m_ctx.deploy.ftpPassword : s.ftpPassword;
    FTP.Port = s.ftpPort.trimmed().isEmpty() ? m_ctx.deploy.ftpPort : s.ftpPort;
    FTP.SendHost = !s.ftpNoHost;
    if (!m_silentUntil.hasExpired())
        throw LmvError(silentText());
    FTP.commandTimeoutMs = m_timing.commandTimeoutMs;
    FTP.openTimeoutMs = m_timing.openTimeoutMs;
    m_cancel = m_closed.load();
    FTP.cancelled = [this] { return m_cancel.load() || m_deadline.hasExpired(); };
    FTP.Connect();
}

FtpTransferService::QueryScope::QueryScope(FtpTransferService &service) : m_service(service)
{
    m_service.openQuery();
}

FtpTransferService::QueryScope::~QueryScope()
{
    m_service.FTP.Disconnect();
}

void FtpTransferService::beginCycle()
{
    m_compression = FtpCompressionVerdict();
    m_connection.beginCycle();
}

void FtpTransferService::endCycle()
{
    m_connection.endCycle();
}

void FtpTransferService::runQuery(const std::function<void(FtpTransferJob &)> &work)
{
    FtpClientConfig config;
    QString why;
    if (!clientConfig(&config, &why))
        throw LmvError(why);
    if (!m_silentUntil.hasExpired())
        throw LmvError(silentText());
    m_cancel = m_closed.load();
    m_useProgressHandler = config.useProgressHandler;
    Sink sink(*this);
    FtpTransferJob job(config, sink, m_cancel, &m_compression, &m_connection);
    try {
        work(job);
    } catch (const FtpError &e) {
        job.release();
        throw LmvError(e.text());
    }
    job.release();
}

void FtpTransferService::connect()
{
    runQuery([](FtpTransferJob &job) { job.connect(); });
}

FtpFolderListing FtpTransferService::listFolder(const QString &remoteDir)
{
    FtpFolderListing out;
    runQuery([&](FtpTransferJob &job) { out = job.list(remoteDir); });
    return out;
}

FtpReply FtpTransferService::ask(const QString &remoteDir, const QString &verb, const QString &name)
{
    FtpReply out;
    runQuery([&](FtpTransferJob &job) { out = job.ask(remoteDir, verb, name); });
    return out;
}

qint64 FtpTransferService::remoteSize(const QString &path)
{
    const QString clean = FtpQueryConnection::cleanPath(path);
    const int slash = clean.lastIndexOf(QLatin1Char('/'));
    const FtpReply r =
        ask(slash < 0 ? QString() : clean.left(slash), QStringLiteral("SIZE"), clean.mid(slash + 1));
    if (r.code == 213) {
        bool ok = false;
        const qint64 n = r.message().toLongLong(&ok);
        if (ok)
            return n;
    }
    return r.code == 550 ? -1 : -2;
}

bool FtpTransferService::hasRemoteSize(const QString &FtpFileName, qint64 CheckFilSize)
{
    return FTP.Size(FtpFileName) == CheckFilSize;
}
