#include "ftp/FtpTransferJob.h"

#include "base/LocalPaths.h"
#include "ftp/FtpListCommand.h"
#include "base/FtpMask.h"
#include "ftp/FtpReplaceRule.h"
#include "ftp/FtpSession.h"
#include "ftp/ModeZInflater.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTcpSocket>
#include <QThread>

#include <filesystem>
#include <system_error>

namespace {

constexpr int MaxDepth = 32; // sub-folder recursion

// A logon that failed while re-connecting in the middle of an operation ends it.
struct LogonFailed
{
    QString text;
};

QString remoteJoin(const QString &folder, const QString &rel)
{
    if (rel.isEmpty())
        return folder;
    return folder.endsWith(QLatin1Char('/')) ? folder + rel : folder + QLatin1Char('/') + rel;
}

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
    path = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(path).isDir())
        return path;
    const int rootEnd = path.indexOf(QLatin1Char('/')) + 1; // "/" or "C:/"
    QString current = path.left(rootEnd);
    const QStringList parts = path.mid(rootEnd).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const QString found = LocalPaths::resolve(current, part);
        if (QFileInfo(found).isDir()) {
            current = found;
            continue;
        }
        const QString made = LocalPaths::join(current, part.toLower());
        if (!QDir().mkdir(made) && !QFileInfo(made).isDir()) {
            *error = QStringLiteral("Cannot create local folder: ") + QDir::toNativeSeparators(made);
            return QString();
        }
        current = made;
    }
    return current;
}

} // namespace

struct FtpTransferJob::Candidate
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

FtpTransferJob::FtpTransferJob(const FtpClientConfig &config, FtpReportSink &sink,
                               const std::atomic<bool> &cancel, FtpCompressionVerdict *verdict,
                               FtpConnection *connection)
    : m_cfg(config), m_sink(sink), m_cancel(cancel), m_verdict(verdict), m_conn(connection)
{
    if (!m_conn) {
        m_ownConnection = std::make_unique<FtpConnection>();
        m_conn = m_ownConnection.get();
    }
    if (!m_conn->keep()) {
        // Outside a cycle every job meets the server afresh.
        m_conn->modeZRefused = m_conn->mdtmRefused = m_conn->restRefused = false;
    }
    takeOver();
}

FtpTransferJob::~FtpTransferJob()
{
    if (m_conn->isOpen() && m_conn->keep())
        m_conn->session()->setCallbacks({}, {});
}

void FtpTransferJob::takeOver()
{
    if (!m_conn->isOpen())
        return;
    m_conn->session()->setCallbacks([this] { return cancelled(); },
                                    [this](const QString &line) { diag(line); });
}

void FtpTransferJob::release()
{
    if (m_conn->keep() && m_conn->isOpen())
        m_conn->session()->setCallbacks({}, {});
    else
        closeSession(true);
}

QString FtpTransferJob::relativeRemote(const QString &remote)
{
    const QStringList parts = remote.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('/'));
}

// --- reports ---------------------------------------------------------------

void FtpTransferJob::info(const QString &text)
{
    TCopyProgress p = m_prog;
    p.LogLevel = LogLevelInfo;
    p.Info = text;
    m_sink.report(LogLevelInfo, text, p);
}

void FtpTransferJob::fileReport(const QString &text)
{
    TCopyProgress p = m_prog;
    p.LogLevel = LogLevelFile;
    p.Info = text;
    m_sink.report(LogLevelFile, text, p);
}

void FtpTransferJob::diag(const QString &text)
{
    TCopyProgress p;
    p.LogLevel = LogLevelDiag;
    p.Info = text;
    m_sink.report(LogLevelDiag, text, p);
}

void FtpTransferJob::delim(LogLevel level, const QString &text)
{
    TCopyProgress p = m_prog;
    p.LogLevel = level;
    p.Info = text;
    m_sink.report(level, text, p);
}

