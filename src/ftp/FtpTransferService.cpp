/*
 * Runs downloads, uploads and remote queries as short-lived FtpTransferJob objects on the calling
 * thread. Transfers meet in runTransfer, which turns unusable settings or a pause after server
 * silence into a result value; queries meet in runQuery, which throws LmvError in the same cases.
 * The jobs share the connection, the compression verdict and the cancel flag, and report through
 * Sink to the notes, the activity log and the progress signal. beginCycle and endCycle have to be
 * paired, because the outermost pair resets the verdict and the counters and decides whether the
 * server facts are saved or dropped.
 */
#include "ftp/FtpTransferService.h"

#include "base/AppContext.h"
#include "base/LmvError.h"
#include "ftp/FtpFileQuery.h"
#include "ftp/FtpProgressText.h"
#include "ftp/FtpSession.h"
#include "ftp/FtpTransferJob.h"

#include <QFileInfo>
#include <QHostInfo>
#include <QLocale>

namespace {

// A CR or LF ends a command on the FTP control connection, so a value holding one would reach the
// server as more than one command.
bool hasLineBreak(const QString &s)
{
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n'));
}

} // namespace

// Hands the transfer's reports to the service, on the thread that runs the
// transfer. Names and replies of the server reach the log as readable lines.
class FtpTransferService::Sink : public FtpReportSink
{
public:
    explicit Sink(FtpTransferService &service) : m_service(service) {}
    void log(FtpLogKind kind, const QString &text) override
    {
        m_service.writeLog(kind, ActivityLog::printable(text));
    }
    void progress(const FtpProgress &progress) override
    {
        // The report is const, so the names are made printable in a copy; its other fields pass
        // unchanged.
        FtpProgress shown = progress;
        shown.sourceName = ActivityLog::printable(progress.sourceName);
        shown.targetName = ActivityLog::printable(progress.targetName);
        m_service.writeProgress(shown);
    }

private:
    FtpTransferService &m_service;
};

FtpTransferService::FtpTransferService(AppContext &ctx, QObject *parent) : QObject(parent), m_ctx(ctx) {}

FtpTransferService::~FtpTransferService() = default;

void FtpTransferService::cancel()
{
    // The running job holds a reference to this flag, so setting it is enough to reach the job.
    m_cancel = true;
}

void FtpTransferService::close()
{
    // m_closed is not cleared again: runTransfer and runQuery copy it into m_cancel, so later work
    // starts out cancelled.
    m_closed = true;
    m_cancel = true;
}

bool FtpTransferService::diagsOn() const
{
    return m_ctx.state.showDiagnosticsLow || m_ctx.state.showDiagnosticsHigh;
}

QString FtpTransferService::deadlineText() const
{
    // Dividing by a floating-point number keeps fractions: a limit of 1800000 ms reads 30 minutes,
    // one of 90000 ms reads 1.5.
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
    // The time stamp is written before the settings are checked, so the notes of a transfer that
    // cannot start carry it too.
    addNote(QLocale().toString(m_ctx.now(), QStringLiteral("dd-MMM-yyyy hh:mm:ss")));
    QString error;
    if (clientConfig(out, &error))
        return true;
    addNote(QStringLiteral("FTP Error - ") + error);
    if (why)
        *why = error;
    return false;
}

