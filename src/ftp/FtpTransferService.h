#pragma once
// Every exchange with the publication server: downloads of one remote folder
// by mask (FtpDownload), the upload of one file (FtpSendOne), the query
// connection for sizes, time stamps and deletions (FtpConnect, FTP,
// CheckFTPFileSize), the confirmed upload, and the report handlers that turn
// the transfer client's reports into activity-log lines.
//
// FtpDownload and FtpSendOne return when the transfer has ended; while they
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

    // Configures MagFTPClient from the settings; true when that failed.
    bool SetFTPGen();
    // Fetches from FtpSrcDir every file matching FtpSrcFile into FtpLocDir.
    void FtpDownload(const QString &FtpSrcFile, const QString &FtpLocDir, const QString &FtpSrcDir,
                     bool SubDir);
    // Sends FtpUpFile to the folder FtpSrcPath as FtpSrcName, when the server's copy is older.
    void FtpSendOne(const QString &FtpUpFile, const QString &FtpSrcPath, const QString &FtpSrcName);
    // Opens the query connection on the first call of a pair (true when open),
    // closes it on the second (false). Connection and logon errors throw LmvError.
    bool FtpConnect();
    // True when the server reports exactly CheckFilSize for FtpFileName. Needs
    // the query connection open; connection errors throw LmvError.
    bool CheckFTPFileSize(const QString &FtpFileName, qint64 CheckFilSize);

    void onCopyEvent(LogLevel LogLevel, const QString &Info, bool &Cancel);
    void onProgressEvent(QObject *Sender, const TCopyProgress &CopyProgress, bool &Cancel);

    // The confirmed upload: up to 3 attempts of FtpSendOne, each confirmed by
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
    FtpClient *MagFTPClient = nullptr;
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

    bool isBusy() const { return MagFTPClient != nullptr; }
    // A caller holds the query connection open (between the two FtpConnect calls of a pair).
    bool queryOpen() const { return m_queryOpen; }

signals:
    // Notes for the log note operations (AddLogText / AddLogDelim of the main window).
    void logText(const QString &S);
    void logDelim(const QString &S);
    // A download or upload has started or ended (busy bar, tests).
    void transferStarted();
    void transferFinished();

private:
    void AddLogText(const QString &S) { emit logText(S); }
    void AddLogDelim(const QString &S) { emit logDelim(S); }
    void runTransfer(const std::function<void(FtpClient *)> &start);
    void waitUntilIdle();
    void dispatchReport(LogLevel level, const QString &info, const TCopyProgress &progress);
    void endTransfer(FtpClient *client);
    bool diagsOn() const;

    AppContext &m_ctx;
    Timing m_timing;
    bool m_useProgressHandler = false;
    bool m_queryOpen = false; // FtpConnect's pair state, independent of the socket
    bool m_endingApp = false;
    bool m_modeZAllowed = true;
};