void FtpTransferJob::progress(bool force)
{
    if (!force && m_lastProgress.isValid() && m_lastProgress.elapsed() < m_cfg.progressIntervalMs)
        return;
    if (m_fileBytesDone == m_lastReportedBytes)
        return; // nothing new since the last report
    m_lastReportedBytes = m_fileBytesDone;
    m_lastProgress.start();
    TCopyProgress &p = m_prog;
    p.LogLevel = LogLevelProg;
    const qint64 fileMs = m_fileClock.isValid() ? m_fileClock.elapsed() : 0;
    const qint64 size = p.CurFileBytes;
    p.CurDonePercent = size > 0 ? static_cast<int>(qMin<qint64>(100, m_fileBytesDone * 100 / size)) : 0;
    p.CurDoneTicks = fileMs;
    p.CurEstimateTicks = (m_fileBytesDone > 0 && size > 0) ? fileMs * size / m_fileBytesDone : 0;
    const qint64 sessMs = m_sessClock.isValid() ? m_sessClock.elapsed() : 0;
    const qint64 sessDone = m_sessBytesDone + m_fileBytesDone;
    p.SessDonePercent =
        p.TotProcBytes > 0 ? static_cast<int>(qMin<qint64>(100, sessDone * 100 / p.TotProcBytes)) : 0;
    p.SessDoneTicks = sessMs;
    p.SessEstimateTicks = (sessDone > 0 && p.TotProcBytes > 0) ? sessMs * p.TotProcBytes / sessDone : 0;
    p.SessAvSpeed = sessMs > 0 ? (m_sessTransferred + m_fileBytesDone) * 1000 / sessMs : 0;
    p.Info = QStringLiteral("%1: %2% (%3 of %4 bytes)")
                 .arg(p.CurSrcName)
                 .arg(p.CurDonePercent)
                 .arg(m_fileBytesDone)
                 .arg(size);
    m_sink.report(LogLevelProg, p.Info, p);
}

// --- connection ------------------------------------------------------------

bool FtpTransferJob::logon()
{
    for (int attempt = 1; attempt <= qMax(1, m_cfg.logonAttempts); ++attempt) {
        if (attempt > 1) {
            info(QStringLiteral("Waiting %1 s before logon attempt %2")
                     .arg(m_cfg.logonPauseMs / 1000.0)
                     .arg(attempt));
            QElapsedTimer pause;
            pause.start();
            while (pause.elapsed() < m_cfg.logonPauseMs) {
                if (cancelled())
                    throw FtpError(FtpError::Kind::Cancelled, QStringLiteral("Cancelled"));
                QThread::msleep(
                    static_cast<unsigned long>(qMin<qint64>(50, m_cfg.logonPauseMs - pause.elapsed())));
            }
        }
        info(QStringLiteral("Connecting to %1 port %2").arg(m_cfg.host).arg(m_cfg.port));
        FtpSessionOptions opts;
        opts.commandTimeoutMs = m_cfg.commandTimeoutMs;
        opts.openTimeoutMs = m_cfg.openTimeoutMs;
        opts.socketBufferSize = m_cfg.dataBufferSize;
        opts.ansiCodePage = m_cfg.ansiCodePage;
        opts.cancelled = [this] { return cancelled(); };
        opts.conversation = [this](const QString &line) { diag(line); };
        auto session = std::make_unique<FtpSession>(opts);
        FtpLogon lp;
        lp.host = m_cfg.host;
        lp.port = m_cfg.port;
        lp.user = m_cfg.user;
        lp.password = m_cfg.password;
        lp.sendHost = m_cfg.sendHost;
        lp.sendFeat = m_cfg.sendFeat;
        lp.allowUtf8 = m_cfg.allowUtf8;
        try {
            session->logon(lp);
            m_conn->adopt(std::move(session));
            info(QStringLiteral("Logged on to %1").arg(m_cfg.host));
            return true;
        } catch (const FtpError &e) {
            if (e.kind() == FtpError::Kind::Cancelled)
                throw;
            m_lastError = QStringLiteral("Logon failed: ") + e.text();
            m_silent = e.kind() == FtpError::Kind::Timeout;
            info(m_lastError);
        }
    }
    return false;
}

void FtpTransferJob::closeSession(bool polite)
{
    m_conn->close(polite);
}

void FtpTransferJob::ensureSession()
{
    if (m_conn->isOpen())
        return;
    closeSession(false);
    if (!logon())
        throw LogonFailed{m_lastError};
    goTo(m_folderRel);
}

FtpSession &FtpTransferJob::live()
{
    ensureSession();
    return *m_conn->session();
}

FtpSession &FtpTransferJob::current()
{
    if (!m_conn->isOpen())
        throw FtpError(FtpError::Kind::Closed, QStringLiteral("The connection to the server was closed"));
    return *m_conn->session();
}

void FtpTransferJob::goTo(const QString &rel)
{
    m_folderRel = rel;
    if (m_conn->folder() == rel)
        return;
    const QString login = live().loginFolder();
    QString path = rel;
    if (!login.isEmpty())
        path = remoteJoin(login, rel);
    if (path.isEmpty())
        return;
    const FtpReply r = live().command(QStringLiteral("CWD ") + path);
    if (!r.isPositive())
        throw FtpError(FtpError::Kind::Refused,
                       QStringLiteral("Remote folder not found: /%1 (%2)").arg(rel, r.text()));
    m_conn->setFolder(rel);
}

void FtpTransferJob::setModeZ(bool on)
{
    if (on == m_conn->modeZ)
        return;
    if (on) {
        const FtpReply r = live().command(QStringLiteral("MODE Z"));
        if (r.isPositive())
            m_conn->modeZ = true;
        else
            m_conn->modeZRefused = true;
    } else {
        live().command(QStringLiteral("MODE S"));
        m_conn->modeZ = false;
    }
}

