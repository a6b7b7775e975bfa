#include "ftp/FtpDownloadOperation.h"

#include "base/FtpMask.h"
#include "base/LocalPaths.h"
#include "ftp/FtpFileQuery.h"
#include "ftp/FtpListOperation.h"
#include "ftp/FtpLogonOperation.h"
#include "ftp/FtpOperationContext.h"
#include "ftp/FtpReplaceRule.h"
#include "ftp/FtpSession.h"
#include "ftp/ModeZInflater.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTcpSocket>

#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// The requested folder is depth 0. Files at depth 32 are still fetched, but their folder's
// sub-folders are not entered.
constexpr int MaxDepth = 32; // sub-folder recursion

// toStdString() yields UTF-8, which a plain path constructor would read in the local code page on
// Windows. u8path() keeps names with non-ASCII letters intact.
std::filesystem::path fsPath(const QString &p)
{
    return std::filesystem::u8path(p.toStdString());
}

QString timeText(const QDateTime &t)
{
    return t.isValid() ? t.toUTC().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss 'UTC'"))
                       : QStringLiteral("?");
}

// The folder a download writes to: existing levels are found without regard
// to letter case, missing ones are created in lower case.
QString prepareLocalFolder(const QString &requested, QString *error)
{
    QString path = requested;
#ifndef Q_OS_WIN
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
#endif
    // A relative request is taken from the current directory, so the walk below has a root to
    // start from.
    path = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(path).isDir())
        return path;
    const int rootEnd = path.indexOf(QLatin1Char('/')) + 1; // "/" or "C:/"
    QString current = path.left(rootEnd);
    const QStringList parts = path.mid(rootEnd).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Walks down one level at a time. With /data/in present, a request for /data/In/New finds "in"
    // for "In", creates "new", and returns /data/in/new.
    for (const QString &part : parts) {
        const QString found = LocalPaths::resolve(current, part);
        if (QFileInfo(found).isDir()) {
            current = found;
            continue;
        }
        const QString made = LocalPaths::join(current, part.toLower());
        // mkdir() also fails when the folder has appeared in the meantime, so only a path that is
        // still no folder counts as an error.
        if (!QDir().mkdir(made) && !QFileInfo(made).isDir()) {
            *error = QStringLiteral("Cannot create local folder: ") + QDir::toNativeSeparators(made);
            return QString();
        }
        current = made;
    }
    return current;
}

} // namespace

// Yields one result for the whole tree. A single failed file makes the job fail even when others
// arrived: 3 done and 1 failed gives TaskResFail, with the last error in the text. Only without
// failures do new files give TaskResOKNew, and nothing new gives TaskResOKNone.
FtpJobResult FtpDownloadOperation::run(const FtpDownloadRequest &req)
{
    FtpJobTotals &totals = m_ctx.totals;
    FtpJobResult out;
    QString folderError;
    const QString localDir = prepareLocalFolder(req.localDir, &folderError);
    const QString rel = FtpOperationContext::relativeRemote(req.remoteDir);
    try {
        if (localDir.isEmpty()) {
            m_ctx.info(folderError);
            return {TaskResFail, folderError};
        }
        // Within a cycle the folder may have been listed, and the session
        // may be open, already.
        if (!m_ctx.connection.isOpen() && !m_ctx.connection.listing(rel) && !FtpLogonOperation(m_ctx).run())
            return m_ctx.logonFailure();
        downloadFolder(req, rel, localDir, 0);
        if (totals.filesFailed > 0) {
            out.result = TaskResFail;
            out.response = QStringLiteral("Downloaded %1 file(s), %2 failed: %3")
                               .arg(totals.filesDone)
                               .arg(totals.filesFailed)
                               .arg(m_ctx.lastError);
        } else if (totals.filesDone > 0) {
            out.result = TaskResOKNew;
            out.response = QStringLiteral("Downloaded %1 file(s), %2 bytes, %3 already current")
                               .arg(totals.filesDone)
                               .arg(totals.bytes)
                               .arg(totals.filesSkipped);
        } else {
            out.result = TaskResOKNone;
            out.response = QStringLiteral("No files downloaded, %1 already current").arg(totals.filesSkipped);
        }
    } catch (const FtpLogonFailed &) {
        out = m_ctx.failure(std::current_exception());
    } catch (const FtpError &) {
        out = m_ctx.failure(std::current_exception());
    }
    return m_ctx.finish(QStringLiteral("Download"), out);
}

