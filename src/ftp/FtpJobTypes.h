#pragma once
// What a transfer job is asked to do and what it gives back, as values: the
// callers count and report from these; the log lines are written from them,
// never read back.

#include "ftp/FtpConnection.h"
#include "ftp/FtpReportTypes.h"

#include <QList>
#include <QString>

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
    // The caller knows its copy differs from the server's: sent whatever the
    // time stamps say (a server copy changed a moment ago looks current).
    bool replace = false;
};

// A file a download wrote: where, and the name as the server spells it.
struct FtpWrittenFile
{
    QString localPath;
    QString remoteName;
};

// The outcome of one download or upload.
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

// A listing for a caller that weighs it (the removal check, the names a
// shared file is held under).
struct FtpFolderListing
{
    bool listed = false; // false: refused or failed, for the reason in why
    QString why;
    FtpConnection::Listing listing;
};
