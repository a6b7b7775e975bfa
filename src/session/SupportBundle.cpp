/*
 * Gathers what the help desk needs as named byte blocks in memory and then writes them as one zip
 * archive. Text that may hold a password passes redactIni(), which works by key, or scrub, which
 * works by value, or both. A source file that cannot be opened does not stop the bundle; it is
 * noted and listed in missing.txt, so that entry has to be built after the others. The target is
 * opened only once the entries are ready, and libarchive then writes through writeToFile() into a
 * QSaveFile. The target path changes only at commit(), so a failure before it leaves an earlier
 * file there untouched.
 */
#include "session/SupportBundle.h"

#include "base/BuildInfo.h"
#include "base/Deployment.h"
#include "base/LocalPaths.h"
#include "base/SettingsFile.h"
#include "session/HealthReport.h"
#include "session/UpdateInstall.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSysInfo>

#include <archive.h>
#include <archive_entry.h>
#include <openssl/crypto.h>

#include <memory>

namespace {

using ArchivePtr = std::unique_ptr<struct archive, int (*)(struct archive *)>;

// A listing of a data folder of many thousand publications stays readable.
constexpr int MaxListedEntries = 50000;
// Log files larger than this go in with their last part only.
constexpr qint64 MaxLogBytes = 32 * 1024 * 1024;

// libarchive's write callback: file is the QSaveFile handed to archive_write_open() as client
// data. It must return the number of bytes taken, or -1 to make the archive call in progress fail.
la_ssize_t writeToFile(struct archive *, void *file, const void *buffer, size_t length)
{
    const qint64 n = static_cast<QSaveFile *>(file)->write(static_cast<const char *>(buffer), qint64(length));
    return n < 0 ? -1 : la_ssize_t(n);
}

// An empty file and one that cannot be opened both give empty bytes; only *found tells them apart.
QByteArray readTail(const QString &path, bool *found)
{
    QFile f(path);
    *found = f.open(QIODevice::ReadOnly);
    if (!*found)
        return {};
    // A 40 MB log is read from byte 8 MB on, so the first line returned may be cut in the middle.
    if (f.size() > MaxLogBytes)
        f.seek(f.size() - MaxLogBytes);
    return f.readAll();
}

QByteArray dataFolderListing(const QString &folder)
{
    QByteArray out = "# size\tmodified (UTC)\tpath\n";
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return out + "# the data folder " + QDir::toNativeSeparators(folder).toUtf8() + " does not exist\n";
    const QDir root(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    int n = 0;
    while (it.hasNext()) {
        it.next();
        // Folders count as entries too. The 50000th is still listed; the 50001st only adds the
        // note, so a cut listing can be told from a complete one.
        if (++n > MaxListedEntries) {
            out += "# more entries left out\n";
            break;
        }
        const QFileInfo fi = it.fileInfo();
        const QString size = fi.isDir() ? QStringLiteral("<dir>") : QString::number(fi.size());
        out +=
            (size + QLatin1Char('\t') + fi.lastModified().toUTC().toString(Qt::ISODate) + QLatin1Char('\t') +
             QDir::fromNativeSeparators(root.relativeFilePath(fi.filePath())) + QLatin1Char('\n'))
                .toUtf8();
    }
    return out;
}

QByteArray versions()
{
    QStringList lines;
    lines << BuildInfo::versionLine();
    // qVersion() is the Qt loaded at run time, QT_VERSION_STR the one compiled against; they
    // differ when the library has been exchanged.
    lines << QStringLiteral("Qt %1 (built with %2)")
                 .arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR));
    // The short form: archive_version_details() keeps a buffer it never frees.
    lines << QString::fromLatin1(archive_version_string());
    lines << QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION));
    lines << QStringLiteral("%1; kernel %2 %3; %4")
                 .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
                      QSysInfo::currentCpuArchitecture());
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

} // namespace

const QStringList &SupportBundle::secretKeys()
{
    // [Ftp], [Database] and [Update] Password of the deployment file; the
    // FTP password the settings file may hold; and the names a later key
    // for a secret would carry.
    static const QStringList keys = {QStringLiteral("Password"),     QStringLiteral("FtpPassword_Text"),
                                     QStringLiteral("Passwd"),       QStringLiteral("Pwd"),
                                     QStringLiteral("Secret"),       QStringLiteral("PrivateKey"),
                                     QStringLiteral("StorePassword")};
    return keys;
}

// Works line by line without regard to sections, and touches only the value of a matching key;
// split and join on the same character keep the rest byte for byte. "FtpPassword_Text=abc" becomes
// "FtpPassword_Text=****".
QByteArray SupportBundle::redactIni(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray &line : lines) {
        // The first "=" ends the key, so a value that itself contains "=" is replaced whole. Lines
        // without "=" or with nothing before it carry no key and stay.
        const int eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        const QString key = QString::fromLatin1(line.left(eq)).trimmed();
        // Any key naming a password counts, whatever its prefix or suffix.
        bool secret = key.contains(QLatin1String("pass"), Qt::CaseInsensitive);
        for (const QString &k : secretKeys())
            secret = secret || key.compare(k, Qt::CaseInsensitive) == 0;
        if (!secret)
            continue;
        // The split leaves the "\r" of a CRLF file at the end of the value; it is put back so that
        // the line endings stay uniform.
        const bool cr = line.endsWith('\r');
        line = line.left(eq + 1) + Redacted + (cr ? "\r" : "");
    }
    return lines.join('\n');
}

