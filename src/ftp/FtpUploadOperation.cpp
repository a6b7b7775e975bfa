/*
 * Sends one local file to the server and turns FTP errors into an FtpJobResult. The path leads
 * from the logon to the remote folder, then to the question whether the server's copy is current,
 * and last to a loop of tries around sendOnce. The server's current folder is shared state: STOR
 * and the size and time queries give the bare file name, so goToOrMake has to come before them.
 * Connection, totals and progress meter belong to the operation context.
 */
#include "ftp/FtpUploadOperation.h"

#include "ftp/FtpFileQuery.h"
#include "ftp/FtpLogonOperation.h"
#include "ftp/FtpOperationContext.h"
#include "ftp/FtpReplaceRule.h"
#include "ftp/FtpSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

#include <memory>

FtpJobResult FtpUploadOperation::run(const FtpUploadRequest &req)
{
    const FtpClientConfig &cfg = m_ctx.config;
    FtpJobTotals &totals = m_ctx.totals;
    FtpJobResult out;
    try {
        // An open connection is used as it is, without a new logon. A logon that returns false
        // leaves here and does not pass through finish.
        if (!m_ctx.connection.isOpen() && !FtpLogonOperation(m_ctx).run())
            return m_ctx.logonFailure();
        const QFileInfo lf(req.localFile);
        // False for a folder as well as for a missing path. This return bypasses finish, so it
        // releases the context and writes the log line itself.
        if (!lf.isFile()) {
            m_ctx.release();
            const QString text =
                QStringLiteral("Local file not found: ") + QDir::toNativeSeparators(req.localFile);
            m_ctx.info(text);
            return {TaskResFail, text};
        }
        const QString rel = FtpOperationContext::relativeRemote(req.remoteDir);
        m_ctx.connection.forget(rel); // a listing read before the file arrives would not show it
        goToOrMake(rel);

        const QString source = QDir::toNativeSeparators(req.localFile);
        // For messages and records only. An empty rel means the logon folder and gives "a.txt";
        // rel "pub/in" gives "pub/in/a.txt".
        const QString target = rel.isEmpty() ? req.remoteName : rel + QLatin1Char('/') + req.remoteName;
        // Kept as a lambda so that a request with replace sends no size or time query: the
        // condition below stops at req.replace.
        auto current = [&] {
            FtpFileQuery query(m_ctx);
            bool exists = false;
            const qint64 size = query.sizeHere(req.remoteName, &exists);
            const QDateTime time = query.timeHere(req.remoteName);
            if (size == -2)
                exists = time.isValid(); // no SIZE: a time stamp says the file is there
            // shouldUpload answers the opposite question, hence the negation. The local time is
            // handed over in UTC.
            return !FtpReplaceRule::shouldUpload(exists, size, time, lf.size(), lf.lastModified().toUTC(),
                                                 cfg.uploadToleranceSeconds);
        };
        if (!req.replace && current()) {
            ++totals.filesSkipped;
            m_ctx.fileLine(QStringLiteral("Skipped %1: the server's copy is current").arg(req.remoteName));
            out = {TaskResOKNone,
                   QStringLiteral("Upload skipped, the server's copy of %1 is current").arg(req.remoteName)};
        } else {
            m_ctx.fileLine(QStringLiteral("Uploading %1 to %2").arg(source, target));
            m_ctx.meter.addFiles(1, lf.size());
            m_ctx.meter.startFile(source, target, lf.size());
            m_ctx.meter.report(true);
            bool sent = false;
            for (int tries = 1;; ++tries) {
                QString why;
                try {
                    m_ctx.ensureSession();
                    sendOnce(req, lf.size());
                    sent = true;
                    break;
                } catch (const FtpError &e) {
                    // A cancel is not a failed try: it leaves the loop at once for the outer
                    // handler.
                    if (e.kind() == FtpError::Kind::Cancelled)
                        throw;
                    // A lost session is closed so that ensureSession provides a new one for the
                    // next try. After other errors the session stays in use.
                    if (e.connectionLost())
                        m_ctx.closeSession(false);
                    why = e.text();
                    // Kept in the context because why ends with this try, while the failure texts
                    // after the loop still need the reason.
                    m_ctx.lastError = why;
                }
                // With failRepeat 2, failures of tries 1 and 2 lead to another try and that of try
                // 3 ends the loop, so there are at most failRepeat + 1 tries. With 0 the first
                // failure is final.
                if (tries > cfg.failRepeat) {
                    ++totals.filesFailed;
                    m_ctx.fileLine(
                        QStringLiteral("Upload failed: %1 - %2").arg(req.remoteName, m_ctx.lastError));
                    break;
                }
                m_ctx.fileLine(QStringLiteral("Retrying %1, try %2 of %3 (%4)")
                                   .arg(req.remoteName)
                                   .arg(tries + 1)
                                   .arg(cfg.failRepeat + 1)
                                   .arg(why));
            }
            if (!sent) {
                out = {TaskResFail,
                       QStringLiteral("Upload of %1 failed: %2").arg(req.remoteName, m_ctx.lastError)};
            } else {
                ++totals.filesDone;
                totals.bytes = lf.size();
                m_ctx.meter.fileDone(0, lf.size());
                // At least 1, so a file sent in less than a millisecond is not reported as taking
                // 0 ms.
                const qint64 ms = qMax<qint64>(1, m_ctx.meter.fileElapsedMs());
                m_ctx.fileLine(QStringLiteral("Uploaded %1, %2 bytes, %3 ms")
                                   .arg(req.remoteName)
                                   .arg(lf.size())
                                   .arg(ms));
                m_ctx.record(FtpLogKind::FileRecord, QStringLiteral("Upload|%1|%2|%3|%4|OK")
                                                         .arg(source, target)
                                                         .arg(lf.size())
                                                         .arg(ms));
                out = {TaskResOKNew,
                       QStringLiteral("Uploaded %1, %2 bytes").arg(req.remoteName).arg(lf.size())};
            }
        }
    } catch (const FtpLogonFailed &) {
        out = m_ctx.failure(std::current_exception());
    } catch (const FtpError &) {
        out = m_ctx.failure(std::current_exception());
    }
    return m_ctx.finish(QStringLiteral("Upload"), out);
}

