#pragma once
// Downloading: the files of a remote folder (and its sub-folders when
// asked) that match a mask and are newer than the local copies, each
// written to a temporary name and renamed when complete, resumed or tried
// again after a break, in MODE Z where it pays.

#include "ftp/FtpJobTypes.h"
#include "ftp/FtpListing.h"

#include <QDateTime>
#include <QString>

class FtpOperationContext;

class FtpDownloadOperation
{
public:
    explicit FtpDownloadOperation(FtpOperationContext &context) : m_ctx(context) {}

    FtpJobResult run(const FtpDownloadRequest &request);

private:
    struct Candidate
    {
        FtpListEntry entry;
        QString localDir;
        QString localName; // lower case
        QString finalPath;
        QString existingPath; // an entry of another letter case that this file replaces
        QDateTime remoteTime;
        bool useZ = false;
        qint64 maxSize = -1; // the request's maxFileSize
    };
    enum class FileOutcome { Done, Failed, Cancelled };

    void downloadFolder(const FtpDownloadRequest &req, const QString &rel, const QString &localDir,
                        int depth);
    bool modeZFor(const FtpListEntry &e);
    FileOutcome downloadFile(const Candidate &c);
    // How one try ended: the whole file is in tempPath, or its compressed
    // start showed that the rest is better fetched in stream mode.
    enum class Try { Complete, RestInStreamMode };
    Try retrieveOnce(const Candidate &c, bool useZ, const QString &tempPath, qint64 offset);
    // Judged on a file's first MB in MODE Z: true when compressing saves too
    // little; the cycle's later files then go in stream mode.
    bool compressionDoesNotPay(const Candidate &c, qint64 compressed, qint64 inflated);
    bool finishFile(const Candidate &c, const QString &tempPath, QString *why);
    // Stops with a reason before the disk would fill up; toCome: bytes still expected (-1: unknown).
    void checkFreeSpace(const QString &path, qint64 toCome) const;

    FtpOperationContext &m_ctx;
    bool m_overrun = false; // the last try got more than the listing announced
};
