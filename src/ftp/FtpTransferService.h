#pragma once
// Every exchange with the publication server: downloads of one remote folder
// by mask (download), the upload of one file (upload), the query
// connection for sizes, time stamps and deletions (FtpConnect, FTP,
// hasRemoteSize), the confirmed upload, and the report handlers that turn
// the transfer client's reports into activity-log lines.
//
// download and upload return when the transfer has ended; while they
// wait, the caller's thread keeps handling events (repaints, clicks, timers).
// Only one of them runs at a time: a request made meanwhile waits for the
// running one. They never throw; the outcome is on disk, on the server and in
// the activity log.

#include "ftp/FtpClient.h"
#include "ftp/FtpQueryConnection.h"
#include "ftp/FtpReportTypes.h"

#include <QObject>
#include <QString>
#include <functional>

struct AppContext;

class FtpTransferService : public QObject
{
    Q_OBJECT
public:
    explicit FtpTransferService(AppContext &ctx, QObject *parent = nullptr);
    ~FtpTransferService() override;

    // Configures runningClient from the settings; true when that failed.
    bool configureClient();
    // Fetches from FtpSrcDir every file matching FtpSrcFile into FtpLocDir.
    FtpJobResult download(const QString &FtpSrcFile, const QString &FtpLocDir, const QString &FtpSrcDir,
                          bool SubDir);
    // Sends FtpUpFile to the folder FtpSrcPath as FtpSrcName, when the server's copy is older.
    FtpJobResult upload(const QString &FtpUpFile, const QString &FtpSrcPath, const QString &FtpSrcName);
    // Opens the query connection on the first call of a pair (true when open),
    // closes it on the second (false). Connection and logon errors throw LmvError.
    bool FtpConnect();
    // True when the server reports exactly CheckFilSize for FtpFileName. Needs
    // the query connection open; connection errors throw LmvError.
    bool hasRemoteSize(const QString &FtpFileName, qint64 CheckFilSize);

    void onCopyReport(LogLevel LogLevel, const QString &Info, bool &Cancel);
    void onProgressReport(QObject *Sender, const TCopyProgress &CopyProgress, bool &Cancel);

    // The confirmed upload: up to 3 attempts of upload, each confirmed by
    // comparing the server's size of sizePath (default remoteFolder +
    // remoteName) with the local size taken before the first attempt. With
    // OpenPerAttempt the query connection is opened and closed around each
    // check; with HeldByCaller the caller holds it open (or not) around the
    // whole loop. A missing or empty local file is never sent. True when the
    // sizes agreed. Errors of the query connection throw LmvError (the
    // connection this routine opened is closed first).
    enum class QueryUse { OpenPerAttempt, HeldByCaller };
    bool ConfirmedUpload(const QString &localFile, const QString &remoteFolder, const QString &remoteName,
                         QueryUse use = QueryUse::OpenPerAttempt, const QString &sizePath = QString());

    // The transfer client; exists only while a download or upload runs.
    FtpClient *runningClient = nullptr;
    // The query connection.
    FtpQueryConnection FTP;

    // Waits and intervals; tests shorten them.
    struct Timing
    {
        int commandTimeoutMs = 600000;
        int logonPauseMs = 5000;
        int progressIntervalMs = 2000;
    };
    void setTiming(const Timing &timing) { m_timing = timing; }
    Timing timing() const { return m_timing; }

    // Compression may be switched off for comparisons (benchmarks); on by default.
    void setModeZAllowed(bool allowed) { m_modeZAllowed = allowed; }

    bool isBusy() const { return runningClient != nullptr; }
    // A caller holds the query connection open (between the two FtpConnect calls of a pair).
    bool queryOpen() const { return m_queryOpen; }

signals:
    // Notes for the log note operations (addNote / addNoteDelimiter of the main window).
    void logText(const QString &S);
    void logDelim(const QString &S);
    // A download or upload has started or ended (busy bar, tests).
    void transferStarted();
    void transferFinished();
    // The outcome of every download and upload, also of those that never
    // reached the server.
    void transferEnded(const FtpJobResult &result);

private:
    void addNote(const QString &S) { emit logText(S); }
    void addNoteDelimiter(const QString &S) { emit logDelim(S); }
    FtpJobResult runTransfer(const std::function<void(FtpClient *)> &start);
    void waitUntilIdle();
    void dispatchReport(LogLevel level, const QString &info, const TCopyProgress &progress);
    void endTransfer(FtpClient *client, const FtpJobResult &result);
    bool diagsOn() const;

    AppContext &m_ctx;
    Timing m_timing;
    bool m_useProgressHandler = false;
    bool m_queryOpen = false; // FtpConnect's pair state, independent of the socket
    bool m_endingApp = false;
    bool m_modeZAllowed = true;
};
