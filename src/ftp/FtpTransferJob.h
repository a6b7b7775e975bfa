#pragma once
// One download or upload of the transfer client, from logon to logoff, written
// as plain sequential steps. It runs on the client's worker thread and talks
// to the rest of the program only through its report sink.

#include "ftp/FtpClientConfig.h"
#include "ftp/FtpConnection.h"
#include "ftp/FtpListing.h"
#include "ftp/FtpReply.h"
#include "ftp/FtpReportTypes.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <exception>
#include <memory>

class FtpSession;
class FtpError;

class FtpReportSink
{
public:
    virtual ~FtpReportSink() = default;
    virtual void report(LogLevel level, const QString &info, const TCopyProgress &progress) = 0;
};

struct FtpDownloadRequest
{
    QString mask;
    QString localDir;
    QString remoteDir;
    bool subDirs = false;
    // A file larger than this is not fetched, or its transfer is stopped
    // once it grows past it, whatever the listing says; -1: no limit.
    qint64 maxFileSize = -1;
};

struct FtpUploadRequest
{
    QString localFile;
    QString remoteDir;
    QString remoteName;
};

// A file a download wrote: where, and the name as the server spells it.
struct FtpWrittenFile
{
    QString localPath;
    QString remoteName;
};

// The outcome of one download or upload, as a value: what the callers count
// and report. The log lines are written from it, never read back.
struct FtpJobResult
{
    FtpJobResult() = default;
    FtpJobResult(TaskResult r, QString why) : result(r), response(std::move(why)) {}

    TaskResult result = TaskResNone;
    QString response;              // the summary, or the reason of a failure
    QList<FtpWrittenFile> written; // the files a download wrote
    int filesDone = 0;
    int filesFailed = 0;
    int filesSkipped = 0; // already current
    qint64 bytes = 0;

    // The last failure was a server that stopped answering (a time-out):
    // more of the same server is not worth waiting for in this cycle.
    bool serverSilent = false;
    // A file was larger than the request's maxFileSize.
    bool tooLarge = false;

    bool failed() const { return result == TaskResFail || result == TaskResAbort; }
};

// What the downloads of one fetch cycle learned about compressing files. Once
// a file proved incompressible, the others (mostly PDFs, compressed already)
// would only pay for inflating: they go in stream mode. Listings keep MODE Z.
struct FtpCompressionVerdict
{
    bool filesOff = false;

    // Measured over this much inflated data of a file.
    static constexpr qint64 SampleBytes = 1024 * 1024;
    // Less saving than this turns compression off for files.
    static constexpr int MinSavedPercent = 5;
};

// A listing for a caller that weighs it (the removal check).
struct FtpFolderListing
{
    bool listed = false; // false: refused or failed, for the reason in why
    QString why;
    FtpConnection::Listing listing;
};

class FtpTransferJob
{
public:
    // verdict: kept by the caller across the jobs of a cycle; null: files are never judged.
    // connection: shared with the caller's other jobs; null: the job's own, closed at its end.
    FtpTransferJob(const FtpClientConfig &config, FtpReportSink &sink, const std::atomic<bool> &cancel,
                   FtpCompressionVerdict *verdict = nullptr, FtpConnection *connection = nullptr);
    ~FtpTransferJob();

    FtpJobResult download(const FtpDownloadRequest &request);
    FtpJobResult upload(const FtpUploadRequest &request);

    // Queries without a data transfer of a file, on the same connection.
    // Each logs on when no session is open; a failed logon, a lost
    // connection or a cancel raise FtpError, which the job does not report.
    // The listing of a remote folder (remembered within a cycle).
    FtpFolderListing list(const QString &remoteDir);
    // One command about a file of a remote folder ("MDTM", "SIZE"), its reply.
    FtpReply ask(const QString &remoteDir, const QString &verb, const QString &name);
    // Logs on when no session is open.
    void connect();
    // Leaves the session to the next job of a cycle, or logs off.
    void release();

