#pragma once
// An update server for tests: a proftpd server whose /client folder holds
// what the operator publishes (control file, signature, archive, signed with
// tools/sign-update.sh and a key from tools/update-key.sh), archives written
// entry by entry (so that faulty ones can be made), and an installation of
// version 2.0.0 in the self-updating layout (ROOT/current -> releases/2.0.0,
// its per-installation files in ROOT).
//
// The versions are stand-ins: a shell script as bin/lumivara-client that
// records its arguments in ROOT/started.txt and writes the start marker (or
// ends at once, crashes after it, waits; see StandIn). The installer's part ends where the new program
// reports its main window, so a stand-in checks all of it (the folder it runs from, its arguments, the
// marker) without a display, databases and a signed-in store; the real program's side, the marker written
// once its window is shown, is one call.

#include "FtpTestServer.h"
#include "base/AppContext.h"
#include "session/UpdateInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace UpdateTest {

struct Entry
{
    QString name;
    QByteArray data;
    QString link; // a symbolic link to this, when set
    int mode = 0644;
};

inline bool writeArchive(const QString &path, const QList<Entry> &entries)
{
    struct archive *a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    bool ok = archive_write_open_filename(a, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    for (const Entry &e : entries) {
        struct archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, QFile::encodeName(e.name).constData());
        if (!e.link.isEmpty()) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, QFile::encodeName(e.link).constData());
            archive_entry_set_perm(entry, 0777);
        } else if (e.name.endsWith(QLatin1Char('/'))) {
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, e.mode);
            archive_entry_set_size(entry, e.data.size());
        }
        ok = ok && archive_write_header(a, entry) == ARCHIVE_OK;
        if (ok && !e.data.isEmpty())
            ok = archive_write_data(a, e.data.constData(), size_t(e.data.size())) == e.data.size();
        archive_entry_free(entry);
    }
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

// How a stand-in version behaves once it has recorded its arguments.
enum class StandIn {
    StartsUp,           // reports its main window and ends
    EndsAtOnce,         // ends without reporting its window
    CrashesAfterWindow, // reports its window, then dies of SIGSEGV
    RunsUntilGo,        // reports its window and runs until ROOT/go exists
    WindowAfterGo,      // reports its window only once ROOT/go exists
};

// A stand-in version: records its arguments beside the installation's
// files, then behaves as told.
inline QByteArray standIn(const QString &version, StandIn mode)
{
    QByteArray s = "#!/bin/sh\n# stand-in of version " + version.toLatin1() +
                   "\nroot=${0%/current/bin/lumivara-client}\n"
                   "printf '%s\\n' \"" +
                   version.toLatin1() + "\" \"$@\" > \"$root/started.txt\"\n";
    const QByteArray window = "[ -n \"$LMV_UPDATE_STARTED\" ] && echo $$ > \"$LMV_UPDATE_STARTED\"\n";
    const QByteArray go = "while [ ! -e \"$root/go\" ]; do sleep 0.05; done\n";
    switch (mode) {
    case StandIn::StartsUp:
        return s + window + "exit 0\n";
    case StandIn::EndsAtOnce:
        return s + "exit 3\n";
    case StandIn::CrashesAfterWindow:
        return s + window + "kill -SEGV $$\n";
    case StandIn::RunsUntilGo:
        return s + window + go + "exit 0\n";
    case StandIn::WindowAfterGo:
        return s + go + window + "exit 0\n";
    }
    return s;
}
inline QByteArray standIn(const QString &version, bool startsUp)
{
    return standIn(version, startsUp ? StandIn::StartsUp : StandIn::EndsAtOnce);
}

inline QList<Entry> release(const QString &version, StandIn mode)
{
    const QString top = QStringLiteral("lumivara-client-%1/").arg(version);
    return {{top, {}, {}, 0755},
            {top + QStringLiteral("bin/"), {}, {}, 0755},
            {top + QStringLiteral("bin/lumivara-client"), standIn(version, mode), {}, 0755},
            {top + QStringLiteral("share/"), {}, {}, 0755},
            {top + QStringLiteral("share/readme.txt"), "version " + version.toLatin1() + "\n", {}},
            {top + QStringLiteral("share/latest.txt"), {}, QStringLiteral("readme.txt")}};
}
inline QList<Entry> release(const QString &version, bool startsUp = true)
{
    return release(version, startsUp ? StandIn::StartsUp : StandIn::EndsAtOnce);
}

// Whether the process has ended (a zombie counts as ended).
inline bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) == "Z";
}

// Where a link or folder leads, in full.
inline QString canonical(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

// The per-installation files, which every update leaves as they are.
inline const char *const kOwnFiles[] = {"Lumivara_Store.ini", "Lumivara_Deploy.ini", "Lumi2varaLog.txt",
                                        "track_10001.wmf"};

inline QString lastLine(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last();
}

} // namespace UpdateTest

