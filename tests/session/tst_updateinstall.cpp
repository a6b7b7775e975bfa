// Installing an update from a real FTP server (proftpd) holding a control
// file and an archive signed with the operator's commands, into an
// installation of the self-updating layout (ROOT/current -> releases/2.0.0),
// with stand-in versions (see UpdateFixture).

#include "UpdateFixture.h"
#include "base/ProgramFolder.h"

#include <QTcpServer>
#include <QtTest>

using namespace UpdateTest;

// Runs whole updates through UpdateFixture: an old version is installed, a new one is published
// and signed, UpdateInstall::check finds it and install() unpacks it, switches the current link
// and starts it. A started version leaves a record, .update-switch, which stays until one of two
// things ends it. confirmSwitch() accepts the new version and clears the old release away, while
// settleSwitch() goes back once the new run is gone without confirming. The tests judge the
// outcome by what is on disk and by the last line of WUPDATE.LOG.
Q_DECLARE_METATYPE(UpdateTest::StandIn)

class tst_UpdateInstall : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests in this class, with its server started once in initTestCase(). Tests
    // that need an update publish their own, and each uses a temporary folder of its own as the
    // installation.
    UpdateFixture m_fx;

    // Version 2.0.0 in root (plain: a freshly unpacked archive) finds 2.1.0,
    // published as entries, and installs it into *r.
    void installNewer(const QString &root, bool plain, const QList<Entry> &entries, UpdateInstall::Result *r)
    {
        // installOld() returns an error text, empty when it worked. A failing check in this helper
        // returns only from the helper, so callers have to ask QTest::currentTestFailed() before
        // they use *r.
        const QString old = m_fx.installOld(root, plain);
        QVERIFY2(old.isEmpty(), qPrintable(old));
        QVERIFY(m_fx.publish(QStringLiteral("2.1.0"), entries));
        const AppContext ctx = m_fx.context(root, m_fx.server().port());
        const UpdateCheck::Result found =
            UpdateInstall::check(ctx, QStringLiteral("2.0.0"), UpdateCheck::Timing());
        QCOMPARE(int(found.outcome), int(UpdateCheck::Outcome::Newer));
        UpdateInstall::Target target;
        // Here the installation folder itself is asked for its root, both for the plain unpacked
        // form and for the one with releases/; install() below asks from a release's bin folder
        // instead.
        target.root = ProgramFolder::installationRoot(root);
        QCOMPARE(target.root, QDir::cleanPath(root));
        target.currentVersion = QStringLiteral("2.0.0");
        *r = UpdateInstall::install(ctx, found.control, target, UpdateInstall::Timing());
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_fx.start(&error), qPrintable(error));
    }

    void install_data()
    {
        QTest::addColumn<QString>("version"); // published
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("reason"); // in the last line of WUPDATE.LOG
        QTest::newRow("newer version") << "2.1.0"
                                       << "" << true << "version 2.1.0 runs";
        // Versions that are not newer never reach the installer, so the reason in the log is the
        // one from the check.
        QTest::newRow("same version") << "2.0.0"
                                      << "" << false << "publishes 2.0.0, this is 2.0.0";
        QTest::newRow("older version") << "1.9"
                                       << "" << false << "publishes 1.9";
        QTest::newRow("control file changed after signing")
            << "2.1.0"
            << "control" << false << "check failed: control file refused";
        // The size still matches here, so only the hash can tell; the next row has more bytes than
        // the control file allows.
        QTest::newRow("archive replaced after signing") << "2.1.0"
                                                        << "replaced" << false << "the archive's SHA-256 is";
        QTest::newRow("archive grown after signing") << "2.1.0"
                                                     << "grown" << false << "bytes allowed";
        // Signed after being cut, so signature, size and hash all agree, and the damage only shows
        // on unpacking.
        QTest::newRow("truncated archive, signed so") << "2.1.0"
                                                      << "truncated" << false << "damaged";
        QTest::newRow("archive name with ../") << "2.1.0"
                                               << "dotdot" << false << "leads out of its folder";
        QTest::newRow("absolute archive name") << "2.1.0"
                                               << "absolute" << false << "is an absolute path";
        QTest::newRow("link leading outside") << "2.1.0"
                                              << "link" << false << "outside its folder";
        // Each link stays inside on its own words; followed, they lead out.
        QTest::newRow("chain of links leading outside") << "2.1.0"
                                                        << "chain" << false << "outside its folder";
        QTest::newRow("program a link out through a chain") << "2.1.0"
                                                            << "program" << false << "outside its folder";
        QTest::newRow("later link turns an earlier one outwards") << "2.1.0"
                                                                  << "later" << false << "outside its folder";
        QTest::newRow("link out of the release, inside the archive")
            << "2.1.0"
            << "beside" << false << "outside its folder";
        // The counterpart to the rows above: a link made by the installation's owner is followed,
        // only links from the archive are held to their folder.
        QTest::newRow("releases folder is a link") << "2.1.0"
                                                   << "linked" << true << "version 2.1.0 runs";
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
        const QString old = m_fx.installOld(root);
        QVERIFY2(old.isEmpty(), qPrintable(old));

        // Declared outside the condition so that the moved folder lives until the end of the test.
        QTemporaryDir elsewhere;
        if (fault == QLatin1String("linked")) {
            // releases/ lives on another path, reached through a link.
            const QString moved = elsewhere.filePath(QStringLiteral("releases"));
            QVERIFY(QDir().rename(QDir(root).filePath(QStringLiteral("releases")), moved));
            QVERIFY(QFile::link(moved, QDir(root).filePath(QStringLiteral("releases"))));
        }

        // What the operator publishes.
        QList<Entry> entries = release(version, fault != QLatin1String("ends"));
        const QString top = QStringLiteral("lumivara-client-%1/").arg(version);
        // Relies on the order in which release() lists its entries. The real program has to go, so
        // that the link added below is the only entry with that name.
        if (fault == QLatin1String("program"))
            entries.removeAt(2); // bin/lumivara-client, linked below
        // Read as text, up/.. is the release's own folder again. Followed, up is the folder above
        // the release, so up/.. is one level higher still. Checking each link's words alone would
        // let this pass.
        if (fault == QLatin1String("chain") || fault == QLatin1String("program")) {
            entries.append({top + QStringLiteral("up"), {}, QStringLiteral("..")});
            entries.append({top + QStringLiteral("up2"), {}, QStringLiteral("up/..")});
        }
        if (fault == QLatin1String("program"))
            // up2 is the folder the archive is unpacked in; its parent releases/.
            entries.append({top + QStringLiteral("bin/lumivara-client"),
                            {},
                            QStringLiteral("../up2/../2.0.0/bin/lumivara-client")});
        // When share/a is unpacked, share/b does not exist yet and b/../.. reads as the release's
        // top folder. Once share/b leads to share, the same path goes from share to the top folder
        // and then one above it, so a link judged earlier has to be judged again.
        if (fault == QLatin1String("later")) {
            entries.append({top + QStringLiteral("share/a"), {}, QStringLiteral("b/../..")});
            entries.append({top + QStringLiteral("share/b"), {}, QStringLiteral("../share")});
        }
        // Two levels up from share/ is the folder that holds the release's top folder: still
        // inside the unpacked archive, but outside the release.
        if (fault == QLatin1String("beside"))
            entries.append({top + QStringLiteral("share/other"), {}, QStringLiteral("../../other")});
        // The two steps up cancel the top folder and then leave the folder the archive is unpacked
        // in.
        if (fault == QLatin1String("dotdot"))
            entries.append({top + QStringLiteral("../../escaped.txt"), "out", {}});
        else if (fault == QLatin1String("absolute"))
            entries.append({m_fx.path(QStringLiteral("escaped.txt")), "out", {}});
        else if (fault == QLatin1String("link"))
            entries.append(
                {top + QStringLiteral("share/settings"), {}, QStringLiteral("../../../Lumivara_Store.ini")});
        // Signed with these entries in it, so the control file, size and hash are all in order,
        // and the bad paths have to be caught from the archive's content.
        QVERIFY(m_fx.publish(version, entries, fault == QLatin1String("truncated")));
        const QString published = m_fx.client() + QLatin1Char('/') + m_fx.archiveName(version);
        if (fault == QLatin1String("control")) {
            QFile f(m_fx.client() + QStringLiteral("/Lumivara Client.INF"));
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Both versions have the same length, so overwriting from the start leaves no old
            // bytes behind. Version 2.1.1 would also count as newer, so only the signature stops
            // it.
            const QByteArray bytes = f.readAll().replace("Version=2.1.0", "Version=2.1.1");
            QVERIFY(f.seek(0) && f.write(bytes) == bytes.size());
        } else if (fault == QLatin1String("replaced") || fault == QLatin1String("grown")) {
            QFile f(published);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Four bytes more make the archive larger than the signed size; the other branch
            // overwrites the last ten bytes and keeps the size.
            if (fault == QLatin1String("grown"))
                QVERIFY(f.seek(f.size()) && f.write("more") == 4);
            else
                QVERIFY(f.seek(f.size() - 10) && f.write("0123456789") == 10);
        } else if (fault == QLatin1String("missing")) {
            // The control file stays in place, so the check still finds 2.1.0 and the failure
            // comes with the download.
            QVERIFY(QFile::remove(published));
        }

        quint16 port = m_fx.server().port();
        QTcpServer closed; // a port nobody answers on
        if (fault == QLatin1String("unreachable")) {
            // The socket listens but never sends an FTP greeting. Keeping it open also reserves
            // the port, so no other program can start to answer there during the test.
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            port = closed.serverPort();
        }
        const AppContext ctx = m_fx.context(root, port);
        UpdateCheck::Timing checkTiming;
        checkTiming.openTimeoutMs = 3000;
        const UpdateCheck::Result found = UpdateInstall::check(ctx, QStringLiteral("2.0.0"), checkTiming);
        UpdateInstall::Result r;
        // Otherwise r keeps its default outcome, which the last branch requires to be something
        // other than Started.
        if (found.outcome == UpdateCheck::Outcome::Newer) {
            UpdateInstall::Target target;
            // The root is worked out from the folder the old program runs in, two levels below
            // releases/.
            target.root =
                ProgramFolder::installationRoot(QDir(root).filePath(QStringLiteral("releases/2.0.0/bin")));
            QCOMPARE(target.root, QDir::cleanPath(root));
            target.currentVersion = QStringLiteral("2.0.0");
            // The argument with a space shows that each one arrives whole and is not split on the
            // way.
            target.arguments = {QStringLiteral("10001"), QStringLiteral("1001"), QStringLiteral("two words")};
            r = UpdateInstall::install(ctx, found.control, target, UpdateInstall::Timing());
        }

        // Check and installer write to the same log, so the last line belongs to whichever of them
        // ended the update.
        const QString log = lastLine(QDir(root).filePath(QStringLiteral("WUPDATE.LOG")));
        QVERIFY2(log.contains(reason), qPrintable(log));
        QVERIFY(ctx.activityLog.lines().last().contains(reason));
        // The activity log is shown the server's faults too, and the password must not get into it
        // with them.
        QVERIFY(!ctx.activityLog.lines().join(QLatin1Char('\n')).contains(m_fx.server().password()));
        // The installation's own files must come through unchanged, whether the update succeeded
        // or not.
        for (const char *name : kOwnFiles) {
            QFile f(QDir(root).filePath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("own file ") + name);
        }
        // The places the "absolute" and "dotdot" archives aim at; neither may exist after any row.
        QVERIFY(!QFileInfo::exists(m_fx.path(QStringLiteral("escaped.txt"))));
        QVERIFY(!QFileInfo::exists(QDir(root).filePath(QStringLiteral("releases/escaped.txt"))));
        // Hidden entries are included so that a working folder left over from unpacking would show
        // up in the comparisons below.
        const QStringList releases = QDir(QDir(root).filePath(QStringLiteral("releases")))
                                         .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // Read before confirmSwitch() is called, so it shows the state that install() itself left.
        const QString current = canonical(QDir(root).filePath(QStringLiteral("current")));
        const QString record = QDir(root).filePath(QStringLiteral(".update-switch"));
        QFile started(QDir(root).filePath(QStringLiteral("started.txt")));
        if (installed) {
            QCOMPARE(int(r.outcome), int(UpdateInstall::Outcome::Started));
            // The new version ran from its own folder, with the run's arguments;
            // the one before stays until the new one has run to its end, the
            // per-installation files stay in root.
            QCOMPARE(current, canonical(QDir(root).filePath(QStringLiteral("releases/2.1.0"))));
            QCOMPARE(releases, (QStringList{QStringLiteral("2.0.0"), QStringLiteral("2.1.0")}));
            // The record lasts beyond install(), as the old release does, so that a later start
            // can still go back.
            QVERIFY(QFileInfo::exists(record));
            // Confirming is what removes 2.0.0 and the record; until then both releases are on
            // disk.
            QVERIFY(UpdateInstall::confirmSwitch(QDir(root).filePath(QStringLiteral("releases/2.1.0/bin"))));
            QCOMPARE(QDir(QDir(root).filePath(QStringLiteral("releases")))
                         .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList{QStringLiteral("2.1.0")});
            QVERIFY(!QFileInfo::exists(record));
            QVERIFY(started.open(QIODevice::ReadOnly));
            QCOMPARE(started.readAll(), QByteArray("2.1.0\n10001\n1001\ntwo words\n"));
            QFile linked(QDir(root).filePath(QStringLiteral("current/share/latest.txt")));
            QVERIFY(linked.open(QIODevice::ReadOnly));
            QCOMPARE(linked.readAll(), QByteArray("version 2.1.0\n"));
            // Although the program now runs from releases/2.1.0/bin, its program folder is still
            // the root, where the settings and logs are.
            QCOMPARE(
                ProgramFolder::choose(QDir(root).filePath(QStringLiteral("releases/2.1.0/bin")), QString()),
                QDir::cleanPath(root));
        } else {
            QVERIFY(r.outcome != UpdateInstall::Outcome::Started);
            // A failed update leaves the installation as it was: the link on 2.0.0, no record, and
            // nothing of the new release in releases/.
            QCOMPARE(current, canonical(QDir(root).filePath(QStringLiteral("releases/2.0.0"))));
            QVERIFY(!QFileInfo::exists(record));
            QCOMPARE(releases, QStringList{QStringLiteral("2.0.0")});
            QVERIFY(
                QFileInfo(QDir(root).filePath(QStringLiteral("current/bin/lumivara-client"))).isExecutable());
            // Only a version that was started and ended wrote this.
            QCOMPARE(started.exists(), fault == QLatin1String("ends"));
        }
    }

    // The first update of a freshly unpacked archive: its bin/ becomes the
    // root of the layout and keeps the program it had, which is all there is
    // to go back to.
    void firstUpdate_data()
    {
        QTest::addColumn<bool>("startsUp");
        QTest::newRow("new version starts") << true;
        QTest::newRow("new version ends at once") << false;
    }
    void firstUpdate()
    {
        QFETCH(bool, startsUp);
        QTemporaryDir unpacked;
        const QString root = unpacked.path();
        UpdateInstall::Result r;
        installNewer(root, true, release(QStringLiteral("2.1.0"), startsUp), &r);
        // Without this the test would go on with a result that was never filled in, since a failed
        // check inside installNewer() does not end the calling test.
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(int(r.outcome),
                 int(startsUp ? UpdateInstall::Outcome::Started : UpdateInstall::Outcome::RolledBack));
        // The program that was unpacked stays directly in the root in both cases, as there is no
        // releases/2.0.0 to fall back on.
        QVERIFY(QFileInfo(QDir(root).filePath(QStringLiteral("lumivara-client"))).isExecutable());
        for (const char *name : kOwnFiles) {
            QFile f(QDir(root).filePath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("own file ") + name);
        }
        const QFileInfo current(QDir(root).filePath(QStringLiteral("current")));
        const QStringList releases = QDir(QDir(root).filePath(QStringLiteral("releases")))
                                         .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        if (startsUp) {
            QCOMPARE(current.symLinkTarget(), QDir(root).filePath(QStringLiteral("releases/2.1.0")));
            // Only the new version is there even before confirming, because the version before
            // lives in the root and not in releases/.
            QCOMPARE(releases, QStringList{QStringLiteral("2.1.0")});
            QVERIFY(UpdateInstall::confirmSwitch(QDir(root).filePath(QStringLiteral("releases/2.1.0/bin"))));
            // Confirming clears old releases away but must leave the program in the root alone.
            QVERIFY(QFileInfo(QDir(root).filePath(QStringLiteral("lumivara-client"))).isExecutable());
            QCOMPARE(
                ProgramFolder::choose(QDir(root).filePath(QStringLiteral("releases/2.1.0/bin")), QString()),
                QDir::cleanPath(root));
        } else {
            // exists() follows the link and is false for one whose target is gone, so isSymLink()
            // is needed as well to rule out a dangling link.
            QVERIFY(!current.exists() && !current.isSymLink());
            QVERIFY(releases.isEmpty());
        }
    }

    // The switch outlives the installer: a start after it finds the new
    // version's run gone without confirming and goes back to the version
    // before; a run that still goes on is left alone.
    void unconfirmedSwitch_data()
    {
        QTest::addColumn<bool>("plain");     // the first update of an unpacked archive
        QTest::addColumn<StandIn>("newOne"); // how the new version behaves
        QTest::addColumn<bool>("oldStarts"); // the next start is the version before's
        QTest::newRow("crashes after its window, started again")
            << false << StandIn::CrashesAfterWindow << false;
        QTest::newRow("crashes after its window, version before started")
            << false << StandIn::CrashesAfterWindow << true;
        // This one ends without a crash; a run that is over without having confirmed is taken back
        // all the same.
        QTest::newRow("ends without confirming, started again") << false << StandIn::StartsUp << false;
        QTest::newRow("first update, crashes after its window")
            << true << StandIn::CrashesAfterWindow << false;
        QTest::newRow("still running when started again") << false << StandIn::RunsUntilGo << false;
    }
    void unconfirmedSwitch()
    {
        QFETCH(bool, plain);
        QFETCH(StandIn, newOne);
        QFETCH(bool, oldStarts);
        QTemporaryDir installation;
        const QString root = installation.path();
        UpdateInstall::Result r;
        installNewer(root, plain, release(QStringLiteral("2.1.0"), newOne), &r);
        if (QTest::currentTestFailed())
            return;
        // Even a version that crashes counts as started here, because the crash comes only after
        // its window. That is the gap the record has to cover.
        QCOMPARE(int(r.outcome), int(UpdateInstall::Outcome::Started));
        // The installer ends here, as the program before does; nothing confirms.
        const QString newBin = QDir(root).filePath(QStringLiteral("releases/2.1.0/bin"));
        // Where the version before is found depends on the layout: in the root after a first
        // update, otherwise in its own release folder.
        const QString oldProgram =
            plain ? QDir(root).filePath(QStringLiteral("lumivara-client"))
                  : QDir(root).filePath(QStringLiteral("releases/2.0.0/bin/lumivara-client"));
        const QString record = QDir(root).filePath(QStringLiteral(".update-switch"));
        QVERIFY(QFileInfo::exists(record));
        QVERIFY(QFileInfo(oldProgram).isExecutable());

        if (newOne == StandIn::RunsUntilGo) {
            // A second start while the first run goes on changes nothing.
            QVERIFY(UpdateInstall::settleSwitch(newBin).isEmpty());
            QCOMPARE(canonical(QDir(root).filePath(QStringLiteral("current"))),
                     canonical(newBin + QStringLiteral("/..")));
            QVERIFY(QFileInfo::exists(record));
            QFile go(QDir(root).filePath(QStringLiteral("go")));
            QVERIFY(go.open(QIODevice::WriteOnly));
        }
        // settleSwitch() leaves a run that still goes on alone, so the process has to be gone
        // before the next call can take the switch back.
        QTRY_VERIFY(processGone(r.processId));

        QString reason;
        // Takes the bin folder of the program that is starting. Both starts undo the switch, but
        // only the new version's needs to be told which program to run in its place.
        const QString instead =
            UpdateInstall::settleSwitch(oldStarts ? QFileInfo(oldProgram).path() : newBin, &reason);
        // The new version's start runs the version before instead; the version before's just goes on.
        QCOMPARE(instead, oldStarts ? QString() : canonical(oldProgram));
        QVERIFY2(reason.contains(QStringLiteral("ended without confirming")), qPrintable(reason));
        QVERIFY(lastLine(QDir(root).filePath(QStringLiteral("WUPDATE.LOG"))).contains(reason));
        QVERIFY(!QFileInfo::exists(record));
        QVERIFY(!QFileInfo::exists(QDir(root).filePath(QStringLiteral("releases/2.1.0"))));
        const QFileInfo current(QDir(root).filePath(QStringLiteral("current")));
        // Before a first update there was no current link, so going back removes it; otherwise it
        // points to 2.0.0 again.
        if (plain)
            QVERIFY(!current.exists() && !current.isSymLink());
        else
            QCOMPARE(canonical(current.filePath()),
                     canonical(QDir(root).filePath(QStringLiteral("releases/2.0.0"))));
        // Nothing more to settle, and no update waits to be confirmed.
        QVERIFY(UpdateInstall::settleSwitch(QFileInfo(oldProgram).path()).isEmpty());
        // With the record gone there is nothing to confirm, so a late confirmation from the
        // version that was taken back is turned down.
        QVERIFY(!UpdateInstall::confirmSwitch(newBin));
    }

    // An installation the program must not change is left to the package manager.
    void packageInstallation()
    {
        // An empty root is how a place that does not update itself is reported.
        QVERIFY(ProgramFolder::installationRoot(QStringLiteral("/usr/bin")).isEmpty());
        QTemporaryDir folder;
        AppContext ctx;
        // With no target root, the log line is expected in the program folder.
        ctx.programFolder = folder.path();
        UpdateControl control;
        // Far newer than 2.0.0, so the refusal cannot come from the version order.
        control.version = QStringLiteral("9.0");
        UpdateInstall::Target target;
        target.currentVersion = QStringLiteral("2.0.0");
        // target.root was left empty, and that alone must end the update, before any server is
        // needed: none is set in ctx.
        const UpdateInstall::Result r = UpdateInstall::install(ctx, control, target, UpdateInstall::Timing());
        QCOMPARE(int(r.outcome), int(UpdateInstall::Outcome::Refused));
        QVERIFY2(lastLine(folder.filePath(QStringLiteral("WUPDATE.LOG")))
                     .contains(QStringLiteral("package manager")),
                 qPrintable(r.reason));
    }
};

QTEST_GUILESS_MAIN(tst_UpdateInstall)
#include "tst_updateinstall.moc"