// Tries the folder first, so one that exists costs no MKD.
void FtpUploadOperation::goToOrMake(const QString &rel)
{
    try {
        m_ctx.goTo(rel);
    } catch (const FtpError &e) {
        // Only a refusal can mean a missing folder; after a lost connection or a cancel, making
        // folders would be pointless.
        if (e.kind() != FtpError::Kind::Refused)
            throw;
        // Create the missing levels, then try again.
        QString made;
        for (const QString &part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            // Grows the path level by level, since MKD makes one level at a time: "a/b/c" gives
            // "a", "a/b" and "a/b/c".
            made = made.isEmpty() ? part : made + QLatin1Char('/') + part;
            const QString login = m_ctx.live().loginFolder();
            // The reply is not looked at, because servers normally refuse MKD for a level that
            // exists. Whether the folder is there now is decided by the goTo after the loop, whose
            // error goes to the caller.
            m_ctx.live().command(QStringLiteral("MKD ") +
                                 (login.isEmpty() ? made : FtpOperationContext::remoteJoin(login, made)));
        }
        m_ctx.goTo(rel);
    }
}

void FtpUploadOperation::sendOnce(const FtpUploadRequest &req, qint64 localSize)
{
    // Opened anew in each try, so a repeated upload reads from the first byte. A file that cannot
    // be opened counts as a failed try and is repeated like a refusal.
    QFile file(req.localFile);
    if (!file.open(QIODevice::ReadOnly))
        throw FtpError(FtpError::Kind::Local,
                       QStringLiteral("Cannot read %1: %2")
                           .arg(QDir::toNativeSeparators(req.localFile), file.errorString()));
    // Uploads always in stream mode: some servers corrupt compressed uploads.
    m_ctx.setModeZ(false);
    std::unique_ptr<QTcpSocket> data = m_ctx.current().openDataConnection();
    const FtpReply first = m_ctx.current().openTransfer(QStringLiteral("STOR ") + req.remoteName);
    // The server must announce the transfer with a 1xx reply, such as 150, before data may flow.
    if (!first.isPreliminary())
        throw FtpError(FtpError::Kind::Refused, first.text());
    // Takes back what an earlier, broken try had counted.
    m_ctx.meter.setFileBytesDone(0);
    m_ctx.current().sendData(*data, file, [&](qint64 sent) {
        m_ctx.meter.setFileBytesDone(sent);
        m_ctx.meter.report(false);
    });
    // In stream mode the closing of the data connection marks the end of the file, so it has to
    // come before the wait for the final reply.
    data.reset();
    const FtpReply r = m_ctx.current().finalReply();
    if (!r.isPositive())
        throw FtpError(FtpError::Kind::Refused, QStringLiteral("Upload failed: ") + r.text());
    bool exists = false;
    const qint64 size = FtpFileQuery(m_ctx).sizeHere(req.remoteName, &exists);
    // With 5000 bytes here and 4096 on the server the try fails and the whole file is sent again.
    // A server that tells no size (-2) is taken at its positive reply. localSize was read before
    // sending, so a file that grows meanwhile can fail this check.
    if (exists && size >= 0 && size != localSize)
        throw FtpError(FtpError::Kind::Refused,
                       QStringLiteral("The server holds %1 bytes of %2").arg(size).arg(localSize));
}
