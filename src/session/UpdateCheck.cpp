/*
 * Finds out whether the update server publishes a version newer than the running one. check()
 * first settles what needs no network, the host and the key, then fetches the control file and its
 * signature into a temporary folder. The control file is parsed only after its signature has been
 * verified against the deployment's key, and its version is then compared with the running one.
 * Each step that fails ends the check with a problem, for which problemText() has a translated
 * text, and a reason in English with the details.
 */
#include "session/UpdateCheck.h"

#include "base/AppContext.h"
#include "base/LocalPaths.h"
#include "ftp/FtpTransferService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// A fetched file, at most UpdateControl::MaxFileSize bytes (the transfer
// stops there, whatever the listing says); empty when none arrived.
QByteArray fetchSmall(FtpTransferService &transfer, const QString &name, const QString &folder,
                      UpdateCheck::Result *failure)
{
    // Empty bytes have two meanings: with failure->problem set the fetch went wrong, with it
    // unchanged the server has no such file or the file is empty. Callers must look at the problem
    // first.
    FtpDownloadRequest request;
    request.mask = name;
    request.localDir = folder;
    request.remoteDir = QString::fromLatin1(UpdateCheck::Folder);
    request.maxFileSize = UpdateControl::MaxFileSize;
    const FtpJobResult r = transfer.download(request);
    // Tested before failed(), so that a file refused for its size is reported as that and not as a
    // server out of reach.
    if (r.tooLarge) {
        failure->problem = UpdateCheck::Problem::TooLarge;
        failure->reason = QStringLiteral("%1 refused: larger than %2 bytes (%3)")
                              .arg(name)
                              .arg(UpdateControl::MaxFileSize)
                              .arg(ActivityLog::printable(r.response));
        return {};
    }
    if (r.failed()) {
        failure->problem = UpdateCheck::Problem::Unreachable;
        failure->reason =
            r.response.isEmpty() ? QStringLiteral("the update server cannot be reached") : r.response;
        return {};
    }
    if (r.written.isEmpty())
        return {};
    QFile f(r.written.first().localPath);
    // The size is checked again on disk before the file is read into memory; a file of exactly
    // MaxFileSize bytes is accepted.
    if (!f.open(QIODevice::ReadOnly) || f.size() > UpdateControl::MaxFileSize) {
        failure->problem = UpdateCheck::Problem::LocalFailure;
        failure->reason = QStringLiteral("%1 cannot be read or is too large").arg(name);
        return {};
    }
    return f.readAll();
}

} // namespace

void UpdateCheck::setWaits(FtpTransferService &transfer, int openTimeoutMs, int commandTimeoutMs)
{
    // Starts from the timing in force, so that the values not named here keep their setting.
    FtpTransferService::Timing t = transfer.timing();
    t.openTimeoutMs = openTimeoutMs;
    t.commandTimeoutMs = commandTimeoutMs;
    t.logonPauseMs = 0;
    transfer.setTiming(t);
}

AppContext UpdateCheck::serverContext(const AppContext &ctx)
{
    // The update server's account, not the publication server's.
    AppContext update = ctx;
    update.state.ftpHost = ctx.deploy.updateHost;
    update.state.ftpUsername = ctx.deploy.updateUsername;
    update.state.ftpPassword = ctx.deploy.updatePassword;
    update.state.ftpPort = ctx.deploy.updatePort;
    update.status = nullptr;
    return update;
}

QByteArray UpdateCheck::publicKey(const Deployment &deploy, QString *error)
{
    const QString value = deploy.updatePublicKey.trimmed();
    if (value.isEmpty()) {
        *error = QStringLiteral("the deployment names no update key ([Update] PublicKey)");
        return {};
    }
    // A relative path is taken from the deployment's folder, not from the working directory.
    const QString path = QDir::isAbsolutePath(value) ? value : QDir(deploy.folder).filePath(value);
    // A value ending in .pem is treated as a file even when none exists, so a missing key file is
    // reported as such instead of as bad base64. Another value counts as a file only if one is
    // there.
    if (value.endsWith(QLatin1String(".pem"), Qt::CaseInsensitive) || QFileInfo(path).isFile()) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || f.size() > UpdateControl::MaxFileSize) {
            *error = QStringLiteral("the update key %1 cannot be read").arg(QDir::toNativeSeparators(path));
            return {};
        }
        return f.readAll();
    }
    // The strict option matters: by default Qt skips characters that are not base64, and a
    // mistyped key would decode to other bytes instead of giving an error.
    const QByteArray der = QByteArray::fromBase64(value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (der.isEmpty())
        *error = QStringLiteral("the update key is neither a .pem file nor base64");
    return der;
}

