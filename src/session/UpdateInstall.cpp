#include "session/UpdateInstall.h"

#include "base/LocalPaths.h"
#include "base/ProgramFolder.h"
#include "ftp/FtpTransferService.h"
#include "session/UpdateCheck.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSaveFile>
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

#ifdef Q_OS_UNIX
// The text of the link at path; false when path is no link.
bool readLink(const QString &path, QString *target)
{
    QByteArray text(4096, '\0');
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), text.data(), size_t(text.size()));
    if (n < 0)
        return false;
    *target = QFile::decodeName(text.left(int(n)));
    return true;
}
#endif

// Where relative leads below root, following the links already on disk
// there as the system would, into *resolved (relative to root, "" for root
// itself); false when it leads out of root: an absolute link, ".." above
// root, or a chain of links too long to be anything but a loop.
bool resolveInside(const QString &root, const QString &relative, QString *resolved)
{
    QStringList done;
    QStringList todo = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    int hops = 0;
    while (!todo.isEmpty()) {
        const QString part = todo.takeFirst();
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (done.isEmpty())
                return false;
            done.removeLast();
            continue;
        }
        done.append(part);
#ifdef Q_OS_UNIX
        QString target;
        if (!readLink(root + QLatin1Char('/') + done.join(QLatin1Char('/')), &target))
            continue;
        if (++hops > 40 || target.isEmpty() || target.startsWith(QLatin1Char('/')))
            return false;
        done.removeLast();
        todo = target.split(QLatin1Char('/'), Qt::SkipEmptyParts) + todo;
#endif
    }
    *resolved = done.join(QLatin1Char('/'));
    return true;
}

QString leadsOut(const QString &name, const QString &target)
{
    return QStringLiteral("the link \"%1\" points to \"%2\", outside its folder")
        .arg(ActivityLog::printable(name), ActivityLog::printable(target));
}

// Why a link at name pointing to target may not be unpacked into root,
// where the archive's earlier entries are; empty when it may.
QString refusedLink(const QString &root, const QString &name, const QString &target)
{
    QString resolved;
    if (target.isEmpty() || target.startsWith(QLatin1Char('/')) ||
        !resolveInside(root, QFileInfo(name).path() + QLatin1Char('/') + target, &resolved))
        return leadsOut(name, target);
    return {};
}

// Why the entry name, or the file a hard link names, may not be written:
// a path through a link (the link could lead anywhere by then).
QString refusedBehindLink(const QString &root, const QString &name)
{
    QString resolved;
    const QString clean = QDir::cleanPath(name);
    if (!resolveInside(root, clean, &resolved) || resolved != clean)
        return QStringLiteral("\"%1\" lies behind a link").arg(ActivityLog::printable(name));
    return {};
}

// Why the links below folder may not stay: one leads out of it, alone or
// through others; empty when none does.
QString linkLeadingOut(const QString &folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        if (!entry.isSymLink())
            continue;
        const QString name = QDir(root).relativeFilePath(entry.filePath());
        QString resolved;
        if (!resolveInside(root, name, &resolved))
            return leadsOut(name, entry.symLinkTarget());
    }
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

// The switch on disk, ROOT/.update-switch: "key=value" lines.
struct SwitchRecord
{
    QString version;
    QString release;   // relative to root
    QString previous;  // ROOT/current's text before; empty: there was none
    QString installer; // the run that made the switch: "pid identity"
    QString run;       // the new version's run it started, once started
};

QString recordPath(const QString &root)
{
    return QDir(root).filePath(QLatin1String(UpdateInstall::SwitchRecordName));
}

bool writeRecord(const QString &root, const SwitchRecord &r, QString *error)
{
    QSaveFile f(recordPath(root));
    QByteArray text;
    for (const auto &[key, value] :
         {std::pair{"version", r.version}, std::pair{"release", r.release}, std::pair{"previous", r.previous},
          std::pair{"installer", r.installer}, std::pair{"run", r.run}})
        text += QByteArray(key) + '=' + value.toUtf8() + '\n';
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit()) {
        *error = QStringLiteral("cannot record the switch in %1: %2")
                     .arg(QDir::toNativeSeparators(f.fileName()), f.errorString());
        return false;
    }
    return true;
}

// False when there is no record (or none that can be read).
bool readRecord(const QString &root, SwitchRecord *r)
{
    QFile f(recordPath(root));
    if (!f.open(QIODevice::ReadOnly) || f.size() > 64 * 1024)
        return false;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = line.left(eq);
        const QString value = QString::fromUtf8(line.mid(eq + 1));
        if (key == "version")
            r->version = value;
        else if (key == "release")
            r->release = value;
        else if (key == "previous")
            r->previous = value;
        else if (key == "installer")
            r->installer = value;
        else if (key == "run")
            r->run = value;
    }
    return !r->release.isEmpty();
}