    // "a//b/" -> "a/b": remote folders relative to the logon folder.
    static QString relativeRemote(const QString &remote);

private:
    struct Candidate;
    struct Totals;
    enum class FileOutcome { Done, Failed, Cancelled };

    bool logon();
    void ensureSession();
    void closeSession(bool polite);
    void goTo(const QString &rel);
    // The listing of rel: remembered from earlier in the cycle, or read now
    // (after ensureSession and goTo, a dropped connection tried again).
    FtpConnection::Listing folderListing(const QString &rel, int repeats);
    FtpConnection::Listing listFolder();
    // The session to send the next command on: a closed or missing one (a
    // connection dropped earlier in the cycle, while later jobs still read
    // the remembered listings) means a new logon first; a failed logon
    // raises LogonFailed.
    FtpSession &live();
    // The session a transfer under way runs on; closed or missing raises
    // FtpError (Closed) instead of logging on in the middle of it.
    FtpSession &current();
    // May be null: for aborting what runs, never for new work.
    FtpSession *openSession() const { return m_conn->isOpen() ? m_conn->session() : nullptr; }
    // The session that was left open by an earlier job now reports to this one.
    void takeOver();
    // Runs a query's work, logging on when no session is open, and once more
    // when a kept session turns out closed; a failed logon raises FtpError.
    template <typename Work> auto onConnection(Work work);
    void setModeZ(bool on);
    bool modeZFor(const FtpListEntry &e);
    QDateTime remoteTime(const QString &name);
    qint64 remoteSize(const QString &name, bool *exists);

    void downloadFolder(const FtpDownloadRequest &req, const QString &rel, const QString &localDir,
                        int depth);
    FileOutcome downloadFile(const Candidate &c);
    void retrieveOnce(const Candidate &c, bool useZ, const QString &tempPath, qint64 offset);
    // Turns compression off for the cycle's later files when this one saves too little.
    void judgeCompression(const Candidate &c, qint64 compressed, qint64 inflated);
    bool finishFile(const Candidate &c, const QString &tempPath, QString *why);
    bool sendOnce(const FtpUploadRequest &req, qint64 localSize);
    // The result of a job whose first logon failed.
    FtpJobResult logonFailed() const;
    // The result of a job ended by a logon failure or a transfer error.
    FtpJobResult failed(std::exception_ptr error);
    // Closes the session and reports the job's totals.
    FtpJobResult finish(const QString &kind, const FtpJobResult &out);

    void info(const QString &text);
    void fileReport(const QString &text);
    void diag(const QString &text);
    void delim(LogLevel level, const QString &text);
    void progress(bool force);
    bool cancelled() const { return m_cancel.load() || m_cfg.deadline.hasExpired(); }
    // Stops with a reason before the disk would fill up; toCome: bytes still expected (-1: unknown).
    void checkFreeSpace(const QString &path, qint64 toCome) const;

    FtpClientConfig m_cfg;
    FtpReportSink &m_sink;
    const std::atomic<bool> &m_cancel;
    FtpCompressionVerdict *m_verdict;
    std::unique_ptr<FtpConnection> m_ownConnection;
    FtpConnection *m_conn;
    QString m_lastError;
    QString m_folderRel;    // folder the job works in, relative to the logon folder
    bool m_overrun = false; // the last try got more than the listing announced
    bool m_silent = false;  // the last failed try ended in a time-out
    // A file passed the request's maxFileSize.
    bool m_tooLarge = false;

    // Progress of the running operation.
    TCopyProgress m_prog;
    QElapsedTimer m_sessClock;
    QElapsedTimer m_fileClock;
    QElapsedTimer m_lastProgress;
    qint64 m_sessBytesDone = 0; // finished files
    qint64 m_fileBytesDone = 0; // current file
    qint64 m_lastReportedBytes = -1;
    qint64 m_sessTransferred = 0;
    int m_filesOk = 0;
    int m_filesFailed = 0;
    int m_filesSkipped = 0;
    QList<FtpWrittenFile> m_written;
};