class UpdateFixture
{
public:
    using Entry = UpdateTest::Entry;

    // Keys and the server; false with the reason in *error.
    bool start(QString *error)
    {
        if (!m_dir.isValid() ||
            QProcess::execute(QStringLiteral("bash"),
                              {tool("update-key.sh"), m_dir.filePath(QStringLiteral("keys"))}) != 0) {
            *error = QStringLiteral("no update key");
            return false;
        }
        m_ftp = std::make_unique<FtpTestServer>(FtpTestServer::Proftpd);
        if (!m_ftp->start()) {
            *error = m_ftp->errorString();
            return false;
        }
        return true;
    }

    // Publishes these entries as version, replacing what /client held.
    bool publish(const QString &version, const QList<Entry> &entries, bool truncated = false)
    {
        QDir(client()).removeRecursively();
        if (!QDir().mkpath(client()))
            return false;
        const QString archive = m_dir.filePath(archiveName(version));
        if (!UpdateTest::writeArchive(archive, entries))
            return false;
        if (truncated) {
            QFile a(archive);
            if (!a.resize(a.size() / 2))
                return false;
        }
        const bool signedOk = sign(archive, version);
        m_ftp->fixPermissions();
        return signedOk;
    }

    QString tool(const char *name) const
    {
        return qEnvironmentVariable("LMV_SOURCE_DIR") + QStringLiteral("/tools/") + QLatin1String(name);
    }
    QString client() const { return m_ftp->rootPath() + QStringLiteral("/client"); }
    QString archiveName(const QString &version) const
    {
        return QStringLiteral("lumivara-client-%1.tar.gz").arg(version);
    }
    bool sign(const QString &archive, const QString &version)
    {
        return QProcess::execute(QStringLiteral("bash"),
                                 {tool("sign-update.sh"), archive, version,
                                  m_dir.filePath(QStringLiteral("keys/lumivara-update-private.pem")),
                                  client()}) == 0;
    }
    // An installation of 2.0.0 in the layout, with its own files in root.
    // plain: a freshly unpacked archive's bin/ instead, the program beside
    // its files and no releases yet.
    QString installOld(const QString &root, bool plain = false)
    {
        const QDir dir(root);
        if (plain)
            return writeOwnFiles(dir, true);
        const QString archive = dir.filePath(QStringLiteral("old.tar.gz"));
        QString error;
        if (!UpdateTest::writeArchive(archive, UpdateTest::release(QStringLiteral("2.0.0"))))
            return QStringLiteral("cannot write the archive");
        if (!UpdateInstall::unpack(archive, dir.filePath(QStringLiteral("unpacked")), &error))
            return error;
        if (!QDir().mkpath(dir.filePath(QStringLiteral("releases"))) ||
            !QDir().rename(dir.filePath(QStringLiteral("unpacked/lumivara-client-2.0.0")),
                           dir.filePath(QStringLiteral("releases/2.0.0"))) ||
            !QFile::link(QStringLiteral("releases/2.0.0"), dir.filePath(QStringLiteral("current"))))
            return QStringLiteral("cannot lay out 2.0.0");
        QFile::remove(archive);
        QDir(dir.filePath(QStringLiteral("unpacked"))).removeRecursively();
        return writeOwnFiles(dir, false);
    }
    QString writeOwnFiles(const QDir &dir, bool withProgram)
    {
        if (withProgram) {
            QFile p(dir.filePath(QStringLiteral("lumivara-client")));
            if (!p.open(QIODevice::WriteOnly) ||
                p.write(UpdateTest::standIn(QStringLiteral("2.0.0"), true)) < 0 ||
                !p.setPermissions(p.permissions() | QFileDevice::ExeOwner))
                return QStringLiteral("cannot write the program");
        }
        for (const char *name : UpdateTest::kOwnFiles) {
            QFile f(dir.filePath(QLatin1String(name)));
            if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray("own file ") + name) < 0)
                return QStringLiteral("cannot write ") + QLatin1String(name);
        }
        return {};
    }
    AppContext context(const QString &root, quint16 port) const
    {
        AppContext ctx;
        ctx.deploy.updateHost = m_ftp->host();
        ctx.deploy.updatePort = QString::number(port);
        ctx.deploy.updateUsername = m_ftp->user();
        ctx.deploy.updatePassword = m_ftp->password();
        ctx.deploy.folder = m_dir.filePath(QStringLiteral("keys"));
        ctx.deploy.updatePublicKey = QStringLiteral("lumivara-update.pem");
        ctx.programFolder = root;
        ctx.state.ftpNoHost = true;
        return ctx;
    }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    FtpTestServer &server() const { return *m_ftp; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<FtpTestServer> m_ftp;
};