// What tells a run from a later one with the same process id: the boot and
// the process's start time, where the system tells them.
QString processIdentity(qint64 pid)
{
    QFile boot(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!boot.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Field 22 of the line, the 20th after the name.
    if (close < 0 || fields.size() < 20)
        return {};
    return QString::fromLatin1(boot.readAll().trimmed() + ':' + fields.at(19));
}

QString runOf(qint64 pid)
{
    return QStringLiteral("%1 %2").arg(pid).arg(processIdentity(pid)).trimmed();
}

#ifdef Q_OS_UNIX
bool processEnded(qint64 pid);

bool runAlive(const QString &run)
{
    const QStringList parts = run.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool ok = false;
    const qint64 pid = parts.isEmpty() ? 0 : parts.first().toLongLong(&ok);
    if (!ok || pid <= 0 || processEnded(pid))
        return false;
    return parts.size() < 2 || processIdentity(pid) == parts.at(1);
}

// The folder root/relative when it is a release of root; empty otherwise.
QString releaseOf(const QString &root, const QString &relative)
{
    const QString releases =
        QFileInfo(QDir(root).filePath(QLatin1String(ProgramFolder::releasesFolderName())))
            .canonicalFilePath();
    const QString folder = QFileInfo(QDir(root).filePath(relative)).canonicalFilePath();
    if (releases.isEmpty() || folder.isEmpty() || !folder.startsWith(releases + QLatin1Char('/')))
        return {};
    return folder;
}

bool pointCurrent(const QString &root, const QString &target, QString *error);

// ROOT/current back to previous, the new release and the record gone; the
// reason when something could not be done.
QString undoSwitch(const QString &root, const QString &release, const QString &previous)
{
    QString e;
    pointCurrent(root, previous, &e);
    const QString folder = releaseOf(root, release);
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
    QFile::remove(recordPath(root));
    return e;
}
#endif

// A line to WUPDATE.LOG in folder.
void appendLog(const QString &folder, const QDateTime &when, const QString &line)
{
    QFile f(LocalPaths::resolve(folder, QString::fromLatin1(UpdateInstall::LogName)));
    if (f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        f.write((when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + line + QLatin1Char('\n')).toUtf8());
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
    if (!ctx.programFolder.isEmpty())
        appendLog(ctx.programFolder, ctx.now(), line);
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
    // The canonical path: the secure-link check refuses any link on the way,
    // also one above the folder (a releases/ that is itself a link).
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString base = canonical + QLatin1Char('/');

    QString refused;
    if (canonical.isEmpty())
        refused = QStringLiteral("cannot resolve %1").arg(QDir::toNativeSeparators(folder));
    else if (archive_read_open_filename(in.get(), QFile::encodeName(archivePath).constData(), 1 << 16) !=
             ARCHIVE_OK)
        refused = QStringLiteral("the archive is damaged: ") + archiveText(in.get());
    struct archive_entry *entry = nullptr;
    int r = ARCHIVE_OK;
    while (refused.isEmpty() && (r = archive_read_next_header(in.get(), &entry)) == ARCHIVE_OK) {
        const char *raw = archive_entry_pathname(entry);
        const QString name = raw ? QFile::decodeName(raw) : QString();
        refused = refusedName(name);
        if (refused.isEmpty())
            refused = refusedBehindLink(canonical, name);
        const mode_t type = archive_entry_filetype(entry);
        const char *hardlink = archive_entry_hardlink(entry);
        if (refused.isEmpty() && hardlink) {
            refused = refusedName(QFile::decodeName(hardlink));
            if (refused.isEmpty())
                refused = refusedBehindLink(canonical, QFile::decodeName(hardlink));
            if (refused.isEmpty())
                archive_entry_set_hardlink(entry,
                                           QFile::encodeName(base + QFile::decodeName(hardlink)).constData());
        } else if (refused.isEmpty() && type == AE_IFLNK) {
            // Resolved against what is unpacked so far, earlier links included.
            const char *target = archive_entry_symlink(entry);
            refused = refusedLink(canonical, name, target ? QFile::decodeName(target) : QString());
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
    // A later link can turn an earlier one outwards: all of them once more, as they lie.
    if (refused.isEmpty())
        refused = linkLeadingOut(canonical);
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
    Launch launch;
    const Result started = start(ctx, control, target, timing, &launch);
    if (started.outcome != Outcome::Started)
        return started;
    return awaitStart(ctx, launch, timing);
}

UpdateInstall::Result UpdateInstall::start(const AppContext &ctx, const UpdateControl &control,
                                           const Target &target, const Timing &timing, Launch *launch)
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
    Q_UNUSED(launch)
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
    // An earlier switch not yet confirmed: its version before is what the
    // installation falls back on, so it is not replaced by another.
    if (QFileInfo::exists(root.filePath(QLatin1String(SwitchRecordName))))
        return refuse(QStringLiteral("the switch to an earlier update is not confirmed yet"));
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
        FtpDownloadRequest request;
        request.mask = control.archive;
        request.localDir = incoming.path();
        request.remoteDir = QString::fromLatin1(UpdateCheck::Folder);
        request.maxFileSize = control.size; // no more than the signed size is taken
        const FtpJobResult fetched = transfer.download(request);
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
    // Its links must stay inside the release itself, not only inside the archive.
    const QString outward = linkLeadingOut(release);
    if (!outward.isEmpty())
        return refuse(QStringLiteral("archive refused: ") + outward);

    // releases/<version>, or <version>-2, ... when that name is taken.
    QString name = control.version;
    for (int n = 2; QFileInfo::exists(QDir(releases).filePath(name)) ||
                    QFileInfo(QDir(releases).filePath(name)).isSymLink();
         ++n)
        name = QStringLiteral("%1-%2").arg(control.version).arg(n);
    const QString installed = QDir(releases).filePath(name);
    if (!QDir().rename(release, installed))
        return refuse(
            QStringLiteral("cannot move the new version to %1").arg(QDir::toNativeSeparators(installed)));

    const QString link = root.filePath(QLatin1String(ProgramFolder::currentLinkName()));
    // The link's own text, to put back as it was.
    QString previousTarget;
    if (QFileInfo(link).isSymLink() && !readLink(link, &previousTarget))
        previousTarget = root.relativeFilePath(QFile::symLinkTarget(link));

    Launch l;
    l.root = target.root;
    l.version = control.version;
    l.currentVersion = target.currentVersion;
    l.release = QStringLiteral("%1/%2").arg(QLatin1String(ProgramFolder::releasesFolderName()), name);
    l.previous = previousTarget;
    l.marker = root.filePath(QStringLiteral(".started-") + name);

    // The switch is on disk before anything changes, so that a start after
    // this program's end finds it and can undo it.
    SwitchRecord record;
    record.version = l.version;
    record.release = l.release;
    record.previous = l.previous;
    record.installer = runOf(QCoreApplication::applicationPid());
    if (!writeRecord(target.root, record, &error)) {
        QDir(installed).removeRecursively();
        return refuse(error);
    }
    if (!pointCurrent(target.root, l.release, &error)) {
        QDir(installed).removeRecursively();
        QFile::remove(root.filePath(QLatin1String(SwitchRecordName)));
        return refuse(error);
    }

    QFile::remove(l.marker);
    QProcess process;
    process.setProgram(QDir(link).filePath(QStringLiteral("bin/") + QLatin1String(ProgramName)));
    process.setArguments(target.arguments);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(MarkerVariable), l.marker);
    env.remove(QStringLiteral("LMV_UPDATE_REDIRECTED"));
    process.setProcessEnvironment(env);
    if (!process.startDetached(&l.processId))
        return rollBack(ctx, l, QStringLiteral("it cannot be started: ") + process.errorString());
    record.run = runOf(l.processId);
    if (!writeRecord(target.root, record, &error))
        log(ctx, error); // the installer's own record still lets a later start undo the switch
    log(ctx, QStringLiteral("version %1 installed in %2 and started")
                 .arg(control.version, QDir::toNativeSeparators(installed)));
    *launch = l;
    result.outcome = Outcome::Started;
    result.release = installed;
    result.processId = l.processId;
    result.reason = QStringLiteral("version %1 started").arg(control.version);
    return result;
#endif
}

UpdateInstall::Result UpdateInstall::awaitStart(const AppContext &ctx, const Launch &launch,
                                                const Timing &timing)
{
#ifndef Q_OS_UNIX
    Q_UNUSED(timing)
    return rollBack(ctx, launch, QStringLiteral("this system cannot switch versions"));
#else
    const QDeadlineTimer deadline(timing.startTimeoutMs);
    while (!QFileInfo::exists(launch.marker)) {
        if (processEnded(launch.processId) && !QFileInfo::exists(launch.marker))
            return rollBack(ctx, launch, QStringLiteral("it ended before its main window appeared"));
        if (deadline.hasExpired()) {
            ::kill(pid_t(launch.processId), SIGTERM);
            return rollBack(ctx, launch,
                            QStringLiteral("its main window did not appear within %1 s")
                                .arg(timing.startTimeoutMs / 1000));
        }
        QThread::msleep(timing.pollMs);
    }
    QFile::remove(launch.marker);
    // The version before stays until the new one has run to its normal end
    // (confirmSwitch); a start after a crash goes back to it (settleSwitch).
    Result result;
    result.outcome = Outcome::Started;
    result.release = QDir(launch.root).filePath(launch.release);
    result.processId = launch.processId;
    result.reason =
        QStringLiteral("version %1 runs, %2 ends; %3 is kept until %1 has run to its end")
            .arg(launch.version, launch.currentVersion,
                 launch.previous.isEmpty() ? QStringLiteral("the program before") : launch.previous);
    log(ctx, result.reason);
    return result;
#endif
}

UpdateInstall::Result UpdateInstall::rollBack(const AppContext &ctx, const Launch &launch, const QString &why)
{
    Result result;
    const QString e = undoSwitch(launch.root, launch.release, launch.previous);
    result.outcome = Outcome::RolledBack;
    result.reason = QStringLiteral("version %1 removed again, %2 kept: %3")
                        .arg(launch.version, launch.currentVersion, why);
    if (!e.isEmpty())
        result.reason += QStringLiteral(" (") + e + QLatin1Char(')');
    log(ctx, result.reason);
    return result;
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

QString UpdateInstall::settleSwitch(const QString &executableFolder, QString *reason)
{
#ifndef Q_OS_UNIX
    Q_UNUSED(executableFolder)
    Q_UNUSED(reason)
    return {};
#else
    const QString root = ProgramFolder::installationRoot(executableFolder);
    SwitchRecord record;
    if (root.isEmpty() || !readRecord(root, &record))
        return {};
    // The new version runs (this start may be a second one of it), or the
    // installer is about to start it.
    if (runAlive(record.run) || (record.run.isEmpty() && runAlive(record.installer)))
        return {};
    const QString own = QFileInfo(executableFolder).canonicalFilePath();
    const QString newRelease = releaseOf(root, record.release);
    const bool ownIsNew = !newRelease.isEmpty() && own.startsWith(newRelease + QLatin1Char('/'));
    const QString why =
        record.run.isEmpty()
            ? QStringLiteral("version %1 was never started; the version before is back").arg(record.version)
            : QStringLiteral("version %1 ended without confirming its start; the version before is back")
                  .arg(record.version);
    const QString e = undoSwitch(root, record.release, record.previous);
    const QString line = e.isEmpty() ? why : why + QStringLiteral(" (") + e + QLatin1Char(')');
    appendLog(root, QDateTime::currentDateTime(), line);
    if (reason)
        *reason = line;
    if (!ownIsNew)
        return {};
    const QString before = record.previous.isEmpty()
                               ? QDir(root).filePath(QLatin1String(ProgramName))
                               : QDir(QDir(root).filePath(record.previous))
                                     .filePath(QStringLiteral("bin/") + QLatin1String(ProgramName));
    return QFileInfo(before).isExecutable() ? QFileInfo(before).canonicalFilePath() : QString();
#endif
}

bool UpdateInstall::confirmSwitch(const QString &executableFolder)
{
#ifndef Q_OS_UNIX
    Q_UNUSED(executableFolder)
    return false;
#else
    const QString root = ProgramFolder::installationRoot(executableFolder);
    SwitchRecord record;
    if (root.isEmpty() || !readRecord(root, &record))
        return false;
    const QString own = QFileInfo(executableFolder).canonicalFilePath();
    const QString newRelease = releaseOf(root, record.release);
    const QString current =
        QFileInfo(QDir(root).filePath(QLatin1String(ProgramFolder::currentLinkName()))).canonicalFilePath();
    if (newRelease.isEmpty() || !own.startsWith(newRelease + QLatin1Char('/')) || current != newRelease)
        return false;
    // The version before goes; an installation that had no link yet keeps
    // its own program (it holds the settings too).
    const QString before = record.previous.isEmpty() ? QString() : releaseOf(root, record.previous);
    if (!before.isEmpty() && before != newRelease)
        QDir(before).removeRecursively();
    QFile::remove(recordPath(root));
    appendLog(root, QDateTime::currentDateTime(),
              QStringLiteral("version %1 ran to its end: the update is confirmed").arg(record.version));
    return true;
#endif
}
