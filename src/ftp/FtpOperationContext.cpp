#include "ftp/FtpOperationContext.h"

#include "ftp/FtpLogonOperation.h"

FtpOperationContext::FtpOperationContext(const FtpClientConfig &config, FtpReportSink &sink,
                                         const std::atomic<bool> &cancel, FtpCompressionVerdict *verdict,
                                         FtpConnection &connection)
    : config(config), connection(connection), verdict(verdict), meter(sink, config.progressIntervalMs),
      m_sink(sink), m_cancel(cancel)
{
}

void FtpOperationContext::takeOver()
{
    if (!connection.isOpen())
        return;
    connection.session()->setCallbacks([this] { return cancelled(); },
                                       [this](const QString &line) { diag(line); });
}

void FtpOperationContext::release()
{
    if (connection.keep() && connection.isOpen())
        connection.session()->setCallbacks({}, {});
    else
        closeSession(true);
}

QString FtpOperationContext::relativeRemote(const QString &remote)
{
    const QStringList parts = remote.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('/'));
}

QString FtpOperationContext::remoteJoin(const QString &folder, const QString &rel)
{
    if (rel.isEmpty())
        return folder;
    return folder.endsWith(QLatin1Char('/')) ? folder + rel : folder + QLatin1Char('/') + rel;
}

void FtpOperationContext::ensureSession(bool enterFolder)
{
    if (connection.isOpen())
        return;
    closeSession(false);
    if (!FtpLogonOperation(*this).run())
        throw FtpLogonFailed{lastError};
    if (enterFolder)
        goTo(folder);
}

FtpSession &FtpOperationContext::live()
{
    ensureSession();
    return *connection.session();
}

FtpSession &FtpOperationContext::current()
{
    if (!connection.isOpen())
        throw FtpError(FtpError::Kind::Closed, QStringLiteral("The connection to the server was closed"));
    return *connection.session();
}

void FtpOperationContext::goTo(const QString &rel)
{
    folder = rel;
    if (connection.folder() == rel)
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
    connection.setFolder(rel);
}

void FtpOperationContext::setModeZ(bool on)
{
    if (on == connection.modeZ)
        return;
    if (on) {
        const FtpReply r = live().command(QStringLiteral("MODE Z"));
        if (r.isPositive())
            connection.modeZ = true;
        else
            connection.modeZRefused = true;
    } else {
        live().command(QStringLiteral("MODE S"));
        connection.modeZ = false;
    }
}

FtpJobResult FtpOperationContext::logonFailure() const
{
    FtpJobResult r{TaskResFail, lastError};
    r.serverSilent = silent;
    return r;
}

FtpJobResult FtpOperationContext::failure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FtpLogonFailed &e) {
        return {TaskResFail, e.text};
    } catch (const FtpError &e) {
        if (e.kind() == FtpError::Kind::Cancelled) {
            if (FtpSession *open = openSession())
                open->abortTransfer();
            if (!cancelledByCaller() && config.deadline.hasExpired())
                return {TaskResAbort,
                        QStringLiteral("Transfer stopped: the fetch cycle reached its time limit")};
            return {TaskResAbort, QStringLiteral("Transfer cancelled")};
        }
        info(e.text());
        if (e.connectionLost())
            closeSession(false);
        silent = e.kind() == FtpError::Kind::Timeout;
        return {TaskResFail, e.text()};
    }
}

FtpJobResult FtpOperationContext::finish(const QString &kind, const FtpJobResult &out)
{
    release();
    record(FtpLogKind::TotalsRecord, QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                                         .arg(kind)
                                         .arg(totals.filesDone)
                                         .arg(totals.filesFailed)
                                         .arg(totals.filesSkipped)
                                         .arg(totals.bytes)
                                         .arg(meter.jobElapsedMs())
                                         .arg(taskResultName(out.result)));
    FtpJobResult done = out;
    done.serverSilent = done.failed() && silent;
    done.tooLarge = totals.tooLarge;
    done.written = totals.written;
    done.filesDone = totals.filesDone;
    done.filesFailed = totals.filesFailed;
    done.filesSkipped = totals.filesSkipped;
    done.bytes = totals.bytes;
    return done;
}
