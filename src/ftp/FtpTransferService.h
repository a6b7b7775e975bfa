#pragma once
// Every exchange with the publication server: downloads of one remote folder
// by mask (download), the upload of one file (upload), queries about remote
// folders and files (listings, sizes, time stamps, deletions), and the
// activity-log lines and notes written from what the transfers report.
//
// Transfers and queries share one control connection (FtpConnection).
// Outside a cycle each logs on and off by itself; a query scope keeps the
// connection open for its queries; within a fetch cycle (beginCycle to
// endCycle) every transfer and query goes over one logon, and each remote
// folder is listed once.
//
// Everything here runs on the calling thread and blocks it until the server
// has answered: the window hands this work to the engine's thread, the
// command line and the tests call it directly. download and upload never
// throw; their outcome is a value, and the activity log is written from it.
//
// A transfer that ended because the server stopped answering makes the
// transfers and queries of the next minute (Timing::silentPauseMs) end at
// once with that reason, so one run does not wait for the same silence over
// and over; a fetch cycle is bounded as a whole (setDeadline).

#include "ftp/FtpClientConfig.h"
#include "ftp/FtpConnection.h"
#include "ftp/FtpJobTypes.h"
#include "ftp/FtpReply.h"
#include "ftp/FtpReportTypes.h"
#include "ftp/FtpServerFacts.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

struct AppContext;
class FtpTransferJob;

class FtpTransferService : public QObject
{
    Q_OBJECT
public:
    explicit FtpTransferService(AppContext &ctx, QObject *parent = nullptr);
    ~FtpTransferService() override;

    // The client's settings from the settings file and the deployment; false
    // (with a note "FTP Error - ...") when they cannot make a connection.
    bool configureClient(FtpClientConfig *out, QString *why = nullptr);
    // Why nothing can be sent or fetched when no FTP host is configured.
    static QString notConfiguredText();
    // Fetches from remoteFolder every file matching mask into localFolder.
    FtpJobResult download(const QString &mask, const QString &localFolder, const QString &remoteFolder,
                          bool subFolders);
    FtpJobResult download(const FtpDownloadRequest &request);
    // Sends localFile to the folder remoteFolder as remoteName, when the
    // server's copy is older, or always with replace (the caller knows the
    // copies differ).
    FtpJobResult upload(const QString &localFile, const QString &remoteFolder, const QString &remoteName,
                        bool replace = false);
    // Asks the running transfer or query to stop. Safe from any thread; the
    // transfer ends with TaskResAbort. A request made before a transfer or
    // query starts does not stop it.
    void cancel();
    // The program is closing: the running transfer stops and every later one
    // ends at once without reaching the server. Safe from any thread.
    void close();

    // Keeps the connection open for the queries made during its life (one
    // logon for all of them) and closes it on every way out, unless a fetch
    // cycle keeps it. Opening logs on: a server that cannot be reached
    // throws LmvError before anything else is done.
    class QueryScope
    {
    public:
        explicit QueryScope(FtpTransferService &service);
        ~QueryScope();
        QueryScope(const QueryScope &) = delete;
        QueryScope &operator=(const QueryScope &) = delete;
        // The service whose queries go over the connection held open.
        FtpTransferService &connection() const { return m_service; }

    private:
        FtpTransferService &m_service;
    };

    // Queries on the transfers' connection (the cycle's or a query scope's
    // when one is open, else a logon of their own). Remote paths and folders
    // are taken relative to the logon folder; "//" counts as "/". No log
    // lines but the logon's. A failed logon, a lost connection and a cancel
    // throw LmvError.
    // Logs on, unless the connection is open already.
    void connect();
    // The listing of a remote folder; remembered for the rest of a cycle.
    FtpFolderListing listFolder(const QString &remoteDir);
    // One command about a file in a remote folder ("MDTM", "SIZE") and its reply.
    FtpReply ask(const QString &remoteDir, const QString &verb, const QString &name);
    // The size of a remote file: -1 when the server says there is no such
    // file, -2 when it does not tell (SIZE not offered, ...).
    qint64 remoteSize(const QString &path);
    // The time stamp of a remote file, invalid when the server gives none;
    // the server's reply in *reply (550: no such file; 500, 502: no MDTM).
    QDateTime remoteTime(const QString &path, FtpReply *reply = nullptr);
    // Deletes a remote file; a refusal throws LmvError with the server's reply.
    void removeRemoteFile(const QString &path);

