// The window's update check, at start-up and from "Uppdatering", with the
// engine and the prompt seam as the window has them, against a proftpd
// update server and an installation of 2.0.0 with stand-in versions (see
// UpdateFixture): what the person is told, what is installed, and what the
// update log says.

#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "UpdateFixture.h"
#include "ThreadWarnings.h"
#include "base/HandlerGuard.h"
#include "session/Engine.h"
#include "session/SessionCore.h"
#include "session/StoreSession.h"
#include "ui/MainWindow.h"
#include "ui/UpdateController.h"

#include <QAction>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <csignal>

using namespace UpdateTest;

// Lets an outcome travel in a QVariant, both as a column of the data table and as the recorded
// argument of finished() that value<>() reads back.
Q_DECLARE_METATYPE(UpdateInstall::Outcome)

class tst_UpdateMenu : public QObject
{
    Q_OBJECT

private:
    // One update server serves all tests here, while the tests that use it each make their own
    // installation folder. They also publish their version anew before checking, which matters
    // after a row that altered files on the server.
    UpdateFixture m_fx;

private slots:
    // Runs once, and a failure here keeps Qt Test from running any test. The thread warnings are
    // armed first so that starting the server is covered too.
    void initTestCase()
    {
        ThreadWarnings::failOnThem();
        QString error;
        QVERIFY2(m_fx.start(&error), qPrintable(error));
    }
    // The ending flag is shared by the whole process. A row that starts a new version leaves it
    // set, and the next row, which expects Refused and no ending, would then fail.
    void cleanup() { HandlerGuard::reset(); }

    // The word in "fault" picks the set-up in check(); an empty one means an undisturbed run. A
    // new word needs its own branch there, because an unknown one is silently treated like the
    // empty one.
    void check_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<QString>("published");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("boxes"); // every box shown, "kind: text"
        QTest::addColumn<UpdateInstall::Outcome>("outcome");
        QTest::addColumn<QString>("logged"); // in the last line of WUPDATE.LOG

        // The two wordings for a newer version differ only in the program's name. As whole texts
        // are compared, a box from the wrong path fails its row.
        const QString newer = QStringLiteral("message: En ny version av Lumivara finns att hämta.");
        const QString newerAtStart =
            QStringLiteral("message: En ny version av Lumivara Client finns att hämta.");
        const QString latest = QStringLiteral("message: Senaste versionen av Lumivara är redan installerad.");
        const QString ask = QStringLiteral("confirm: Vill du söka efter en ny version av Lumivara Client?");
        const QString notInstalled =
            QStringLiteral("message: Den nya versionen kunde inte installeras; version "
                           "2.0.0 används som förut. Orsaken står i WUPDATE.LOG.");
        // Only the beginning of the text: each failure row adds its own reason behind the colon.
        const QString failed =
            QStringLiteral("message: Det gick inte att söka efter en ny version av Lumivara: ");
        const QString running = QStringLiteral("message: Lumivara söker redan efter en ny version.");
        // Refused also stands for runs in which nothing was to be installed, such as "latest
        // installed" or "declined". RolledBack is expected only where the new version was started
        // and ended too early.
        const auto started = UpdateInstall::Outcome::Started, refused = UpdateInstall::Outcome::Refused,
                   rolledBack = UpdateInstall::Outcome::RolledBack;