// The fields have a fixed width, from year down to second on a 24-hour clock, so the names sort by
// time. when is used in the time zone it comes in.
QString SupportBundle::defaultFileName(const QDateTime &when)
{
    return QStringLiteral("Lumivara-support-%1.zip").arg(when.toString(QStringLiteral("yyyyMMdd-hhmmss")));
}

SupportBundle::Result SupportBundle::write(const AppContext &ctx, const QString &path)
{
    Result r;
    r.path = path;
    auto failed = [&](const QString &why) {
        r.ok = false;
        r.error = tr("Supportpaketet kunde inte skapas: %1").arg(why);
        return r;
    };

    // Every secret the run knows, to be replaced wherever it appears.
    QList<QByteArray> secrets;
    // Each secret is kept in two encodings, UTF-8 and the codec's, because the texts and the files
    // read from disk may hold it in either one.
    for (const QString &s : {ctx.deploy.ftpPassword, ctx.deploy.dbPassword, ctx.deploy.updatePassword,
                             ctx.state.ftpPassword, ctx.state.acceptedStorePassword}) {
        if (!s.isEmpty()) {
            secrets << s.toUtf8();
            secrets << ctx.codec.encode(s);
        }
    }
    auto scrub = [&](QByteArray bytes) {
        for (const QByteArray &s : qAsConst(secrets)) {
            if (!s.isEmpty())
                bytes.replace(s, Redacted);
        }
        return bytes;
    };

    // The bytes are held complete because the size of an entry is set in its header before its
    // data is written.
    struct Entry
    {
        QString name;
        QByteArray bytes;
    };
    QVector<Entry> entries;
    QStringList missing;
    auto addFile = [&](const QString &name, const QString &file, bool ini) {
        bool found = false;
        const QByteArray bytes = readTail(file, &found);
        if (!found) {
            missing << name + QStringLiteral(" (") + QDir::toNativeSeparators(file) + QLatin1Char(')');
            return;
        }
        // Key redaction runs first and also covers a password the run does not know, such as an
        // older one left in the file; scrub then catches known values under other keys.
        entries.append({name, scrub(ini ? redactIni(bytes) : bytes)});
    };

    const HealthReport health = HealthReport::collect(ctx);
    entries.append({QStringLiteral("status.txt"), scrub(health.text().toUtf8())});
    entries.append({QStringLiteral("status.json"), scrub(QJsonDocument(health.json()).toJson())});
    entries.append({QStringLiteral("versions.txt"), versions()});
    addFile(QString::fromLatin1(SettingsFile::fileName), ctx.state.settingsFilePath, true);
    // Without a deployment folder the file is looked for in the program folder.
    addFile(QString::fromLatin1(Deployment::fileName),
            LocalPaths::resolve(ctx.deploy.folder.isEmpty() ? ctx.programFolder : ctx.deploy.folder,
                                QString::fromLatin1(Deployment::fileName)),
            true);
    addFile(QStringLiteral("Lumi2varaLog.txt"),
            LocalPaths::resolve(ctx.programFolder, QStringLiteral("Lumi2varaLog.txt")), false);
    addFile(QString::fromLatin1(UpdateInstall::LogName),
            LocalPaths::resolve(ctx.programFolder, QString::fromLatin1(UpdateInstall::LogName)), false);
    const QStringList runLines = ctx.activityLog.lines();
    if (!runLines.isEmpty())
        entries.append({QStringLiteral("activity-this-run.txt"),
                        scrub((runLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8())});
    entries.append({QStringLiteral("data-folder.txt"), scrub(dataFolderListing(ctx.state.dataFolder))});
    // This entry is written even when nothing is missing; it then holds the heading alone.
    QByteArray contents = "# not found, so not in the bundle:\n";
    for (const QString &m : qAsConst(missing))
        contents += m.toUtf8() + '\n';
    entries.append({QStringLiteral("missing.txt"), scrub(contents)});

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    // Declared after file, so it is destroyed first: on an early return archive_write_free() may
    // still call writeToFile(), which needs the QSaveFile alive.
    ArchivePtr a(archive_write_new(), archive_write_free);
    if (!a || archive_write_set_format_zip(a.get()) != ARCHIVE_OK ||
        archive_write_open(a.get(), &file, nullptr, writeToFile, nullptr) != ARCHIVE_OK)
        return failed(QString::fromLocal8Bit(archive_error_string(a.get())));
    const time_t now = time_t(ctx.now().toSecsSinceEpoch());
    for (const Entry &e : qAsConst(entries)) {
        std::unique_ptr<struct archive_entry, void (*)(struct archive_entry *)> entry(archive_entry_new(),
                                                                                      archive_entry_free);
        const QByteArray name = e.name.toUtf8();
        archive_entry_set_pathname(entry.get(), name.constData());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_size(entry.get(), e.bytes.size());
        archive_entry_set_mtime(entry.get(), now, 0);
        // A warning from the header counts as failure as well, and so does data taken only in
        // part; the bundle is either complete or not made.
        if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK ||
            archive_write_data(a.get(), e.bytes.constData(), size_t(e.bytes.size())) !=
                la_ssize_t(e.bytes.size()))
            return failed(QString::fromLocal8Bit(archive_error_string(a.get())));
        r.entries << e.name;
    }
    // Closing writes the zip's central directory, without which the archive cannot be opened
    // normally, so it has to come before commit().
    if (archive_write_close(a.get()) != ARCHIVE_OK)
        return failed(QString::fromLocal8Bit(archive_error_string(a.get())));
    // Puts the finished temporary file in the place of path. ok is set only after this has
    // succeeded.
    if (!file.commit())
        return failed(file.errorString());
    r.ok = true;
    return r;
}