bool FtpDownloadOperation::modeZFor(const FtpListEntry &e)
{
    const FtpClientConfig &cfg = m_ctx.config;
    if (!cfg.allowModeZ || m_ctx.connection.modeZRefused ||
        !m_ctx.live().hasFeature(QStringLiteral("MODE Z")))
        return false;
    if (e.size < 0 || e.size > cfg.zlibMaxSize)
        return false;
    for (const QString &ext : cfg.zlibNoExtensions) {
        if (e.name.endsWith(ext, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

// Works in three passes: choose the candidates, download them, then descend into the sub-folders.
// Choosing first lets the meter know the number of files and bytes before the first transfer
// starts. The function calls itself with depth + 1, and an error inside a sub-folder is normally
// counted here without stopping its neighbours.
void FtpDownloadOperation::downloadFolder(const FtpDownloadRequest &req, const QString &rel,
                                          const QString &localDir, int depth)
{
    const FtpClientConfig &cfg = m_ctx.config;
    FtpJobTotals &totals = m_ctx.totals;
    const FtpConnection::Listing listing = FtpListOperation(m_ctx).folder(rel, cfg.failRepeat);
    const QList<FtpListEntry> &entries = listing.entries;
    if (!listing.doubt.isEmpty() && m_ctx.connection.firstReportOfDoubt(rel)) {
        // What could be read is still fetched, but the folder may hold more:
        // the download did not do its whole job.
        ++totals.filesFailed;
        m_ctx.lastError =
            QStringLiteral("The listing of /%1 could not be read whole: %2").arg(rel, listing.doubt);
        m_ctx.info(m_ctx.lastError);
    }
    // A listing remembered from earlier in the cycle leaves the session elsewhere.
    auto exactTime = [&](const QString &name) {
        m_ctx.ensureSession();
        m_ctx.goTo(rel);
        return FtpFileQuery(m_ctx).timeHere(name);
    };
    m_ctx.info(QStringLiteral("Remote folder /%1: %2 entries").arg(rel).arg(entries.size()));

    QList<Candidate> todo;
    QStringList subFolders;
    for (const FtpListEntry &e : entries) {
        // The remote name becomes part of a local path, so a rejected name must be dropped before
        // any path is built from it.
        if (!LocalPaths::isSafeName(e.name)) {
            m_ctx.info(QStringLiteral("Skipped unsafe remote name: \"%1\"").arg(e.name));
            continue;
        }
        if (e.type == FtpListEntry::Type::Dir) {
            if (req.subDirs)
                subFolders.append(e.name);
            continue;
        }
        if (e.type == FtpListEntry::Type::Other || !FtpMask::matches(req.mask, e.name) ||
            FtpMask::isIgnoredExtension(e.name))
            continue;
        Candidate c;
        c.entry = e;
        c.localDir = localDir;
        c.localName = e.name.toLower();
        c.finalPath = LocalPaths::join(localDir, c.localName);
        // finalPath is the lower-case name that will be written, while existing may be the same
        // name in another letter case. The comparison uses the existing file, so Report.TXT counts
        // as the local copy of report.txt.
        const QString existing = LocalPaths::resolve(localDir, c.localName);
        const QFileInfo lf(existing);
        c.remoteTime = e.modified;
        if (cfg.reportRemoteFiles)
            m_ctx.info(QStringLiteral("Remote file: %1, %2 bytes, %3")
                           .arg(e.name)
                           .arg(e.size)
                           .arg(timeText(e.modified)));
        // A file cannot be renamed over a folder, so this is reported before anything is
        // transferred.
        if (lf.exists() && lf.isDir()) {
            ++totals.filesFailed;
            m_ctx.lastError = QStringLiteral("A local folder has the name %1").arg(c.localName);
            m_ctx.fileLine(QStringLiteral("Download failed: %1 - %2").arg(e.name, m_ctx.lastError));
            continue;
        }
        // A negative maxFileSize means no limit. An entry of unknown size (-1) passes here and is
        // held to the same limit through c.maxSize while its bytes arrive.
        if (req.maxFileSize >= 0 && e.size > req.maxFileSize) {
            ++totals.filesFailed;
            totals.tooLarge = true;
            m_ctx.lastError = QStringLiteral("%1 has %2 bytes, more than the %3 bytes allowed")
                                  .arg(e.name)
                                  .arg(e.size)
                                  .arg(req.maxFileSize);
            m_ctx.fileLine(QStringLiteral("Download failed: %1 - %2").arg(e.name, m_ctx.lastError));
            continue;
        }
        c.maxSize = req.maxFileSize;
        if (lf.exists())
            c.existingPath = existing;
        const bool localExists = lf.exists();
        // Here the time can decide whether to fetch, so it is asked for before the decision. Each
        // question costs a command, so entries whose listing time is already exact skip it.
        if (!e.exactTime && localExists && lf.size() > 0) {
            // A listing time is the server's local time at best: ask for the exact one.
            const QDateTime exact = exactTime(e.name);
            if (exact.isValid())
                c.remoteTime = exact;
        }
        const bool fetch = FtpReplaceRule::shouldDownload(localExists, lf.size(), lf.lastModified().toUTC(),
                                                          e.size, c.remoteTime, cfg.toleranceSeconds);
        if (!fetch) {
            ++totals.filesSkipped;
            continue;
        }
        // For a missing or empty local file the exact time is fetched only once the download is
        // decided. It is still needed, because finishFile() stamps it on the file and later runs
        // compare against that stamp. This condition excludes the earlier one, so a file is asked
        // about at most once here.
        if (!e.exactTime && !(localExists && lf.size() > 0)) {
            const QDateTime exact = exactTime(e.name);
            if (exact.isValid())
                c.remoteTime = exact;
        }
        // Only a provisional choice: an earlier file in the same list can still turn compression
        // off, so downloadFile() looks at the verdict again.
        c.useZ = modeZFor(e);
        todo.append(c);
    }

    qint64 todoBytes = 0;
    // Files of unknown size (-1) add nothing, so the announced total can be lower than what
    // arrives.
    for (const Candidate &c : todo)
        todoBytes += qMax<qint64>(0, c.entry.size);
    m_ctx.meter.addFiles(int(todo.size()), todoBytes);
    for (qsizetype i = 0; i < todo.size(); ++i) {
        const Candidate &c = todo.at(i);
        const FileOutcome outcome = downloadFile(c);
        // Thrown rather than returned, so that it passes through the levels of recursion; the
        // handler below rethrows this kind and run() turns it into the result.
        if (outcome == FileOutcome::Cancelled)
            throw FtpError(FtpError::Kind::Cancelled, QStringLiteral("Cancelled"));
        if (outcome == FileOutcome::Done) {
            ++totals.filesDone;
            totals.written.append({c.finalPath, c.entry.name});
            continue;
        }
        ++totals.filesFailed;
        // With 10 files in the list and a silent server at index 3, the remaining 10 - 3 - 1 = 6
        // are not tried. The exception leaves this folder only: a parent level counts it and goes
        // on with its next sub-folder.
        if (m_ctx.silent) {
            // Every try of this file waited in vain: the others would too.
            m_ctx.info(QStringLiteral("The server stopped answering; %1 more file(s) not tried")
                           .arg(todo.size() - i - 1));
            throw FtpError(FtpError::Kind::Timeout, m_ctx.lastError);
        }
    }

    if (depth >= MaxDepth)
        return;
    for (const QString &sub : subFolders) {
        const QString localSub = LocalPaths::ensureFolder(localDir, sub.toLower());
        if (localSub.isEmpty()) {
            ++totals.filesFailed;
            m_ctx.lastError =
                QStringLiteral("Cannot create local folder: ") + LocalPaths::join(localDir, sub.toLower());
            m_ctx.info(m_ctx.lastError);
            continue;
        }
        // The remote path keeps the server's letter case, whereas the local folder is lower case.
        // At the logon folder rel is empty and no slash is put in front: "In" stays "In", and
        // below it "New" becomes "In/New".
        const QString subRel = rel.isEmpty() ? sub : rel + QLatin1Char('/') + sub;
        try {
            downloadFolder(req, subRel, localSub, depth + 1);
        } catch (const FtpError &e) {
            if (e.kind() == FtpError::Kind::Cancelled)
                throw;
            ++totals.filesFailed;
            m_ctx.lastError = e.text();
            m_ctx.info(e.text());
            // A broken session is dropped here, so that the next folder does not send commands on
            // a dead connection.
            if (e.connectionLost())
                m_ctx.closeSession(false);
        }
    }
}

FtpDownloadOperation::FileOutcome FtpDownloadOperation::downloadFile(const Candidate &c)
{
    const FtpClientConfig &cfg = m_ctx.config;
    const QString tempPath = c.finalPath + QStringLiteral(".ftp");
    QFile::remove(tempPath);
    const QString folder = m_ctx.folder;
    const QString source = folder.isEmpty() ? c.entry.name : folder + QLatin1Char('/') + c.entry.name;
    const QString target = QDir::toNativeSeparators(c.finalPath);
    m_ctx.meter.startFile(source, target, qMax<qint64>(0, c.entry.size));
    // MODE Z unless an earlier file of the cycle proved incompressible; a
    // file that proves so itself goes on in stream mode where it stands.
    bool useZ = c.useZ && !(m_ctx.verdict && m_ctx.verdict->filesOff);
    m_ctx.fileLine(QStringLiteral("Downloading %1 to %2%3")
                       .arg(c.entry.name, target, useZ ? QStringLiteral(" (MODE Z)") : QString()));
    m_ctx.meter.report(true);

    auto giveUp = [&](const QString &why) {
        QFile::remove(tempPath);
        m_ctx.lastError = why;
        m_ctx.fileLine(QStringLiteral("Download failed: %1 - %2").arg(c.entry.name, why));
        m_ctx.record(FtpLogKind::FileRecord, QStringLiteral("Download|%1|%2|0|0|Failed").arg(source, target));
        return FileOutcome::Failed;
    };
    int tries = 1;
    int resumes = 0;
    qint64 offset = 0;
    bool switched = false; // the rest of the file comes in stream mode
    for (;;) {
        QString why;
        try {
            m_ctx.ensureSession();
            m_ctx.goTo(folder);
            if (retrieveOnce(c, useZ, tempPath, offset) == Try::RestInStreamMode) {
                // The data connection is closed: the server answers 426 for
                // the transfer and 225/226 for the ABOR; MODE S follows
                // before the next RETR. The inflated bytes on disk are
                // exactly the file's start, so REST takes it up there.
                if (FtpSession *open = m_ctx.openSession())
                    open->abortTransfer();
                useZ = false;
                switched = true;
                const qint64 partial = QFileInfo(tempPath).size();
                offset = cfg.resume && !m_ctx.connection.restRefused ? partial : 0;
                m_ctx.fileLine(QStringLiteral("Fetching the rest of %1 in stream mode from %2 bytes on")
                                   .arg(c.entry.name)
                                   .arg(offset));
                continue;
            }
            m_ctx.silent = false;
            if (finishFile(c, tempPath, &why)) {
                m_ctx.meter.report(true); // 100 % of this file
                m_ctx.silent = false;
                const qint64 received = m_ctx.meter.fileBytesDone();
                m_ctx.meter.fileDone(qMax<qint64>(0, c.entry.size), received);
                m_ctx.totals.bytes += received;
                const qint64 ms = qMax<qint64>(1, m_ctx.meter.fileElapsedMs());
                const qint64 size = QFileInfo(c.finalPath).size();
                m_ctx.fileLine(
                    QStringLiteral("Downloaded %1, %2 bytes, %3 ms").arg(c.entry.name).arg(size).arg(ms));
                m_ctx.record(FtpLogKind::FileRecord,
                             QStringLiteral("Download|%1|%2|%3|%4|OK").arg(source, target).arg(size).arg(ms));
                return FileOutcome::Done;
            }
            QFile::remove(tempPath);
            m_ctx.lastError = why;
            m_ctx.fileLine(QStringLiteral("Download failed: %1 - %2").arg(c.entry.name, why));
            return FileOutcome::Failed;
        } catch (const FtpLogonFailed &) {
            QFile::remove(tempPath);
            throw;
        } catch (const FtpError &e) {
            if (e.kind() == FtpError::Kind::Cancelled) {
                QFile::remove(tempPath);
                if (FtpSession *open = m_ctx.openSession())
                    open->abortTransfer();
                m_ctx.fileLine(QStringLiteral("Download cancelled: %1").arg(c.entry.name));
                return FileOutcome::Cancelled;
            }
            if (e.connectionLost())
                m_ctx.closeSession(false);
            else if (FtpSession *open = m_ctx.openSession())
                open->abortTransfer();
            why = e.text();
            m_ctx.silent = e.kind() == FtpError::Kind::Timeout;
            if (switched && offset > 0 && m_ctx.connection.restRefused) {
                // The switch to stream mode is not a failure: the whole file again.
                offset = 0;
                m_ctx.fileLine(QStringLiteral("%1: fetching %2 again from its start").arg(why, c.entry.name));
                continue;
            }
            // A full disk, a folder that cannot be written, a file larger
            // than listed: trying again at once would only fail the same way.
            if (e.kind() == FtpError::Kind::Local || m_overrun)
                return giveUp(why);
        }
        const qint64 partial = QFileInfo(tempPath).size();
        if (cfg.resume && !m_ctx.connection.restRefused && partial >= cfg.resumeMinSize &&
            resumes < cfg.resumeMax && (c.entry.size < 0 || partial < c.entry.size)) {
            ++resumes;
            offset = partial;
            m_ctx.fileLine(
                QStringLiteral("Resuming %1 at %2 bytes (%3)").arg(c.entry.name).arg(partial).arg(why));
            continue;
        }
        if (tries > cfg.failRepeat)
            return giveUp(why);
        ++tries;
        offset = 0;
        m_ctx.fileLine(QStringLiteral("Retrying %1, try %2 of %3 (%4)")
                           .arg(c.entry.name)
                           .arg(tries)
                           .arg(cfg.failRepeat + 1)
                           .arg(why));
    }
}

FtpDownloadOperation::Try FtpDownloadOperation::retrieveOnce(const Candidate &c, bool useZ,
                                                             const QString &tempPath, qint64 offset)
{
    QFile file(tempPath);
    const bool opened =
        offset > 0 ? file.open(QIODevice::ReadWrite) : file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (!opened)
        throw FtpError(FtpError::Kind::Local,
                       QStringLiteral("Cannot write %1: %2")
                           .arg(QDir::toNativeSeparators(tempPath), file.errorString()));
    if (offset > 0 && (!file.resize(offset) || !file.seek(offset)))
        throw FtpError(FtpError::Kind::Local, QStringLiteral("Cannot resume %1").arg(tempPath));
    FtpProgressMeter &meter = m_ctx.meter;
    qint64 done = offset;
    meter.setFileBytesDone(done);
    m_overrun = false;
    checkFreeSpace(tempPath, c.entry.size < 0 ? -1 : c.entry.size - offset);

    m_ctx.setModeZ(useZ);
    std::unique_ptr<QTcpSocket> data = m_ctx.current().openDataConnection();
    if (offset > 0) {
        const FtpReply r = m_ctx.current().command(QStringLiteral("REST %1").arg(offset));
        if (r.code != 350) {
            m_ctx.connection.restRefused = true;
            throw FtpError(FtpError::Kind::Refused, QStringLiteral("Resume refused: ") + r.text());
        }
    }
    const FtpReply first = m_ctx.current().openTransfer(QStringLiteral("RETR ") + c.entry.name);
    if (!first.isPreliminary()) {
        if (offset > 0) {
            // Some servers take REST and then refuse the RETR it would apply
            // to ("Restart not permitted"): resuming again would only repeat that.
            m_ctx.connection.restRefused = true;
            throw FtpError(FtpError::Kind::Refused, QStringLiteral("Resume refused: ") + first.text());
        }
        throw FtpError(FtpError::Kind::Refused, first.text());
    }

    std::unique_ptr<ModeZInflater> z;
    if (m_ctx.connection.modeZ)
        z = std::make_unique<ModeZInflater>();
    QByteArray out;
    constexpr qint64 SpaceCheckEvery = 8 * 1024 * 1024;
    qint64 nextSpaceCheck = done + SpaceCheckEvery;
    auto write = [&](const char *buf, qsizetype n) {
        // A server that sends more than it announced is not followed: the
        // file would grow without end.
        if (c.entry.size >= 0 && done + n > c.entry.size) {
            m_overrun = true;
            throw FtpError(FtpError::Kind::Refused,
                           QStringLiteral("The server sent more than the %1 bytes its listing announced")
                               .arg(c.entry.size));
        }
        if (c.maxSize >= 0 && done + n > c.maxSize) {
            m_overrun = true;
            m_ctx.totals.tooLarge = true;
            throw FtpError(FtpError::Kind::Refused,
                           QStringLiteral("The file is larger than the %1 bytes allowed").arg(c.maxSize));
        }
        if (file.write(buf, n) != n)
            throw FtpError(FtpError::Kind::Local,
                           QStringLiteral("Cannot write %1: %2")
                               .arg(QDir::toNativeSeparators(tempPath), file.errorString()));
        done += n;
        meter.setFileBytesDone(done);
        if (done >= nextSpaceCheck) {
            nextSpaceCheck = done + SpaceCheckEvery;
            checkFreeSpace(tempPath, c.entry.size < 0 ? -1 : c.entry.size - done);
        }
    };
    // Bytes of this try only, so that a resumed try is judged on what it received.
    qint64 compressed = 0;
    qint64 inflated = 0;
    bool judged = !z;
    struct RestInStreamMode
    {
    };
    bool switchToStream = false;
    try {
        m_ctx.current().receiveData(*data, [&](const char *buf, qsizetype n) {
            if (z) {
                out.clear();
                if (!z->inflate(buf, n, out))
                    throw FtpError(FtpError::Kind::Refused, z->errorText());
                write(out.constData(), out.size());
                compressed += n;
                inflated += out.size();
                if (!judged && inflated >= FtpCompressionVerdict::SampleBytes) {
                    judged = true;
                    // The switch costs a few round trips: not worth it for
                    // the last bit of a file.
                    const bool restWorthIt =
                        c.entry.size < 0 || c.entry.size - done >= FtpCompressionVerdict::SampleBytes;
                    if (compressionDoesNotPay(c, compressed, inflated) && restWorthIt && !z->finished())
                        throw RestInStreamMode();
                }
            } else {
                write(buf, n);
            }
            meter.report(false);
        });
    } catch (const RestInStreamMode &) {
        switchToStream = true;
    }
    data.reset();
    if (!file.flush())
        throw FtpError(FtpError::Kind::Local, QStringLiteral("Cannot write %1").arg(tempPath));
    if (switchToStream)
        return Try::RestInStreamMode;
    const FtpReply r = m_ctx.current().finalReply();
    if (!r.isPositive())
        throw FtpError(FtpError::Kind::Refused, QStringLiteral("Transfer failed: ") + r.text());
    if (z && !z->finished())
        throw FtpError(FtpError::Kind::Refused,
                       QStringLiteral("Compressed data ended before the end of its stream"));
    if (c.entry.size >= 0 && file.size() != c.entry.size)
        throw FtpError(
            FtpError::Kind::Refused,
            QStringLiteral("Received %1 bytes, the listing said %2").arg(file.size()).arg(c.entry.size));
    return Try::Complete;
}

bool FtpDownloadOperation::compressionDoesNotPay(const Candidate &c, qint64 compressed, qint64 inflated)
{
    const qint64 savedPercent = (inflated - compressed) * 100 / inflated;
    if (savedPercent >= FtpCompressionVerdict::MinSavedPercent)
        return false;
    if (m_ctx.verdict && !m_ctx.verdict->filesOff) {
        m_ctx.verdict->filesOff = true;
        m_ctx.info(QStringLiteral("MODE Z off for the rest of this cycle: %1 saved only %2 % on its first MB")
                       .arg(c.entry.name)
                       .arg(qMax<qint64>(0, savedPercent)));
    }
    return true;
}

// Requires the bytes still to come plus the configured margin. With 10 MB expected and a margin of
// 100 MB, 110 MB must be free; with an unknown size only the margin is required. When the volume
// or its free space cannot be determined, the download goes on unchecked.
void FtpDownloadOperation::checkFreeSpace(const QString &path, qint64 toCome) const
{
    const QStorageInfo volume(QFileInfo(path).absolutePath());
    if (!volume.isValid())
        return;
    const qint64 margin = m_ctx.config.freeSpaceMargin;
    const qint64 free = volume.bytesAvailable();
    const qint64 needed = qMax<qint64>(0, toCome) + margin;
    // Thrown as a Local error, which downloadFile() does not retry. Free space is rounded down and
    // the need rounded up, so the message cannot show two equal numbers for a shortage of a few
    // bytes.
    if (free >= 0 && free < needed)
        throw FtpError(FtpError::Kind::Local,
                       QStringLiteral("Not enough free disk space on %1: %2 MB free, %3 MB needed "
                                      "(%4 MB are kept free)")
                           .arg(QDir::toNativeSeparators(volume.rootPath()))
                           .arg(free / (1024 * 1024))
                           .arg((needed + 1024 * 1024 - 1) / (1024 * 1024))
                           .arg(margin / (1024 * 1024)));
}

// Stamps the time, renames, then removes an old copy in another letter case. The stamp comes
// first, so that the file already has its remote time when it appears under its real name. On
// failure the caller removes the temporary file and the old copy stays.
bool FtpDownloadOperation::finishFile(const Candidate &c, const QString &tempPath, QString *why)
{
    if (c.remoteTime.isValid()) {
        // The inner scope closes the file before the rename, which Windows would refuse for an
        // open file.
        QFile f(tempPath);
        if (!f.open(QIODevice::ReadWrite) ||
            !f.setFileTime(c.remoteTime, QFileDevice::FileModificationTime)) {
            *why = QStringLiteral("Cannot set the time of %1: %2").arg(tempPath, f.errorString());
            return false;
        }
    }
    // rename() replaces the old copy in one step, so the real name never
    // shows a partial file.
    std::error_code ec;
    // std::filesystem::rename() replaces an existing target, whereas QFile::rename() would fail on
    // it.
    std::filesystem::rename(fsPath(tempPath), fsPath(c.finalPath), ec);
    if (ec) {
        *why = QStringLiteral("Cannot rename %1: %2").arg(tempPath, QString::fromStdString(ec.message()));
        return false;
    }
    if (!c.existingPath.isEmpty() && c.existingPath != c.finalPath && QFileInfo::exists(c.existingPath)) {
        // The old copy under another letter case, unless it is the same file
        // on a case-insensitive file system.
        if (!std::filesystem::equivalent(fsPath(c.existingPath), fsPath(c.finalPath), ec) && !ec)
            QFile::remove(c.existingPath);
    }
    return true;
}