// Each setting falls back on the deployment by itself, so a host from the state can go with a user
// name from the deployment. *out is written only on success and *why only on failure; why must not
// be null here, unlike in configureClient.
bool FtpTransferService::clientConfig(FtpClientConfig *out, QString *why)
{
    QString error;
    FtpClientConfig cfg;
    const AppState &s = m_ctx.state;
    cfg.localHostName = QHostInfo::localHostName();
    // The host is trimmed, so one made of blanks counts as missing. User name and password are
    // taken as they stand: a password of one blank is used and does not fall back.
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
    // The error text alone marks the settings as unusable, so a check added above has to set it.
    if (!error.isEmpty()) {
        *why = error;
        return false;
    }
    cfg.sendHost = !s.ftpNoHost;
    cfg.commandTimeoutMs = m_timing.commandTimeoutMs;
    cfg.openTimeoutMs = m_timing.openTimeoutMs;
    cfg.freeSpaceMargin = m_timing.freeSpaceMargin;
    // The deadline is copied at this point, so setDeadline affects the transfers and queries
    // started after it, not a running one.
    cfg.deadline = m_deadline;
    cfg.logonPauseMs = m_timing.logonPauseMs;
    cfg.progressIntervalMs = m_timing.progressIntervalMs;
    cfg.zlibNoExtensions = FtpClientConfig::defaultZlibNoExtensions();
    cfg.allowModeZ = m_modeZAllowed;
    cfg.extendedProgress = s.extendedProgress;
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
                                        const QString &remoteName, bool replace)
{
    FtpUploadRequest req;
    req.localFile = localFile;
    req.remoteDir = remoteFolder;
    req.remoteName = remoteName;
    req.replace = replace;
    return runTransfer([&req](FtpTransferJob &job) { return job.upload(req); });
}

// Each of the three returns calls endTransfer first, which clears m_busy and answers
// transferStarted with transferEnded and transferFinished.
FtpJobResult FtpTransferService::runTransfer(const std::function<FtpJobResult(FtpTransferJob &)> &work)
{
    m_busy = true;
    // Drops a cancel request left from earlier work, but keeps the stop that close asked for.
    m_cancel = m_closed.load();
    emit transferStarted();
    FtpClientConfig config;
    QString why;
    if (!configureClient(&config, &why)) {
        // This early return and the next one leave m_cycleFailed alone, so they do not make
        // endCycle drop the server facts.
        const FtpJobResult notStarted{TaskResFail, why};
        endTransfer(notStarted);
        return notStarted;
    }
    // The timer starts out expired, and a transfer refused here does not restart it. With a pause
    // of 60000 ms, a transfer starting 20 s after the silent one ends at once and one starting
    // after 61 s is tried.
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
    // Has to be set before the work runs, because writeLog and writeProgress read it while the job
    // reports.
    m_extendedProgress = config.extendedProgress;
    Sink sink(*this);
    FtpTransferJob job(config, sink, m_cancel, &m_compression, &m_connection);
    const FtpJobResult result = work(job);
    if (result.failed())
        m_cycleFailed = true;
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
    // Cleared before the signals, so a directly connected slot already sees isBusy return false.
    m_busy = false;
    m_ctx.activityLog.add(QStringLiteral("FTP Completed"));
    emit transferEnded(result);
    emit transferFinished();
}

void FtpTransferService::writeLog(FtpLogKind kind, const QString &text)
{
    switch (kind) {
    case FtpLogKind::Info:
        addNote(text);
        m_ctx.activityLog.add(text);
        break;
    case FtpLogKind::File:
        addNote(text);
        // With the long progress text the activity log tells the files already.
        if (!m_extendedProgress)
            m_ctx.activityLog.add(text);
        break;
    case FtpLogKind::Diagnostic:
        // Asked for each line, so switching diagnostics on or off takes effect within a running
        // transfer.
        if (diagsOn())
            addNote(text);
        break;
    case FtpLogKind::FileRecord:
    case FtpLogKind::TotalsRecord:
        addNoteDelimiter(text);
        break;
    }
}

void FtpTransferService::writeProgress(const FtpProgress &progress)
{
    // The parameter hides the signal of the same name, hence this->.
    emit this->progress(progress);
    m_ctx.activityLog.add(m_extendedProgress ? FtpProgressText::progressText(progress)
                                             : QStringLiteral("Progress: ") +
                                                   FtpProgressText::progressLine(progress));
}

FtpTransferService::QueryScope::QueryScope(FtpTransferService &service) : m_service(service)
{
    // The hold comes before the logon because connect ends with the job's release, which would
    // otherwise give up the connection just opened.
    m_service.m_connection.hold();
    try {
        m_service.connect();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the hold is given
        // back here.
        m_service.m_connection.unhold();
        throw;
    }
}

