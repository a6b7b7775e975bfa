// Installing an update from a real FTP server (proftpd) holding a control
// file and an archive signed with the operator's commands, into an
// installation of the self-updating layout (ROOT/current -> releases/2.0.0).
//
// The versions are stand-ins: a shell script as bin/lumivara-client that
// records its arguments and writes the start marker (or ends at once). The
// installer's part ends where the new program reports its main window, so a
// stand-in checks all of it (the folder it runs from, its arguments, the
// marker) without a display, databases and a signed-in store; the real
// program's side, the marker written once its window is shown, is one call.

#include "FtpTestServer.h"
#include "base/AppContext.h"
#include "base/ProgramFolder.h"
#include "session/UpdateInstall.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <archive.h>
#include <archive_entry.h>

namespace {

struct Entry
{
    QString name;
    QByteArray data;
    QString link; // a symbolic link to this, when set
    int mode = 0644;
};

bool writeArchive(const QString &path, const QList<Entry> &entries)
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

// A stand-in version: records its arguments beside the installation's
// files, then reports its main window, or ends at once without it.
QByteArray standIn(const QString &version, bool startsUp)
{
    QByteArray s = "#!/bin/sh\n# stand-in of version " + version.toLatin1() +
                   "\nroot=${0%/current/bin/lumivara-client}\n"
                   "printf '%s\\n' \"" +
                   version.toLatin1() + "\" \"$@\" > \"$root/started.txt\"\n";
    if (startsUp)
        s += "[ -n \"$LMV_UPDATE_STARTED\" ] && echo $$ > \"$LMV_UPDATE_STARTED\"\nexit 0\n";
    else
        s += "exit 3\n";
    return s;
}

QList<Entry> release(const QString &version, bool startsUp = true)
{
    const QString top = QStringLiteral("lumivara-client-%1/").arg(version);
    return {{top, {}, {}, 0755},
            {top + QStringLiteral("bin/"), {}, {}, 0755},
            {top + QStringLiteral("bin/lumivara-client"), standIn(version, startsUp), {}, 0755},
            {top + QStringLiteral("share/"), {}, {}, 0755},
            {top + QStringLiteral("share/readme.txt"), "version " + version.toLatin1() + "\n", {}},
            {top + QStringLiteral("share/latest.txt"), {}, QStringLiteral("readme.txt")}};
}

// The per-installation files, which every update leaves as they are.
const char *const kOwnFiles[] = {"Lumivara_Store.ini", "Lumivara_Deploy.ini", "Lumi2varaLog.txt",
                                 "track_10001.wmf"};

QString lastLine(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last();
}

} // namespace

