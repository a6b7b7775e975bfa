#include "session/UpdateInstall.h"

#include "base/LocalPaths.h"
#include "base/ProgramFolder.h"
#include "ftp/FtpTransferService.h"
#include "session/UpdateCheck.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <memory>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <unistd.h>
#endif

namespace {

using ArchivePtr = std::unique_ptr<struct archive, int (*)(struct archive *)>;

QString archiveText(struct archive *a)
{
    const char *text = archive_error_string(a);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

// Why a name from the archive may not be unpacked; empty when it may.
QString refusedName(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("an entry without a name");
    if (name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("\"%1\" is an absolute path").arg(ActivityLog::printable(name));
    for (const QString &part : name.split(QLatin1Char('/'))) {
        if (part == QLatin1String(".."))
            return QStringLiteral("\"%1\" leads out of its folder").arg(ActivityLog::printable(name));
    }
    return {};
}

// Why a link at name pointing to target may not be unpacked; empty when it may.
QString refusedLink(const QString &name, const QString &target)
{
    if (target.isEmpty() || target.startsWith(QLatin1Char('/')))
        return QStringLiteral("the link \"%1\" points to \"%2\", outside its folder")
            .arg(ActivityLog::printable(name), ActivityLog::printable(target));
    const QString parent = QFileInfo(name).path();
    const QString resolved = QDir::cleanPath(parent + QLatin1Char('/') + target);
    if (resolved == QLatin1String("..") || resolved.startsWith(QLatin1String("../")))
        return QStringLiteral("the link \"%1\" points to \"%2\", outside its folder")
            .arg(ActivityLog::printable(name), ActivityLog::printable(target));
    return {};
}

// The folder of the unpacked archive that holds bin/lumivara-client: the
// folder itself or its one top folder; empty when neither does.
QString releaseFolder(const QString &unpacked)
{
    const QString program = QStringLiteral("bin/") + QLatin1String(UpdateInstall::ProgramName);
    if (QFileInfo(QDir(unpacked).filePath(program)).isFile())
        return unpacked;
    const QStringList top = QDir(unpacked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (top.size() == 1) {
        const QString sub = QDir(unpacked).filePath(top.first());
        const QFileInfo info(sub);
        if (info.isDir() && !info.isSymLink() && QFileInfo(QDir(sub).filePath(program)).isFile())
            return sub;
    }
    return {};
}

#ifdef Q_OS_UNIX
// ROOT/current pointed at target (relative to ROOT), or removed when target
// is empty, in one step.
bool pointCurrent(const QString &root, const QString &target, QString *error)
{
    const QByteArray link =
        QFile::encodeName(QDir(root).filePath(QLatin1String(ProgramFolder::currentLinkName())));
    if (target.isEmpty()) {
        if (::unlink(link.constData()) == 0 || errno == ENOENT)
            return true;
        *error = QStringLiteral("cannot remove %1: %2").arg(QFile::decodeName(link), qt_error_string(errno));
        return false;
    }
    const QByteArray fresh = link + ".new";
    ::unlink(fresh.constData());
    if (::symlink(QFile::encodeName(target).constData(), fresh.constData()) != 0 ||
        ::rename(fresh.constData(), link.constData()) != 0) {
        *error = QStringLiteral("cannot point %1 to %2: %3")
                     .arg(QFile::decodeName(link), target, qt_error_string(errno));
        ::unlink(fresh.constData());
        return false;
    }
    return true;
}

// Whether the process has ended (a zombie counts as ended).
bool processEnded(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0)
        return errno == ESRCH;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        const int close = line.lastIndexOf(')');
        return close > 0 && line.mid(close + 2, 1) == "Z";
    }
    return false;
}
#endif

} // namespace

void UpdateInstall::log(const AppContext &ctx, const QString &line)
{
    ActivityLog activity = ctx.activityLog; // copies share one log
    activity.add(QStringLiteral("Update: ") + line);
    if (ctx.programFolder.isEmpty())
        return;
    QFile f(LocalPaths::resolve(ctx.programFolder, QString::fromLatin1(LogName)));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        f.write(
            (ctx.now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + line + QLatin1Char('\n')).toUtf8());
}

bool UpdateInstall::verifyFile(const QString &path, qint64 size, const QByteArray &sha256, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    if (f.size() != size) {
        *error = QStringLiteral("the archive has %1 bytes, the control file says %2").arg(f.size()).arg(size);
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX *)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool ok = md && EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) == 1;
    QByteArray block(1 << 16, Qt::Uninitialized);
    while (ok && !f.atEnd()) {
        const qint64 n = f.read(block.data(), block.size());
        ok = n >= 0 && EVP_DigestUpdate(md.get(), block.constData(), size_t(n)) == 1;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    ok = ok && EVP_DigestFinal_ex(md.get(), digest, &length) == 1;
    if (!ok) {
        *error = QStringLiteral("cannot compute the SHA-256 of %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    const QByteArray got(reinterpret_cast<const char *>(digest), int(length));
    if (got != sha256) {
        *error = QStringLiteral("the archive's SHA-256 is %1, the control file says %2")
                     .arg(QString::fromLatin1(got.toHex()), QString::fromLatin1(sha256.toHex()));
        return false;
    }
    return true;
}

bool UpdateInstall::unpack(const QString &archivePath, const QString &folder, QString *error)
{
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot make %1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    ArchivePtr in(archive_read_new(), archive_read_free);
    ArchivePtr out(archive_write_disk_new(), archive_write_free);
    archive_read_support_filter_gzip(in.get());
    archive_read_support_format_tar(in.get());
    // A second fence behind the checks below: no writing through a link, no
    // "..". (Every name is made absolute below the folder, after its check
    // for an absolute name.) Permissions are taken without set-id bits,
    // owners are not.
    archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                  ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    const QString base = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + QLatin1Char('/');

    QString refused;
    if (archive_read_open_filename(in.get(), QFile::encodeName(archivePath).constData(), 1 << 16) !=
        ARCHIVE_OK)
        refused = QStringLiteral("the archive is damaged: ") + archiveText(in.get());
    struct archive_entry *entry = nullptr;
    int r = ARCHIVE_OK;
    while (refused.isEmpty() && (r = archive_read_next_header(in.get(), &entry)) == ARCHIVE_OK) {
        const char *raw = archive_entry_pathname(entry);
        const QString name = raw ? QFile::decodeName(raw) : QString();
        refused = refusedName(name);
        const mode_t type = archive_entry_filetype(entry);
        const char *hardlink = archive_entry_hardlink(entry);
        if (refused.isEmpty() && hardlink) {
            refused = refusedName(QFile::decodeName(hardlink));
            if (refused.isEmpty())
                archive_entry_set_hardlink(entry,
                                           QFile::encodeName(base + QFile::decodeName(hardlink)).constData());
        } else if (refused.isEmpty() && type == AE_IFLNK) {
            const char *target = archive_entry_symlink(entry);
            refused = refusedLink(name, target ? QFile::decodeName(target) : QString());
        } else if (refused.isEmpty() && type != AE_IFREG && type != AE_IFDIR) {
            refused = QStringLiteral("\"%1\" is neither a file, a folder nor a link")
                          .arg(ActivityLog::printable(name));
        }
        if (!refused.isEmpty())
            break;
        archive_entry_set_pathname(entry, QFile::encodeName(base + name).constData());
        if (archive_write_header(out.get(), entry) != ARCHIVE_OK) {
            refused = QStringLiteral("cannot unpack \"%1\": %2")
                          .arg(ActivityLog::printable(name), archiveText(out.get()));
            break;
        }
        const void *data = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int d = ARCHIVE_OK;
        while ((d = archive_read_data_block(in.get(), &data, &size, &offset)) == ARCHIVE_OK) {
            if (archive_write_data_block(out.get(), data, size, offset) != ARCHIVE_OK) {
                refused = QStringLiteral("cannot write \"%1\": %2")
                              .arg(ActivityLog::printable(name), archiveText(out.get()));
                break;
            }
        }
        if (refused.isEmpty() && d != ARCHIVE_EOF)
            refused = QStringLiteral("the archive is damaged at \"%1\": %2")
                          .arg(ActivityLog::printable(name), archiveText(in.get()));
        if (refused.isEmpty() && archive_write_finish_entry(out.get()) != ARCHIVE_OK)
            refused = QStringLiteral("cannot finish \"%1\": %2")
                          .arg(ActivityLog::printable(name), archiveText(out.get()));
    }
    if (refused.isEmpty() && r != ARCHIVE_EOF)
        refused = QStringLiteral("the archive is damaged: ") + archiveText(in.get());
    if (refused.isEmpty() && archive_write_close(out.get()) != ARCHIVE_OK)
        refused = QStringLiteral("cannot finish unpacking: ") + archiveText(out.get());
    if (!refused.isEmpty()) {
        QDir(folder).removeRecursively();
        *error = QStringLiteral("archive refused: ") + refused;
        return false;
    }
    return true;
}

UpdateInstall::Result UpdateInstall::install(const AppContext &ctx, const UpdateControl &control,
                                             const Target &target, const Timing &timing)
{
    Result result;
    auto refuse = [&](const QString &why) {
        result.outcome = Outcome::Refused;
        result.reason = QStringLiteral("version %1 not installed: %2").arg(control.version, why);
        log(ctx, result.reason);
        return result;
    };
#ifndef Q_OS_UNIX
    Q_UNUSED(target)
    Q_UNUSED(timing)
    return refuse(QStringLiteral("this system cannot switch versions"));
#else
    if (target.root.isEmpty())
        return refuse(QStringLiteral("this installation is updated by the system's package manager"));
    bool valid = false;
    if (UpdateControl::compareVersions(control.version, target.currentVersion, &valid) <= 0 || !valid)
        return refuse(QStringLiteral("it is not newer than %1").arg(target.currentVersion));

    const QDir root(target.root);
    const QString releases = root.filePath(QLatin1String(ProgramFolder::releasesFolderName()));
    if (!QDir().mkpath(releases))
        return refuse(QStringLiteral("cannot make %1").arg(QDir::toNativeSeparators(releases)));
    // What an earlier installation left when it was cut short.
    for (const QString &left : QDir(releases).entryList({QStringLiteral(".incoming-*")},
                                                        QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        QDir(QDir(releases).filePath(left)).removeRecursively();
    // Beside the releases, so that the new one is moved into place, not copied.
    QTemporaryDir incoming(QDir(releases).filePath(QStringLiteral(".incoming-XXXXXX")));
    if (!incoming.isValid())
        return refuse(QStringLiteral("no temporary folder in %1").arg(QDir::toNativeSeparators(releases)));

    QString archive;
    log(ctx, QStringLiteral("fetching %1 (version %2, %3 bytes)")
                 .arg(control.archive, control.version)
                 .arg(control.size));
    {
        AppContext update = UpdateCheck::serverContext(ctx);
        FtpTransferService transfer(update);
        UpdateCheck::setWaits(transfer, timing.openTimeoutMs, timing.commandTimeoutMs);
        const FtpJobResult fetched = transfer.download(control.archive, incoming.path(),
                                                       QString::fromLatin1(UpdateCheck::Folder), false);
        if (fetched.failed() || fetched.written.isEmpty())
            return refuse(QStringLiteral("the archive %1 cannot be fetched: %2")
                              .arg(control.archive, fetched.response.isEmpty()
                                                        ? QStringLiteral("not on the update server")
                                                        : ActivityLog::printable(fetched.response)));
        archive = fetched.written.first().localPath;
    }
    QString error;
    if (!verifyFile(archive, control.size, control.sha256, &error))
        return refuse(error);
    const QString unpacked = QDir(incoming.path()).filePath(QStringLiteral("unpacked"));
    if (!unpack(archive, unpacked, &error))
        return refuse(error);
    const QString release = releaseFolder(unpacked);
    if (release.isEmpty())
        return refuse(QStringLiteral("the archive holds no bin/%1").arg(QLatin1String(ProgramName)));

    // releases/<version>, or <version>-2, ... when that name is taken.
    QString name = control.version;
    for (int n = 2; QFileInfo::exists(QDir(releases).filePath(name)); ++n)
        name = QStringLiteral("%1-%2").arg(control.version).arg(n);
    const QString installed = QDir(releases).filePath(name);
    if (!QDir().rename(release, installed))
        return refuse(
            QStringLiteral("cannot move the new version to %1").arg(QDir::toNativeSeparators(installed)));

    const QString link = root.filePath(QLatin1String(ProgramFolder::currentLinkName()));
    const QString previous = QFileInfo(link).isSymLink() ? QFile::symLinkTarget(link) : QString();
    // The link's own text, to put back as it was.
    QString previousTarget;
    if (!previous.isEmpty()) {
        QByteArray text(4096, '\0');
        const ssize_t n = ::readlink(QFile::encodeName(link).constData(), text.data(), size_t(text.size()));
        previousTarget = n > 0 ? QFile::decodeName(text.left(int(n))) : root.relativeFilePath(previous);
    }
    const QString newTarget =
        QStringLiteral("%1/%2").arg(QLatin1String(ProgramFolder::releasesFolderName()), name);
    if (!pointCurrent(target.root, newTarget, &error)) {
        QDir(installed).removeRecursively();
        return refuse(error);
    }

    // Back to the version before, when the new one does not get going.
    auto rollBack = [&](const QString &why) {
        QString e;
        pointCurrent(target.root, previousTarget, &e);
        QDir(installed).removeRecursively();
        result.outcome = Outcome::RolledBack;
        result.reason = QStringLiteral("version %1 removed again, %2 kept: %3")
                            .arg(control.version, target.currentVersion, why);
        if (!e.isEmpty())
            result.reason += QStringLiteral(" (") + e + QLatin1Char(')');
        log(ctx, result.reason);
        return result;
    };

    const QString marker = root.filePath(QStringLiteral(".started-") + name);
    QFile::remove(marker);
    QProcess process;
    process.setProgram(QDir(link).filePath(QStringLiteral("bin/") + QLatin1String(ProgramName)));
    process.setArguments(target.arguments);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(MarkerVariable), marker);
    process.setProcessEnvironment(env);
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        return rollBack(QStringLiteral("it cannot be started: ") + process.errorString());
    log(ctx, QStringLiteral("version %1 installed in %2 and started")
                 .arg(control.version, QDir::toNativeSeparators(installed)));

    const QDeadlineTimer deadline(timing.startTimeoutMs);
    while (!QFileInfo::exists(marker)) {
        if (processEnded(pid) && !QFileInfo::exists(marker))
            return rollBack(QStringLiteral("it ended before its main window appeared"));
        if (deadline.hasExpired()) {
            ::kill(pid_t(pid), SIGTERM);
            return rollBack(QStringLiteral("its main window did not appear within %1 s")
                                .arg(timing.startTimeoutMs / 1000));
        }
        QThread::msleep(timing.pollMs);
    }
    QFile::remove(marker);
    // The version before goes once the new one runs; an installation that
    // had no link yet keeps its own program (it holds the settings too).
    if (!previous.isEmpty() &&
        QFileInfo(previous).canonicalFilePath() != QFileInfo(installed).canonicalFilePath() &&
        QFileInfo(previous).canonicalFilePath().startsWith(QFileInfo(releases).canonicalFilePath() +
                                                           QLatin1Char('/')))
        QDir(previous).removeRecursively();
    result.outcome = Outcome::Started;
    result.release = installed;
    result.processId = pid;
    result.reason = QStringLiteral("version %1 runs, %2 ends").arg(control.version, target.currentVersion);
    log(ctx, result.reason);
    return result;
#endif
}

UpdateCheck::Result UpdateInstall::check(const AppContext &ctx, const QString &currentVersion,
                                         const UpdateCheck::Timing &timing)
{
    const UpdateCheck::Result r = UpdateCheck::check(ctx, currentVersion, timing);
    log(ctx, (r.outcome == UpdateCheck::Outcome::Failed ? QStringLiteral("check failed: ")
                                                        : QStringLiteral("check: ")) +
                 ActivityLog::printable(r.reason));
    return r;
}

void UpdateInstall::reportStarted()
{
    const QString marker = qEnvironmentVariable(MarkerVariable);
    if (marker.isEmpty())
        return;
    qunsetenv(MarkerVariable); // not for the programs this one starts
    QFile f(marker);
    if (f.open(QIODevice::WriteOnly))
        f.write(QByteArray::number(QCoreApplication::applicationPid()));
}

QString UpdateInstall::currentProgram(const QString &executableFolder)
{
    const QString root = ProgramFolder::installationRoot(executableFolder);
    if (root.isEmpty())
        return {};
    const QString link = QDir(root).filePath(QLatin1String(ProgramFolder::currentLinkName()));
    if (!QFileInfo(link).isSymLink())
        return {};
    const QFileInfo program(QDir(link).filePath(QStringLiteral("bin/") + QLatin1String(ProgramName)));
    const QString own = QFileInfo(executableFolder).canonicalFilePath();
    if (!program.isFile() || !program.isExecutable() || program.canonicalPath() == own)
        return {};
    return program.canonicalFilePath();
}