FtpTransferService::QueryScope::~QueryScope()
{
    m_service.m_connection.unhold();
}

void FtpTransferService::beginCycle()
{
    if (m_connection.beginCycle() > 1)
        return; // within a run's cycle: its logon and what it learned go on
    m_compression = FtpCompressionVerdict();
    // The connection counts over its whole life; this is the base that is subtracted. With 7
    // logons now and 8 later, cycleLogons returns 1.
    m_cycleStart = {m_connection.logons(), m_connection.commands()};
    m_cycleFailed = false;
    FtpClientConfig config;
    QString why;
    // Facts the connection already holds are kept and not loaded again. Unusable settings are
    // passed over silently here; the first transfer or query reports them.
    if (!m_connection.serverFacts() && clientConfig(&config, &why))
        m_connection.setServerFacts(FtpServerFacts::load(
            m_ctx.state.dataFolder, FtpServerFacts::key(config.host, config.port, config.user),
            QDateTime::currentDateTimeUtc()));
    m_factsAtStart = m_connection.serverFacts();
}

void FtpTransferService::endCycle()
{
    // The depth has to be read before endCycle changes it: 1 means the outermost cycle, 2 a nested
    // one that leaves the facts alone.
    const bool outermost = m_connection.cycleDepth() == 1;
    m_connection.endCycle();
    if (!outermost)
        return;
    if (m_cycleFailed) {
        // Something went wrong: the next logon asks the server afresh.
        m_connection.setServerFacts(std::nullopt);
        FtpServerFacts::forget(m_ctx.state.dataFolder);
    } else if (const std::optional<FtpServerFacts> &facts = m_connection.serverFacts();
               facts && !(m_factsAtStart && *m_factsAtStart == *facts)) {
        // Reached with facts that are new or differ from those at the start; unchanged ones cause
        // no write.
        facts->save(m_ctx.state.dataFolder);
    }
}

// Checks the same conditions as runTransfer but throws, and neither sets m_busy nor emits the
// start and end signals. It respects the pause after a silent server but does not start one.
void FtpTransferService::runQuery(const std::function<void(FtpTransferJob &)> &work)
{
    FtpClientConfig config;
    QString why;
    if (!clientConfig(&config, &why))
        throw LmvError(why);
    if (!m_silentUntil.hasExpired())
        throw LmvError(silentText());
    m_cancel = m_closed.load();
    m_extendedProgress = config.extendedProgress;
    Sink sink(*this);
    FtpTransferJob job(config, sink, m_cancel, &m_compression, &m_connection);
    try {
        work(job);
    } catch (const FtpError &e) {
        m_cycleFailed = true;
        // Released before the error is passed on, so a failed query does not keep hold of the
        // connection.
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
    // The work returns nothing, so the answer leaves through the captured variable; when the query
    // fails, runQuery throws and no half-filled listing is returned.
    runQuery([&](FtpTransferJob &job) { out = job.list(remoteDir); });
    return out;
}

FtpReply FtpTransferService::ask(const QString &remoteDir, const QString &verb, const QString &name)
{
    FtpReply out;
    runQuery([&](FtpTransferJob &job) { out = job.files().ask(remoteDir, verb, name); });
    return out;
}

qint64 FtpTransferService::remoteSize(const QString &path)
{
    qint64 out = -2;
    runQuery([&](FtpTransferJob &job) { out = job.files().size(path); });
    return out;
}

QDateTime FtpTransferService::remoteTime(const QString &path, FtpReply *reply)
{
    QDateTime out;
    runQuery([&](FtpTransferJob &job) { out = job.files().modified(path, reply); });
    return out;
}

void FtpTransferService::removeRemoteFile(const QString &path)
{
    runQuery([&](FtpTransferJob &job) { job.files().remove(path); });
}