    // Waits, intervals and limits; tests shorten them.
    struct Timing
    {
        int commandTimeoutMs = 600000;
        int openTimeoutMs = 30000;
        int logonPauseMs = 5000;
        int progressIntervalMs = 2000;
        qint64 freeSpaceMargin = 100 * 1024 * 1024;
        int cycleLimitMs = 30 * 60 * 1000; // a whole fetch cycle
        // After a transfer that ended because the server stopped answering,
        // transfers and queries starting within this time end at once.
        int silentPauseMs = 60 * 1000;
    };
    void setTiming(const Timing &timing) { m_timing = timing; }
    Timing timing() const { return m_timing; }

    // Compression may be switched off for comparisons (benchmarks); on by default.
    void setModeZAllowed(bool allowed) { m_modeZAllowed = allowed; }
    // A fetch cycle starts: files are offered MODE Z again until one proves
    // incompressible (FtpCompressionVerdict); without cycles that holds for
    // the life of the service. Cycles nest (FtpConnection::beginCycle): one
    // begun within another goes on with its logon, listings and verdict.
    void beginCycle();
    // The cycle's connection is closed and its listings forgotten (at the
    // end of the outermost cycle). What the server told about itself is kept
    // for the next cycles, in the data folder too (FtpServerFacts), unless
    // a transfer or query of the cycle failed.
    void endCycle();
    // The listings remembered so far are read afresh when next needed.
    void forgetListings() { m_connection.forgetListings(); }
    bool modeZOffForFiles() const { return m_compression.filesOff; }
    // Logons and commands sent since the outermost cycle began.
    int cycleLogons() const { return m_connection.logons() - m_cycleStart.logons; }
    int cycleCommands() const { return m_connection.commands() - m_cycleStart.commands; }
    // Logons and commands sent over the life of the service.
    struct Counts
    {
        int logons = 0;
        int commands = 0;
    };
    Counts counts() const { return {m_connection.logons(), m_connection.commands()}; }

    // Transfers and queries stop once the deadline has passed (the time
    // limit of a fetch cycle); Forever lifts it.
    void setDeadline(QDeadlineTimer deadline) { m_deadline = deadline; }
    bool deadlinePassed() const { return m_deadline.hasExpired(); }
    // Why a cycle ended at its time limit.
    QString deadlineText() const;

    bool isBusy() const { return m_busy; }
    // The connection to the server is open.
    bool queryOpen() const { return m_connection.isOpen(); }

signals:
    // Notes for the log note operations (addNote / addNoteDelimiter of the main window).
    void logText(const QString &text);
    void logDelim(const QString &text);
    // A download or upload has started or ended (busy bar, tests).
    void transferStarted();
    void transferFinished();
    // The outcome of every download and upload, also of those that never
    // reached the server.
    void transferEnded(const FtpJobResult &result);
    // How far the running transfer has come.
    void progress(const FtpProgress &progress);

private:
    class Sink;
    void addNote(const QString &text) { emit logText(text); }
    void addNoteDelimiter(const QString &text) { emit logDelim(text); }
    FtpJobResult runTransfer(const std::function<FtpJobResult(FtpTransferJob &)> &work);
    void runQuery(const std::function<void(FtpTransferJob &)> &work);
    // The client's settings without a note (configureClient writes one).
    bool clientConfig(FtpClientConfig *out, QString *why);
    // A transfer's log line, to the notes and the activity log.
    void writeLog(FtpLogKind kind, const QString &text);
    // A transfer's progress, to whoever shows it and the activity log.
    void writeProgress(const FtpProgress &progress);
    void endTransfer(const FtpJobResult &result);
    QString silentText() const; // why a transfer or query is not tried
    bool diagsOn() const;

    AppContext &m_ctx;
    Timing m_timing;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_closed{false};
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
    QDeadlineTimer m_silentUntil; // expired: no pause
    QString m_silentWhy;          // escaped for the log
    bool m_busy = false;
    bool m_extendedProgress = false; // the activity log gets the long progress text, no file lines
    bool m_modeZAllowed = true;
    FtpCompressionVerdict m_compression;
    FtpConnection m_connection; // shared by the jobs; kept open within a cycle
    Counts m_cycleStart;
    bool m_cycleFailed = false; // a transfer or query of the cycle failed
    std::optional<FtpServerFacts> m_factsAtStart;
};