QString UpdateCheck::problemText(Problem problem)
{
    // Without a default case the compiler can warn when a new Problem has no text. None gives an
    // empty string.
    switch (problem) {
    case Problem::None:
        break;
    case Problem::NoServer:
        return tr("Ingen uppdateringsserver är angiven för den här installationen.");
    case Problem::NoKey:
        return tr("Nyckeln som uppdateringar kontrolleras med saknas eller kan inte läsas.");
    case Problem::Unreachable:
        return tr("Uppdateringsservern kan inte nås.");
    case Problem::TooLarge:
        return tr("Uppdateringsserverns styrfil är större än tillåtet och godtas inte.");
    case Problem::Refused:
        return tr(
            "Uppdateringsserverns styrfil godtas inte: signaturen stämmer inte eller filen är felaktig.");
    case Problem::LocalFailure:
        return tr("Sökningen kunde inte slutföras på den här datorn.");
    }
    return {};
}

UpdateCheck::Result UpdateCheck::check(const AppContext &ctx, const QString &currentVersion,
                                       const Timing &timing)
{
    Result r;
    auto fail = [&r](Problem problem, const QString &reason) {
        r.outcome = Outcome::Failed;
        r.problem = problem;
        r.reason = reason;
        return r;
    };
    if (ctx.deploy.updateHost.trimmed().isEmpty())
        return fail(Problem::NoServer, QStringLiteral("no update server in the deployment file"));
    QString error;
    const QByteArray key = publicKey(ctx.deploy, &error);
    if (key.isEmpty())
        return fail(Problem::NoKey, error);

    // Declared before transfer, so it outlives the service built on it.
    AppContext update = serverContext(ctx);
    FtpTransferService transfer(update);
    setWaits(transfer, timing.openTimeoutMs, timing.commandTimeoutMs);

    // Removed with its files when check() returns; the contents are in memory by then.
    QTemporaryDir folder;
    if (!folder.isValid())
        return fail(Problem::LocalFailure, QStringLiteral("no temporary folder for the control file"));
    Result failure;
    const QByteArray control =
        fetchSmall(transfer, QString::fromLatin1(ControlName), folder.path(), &failure);
    if (failure.problem != Problem::None)
        return failure;
    // A server without a control file is no fault: the running version counts as current, and no
    // signature is asked for.
    if (control.isEmpty()) {
        r.outcome = Outcome::Current;
        r.reason = QStringLiteral("the update server publishes no version");
        return r;
    }
    // A signature missing on the server sets no problem; the empty bytes go on to verify(), which
    // decides.
    const QByteArray signature =
        fetchSmall(transfer, QString::fromLatin1(SignatureName), folder.path(), &failure);
    if (failure.problem != Problem::None)
        return failure;
    if (!UpdateControl::verify(control, signature, key, &error))
        return fail(Problem::Refused, QStringLiteral("control file refused: ") + error);
    UpdateControl c;
    if (!UpdateControl::parse(control, &c, &error))
        return fail(Problem::Refused, QStringLiteral("control file refused: ") + error);
    bool valid = false;
    // order is above zero when the published version is the newer one. Equal and older versions
    // both end as Current, so an older one is never offered.
    const int order = UpdateControl::compareVersions(c.version, currentVersion, &valid);
    if (!valid)
        return fail(Problem::LocalFailure,
                    QStringLiteral("the running version \"%1\" cannot be compared").arg(currentVersion));
    if (order <= 0) {
        r.outcome = Outcome::Current;
        r.reason =
            QStringLiteral("the update server publishes %1, this is %2").arg(c.version, currentVersion);
        return r;
    }
    r.outcome = Outcome::Newer;
    // The control data is handed out with the outcome Newer only; the other results leave it as it
    // was constructed.
    r.control = c;
    r.reason = QStringLiteral("version %1 is published, this is %2").arg(c.version, currentVersion);
    return r;
}