bool FtpTransferJob::modeZFor(const FtpListEntry &e)
{
    if (!m_cfg.allowModeZ || m_conn->modeZRefused || !live().hasFeature(QStringLiteral("MODE Z")))
        return false;
    if (e.size < 0 || e.size > m_cfg.zlibMaxSize)
        return false;
    for (const QString &ext : m_cfg.zlibNoExtensions) {
        if (e.name.endsWith(ext, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

QDateTime FtpTransferJob::remoteTime(const QString &name)
{
    if (m_conn->mdtmRefused)
        return QDateTime();
    const FtpReply r = live().command(QStringLiteral("MDTM ") + name);
    if (r.code == 213)
        return FtpListing::parseTimeVal(r.message());
    if (r.code == 500 || r.code == 502 || r.code == 504)
        m_conn->mdtmRefused = true;
    return QDateTime();
}

qint64 FtpTransferJob::remoteSize(const QString &name, bool *exists)
{
    const FtpReply r = live().command(QStringLiteral("SIZE ") + name);
    if (r.code == 213) {
        bool ok = false;
        const qint64 n = r.message().toLongLong(&ok);
        *exists = true;
        return ok ? n : -1;
    }
    *exists = false;
    return r.code == 550 ? -1 : -2; // -2: the server does not tell
}

FtpConnection::Listing FtpTransferJob::listFolder()
{
    const bool useZ =
        m_cfg.allowModeZ && !m_conn->modeZRefused && live().hasFeature(QStringLiteral("MODE Z"));
    setModeZ(useZ);
    const FtpListCommand::Result r = FtpListCommand::run(
        live(), QString(), m_conn->modeZ, FtpListCommand::Fallback::AnyRefusal, [this](const QString &line) {
            if (m_cfg.reportRawListing)
                diag(line);
        });
    if (r.refusedAtStart)
        throw FtpError(FtpError::Kind::Refused, QStringLiteral("Listing refused: ") + r.reply.text());
    if (!r.listed)
        throw FtpError(FtpError::Kind::Refused, QStringLiteral("Listing failed: ") + r.reply.text());
    return {r.entries, r.doubt()};
}

FtpConnection::Listing FtpTransferJob::folderListing(const QString &rel, int repeats)
{
    m_folderRel = rel;
    if (const FtpConnection::Listing *known = m_conn->listing(rel))
        return *known;
    // Changing folder and listing are tried like a file: a dropped connection
    // is re-opened, up to the given repeats.
    for (int tries = 0;; ++tries) {
        try {
            ensureSession();
            goTo(rel);
            const FtpConnection::Listing listing = listFolder();
            m_conn->remember(rel, listing);
            return listing;
        } catch (const FtpError &e) {
            if (e.kind() == FtpError::Kind::Cancelled || !e.connectionLost() || tries >= repeats)
                throw;
            info(QStringLiteral("Listing of /%1 failed, trying again: %2").arg(rel, e.text()));
            closeSession(false);
        }
    }
}

template <typename Work> auto FtpTransferJob::onConnection(Work work)
{
    for (int tries = 0;; ++tries) {
        try {
            return work();
        } catch (const LogonFailed &e) {
            throw FtpError(m_silent ? FtpError::Kind::Timeout : FtpError::Kind::Closed, e.text);
        } catch (const FtpError &e) {
            if (e.connectionLost())
                closeSession(false);
            // A connection kept from earlier in the cycle may have been
            // dropped by the server in the meantime: one new logon.
            if (e.kind() != FtpError::Kind::Closed || tries > 0)
                throw;
        }
    }
}

FtpFolderListing FtpTransferJob::list(const QString &remoteDir)
{
    FtpFolderListing out;
    try {
        out.listing = onConnection([&] { return folderListing(relativeRemote(remoteDir), 0); });
        out.listed = true;
    } catch (const FtpError &e) {
        if (e.connectionLost() || e.kind() == FtpError::Kind::Cancelled || e.kind() == FtpError::Kind::Local)
            throw;
        out.why = e.text();
    }
    return out;
}

void FtpTransferJob::connect()
{
    onConnection([this] { ensureSession(); });
}

FtpReply FtpTransferJob::ask(const QString &remoteDir, const QString &verb, const QString &name)
{
    return onConnection([&] {
        ensureSession();
        goTo(relativeRemote(remoteDir));
        return live().command(verb + QLatin1Char(' ') + name);
    });
}

// --- download --------------------------------------------------------------

FtpJobResult FtpTransferJob::logonFailed() const
{
    FtpJobResult r{TaskResFail, m_lastError};
    r.serverSilent = m_silent;
    return r;
}

FtpJobResult FtpTransferJob::failed(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const LogonFailed &e) {
        return {TaskResFail, e.text};
    } catch (const FtpError &e) {
        if (e.kind() == FtpError::Kind::Cancelled) {
            if (FtpSession *open = openSession())
                open->abortTransfer();
            if (!m_cancel.load() && m_cfg.deadline.hasExpired())
                return {TaskResAbort,
                        QStringLiteral("Transfer stopped: the fetch cycle reached its time limit")};
            return {TaskResAbort, QStringLiteral("Transfer cancelled")};
        }
        info(e.text());
        if (e.connectionLost())
            closeSession(false);
        m_silent = e.kind() == FtpError::Kind::Timeout;
        return {TaskResFail, e.text()};
    }
}

FtpJobResult FtpTransferJob::finish(const QString &kind, const FtpJobResult &out)
{
    release();
    delim(LogLevelDelimTot, QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                                .arg(kind)
                                .arg(m_filesOk)
                                .arg(m_filesFailed)
                                .arg(m_filesSkipped)
                                .arg(m_sessTransferred)
                                .arg(m_sessClock.elapsed())
                                .arg(taskResultName(out.result)));
    FtpJobResult done = out;
    done.serverSilent = done.failed() && m_silent;
    done.tooLarge = m_tooLarge;
    done.written = m_written;
    done.filesDone = m_filesOk;
    done.filesFailed = m_filesFailed;
    done.filesSkipped = m_filesSkipped;
    done.bytes = m_sessTransferred;
    return done;
}

FtpJobResult FtpTransferJob::download(const FtpDownloadRequest &req)
{
    m_sessClock.start();
    FtpJobResult out;
    QString folderError;
    const QString localDir = prepareLocalFolder(req.localDir, &folderError);
    try {
        if (localDir.isEmpty()) {
            info(folderError);
            return {TaskResFail, folderError};
        }
        // Within a cycle the folder may have been listed, and the session
        // may be open, already.
        if (!m_conn->isOpen() && !m_conn->listing(relativeRemote(req.remoteDir)) && !logon())
            return logonFailed();
        downloadFolder(req, relativeRemote(req.remoteDir), localDir, 0);
        if (m_filesFailed > 0) {
            out.result = TaskResFail;
            out.response = QStringLiteral("Downloaded %1 file(s), %2 failed: %3")
                               .arg(m_filesOk)
                               .arg(m_filesFailed)
                               .arg(m_lastError);
        } else if (m_filesOk > 0) {
            out.result = TaskResOKNew;
            out.response = QStringLiteral("Downloaded %1 file(s), %2 bytes, %3 already current")
                               .arg(m_filesOk)
                               .arg(m_sessTransferred)
                               .arg(m_filesSkipped);
        } else {
            out.result = TaskResOKNone;
            out.response = QStringLiteral("No files downloaded, %1 already current").arg(m_filesSkipped);
        }
    } catch (const LogonFailed &) {
        out = failed(std::current_exception());
    } catch (const FtpError &) {
        out = failed(std::current_exception());
    }
    return finish(QStringLiteral("Download"), out);
}

void FtpTransferJob::downloadFolder(const FtpDownloadRequest &req, const QString &rel,
                                    const QString &localDir, int depth)
{
    const FtpConnection::Listing listing = folderListing(rel, m_cfg.failRepeat);
    const QList<FtpListEntry> &entries = listing.entries;
    if (!listing.doubt.isEmpty() && m_conn->firstReportOfDoubt(rel)) {
        // What could be read is still fetched, but the folder may hold more:
        // the download did not do its whole job.
        ++m_filesFailed;
        m_lastError =
            QStringLiteral("The listing of /%1 could not be read whole: %2").arg(rel, listing.doubt);
        info(m_lastError);
    }
    // A listing remembered from earlier in the cycle leaves the session elsewhere.
    auto exactTime = [&](const QString &name) {
        ensureSession();
        goTo(rel);
        return remoteTime(name);
    };
    info(QStringLiteral("Remote folder /%1: %2 entries").arg(rel).arg(entries.size()));

    QList<Candidate> todo;
    QStringList subFolders;
    for (const FtpListEntry &e : entries) {
        if (!LocalPaths::isSafeName(e.name)) {
            info(QStringLiteral("Skipped unsafe remote name: \"%1\"").arg(e.name));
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
        const QString existing = LocalPaths::resolve(localDir, c.localName);
        const QFileInfo lf(existing);
        c.remoteTime = e.modified;
        if (m_cfg.reportRemoteFiles)
            info(QStringLiteral("Remote file: %1, %2 bytes, %3")
                     .arg(e.name)
                     .arg(e.size)
                     .arg(timeText(e.modified)));
        if (lf.exists() && lf.isDir()) {
            ++m_filesFailed;
            m_lastError = QStringLiteral("A local folder has the name %1").arg(c.localName);
            fileReport(QStringLiteral("Download failed: %1 - %2").arg(e.name, m_lastError));
            continue;
        }
        if (req.maxFileSize >= 0 && e.size > req.maxFileSize) {
            ++m_filesFailed;
            m_tooLarge = true;
            m_lastError = QStringLiteral("%1 has %2 bytes, more than the %3 bytes allowed")
                              .arg(e.name)
                              .arg(e.size)
                              .arg(req.maxFileSize);
            fileReport(QStringLiteral("Download failed: %1 - %2").arg(e.name, m_lastError));
            continue;
        }
        c.maxSize = req.maxFileSize;
        if (lf.exists())
            c.existingPath = existing;
        const bool localExists = lf.exists();
        if (!e.exactTime && localExists && lf.size() > 0) {
            // A listing time is the server's local time at best: ask for the exact one.
            const QDateTime exact = exactTime(e.name);
            if (exact.isValid())
                c.remoteTime = exact;
        }
        const bool fetch = FtpReplaceRule::shouldDownload(localExists, lf.size(), lf.lastModified().toUTC(),
                                                          e.size, c.remoteTime, m_cfg.toleranceSeconds);
        if (!fetch) {
            ++m_filesSkipped;
            continue;
        }
        if (!e.exactTime && !(localExists && lf.size() > 0)) {
            const QDateTime exact = exactTime(e.name);
            if (exact.isValid())
                c.remoteTime = exact;
        }
        c.useZ = modeZFor(e);
        todo.append(c);
    }

    m_prog.TotProcFiles += todo.size();
    for (const Candidate &c : todo)
        m_prog.TotProcBytes += qMax<qint64>(0, c.entry.size);
    for (qsizetype i = 0; i < todo.size(); ++i) {
        const Candidate &c = todo.at(i);
        ++m_prog.TotDoneNr;
        const FileOutcome outcome = downloadFile(c);
        if (outcome == FileOutcome::Cancelled)
            throw FtpError(FtpError::Kind::Cancelled, QStringLiteral("Cancelled"));
        if (outcome == FileOutcome::Done) {
            ++m_filesOk;
            m_written.append({c.finalPath, c.entry.name});
            continue;
        }
        ++m_filesFailed;
        if (m_silent) {
            // Every try of this file waited in vain: the others would too.
            info(QStringLiteral("The server stopped answering; %1 more file(s) not tried")
                     .arg(todo.size() - i - 1));
            throw FtpError(FtpError::Kind::Timeout, m_lastError);
        }
    }

    if (depth >= MaxDepth)
        return;
    for (const QString &sub : subFolders) {
        const QString localSub = LocalPaths::ensureFolder(localDir, sub.toLower());
        if (localSub.isEmpty()) {
            ++m_filesFailed;
            m_lastError =
                QStringLiteral("Cannot create local folder: ") + LocalPaths::join(localDir, sub.toLower());
            info(m_lastError);
            continue;
        }
        const QString subRel = rel.isEmpty() ? sub : rel + QLatin1Char('/') + sub;
        try {
            downloadFolder(req, subRel, localSub, depth + 1);
        } catch (const FtpError &e) {
            if (e.kind() == FtpError::Kind::Cancelled)
                throw;
            ++m_filesFailed;
            m_lastError = e.text();
            info(e.text());
            if (e.connectionLost())
                closeSession(false);
        }
    }
}

FtpTransferJob::FileOutcome FtpTransferJob::downloadFile(const Candidate &c)
{
    const QString tempPath = c.finalPath + QStringLiteral(".ftp");
    QFile::remove(tempPath);
    m_prog.CurSrcName = m_folderRel.isEmpty() ? c.entry.name : m_folderRel + QLatin1Char('/') + c.entry.name;
    m_prog.CurTarName = QDir::toNativeSeparators(c.finalPath);
    m_prog.CurFileBytes = qMax<qint64>(0, c.entry.size);
    m_fileBytesDone = 0;
    m_lastReportedBytes = -1;
    m_fileClock.start();
    // Decided once per file: the file that turns compression off finishes as it started.
    const bool useZ = c.useZ && !(m_verdict && m_verdict->filesOff);
    fileReport(QStringLiteral("Downloading %1 to %2%3")
                   .arg(c.entry.name, m_prog.CurTarName, useZ ? QStringLiteral(" (MODE Z)") : QString()));
    progress(true);

    auto giveUp = [&](const QString &why) {
        QFile::remove(tempPath);
        m_lastError = why;
        fileReport(QStringLiteral("Download failed: %1 - %2").arg(c.entry.name, why));
        delim(LogLevelDelimFile,
              QStringLiteral("Download|%1|%2|0|0|Failed").arg(m_prog.CurSrcName, m_prog.CurTarName));
        return FileOutcome::Failed;
    };
    int tries = 1;
    int resumes = 0;
    qint64 offset = 0;
    for (;;) {
        QString why;
        try {
            ensureSession();
            goTo(m_folderRel);
            retrieveOnce(c, useZ, tempPath, offset);
            m_silent = false;
            if (finishFile(c, tempPath, &why)) {
                progress(true); // 100 % of this file
                m_silent = false;
                m_sessBytesDone += qMax<qint64>(0, c.entry.size);
                m_sessTransferred += m_fileBytesDone;
                const qint64 ms = qMax<qint64>(1, m_fileClock.elapsed());
                const qint64 size = QFileInfo(c.finalPath).size();
                fileReport(
                    QStringLiteral("Downloaded %1, %2 bytes, %3 ms").arg(c.entry.name).arg(size).arg(ms));
                delim(LogLevelDelimFile, QStringLiteral("Download|%1|%2|%3|%4|OK")
                                             .arg(m_prog.CurSrcName, m_prog.CurTarName)
                                             .arg(size)
                                             .arg(ms));
                m_fileBytesDone = 0;
                return FileOutcome::Done;
            }
            QFile::remove(tempPath);
            m_lastError = why;
            fileReport(QStringLiteral("Download failed: %1 - %2").arg(c.entry.name, why));
            return FileOutcome::Failed;
        } catch (const LogonFailed &) {
            QFile::remove(tempPath);
            throw;
        } catch (const FtpError &e) {
            if (e.kind() == FtpError::Kind::Cancelled) {
                QFile::remove(tempPath);
                if (FtpSession *open = openSession())
                    open->abortTransfer();
                fileReport(QStringLiteral("Download cancelled: %1").arg(c.entry.name));
                return FileOutcome::Cancelled;
            }
            if (e.connectionLost())
                closeSession(false);
            else if (FtpSession *open = openSession())
                open->abortTransfer();
            why = e.text();
            m_silent = e.kind() == FtpError::Kind::Timeout;
            // A full disk, a folder that cannot be written, a file larger
            // than listed: trying again at once would only fail the same way.
            if (e.kind() == FtpError::Kind::Local || m_overrun)
                return giveUp(why);
        }
        const qint64 partial = QFileInfo(tempPath).size();
        if (m_cfg.resume && !m_conn->restRefused && partial >= m_cfg.resumeMinSize &&
            resumes < m_cfg.resumeMax && (c.entry.size < 0 || partial < c.entry.size)) {
            ++resumes;
            offset = partial;
            fileReport(
                QStringLiteral("Resuming %1 at %2 bytes (%3)").arg(c.entry.name).arg(partial).arg(why));
            continue;
        }
        if (tries > m_cfg.failRepeat)
            return giveUp(why);
        ++tries;
        offset = 0;
        fileReport(QStringLiteral("Retrying %1, try %2 of %3 (%4)")
                       .arg(c.entry.name)
                       .arg(tries)
                       .arg(m_cfg.failRepeat + 1)
                       .arg(why));
    }
}

void FtpTransferJob::retrieveOnce(const Candidate &c, bool useZ, const QString &tempPath, qint64 offset)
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
    m_fileBytesDone = offset;
    m_overrun = false;
    checkFreeSpace(tempPath, c.entry.size < 0 ? -1 : c.entry.size - offset);

    setModeZ(useZ);
    std::unique_ptr<QTcpSocket> data = current().openDataConnection();
    if (offset > 0) {
        const FtpReply r = current().command(QStringLiteral("REST %1").arg(offset));
        if (r.code != 350) {
            m_conn->restRefused = true;
            throw FtpError(FtpError::Kind::Refused, QStringLiteral("Resume refused: ") + r.text());
        }
    }
    const FtpReply first = current().openTransfer(QStringLiteral("RETR ") + c.entry.name);
    if (!first.isPreliminary())
        throw FtpError(FtpError::Kind::Refused, first.text());

    std::unique_ptr<ModeZInflater> z;
    if (m_conn->modeZ)
        z = std::make_unique<ModeZInflater>();
    QByteArray out;
    constexpr qint64 SpaceCheckEvery = 8 * 1024 * 1024;
    qint64 nextSpaceCheck = m_fileBytesDone + SpaceCheckEvery;
    auto write = [&](const char *buf, qsizetype n) {
        // A server that sends more than it announced is not followed: the
        // file would grow without end.
        if (c.entry.size >= 0 && m_fileBytesDone + n > c.entry.size) {
            m_overrun = true;
            throw FtpError(FtpError::Kind::Refused,
                           QStringLiteral("The server sent more than the %1 bytes its listing announced")
                               .arg(c.entry.size));
        }
        if (c.maxSize >= 0 && m_fileBytesDone + n > c.maxSize) {
            m_overrun = true;
            m_tooLarge = true;
            throw FtpError(FtpError::Kind::Refused,
                           QStringLiteral("The file is larger than the %1 bytes allowed").arg(c.maxSize));
        }
        if (file.write(buf, n) != n)
            throw FtpError(FtpError::Kind::Local,
                           QStringLiteral("Cannot write %1: %2")
                               .arg(QDir::toNativeSeparators(tempPath), file.errorString()));
        m_fileBytesDone += n;
        if (m_fileBytesDone >= nextSpaceCheck) {
            nextSpaceCheck = m_fileBytesDone + SpaceCheckEvery;
            checkFreeSpace(tempPath, c.entry.size < 0 ? -1 : c.entry.size - m_fileBytesDone);
        }
    };
    // Bytes of this try only, so that a resumed try is judged on what it received.
    qint64 compressed = 0;
    qint64 inflated = 0;
    bool judged = !m_verdict || m_verdict->filesOff;
    current().receiveData(*data, [&](const char *buf, qsizetype n) {
        if (z) {
            out.clear();
            if (!z->inflate(buf, n, out))
                throw FtpError(FtpError::Kind::Refused, z->errorText());
            write(out.constData(), out.size());
            compressed += n;
            inflated += out.size();
            if (!judged && inflated >= FtpCompressionVerdict::SampleBytes) {
                judged = true;
                judgeCompression(c, compressed, inflated);
            }
        } else {
            write(buf, n);
        }
        progress(false);
    });
    data.reset();
    if (!file.flush())
        throw FtpError(FtpError::Kind::Local, QStringLiteral("Cannot write %1").arg(tempPath));
    const FtpReply r = current().finalReply();
    if (!r.isPositive())
        throw FtpError(FtpError::Kind::Refused, QStringLiteral("Transfer failed: ") + r.text());
    if (z && !z->finished())
        throw FtpError(FtpError::Kind::Refused,
                       QStringLiteral("Compressed data ended before the end of its stream"));
    if (c.entry.size >= 0 && file.size() != c.entry.size)
        throw FtpError(
            FtpError::Kind::Refused,
            QStringLiteral("Received %1 bytes, the listing said %2").arg(file.size()).arg(c.entry.size));
}

void FtpTransferJob::judgeCompression(const Candidate &c, qint64 compressed, qint64 inflated)
{
    const qint64 savedPercent = (inflated - compressed) * 100 / inflated;
    if (savedPercent >= FtpCompressionVerdict::MinSavedPercent)
        return;
    m_verdict->filesOff = true;
    info(QStringLiteral("MODE Z off for the rest of this cycle: %1 saved only %2 % on its first MB")
             .arg(c.entry.name)
             .arg(qMax<qint64>(0, savedPercent)));
}

void FtpTransferJob::checkFreeSpace(const QString &path, qint64 toCome) const
{
    const QStorageInfo volume(QFileInfo(path).absolutePath());
    if (!volume.isValid())
        return;
    const qint64 free = volume.bytesAvailable();
    const qint64 needed = qMax<qint64>(0, toCome) + m_cfg.freeSpaceMargin;
    if (free >= 0 && free < needed)
        throw FtpError(FtpError::Kind::Local,
                       QStringLiteral("Not enough free disk space on %1: %2 MB free, %3 MB needed "
                                      "(%4 MB are kept free)")
                           .arg(QDir::toNativeSeparators(volume.rootPath()))
                           .arg(free / (1024 * 1024))
                           .arg((needed + 1024 * 1024 - 1) / (1024 * 1024))
                           .arg(m_cfg.freeSpaceMargin / (1024 * 1024)));
}

bool FtpTransferJob::finishFile(const Candidate &c, const QString &tempPath, QString *why)
{
    if (c.remoteTime.isValid()) {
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

// --- upload ----------------------------------------------------------------

FtpJobResult FtpTransferJob::upload(const FtpUploadRequest &req)
{
    m_sessClock.start();
    FtpJobResult out;
    try {
        if (!m_conn->isOpen() && !logon())
            return logonFailed();
        const QFileInfo lf(req.localFile);
        if (!lf.isFile()) {
            release();
            const QString text =
                QStringLiteral("Local file not found: ") + QDir::toNativeSeparators(req.localFile);
            info(text);
            return {TaskResFail, text};
        }
        const QString rel = relativeRemote(req.remoteDir);
        m_conn->forget(rel); // a listing read before the file arrives would not show it
        try {
            goTo(rel);
        } catch (const FtpError &e) {
            if (e.kind() != FtpError::Kind::Refused)
                throw;
            // Create the missing levels, then try again.
            QString made;
            for (const QString &part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
                made = made.isEmpty() ? part : made + QLatin1Char('/') + part;
                const QString login = live().loginFolder();
                live().command(QStringLiteral("MKD ") + (login.isEmpty() ? made : remoteJoin(login, made)));
            }
            goTo(rel);
        }

        m_prog.CurSrcName = QDir::toNativeSeparators(req.localFile);
        m_prog.CurTarName = rel.isEmpty() ? req.remoteName : rel + QLatin1Char('/') + req.remoteName;
        m_prog.CurFileBytes = lf.size();
        m_prog.TotProcFiles = 1;
        m_prog.TotProcBytes = lf.size();
        m_prog.TotDoneNr = 1;

        bool exists = false;
        const qint64 size = remoteSize(req.remoteName, &exists);
        const QDateTime time = remoteTime(req.remoteName);
        if (size == -2)
            exists = time.isValid(); // no SIZE: a time stamp says the file is there
        if (!FtpReplaceRule::shouldUpload(exists, size, time, lf.size(), lf.lastModified().toUTC(),
                                          m_cfg.uploadToleranceSeconds)) {
            ++m_filesSkipped;
            fileReport(QStringLiteral("Skipped %1: the server's copy is current").arg(req.remoteName));
            out = {TaskResOKNone,
                   QStringLiteral("Upload skipped, the server's copy of %1 is current").arg(req.remoteName)};
        } else {
            fileReport(QStringLiteral("Uploading %1 to %2").arg(m_prog.CurSrcName, m_prog.CurTarName));
            m_fileClock.start();
            m_lastReportedBytes = -1;
            progress(true);
            for (int tries = 1;; ++tries) {
                QString why;
                try {
                    ensureSession();
                    if (sendOnce(req, lf.size()))
                        break;
                } catch (const FtpError &e) {
                    if (e.kind() == FtpError::Kind::Cancelled)
                        throw;
                    if (e.connectionLost())
                        closeSession(false);
                    why = e.text();
                    m_lastError = why;
                }
                if (tries > m_cfg.failRepeat) {
                    ++m_filesFailed;
                    fileReport(QStringLiteral("Upload failed: %1 - %2").arg(req.remoteName, m_lastError));
                    break;
                }
                fileReport(QStringLiteral("Retrying %1, try %2 of %3 (%4)")
                               .arg(req.remoteName)
                               .arg(tries + 1)
                               .arg(m_cfg.failRepeat + 1)
                               .arg(why));
            }
            if (m_filesFailed > 0) {
                out = {TaskResFail,
                       QStringLiteral("Upload of %1 failed: %2").arg(req.remoteName, m_lastError)};
            } else {
                ++m_filesOk;
                m_sessTransferred = lf.size();
                const qint64 ms = qMax<qint64>(1, m_fileClock.elapsed());
                fileReport(QStringLiteral("Uploaded %1, %2 bytes, %3 ms")
                               .arg(req.remoteName)
                               .arg(lf.size())
                               .arg(ms));
                delim(LogLevelDelimFile, QStringLiteral("Upload|%1|%2|%3|%4|OK")
                                             .arg(m_prog.CurSrcName, m_prog.CurTarName)
                                             .arg(lf.size())
                                             .arg(ms));
                out = {TaskResOKNew,
                       QStringLiteral("Uploaded %1, %2 bytes").arg(req.remoteName).arg(lf.size())};
            }
        }
    } catch (const LogonFailed &) {
        out = failed(std::current_exception());
    } catch (const FtpError &) {
        out = failed(std::current_exception());
    }
    return finish(QStringLiteral("Upload"), out);
}

bool FtpTransferJob::sendOnce(const FtpUploadRequest &req, qint64 localSize)
{
    QFile file(req.localFile);
    if (!file.open(QIODevice::ReadOnly))
        throw FtpError(FtpError::Kind::Local,
                       QStringLiteral("Cannot read %1: %2")
                           .arg(QDir::toNativeSeparators(req.localFile), file.errorString()));
    // Uploads always in stream mode: some servers corrupt compressed uploads.
    setModeZ(false);
    std::unique_ptr<QTcpSocket> data = current().openDataConnection();
    const FtpReply first = current().openTransfer(QStringLiteral("STOR ") + req.remoteName);
    if (!first.isPreliminary())
        throw FtpError(FtpError::Kind::Refused, first.text());
    m_fileBytesDone = 0;
    current().sendData(*data, file, [&](qint64 sent) {
        m_fileBytesDone = sent;
        progress(false);
    });
    data.reset();
    const FtpReply r = current().finalReply();
    if (!r.isPositive())
        throw FtpError(FtpError::Kind::Refused, QStringLiteral("Upload failed: ") + r.text());
    bool exists = false;
    const qint64 size = remoteSize(req.remoteName, &exists);
    if (exists && size >= 0 && size != localSize)
        throw FtpError(FtpError::Kind::Refused,
                       QStringLiteral("The server holds %1 bytes of %2").arg(size).arg(localSize));
    return true;
}