        QTest::newRow("menu: newer version") << true << "2.1.0"
                                             << "" << QStringList{newer} << started << "version 2.1.0 runs";
        QTest::newRow("menu: latest installed") << true << "2.0.0"
                                                << "" << QStringList{latest} << refused << "publishes 2.0.0";
        // A failed check says so, and why, never that the latest is installed.
        QTest::newRow("menu: server unreachable")
            << true << "2.1.0"
            << "unreachable" << QStringList{failed + QStringLiteral("Uppdateringsservern kan inte nås.")}
            << refused << "check failed";
        QTest::newRow("menu: signature refused")
            << true << "2.1.0"
            << "signature"
            << QStringList{failed + QStringLiteral("Uppdateringsserverns styrfil godtas inte: signaturen "
                                                   "stämmer inte eller filen är felaktig.")}
            << refused << "control file refused";
        QTest::newRow("menu: no update key")
            << true << "2.1.0"
            << "nokey"
            << QStringList{failed + QStringLiteral("Nyckeln som uppdateringar kontrolleras med saknas eller "
                                                   "kan inte läsas.")}
            << refused << "no update key";
        // A second click while the check runs is answered at once.
        QTest::newRow("menu: clicked twice")
            << true << "2.0.0"
            << "twice" << QStringList{running, latest} << refused << "publishes 2.0.0";
        // Shows the same two boxes as the next row, so only the outcome and the log tell them
        // apart. Here a version that quit is rolled back; there the archive's hash does not match
        // and it is refused.
        QTest::newRow("menu: new version ends at once")
            << true << "2.1.0"
            << "ends" << QStringList{newer, notInstalled} << rolledBack << "removed again";
        QTest::newRow("menu: archive tampered with")
            << true << "2.1.0"
            << "tampered" << QStringList{newer, notInstalled} << refused << "SHA-256";
        // Although 2.1.0 is published, the only box points to the package manager: no newer
        // version is announced.
        QTest::newRow("menu: package installation")
            << true << "2.1.0"
            << "package"
            << QStringList{QStringLiteral("message: Lumivara uppdateras med systemets pakethanterare.")}
            << refused << "package manager";
        QTest::newRow("start: newer version")
            << false << "2.1.0"
            << "" << QStringList{newerAtStart} << started << "version 2.1.0 runs";
        // At start-up, a check that finds nothing newer or fails shows no box at all, unlike the
        // same cases from the menu. Only the log tells of it.
        QTest::newRow("start: latest installed") << false << "2.0.0"
                                                 << "" << QStringList{} << refused << "publishes 2.0.0";
        QTest::newRow("start: server unreachable")
            << false << "2.1.0"
            << "unreachable" << QStringList{} << refused << "check failed";
        QTest::newRow("start: asks first, declined")
            << false << "2.1.0"
            << "declined" << QStringList{ask} << refused << "declined";
        QTest::newRow("start: asks first, accepted")
            << false << "2.1.0"
            << "accepted" << QStringList{ask, newerAtStart} << started << "version 2.1.0 runs";
    }
    // Builds an installation of 2.0.0, publishes a version, spoils what the row's fault names,
    // runs the check and waits for finished(). Only then are boxes, outcome, log and the "current"
    // link compared.
    void check()
    {
        QFETCH(bool, fromMenu);
        QFETCH(QString, published);
        QFETCH(QString, fault);
        QFETCH(QStringList, boxes);
        QFETCH(UpdateInstall::Outcome, outcome);
        QFETCH(QString, logged);

        // Declared first, so it is destroyed last: the folder is still there while the controller
        // and the session are torn down.
        QTemporaryDir installation;
        const QString root = installation.path();
        const QString old = m_fx.installOld(root);
        QVERIFY2(old.isEmpty(), qPrintable(old));
        QVERIFY(m_fx.publish(published, release(published, fault != QLatin1String("ends"))));
        if (fault == QLatin1String("tampered")) {
            // One byte changed on the server after signing: same size, another hash.
            QFile a(m_fx.client() + QLatin1Char('/') + m_fx.archiveName(published));
            QVERIFY(a.open(QIODevice::ReadWrite));
            QByteArray bytes = a.readAll();
            // Exclusive-or with a value other than zero is certain to change the byte: 0x00
            // becomes 0x55, and 0x55 becomes 0x00.
            bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x55);
            // readAll() leaves the position at the end. Without seek(0) the bytes would be
            // appended and the size would change as well as the hash. The file is closed at the
            // end of this block, before the check reads it.
            QVERIFY(a.seek(0) && a.write(bytes) == bytes.size());
        } else if (fault == QLatin1String("signature")) {
            QFile f(m_fx.client() + QStringLiteral("/Lumivara Client.INF"));
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Both texts are equally long, so writing over the file leaves no remains at its end.
            // The replacement finds its text only when the row publishes 2.1.0.
            const QByteArray bytes = f.readAll().replace("Version=2.1.0", "Version=2.1.1");
            QVERIFY(f.seek(0) && f.write(bytes) == bytes.size());
        }

        // Declared outside the branch because it must hold the port until the check is over. It
        // listens but never sends an FTP greeting, and no other program can take the port
        // meanwhile.
        QTcpServer closed; // a port nobody answers on
        quint16 port = m_fx.server().port();
        if (fault == QLatin1String("unreachable")) {
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            port = closed.serverPort();
        }
        AppContext ctx = m_fx.context(root, port);
        ScriptedPrompt prompt;
        ctx.prompt = &prompt;
        // Only these two rows make the start-up check ask before it connects.
        ctx.deploy.updateConnectPrompt =
            fault == QLatin1String("declined") || fault == QLatin1String("accepted");
        // An answer is queued in every row but used only where a question is asked; "declined"
        // alone queues a no.
        prompt.confirmAnswers.enqueue(fault != QLatin1String("declined"));
        if (fault == QLatin1String("nokey"))
            ctx.deploy.updatePublicKey.clear();
        StoreSession session(ctx);
        // An empty root marks an installation this program may not update itself. The log is still
        // looked for under the root given to the context.
        UpdateController updates(ctx, session, fault == QLatin1String("package") ? QString() : root);
        // Fixed before the check starts, so that the rows do not depend on the version the test
        // was built with: published 2.1.0 is newer, published 2.0.0 is the latest.
        updates.currentVersion = QStringLiteral("2.0.0");
        // Connected before the check, so that a check ending within the call itself is counted
        // too.
        QSignalSpy ended(&updates, &UpdateController::finished);
        if (fromMenu) {
            updates.checkFromMenu();
            // The first call has returned with its check still running, so the "already searching"
            // box comes before the result's. finished() is still expected only once.
            if (fault == QLatin1String("twice"))
                updates.checkFromMenu();
        } else
            updates.checkAtStart();
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 120000);

        QStringList shown;
        for (const ScriptedPrompt::Shown &s : prompt.shown)
            shown << s.kind + QStringLiteral(": ") + s.text;
        // Compares the whole list, so an extra box, a missing one or another order fails the row.
        QCOMPARE(shown, boxes);
        QCOMPARE(ended.first().first().value<UpdateInstall::Outcome>(), outcome);
        // A started version ends this one.
        QCOMPARE(HandlerGuard::ending(), outcome == UpdateInstall::Outcome::Started);
        // Only the last line counts: the log must close with the result, not merely mention it on
        // the way.
        const QString log = lastLine(QDir(root).filePath(QStringLiteral("WUPDATE.LOG")));
        QVERIFY2(log.contains(logged), qPrintable(log));
        // The server's password must not turn up in any line of the activity log, whatever the row
        // did.
        QVERIFY(!ctx.activityLog.lines().join(QLatin1Char('\n')).contains(m_fx.server().password()));
        // symLinkTarget() gives an absolute path, and an empty string if "current" is no link.
        // Every outcome but Started, a rollback included, must leave it at 2.0.0.
        const QString current = QFileInfo(QDir(root).filePath(QStringLiteral("current"))).symLinkTarget();
        QCOMPARE(current, QDir(root).filePath(outcome == UpdateInstall::Outcome::Started
                                                  ? QStringLiteral("releases/2.1.0")
                                                  : QStringLiteral("releases/2.0.0")));
    }

    // While the installer waits for the new version's window, the engine
    // answers the window's requests.
    void engineFreeWhileWaiting()
    {
        QTemporaryDir installation;
        const QString root = installation.path();
        const QString old = m_fx.installOld(root);
        QVERIFY2(old.isEmpty(), qPrintable(old));
        QVERIFY(
            m_fx.publish(QStringLiteral("2.1.0"), release(QStringLiteral("2.1.0"), StandIn::WindowAfterGo)));
        AppContext ctx = m_fx.context(root, m_fx.server().port());
        ScriptedPrompt prompt;
        ctx.prompt = &prompt;
        StoreSession session(ctx);
        Engine &engine = session.engine();
        UpdateController updates(ctx, session, root);
        updates.currentVersion = QStringLiteral("2.0.0");
        QSignalSpy ended(&updates, &UpdateController::finished);
        updates.checkFromMenu();
        // The new version runs and has not shown its window yet.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(QDir(root).filePath(QStringLiteral("started.txt"))),
                                 60000);
        int answered = 0;
        // The first function runs in the engine and the second receives its result. As "answered"
        // starts at 0, a 7 can only have come back through the engine.
        engine.post([](SessionCore &) { return 7; }, [&answered](int value) { answered = value; });
        // Well within the installer's wait for the window (installTiming.startTimeoutMs).
        QTRY_COMPARE_WITH_TIMEOUT(answered, 7, 30000);
        // Shows that the answer came during the installation and not after it.
        QCOMPARE(ended.count(), 0);
        // Another click hears that the installation runs.
        updates.checkFromMenu();
        QCOMPARE(prompt.shown.last().text,
                 QStringLiteral("Den nya versionen av Lumivara installeras redan."));

        // Opening for writing creates the file, and its existence is enough to release the window.
        QFile go(QDir(root).filePath(QStringLiteral("go")));
        QVERIFY(go.open(QIODevice::WriteOnly));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);
        QCOMPARE(ended.first().first().value<UpdateInstall::Outcome>(), UpdateInstall::Outcome::Started);
    }

    // The real program as the new version: started from its release folder
    // with the installation's deployment file in the root, it reaches its
    // main window and reports so, and the update is complete.
    void realProgramAsNewVersion()
    {
        TestDatabase db;
        QVERIFY2(db.create(QStringLiteral("tst_updatemenu")), qPrintable(db.errorString()));
        QTemporaryDir installation;
        const QString root = installation.path();
        const QString old = m_fx.installOld(root);
        QVERIFY2(old.isEmpty(), qPrintable(old));
        // The fixture's deployment file is replaced by one that leads to the test database,
        // because the real program has to get as far as its main window.
        QFile::remove(QDir(root).filePath(QStringLiteral("Lumivara_Deploy.ini")));
        QVERIFY(db.writeDeploymentFile(root));

        QFile program(QStringLiteral(LMV_CLIENT));
        QVERIFY(program.open(QIODevice::ReadOnly));
        // The installer compares the control file's version, not the program's own.
        const QString top = QStringLiteral("lumivara-client-2.1.0/");
        // Names ending in a slash are folders and have no content. The mode is octal; without its
        // execute bits the program could not be started.
        QVERIFY(m_fx.publish(QStringLiteral("2.1.0"),
                             {{top, {}, {}, 0755},
                              {top + QStringLiteral("bin/"), {}, {}, 0755},
                              {top + QStringLiteral("bin/lumivara-client"), program.readAll(), {}, 0755}}));

        // The check and the installation are called directly here, without a controller or prompt,
        // and each returns its result.
        const AppContext ctx = m_fx.context(root, m_fx.server().port());
        const UpdateCheck::Result found =
            UpdateInstall::check(ctx, QStringLiteral("2.0.0"), UpdateCheck::Timing());
        QCOMPARE(int(found.outcome), int(UpdateCheck::Outcome::Newer));
        UpdateInstall::Target target;
        target.root = root;
        target.currentVersion = QStringLiteral("2.0.0");
        const UpdateInstall::Result r =
            UpdateInstall::install(ctx, found.control, target, UpdateInstall::Timing());
        QVERIFY2(r.outcome == UpdateInstall::Outcome::Started, qPrintable(r.reason));
        QCOMPARE(QFileInfo(QDir(root).filePath(QStringLiteral("current"))).symLinkTarget(),
                 QDir(root).filePath(QStringLiteral("releases/2.1.0")));
        // The version before stays until the new one has run to its end: a
        // session's end (SIGTERM) is such an end, and confirms the update.
        QVERIFY(QFileInfo::exists(QDir(root).filePath(QStringLiteral("releases/2.0.0"))));
        ::kill(pid_t(r.processId), SIGTERM);
        // The checks below are not repeated, so the old release and the switch file must be gone
        // by the time the process is.
        QTRY_VERIFY_WITH_TIMEOUT(processGone(r.processId), 60000);
        QVERIFY(!QFileInfo::exists(QDir(root).filePath(QStringLiteral("releases/2.0.0"))));
        QVERIFY(!QFileInfo::exists(QDir(root).filePath(QStringLiteral(".update-switch"))));
        QVERIFY(lastLine(QDir(root).filePath(QStringLiteral("WUPDATE.LOG")))
                    .contains(QStringLiteral("confirmed")));
    }

    // The window's menu item runs the menu's check.
    void menuItem()
    {
        AppContext ctx;
        ScriptedPrompt prompt;
        ctx.prompt = &prompt;
        MainWindow window(ctx);
        // Found by object name, so renaming the action in the window breaks this test; the check
        // below stops it before a null pointer is used.
        QAction *item = window.findChild<QAction *>(QStringLiteral("Uppdatering1"));
        QVERIFY(item);
        QSignalSpy ended(window.updates(), &UpdateController::finished);
        item->trigger();
        // No update server in this deployment: nothing newer can be found.
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);
        // Asks only that the person is told something; the wording is covered by the rows of
        // check().
        QVERIFY(!prompt.shown.isEmpty());
    }
};

QTEST_MAIN(tst_UpdateMenu)
#include "tst_updatemenu.moc"
