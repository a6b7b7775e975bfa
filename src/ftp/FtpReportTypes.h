#pragma once
// What the transfer client reports: the task results with the names the log
// shows, the kinds of log line, and the progress of a running transfer. A
// progress report is a value; the log lines about it are written from it.

#include <QMetaType>
#include <QString>
#include <QtGlobal>

enum TaskResult { TaskResNone, TaskResOKNew, TaskResOKNone, TaskResFail, TaskResAbort, TaskRunning };

// "No Result", "OK New", "OK None", "Failed", "Aborted", "Running".
QString taskResultName(TaskResult result);

// The kinds of log line a transfer writes, in the order of their detail.
enum class FtpLogKind {
    Info,        // general information: logon, folders, remote files found
    File,        // one file started, done or failed
    Diagnostic,  // the conversation with the server, raw listing lines
    FileRecord,  // one file's outcome as a "|"-delimited record
    TotalsRecord // the job's totals as a "|"-delimited record
};

// How far a download or upload has come.
struct FtpProgress
{
    QString sourceName; // the current file where it comes from (remote: relative to the logon folder)
    QString targetName; // and where it goes
    qint64 fileBytes = 0; // its size (0: unknown or empty)
    qint64 fileBytesDone = 0;
    int filePercent = 0;
    qint64 fileElapsedMs = 0;
    qint64 fileEstimateMs = 0; // the whole file's estimated time; 0: no estimate yet
    int fileNumber = 0;        // the current file's number among fileCount
    int fileCount = 0;
    qint64 totalBytes = 0; // of all the job's files
    int totalPercent = 0;
    qint64 elapsedMs = 0;
    qint64 estimateMs = 0; // the whole job's estimated time; 0: no estimate yet
    qint64 bytesPerSecond = 0; // average over the job so far
};

// Where a transfer job reports to, on the thread that runs it.
class FtpReportSink
{
public:
    virtual ~FtpReportSink() = default;
    virtual void log(FtpLogKind kind, const QString &text) = 0;
    virtual void progress(const FtpProgress &progress) = 0;
};

Q_DECLARE_METATYPE(FtpProgress)