class tst_UpdateInstall : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<FtpTestServer> m_ftp;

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
    QString installOld(const QString &root)
    {
        const QDir dir(root);
        const QString archive = dir.filePath(QStringLiteral("old.tar.gz"));
        QString error;
        if (!writeArchive(archive, release(QStringLiteral("2.0.0"))))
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
        for (const char *name : kOwnFiles) {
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

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QCOMPARE(QProcess::execute(QStringLiteral("bash"),
                                   {tool("update-key.sh"), m_dir.filePath(QStringLiteral("keys"))}),
                 0);
        m_ftp = std::make_unique<FtpTestServer>(FtpTestServer::Proftpd);
        QVERIFY2(m_ftp->start(), qPrintable(m_ftp->errorString()));
    }

    void install_data()
    {
        QTest::addColumn<QString>("version"); // published
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("reason"); // in the last line of WUPDATE.LOG
        QTest::newRow("newer version") << "2.1.0"
                                       << "" << true << "version 2.1.0 runs";
        QTest::newRow("same version") << "2.0.0"
                                      << "" << false << "publishes 2.0.0, this is 2.0.0";
        QTest::newRow("older version") << "1.9"
                                       << "" << false << "publishes 1.9";
        QTest::newRow("control file changed after signing")
            << "2.1.0"
            << "control" << false << "check failed: control file refused";
        QTest::newRow("archive replaced after signing") << "2.1.0"
                                                        << "replaced" << false << "the archive's SHA-256 is";
        QTest::newRow("archive grown after signing") << "2.1.0"
                                                     << "grown" << false << "bytes, the control file says";
        QTest::newRow("truncated archive, signed so") << "2.1.0"
                                                      << "truncated" << false << "damaged";
        QTest::newRow("archive name with ../") << "2.1.0"
                                               << "dotdot" << false << "leads out of its folder";
        QTest::newRow("absolute archive name") << "2.1.0"
                                               << "absolute" << false << "is an absolute path";
        QTest::newRow("link leading outside") << "2.1.0"
                                              << "link" << false << "outside its folder";
        QTest::newRow("archive missing") << "2.1.0"
                                         << "missing" << false << "cannot be fetched";
        QTest::newRow("server unreachable") << "2.1.0"
                                            << "unreachable" << false << "check failed:";
        QTest::newRow("new version ends at once")
            << "2.1.0"
            << "ends" << false << "removed again, 2.0.0 kept: it ended before its main window";
    }
    void install()
    {
        QFETCH(QString, version);
        QFETCH(QString, fault);
        QFETCH(bool, installed);
        QFETCH(QString, reason);

        QTemporaryDir installation;
        const QString root = installation.path();
        const QString old = installOld(root);
        QVERIFY2(old.isEmpty(), qPrintable(old));

        // What the operator publishes.
        QDir(client()).removeRecursively();
        QVERIFY(QDir().mkpath(client()));
        QList<Entry> entries = release(version, fault != QLatin1String("ends"));
        const QString top = QStringLiteral("lumivara-client-%1/").arg(version);
        if (fault == QLatin1String("dotdot"))
            entries.append({top + QStringLiteral("../../escaped.txt"), "out", {}});
        else if (fault == QLatin1String("absolute"))
            entries.append({m_dir.filePath(QStringLiteral("escaped.txt")), "out", {}});
        else if (fault == QLatin1String("link"))
            entries.append(
                {top + QStringLiteral("share/settings"), {}, QStringLiteral("../../../Lumivara_Store.ini")});
        const QString archive = m_dir.filePath(archiveName(version));
        QVERIFY(writeArchive(archive, entries));
        if (fault == QLatin1String("truncated")) {
            QFile a(archive);
            QVERIFY(a.resize(a.size() / 2));
        }
        QVERIFY(sign(archive, version));
        const QString published = client() + QLatin1Char('/') + archiveName(version);
        if (fault == QLatin1String("control")) {
            QFile f(client() + QStringLiteral("/Lumivara Client.INF"));
            QVERIFY(f.open(QIODevice::ReadWrite));
            const QByteArray bytes = f.readAll().replace("Version=2.1.0", "Version=2.1.1");
            QVERIFY(f.seek(0) && f.write(bytes) == bytes.size());
        } else if (fault == QLatin1String("replaced") || fault == QLatin1String("grown")) {
            QFile f(published);
            QVERIFY(f.open(QIODevice::ReadWrite));
            if (fault == QLatin1String("grown"))
                QVERIFY(f.seek(f.size()) && f.write("more") == 4);
            else
                QVERIFY(f.seek(f.size() - 10) && f.write("0123456789") == 10);
        } else if (fault == QLatin1String("missing")) {
            QVERIFY(QFile::remove(published));
        }
        m_ftp->fixPermissions();

        quint16 port = m_ftp->port();
        QTcpServer closed; // a port nobody answers on
        if (fault == QLatin1String("unreachable")) {
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            port = closed.serverPort();
        }
        const AppContext ctx = context(root, port);
        UpdateCheck::Timing checkTiming;
        checkTiming.openTimeoutMs = 3000;
        const UpdateCheck::Result found = UpdateInstall::check(ctx, QStringLiteral("2.0.0"), checkTiming);
        UpdateInstall::Result r;
        if (found.outcome == UpdateCheck::Outcome::Newer) {
            UpdateInstall::Target target;
            target.root =
                ProgramFolder::installationRoot(QDir(root).filePath(QStringLiteral("releases/2.0.0/bin")));
            QCOMPARE(target.root, QDir::cleanPath(root));
            target.currentVersion = QStringLiteral("2.0.0");
            target.arguments = {QStringLiteral("10001"), QStringLiteral("1001"), QStringLiteral("two words")};
            r = UpdateInstall::install(ctx, found.control, target, UpdateInstall::Timing());
        }

        const QString log = lastLine(QDir(root).filePath(QStringLiteral("WUPDATE.LOG")));
        QVERIFY2(log.contains(reason), qPrintable(log));
        QVERIFY(ctx.activityLog.lines().last().contains(reason));
        QVERIFY(!ctx.activityLog.lines().join(QLatin1Char('\n')).contains(m_ftp->password()));
        for (const char *name : kOwnFiles) {
            QFile f(QDir(root).filePath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("own file ") + name);
        }
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("escaped.txt"))));
        QVERIFY(!QFileInfo::exists(QDir(root).filePath(QStringLiteral("releases/escaped.txt"))));
        const QStringList releases = QDir(QDir(root).filePath(QStringLiteral("releases")))
                                         .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const QString current = QFileInfo(QDir(root).filePath(QStringLiteral("current"))).symLinkTarget();
        QFile started(QDir(root).filePath(QStringLiteral("started.txt")));
        if (installed) {
            QCOMPARE(int(r.outcome), int(UpdateInstall::Outcome::Started));
            // The new version ran from its own folder, with the run's arguments;
            // the one before is gone, the per-installation files stay in root.
            QCOMPARE(current, QDir(root).filePath(QStringLiteral("releases/2.1.0")));
            QCOMPARE(releases, QStringList{QStringLiteral("2.1.0")});
            QVERIFY(started.open(QIODevice::ReadOnly));
            QCOMPARE(started.readAll(), QByteArray("2.1.0\n10001\n1001\ntwo words\n"));
            QFile linked(QDir(root).filePath(QStringLiteral("current/share/latest.txt")));
            QVERIFY(linked.open(QIODevice::ReadOnly));
            QCOMPARE(linked.readAll(), QByteArray("version 2.1.0\n"));
            QCOMPARE(
                ProgramFolder::choose(QDir(root).filePath(QStringLiteral("releases/2.1.0/bin")), QString()),
                QDir::cleanPath(root));
        } else {
            QVERIFY(r.outcome != UpdateInstall::Outcome::Started);
            QCOMPARE(current, QDir(root).filePath(QStringLiteral("releases/2.0.0")));
            QCOMPARE(releases, QStringList{QStringLiteral("2.0.0")});
            QVERIFY(
                QFileInfo(QDir(root).filePath(QStringLiteral("current/bin/lumivara-client"))).isExecutable());
            // Only a version that was started and ended wrote this.
            QCOMPARE(started.exists(), fault == QLatin1String("ends"));
        }
    }

    // An installation the program must not change is left to the package manager.
    void packageInstallation()
    {
        QVERIFY(ProgramFolder::installationRoot(QStringLiteral("/usr/bin")).isEmpty());
        QTemporaryDir folder;
        AppContext ctx;
        ctx.programFolder = folder.path();
        UpdateControl control;
        control.version = QStringLiteral("9.0");
        UpdateInstall::Target target;
        target.currentVersion = QStringLiteral("2.0.0");
        const UpdateInstall::Result r = UpdateInstall::install(ctx, control, target, UpdateInstall::Timing());
        QCOMPARE(int(r.outcome), int(UpdateInstall::Outcome::Refused));
        QVERIFY2(lastLine(folder.filePath(QStringLiteral("WUPDATE.LOG")))
                     .contains(QStringLiteral("package manager")),
                 qPrintable(r.reason));
    }
};

QTEST_GUILESS_MAIN(tst_UpdateInstall)
#include "tst_updateinstall.moc"
