// The fetch cycle against real servers with the sandbox tree and databases:
// what a store receives, the removal check, faulty servers, and the main
// window's button, timer and status line.

#include "FtpTestEnv.h"
#include "SandboxFixture.h"
#include "ScriptedPrompt.h"
#include "TestFiles.h"
#include "TestProgram.h"
#include "session/Engine.h"
#include "session/SignIn.h"

#include "base/AppContext.h"
#include "base/HandlerGuard.h"
#include "base/LocalPaths.h"
#include "base/PollTiming.h"
#include "base/SettingsFile.h"
#include "session/FetchCycle.h"
#include "session/FetchRecord.h"
#include "session/FtpPrintMarkTransport.h"
#include "session/HelpDocuments.h"
#include "session/PrintMarks.h"
#include "session/SessionCore.h"
#include "session/TrackDownloads.h"
#include "store/PublicationTrash.h"
#include "store/ServerLayout.h"
#include "ui/FetchController.h"
#include "ui/FetchTimeLine.h"
#include "ui/MainWindow.h"
#include "viewer/PdfThumbnailBar.h"
#include "viewer/PdfView.h"

#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <iterator>
#include <map>

namespace {

const QString kCid = QString::fromLatin1(SandboxFixture::CustomerId);

struct StoreCase
{
    QString id;
    QString country;
    QString sort1, sort2;
    QStringList groups;
    QString password;
};

StoreCase storeCase(const QString &id)
{
    if (id == QLatin1String("1001"))
        return {id,
                QStringLiteral("0046"),
                QStringLiteral("Standard"),
                QStringLiteral("Stor"),
                {QStringLiteral("Kedja"), QStringLiteral("Sommar")},
                QString()};
    if (id == QLatin1String("1002"))
        return {id,
                QStringLiteral("0046"),
                QStringLiteral("Standard"),
                QStringLiteral("Liten"),
                {QStringLiteral("Kedja")},
                QString::fromLatin1(SandboxFixture::StoreHamnenPassword)};
    return {id, QStringLiteral("0047"), QStringLiteral("Standard"), QStringLiteral("Stor"), {}, QString()};
}

// Which sandbox publications a store is meant to get, read from the name
// fields directly (not through the download masks).
QStringList meantFor(const SandboxFixture &sb, const StoreCase &st)
{
    QStringList out;
    const auto lower = [](const QString &s) { return s.toLower(); };
    QStringList groups;
    std::transform(st.groups.begin(), st.groups.end(), std::back_inserter(groups), lower);
    for (const SandboxFixture::Publication &p : sb.publicationsIn(kCid, st.country)) {
        const QStringList f = p.fields;
        const bool any1 = f[1] == QLatin1String("!") || lower(f[1]) == lower(st.sort1);
        const bool any2 = f[2] == QLatin1String("!") || lower(f[2]) == lower(st.sort2);
        const bool mine = f[3] == st.country &&
                          ((f[0] == QLatin1String("!") && any1 && any2) ||
                           (f[0] == st.id && f[1] == QLatin1String("!") && f[2] == QLatin1String("!")) ||
                           groups.contains(lower(f[0])));
        if (mine)
            out << p.fileName().toLower();
    }
    out.sort();
    return out;
}

QHash<QString, qint64> stamps(const QString &folder)
{
    QHash<QString, qint64> out;
    for (const QFileInfo &fi : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
        out.insert(fi.fileName(), fi.lastModified().toMSecsSinceEpoch());
    return out;
}

// One installation run through the session's objects, as the headless mode holds them.
struct Client
{
    QTemporaryDir home;
    NullStatusLine status;
    ScriptedPrompt prompt;
    SessionCore core{AppContext(), &status, &prompt};
    AppContext &ctx = core.ctx;
    FtpTransferService &transfer = core.transfer;
    PrintMarks &marks = core.marks;
    FetchCycle &cycle = core.cycle;
    QStringList fetched, removed;

    Client(const Deployment &deploy, const StoreCase &st)
    {
        ctx.programFolder = home.path();
        ctx.deploy = deploy;
        SettingsFile::applyDefaults(ctx);
        ctx.state.customerId = kCid;
        ctx.state.storeId = st.id;
        ctx.state.publicationPath = ServerLayout::storeFolder(kCid, st.country);
        FtpTransferService::Timing t;
        t.commandTimeoutMs = 3000;
        t.logonPauseMs = 100;
        transfer.setTiming(t);
        QObject::connect(&cycle, &FetchCycle::fileFetched, [this](const QString &n) { fetched << n; });
        QObject::connect(&cycle, &FetchCycle::fileRemoved, [this](const QString &n) { removed << n; });
        if (!st.password.isEmpty())
            prompt.inputAnswers.enqueue(st.password);
    }
    bool signIn()
    {
        if (!core.open().ok)
            return false;
        return core.verify().storeActive;
    }
    void useFtpPort(quint16 port) { ctx.state.ftpPort = QString::number(port); }
    // Starts the fault server on the sandbox's tree and fetches from it.
    bool useFaultyServer(FtpTestServer &server, const QString &root, const FtpTestServer::Faults &faults)
    {
        server.setRootFolder(root);
        server.setCredentials(QStringLiteral("lmv"), QStringLiteral("secret"));
        server.setFaults(faults);
        if (!server.start())
            return false;
        ctx.state.ftpHost = server.host();
        ctx.state.ftpUsername = server.user();
        ctx.state.ftpPassword = server.password();
        useFtpPort(server.port());
        return true;
    }
    QString folder() const { return ServerLayout::publicationFolder(ctx.state); }
    // The folder's entries but the records of the server's spellings and of held removals.
    QStringList files() const
    {
        QStringList out = TestFiles::entries(folder());
        out.removeOne(QStringLiteral(".server-names.txt"));
        out.removeOne(QStringLiteral(".removal-hold.txt"));
        return out;
    }
    QStringList trashed() const
    {
        QStringList out;
        for (const PublicationTrash::Entry &e : PublicationTrash(ctx.state.dataFolder, kCid).entries())
            out << e.name;
        out.sort();
        return out;
    }
    void clearReports()
    {
        fetched.clear();
        removed.clear();
    }
};

// QTimer::timeout is a private signal; the meta-object can still raise it.
void tick(QTimer *timer)
{
    QMetaObject::invokeMethod(timer, "timeout");
}

} // namespace

class tst_FetchCycle : public QObject
{
    Q_OBJECT

private:
    std::map<int, std::unique_ptr<SandboxFixture>> m_sandboxes;

    SandboxFixture *sandbox(FtpTestServer::Kind kind)
    {
        auto &sb = m_sandboxes[kind];
        if (!sb) {
            sb = std::make_unique<SandboxFixture>();
            if (!sb->start(QStringLiteral("fetch_%1").arg(int(kind)), QDate::currentDate(), kind)) {
                qWarning("%s", qPrintable(sb->errorString()));
                sb.reset();
                return nullptr;
            }
        }
        return sb.get();
    }

    static void addKinds()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("proftpd") << int(FtpTestServer::Proftpd);
        QTest::newRow("vsftpd") << int(FtpTestServer::Vsftpd);
    }

    // A window signed in as store 1001 of the proftpd sandbox.
    struct Window : TestProgram
    {
        explicit Window(const Deployment &deploy) : TestProgram(deploy, {kCid, QStringLiteral("1001")}) {}
        bool start()
        {
            if (!create())
                return false;
            ctx.state.publicationPath = ServerLayout::storeFolder(kCid, QStringLiteral("0046"));
            activate();
            return form->firstActivationDone() && QTest::qWaitForWindowExposed(form.get());
        }
        FetchController *fetch() const { return form->fetchController(); }
        Engine *engine() const { return form->engine(); }
        QString folder() const { return ServerLayout::publicationFolder(ctx.state); }
    };

private Q_SLOTS:
    // Five store masks and one download per group bring exactly the
    // publications meant for the store; the next cycle changes nothing, also
    // though the server's names hold upper-case letters.
    // The first activation's FTP work, as the window's session runs it: the
    // track image and file, the list's print marks, the help documents and
    // the first fetch on one logon, closed by that fetch's end; without a
    // fetch to follow, closed after the help documents. Counted by the
    // client, on a server with MLSD and on one with LIST only.
    void firstActivationOneLogon_data() { addKinds(); }
    void firstActivationOneLogon()
    {
        QFETCH(int, kind);
        SandboxFixture *sb = sandbox(FtpTestServer::Kind(kind));
        QVERIFY(sb);
        for (const bool fetchFollows : {true, false}) {
            Client c(sb->deployment(), storeCase(QStringLiteral("1001")));
            QVERIFY(c.signIn());
            SignIn::makeDataFolders(c.ctx.state.dataFolder, kCid);
            c.core.beginActivation();
            TrackDownloads::fetch(c.ctx, c.transfer);
            QVERIFY(QFileInfo::exists(ServerLayout::trackImagePath(c.ctx.programFolder, kCid)));
            c.core.listing(1, QString());
            HelpDocuments::fetch(c.ctx, c.transfer, HelpDocuments::makeFolder(c.ctx.state));
            QVERIFY(c.transfer.queryOpen()); // kept for what follows
            if (fetchFollows) {
                c.cycle.fetchAfterInstallation();
                QCOMPARE(c.cycle.failedTransfers(), 0);
                QVERIFY(!c.files().isEmpty());
                QCOMPARE(c.cycle.result().runLogons, 1);
                QCOMPARE(c.cycle.result().logons, 0); // the activation's logon went on
                QVERIFY(c.cycle.result().serverReached);
            } else {
                c.core.endActivation();
            }
            QVERIFY(!c.core.inActivation());
            QVERIFY(!c.transfer.queryOpen());
            QCOMPARE(c.transfer.counts().logons, 1);
        }
    }

    void storeGetsItsPublications_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("store");
        for (int kind : {int(FtpTestServer::Proftpd), int(FtpTestServer::Vsftpd)}) {
            const QString k = FtpTestServer::kindName(FtpTestServer::Kind(kind));
            QTest::addRow("%s two groups", qPrintable(k)) << kind << QStringLiteral("1001");
            QTest::addRow("%s one group, store password", qPrintable(k)) << kind << QStringLiteral("1002");
            QTest::addRow("%s no group, other country", qPrintable(k)) << kind << QStringLiteral("2001");
        }
    }
    void storeGetsItsPublications()
    {
        QFETCH(int, kind);
        QFETCH(QString, store);
        SandboxFixture *sb = sandbox(FtpTestServer::Kind(kind));
        QVERIFY(sb);
        const StoreCase st = storeCase(store);
        Client c(sb->deployment(), st);
        QVERIFY(c.signIn());
        QCOMPARE(c.ctx.state.country, st.country);

        QSignalSpy started(&c.transfer, &FtpTransferService::transferStarted);
        c.cycle.downloadAll();
        QCOMPARE(started.count(), 5 + st.groups.size());
        QCOMPARE(c.cycle.failedTransfers(), 0);
        const QStringList want = meantFor(*sb, st);
        QVERIFY(!want.isEmpty());
        QCOMPARE(c.files(), want);
        QCOMPARE(c.fetched, want);

        const QHash<QString, qint64> before = stamps(c.folder());
        c.clearReports();
        c.cycle.manualFetch();
        QCOMPARE(c.removed, QStringList());
        QCOMPARE(c.fetched, QStringList());
        QCOMPARE(stamps(c.folder()), before);
        QCOMPARE(c.cycle.failedTransfers(), 0);
        QCOMPARE(c.status.last, QString());
        QVERIFY(!c.status.busy);
    }

    // A publication deleted on the server stays after the fetch that follows
    // an installation and goes at the next manual fetch; nothing else goes.
    void removedOnServerGoesAtManualFetch_data() { addKinds(); }
    void removedOnServerGoesAtManualFetch()
    {
        QFETCH(int, kind);
        SandboxFixture *sb = sandbox(FtpTestServer::Kind(kind));
        QVERIFY(sb);
        Client c(sb->deployment(), storeCase(QStringLiteral("1001")));
        QVERIFY(c.signIn());
        c.cycle.fetchAfterInstallation();
        const QStringList all = c.files();
        QVERIFY(all.size() > 3);

        SandboxFixture::Publication gone;
        for (const SandboxFixture::Publication &p : sb->publicationsIn(kCid, QStringLiteral("0046"))) {
            if (p.fields[4] == QLatin1String("Veckoblad"))
                gone = p;
        }
        QVERIFY(QFile::remove(sb->ftp().filePath(gone.path)));
        const QString local = gone.fileName().toLower();

        c.cycle.fetchAfterInstallation();
        QCOMPARE(c.files(), all);
        QVERIFY(c.removed.isEmpty());

        c.cycle.manualFetch();
        QStringList rest = all;
        rest.removeOne(local);
        QCOMPARE(c.files(), rest);
        QCOMPARE(c.removed, QStringList{local});
        QVERIFY(sb->resetTree());
    }

    // Servers that cannot say a file is gone delete nothing; a listing that
    // never comes ends the cycle before any download.
    void faultyServerDeletesNothing_data()
    {
        QTest::addColumn<QString>("mdtmReply");
        QTest::addColumn<QString>("stallOn");
        QTest::addColumn<bool>("deleteOnServer");
        QTest::addColumn<bool>("fails");
        QTest::newRow("MDTM not implemented")
            << QStringLiteral("502 Command not implemented.") << QString() << true << false;
        QTest::newRow("MDTM 550 for every file")
            << QStringLiteral("550 No such file.") << QString() << false << false;
        QTest::newRow("listing never answered") << QString() << QStringLiteral("MLSD") << true << true;
    }
    void faultyServerDeletesNothing()
    {
        QFETCH(QString, mdtmReply);
        QFETCH(QString, stallOn);
        QFETCH(bool, deleteOnServer);
        QFETCH(bool, fails);
        SandboxFixture *sb = sandbox(FtpTestServer::Proftpd);
        QVERIFY(sb);
        Client c(sb->deployment(), storeCase(QStringLiteral("1001")));
        QVERIFY(c.signIn());
        c.cycle.fetchAfterInstallation();
        const QStringList all = c.files();
        QVERIFY(!all.isEmpty());

        FtpTestServer::Faults faults;
        faults.mdtmReply = mdtmReply;
        faults.stallOn = stallOn;
        FtpTestServer faulty(FtpTestServer::Pyftpdlib);
        QVERIFY2(c.useFaultyServer(faulty, sb->ftpRoot(), faults), qPrintable(faulty.errorString()));
        if (deleteOnServer) {
            const SandboxFixture::Publication p = sb->publicationsIn(kCid, QStringLiteral("0046")).first();
            QVERIFY(all.contains(p.fileName().toLower()));
            QVERIFY(QFile::remove(sb->ftp().filePath(p.path)));
        }

        bool threw = false;
        try {
            c.cycle.manualFetch();
        } catch (const FetchServerError &) {
            threw = true;
        }
        QCOMPARE(threw, fails);
        QCOMPARE(c.files(), all);
        QVERIFY(c.removed.isEmpty());
        QVERIFY(!c.cycle.running());
        QVERIFY(!c.transfer.queryOpen());
        faulty.stop();
        QVERIFY(sb->resetTree());
    }

    // The removal check deletes on evidence only. Listings that name nothing,
    // cannot be read or end mid-line remove nothing (and one that cannot be
    // read is a failed transfer); a file the listing leaves out is kept when
    // the server knows it by the spelling it was fetched under (the local
    // copy is lower case, the server tells case apart); more than half of
    // the publications never go in one cycle, whatever the evidence.
    void removalCheckNeedsEvidence_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QString>("goneOnServer"); // "none", "one", "all but one"
        QTest::addColumn<bool>("forgetSpellings");
        QTest::addColumn<QString>("removed"); // "none", "gone"
        QTest::addColumn<QString>("logged");
        QTest::addColumn<int>("failures");
        QTest::newRow("empty listing") << "empty"
                                       << "none" << false << "none"
                                       << "names none of the" << 0;
        QTest::newRow("garbage listing") << "garbage"
                                         << "none" << false << "none"
                                         << "could not be read" << 1;
        QTest::newRow("listing cut short") << "cut"
                                           << "none" << false << "none"
                                           << "in the middle of a line" << 1;
        QTest::newRow("a listed file left out") << "hide:Gastblad"
                                                << "none" << false << "none"
                                                << "" << 0;
        QTest::newRow("most gone, spellings known") << ""
                                                    << "all but one" << false << "none"
                                                    << "nothing removed in this cycle" << 0;
        QTest::newRow("most gone, spellings not known") << ""
                                                        << "all but one" << true << "none"
                                                        << "nothing removed in this cycle" << 0;
        QTest::newRow("one gone, spelling not known") << ""
                                                      << "one" << true << "gone"
                                                      << "" << 0;
    }
    void removalCheckNeedsEvidence()
    {
        QFETCH(QString, listing);
        QFETCH(QString, goneOnServer);
        QFETCH(bool, forgetSpellings);
        QFETCH(QString, removed);
        QFETCH(QString, logged);
        QFETCH(int, failures);
        SandboxFixture *sb = sandbox(FtpTestServer::Proftpd);
        QVERIFY(sb);
        Client c(sb->deployment(), storeCase(QStringLiteral("1001")));
        QVERIFY(c.signIn());
        c.cycle.fetchAfterInstallation();
        const QStringList all = c.files();
        QVERIFY(all.size() > 3);
        QVERIFY(std::any_of(all.begin(), all.end(), [](const QString &n) { return n.contains("gastblad"); }));
        if (forgetSpellings)
            QVERIFY(QFile::remove(QDir(c.folder()).filePath(".server-names.txt")));

        QStringList gone;
        const QList<SandboxFixture::Publication> pubs = sb->publicationsIn(kCid, QStringLiteral("0046"));
        for (const SandboxFixture::Publication &p : pubs) {
            const QString local = p.fileName().toLower();
            if (!all.contains(local) || goneOnServer == "none" || (goneOnServer == "one" && !gone.isEmpty()))
                continue;
            if (goneOnServer == "all but one" && gone.size() + 1 == all.size())
                continue;
            QVERIFY(QFile::remove(sb->ftp().filePath(p.path)));
            gone << local;
        }

        FtpTestServer::Faults faults;
        faults.listing = listing;
        FtpTestServer faulty(FtpTestServer::Pyftpdlib);
        QVERIFY2(c.useFaultyServer(faulty, sb->ftpRoot(), faults), qPrintable(faulty.errorString()));
        c.ctx.activityLog.clear();

        c.cycle.timerFetch();
        QStringList want = all;
        if (removed == "gone") {
            for (const QString &g : qAsConst(gone))
                want.removeOne(g);
        }
        QCOMPARE(c.files(), want);
        std::sort(gone.begin(), gone.end());
        QCOMPARE(c.removed, removed == "gone" ? gone : QStringList());
        QCOMPARE(c.trashed(), removed == "gone" ? gone : QStringList());
        QCOMPARE(c.cycle.failedTransfers(), failures);
        if (failures > 0)
            QVERIFY2(c.cycle.result().lastFailure.contains("could not be read whole"),
                     qPrintable(c.cycle.result().lastFailure));
        if (!logged.isEmpty())
            QVERIFY2(!c.ctx.activityLog.lines().filter("Removal").filter(logged).isEmpty(),
                     qPrintable(c.ctx.activityLog.lines().join('\n')));
        faulty.stop();
        QVERIFY(sb->resetTree());
    }

    // When many publications would go at once, the cycle that finds it
    // removes none; a later cycle that finds the same (an interval on, or a
    // manual fetch) moves them to the trash. A manual fetch with someone to
    // ask asks instead, and "no" holds until a person says yes.
    // steps: "timer@M" or "manual@M" (minutes after the first) and what goes.
    void massRemovalWaitsForSecondCycle_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("askable");
        QTest::addColumn<QList<bool>>("answers");
        QTest::newRow("timer, an interval later")
            << QStringList{"timer@0:none", "timer@5:none", "timer@31:gone"} << true << QList<bool>{};
        QTest::newRow("manual, confirmed") << QStringList{"manual@0:gone"} << true << QList<bool>{true};
        QTest::newRow("manual, declined") << QStringList{"manual@0:none", "timer@31:none", "manual@40:gone"}
                                          << true << QList<bool>{false, true};
        QTest::newRow("nobody to ask")
            << QStringList{"manual@0:none", "manual@1:gone"} << false << QList<bool>{};
    }
    void massRemovalWaitsForSecondCycle()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, askable);
        QFETCH(QList<bool>, answers);
        SandboxFixture *sb = sandbox(FtpTestServer::Proftpd);
        QVERIFY(sb);
        Client c(sb->deployment(), storeCase(QStringLiteral("1001")));
        QVERIFY(c.signIn());
        const QDateTime start(QDate(2026, 12, 14), QTime(7, 0), Qt::UTC);
        FixedClock clock(start);
        c.ctx.clock = &clock;
        c.ctx.state.fetchIntervalMs = 30 * 60 * 1000;
        c.prompt.askable = askable;
        for (bool a : answers)
            c.prompt.confirmAnswers.enqueue(a);
        c.cycle.fetchAfterInstallation();
        const QStringList all = c.files();
        QVERIFY(all.size() > 3);

        QStringList gone;
        for (const SandboxFixture::Publication &p : sb->publicationsIn(kCid, QStringLiteral("0046"))) {
            const QString local = p.fileName().toLower();
            if (all.contains(local) && gone.size() + 1 < all.size()) {
                QVERIFY(QFile::remove(sb->ftp().filePath(p.path)));
                gone << local;
            }
        }
        gone.sort();
        QStringList rest = all;
        for (const QString &g : qAsConst(gone))
            rest.removeOne(g);

        int asked = 0;
        for (const QString &step : steps) {
            const QString kind = step.section('@', 0, 0);
            const int minutes = step.section('@', 1).section(':', 0, 0).toInt();
            const bool goes = step.section(':', 1) == "gone";
            clock.set(start.addSecs(minutes * 60));
            c.clearReports();
            if (kind == "timer")
                c.cycle.timerFetch();
            else
                c.cycle.manualFetch();
            QCOMPARE(c.files(), goes ? rest : all);
            QCOMPARE(c.removed, goes ? gone : QStringList());
            QCOMPARE(c.trashed(), goes ? gone : QStringList());
            // While held, the list still shows them: they may be the store's.
            if (!goes)
                QVERIFY(QFile::exists(QDir(c.folder()).filePath(".removal-hold.txt")));
            if (kind == "manual" && askable)
                ++asked;
            if (goes)
                break;
        }
        QCOMPARE(c.prompt.texts("confirmWarning").size(), asked);
        if (asked > 0)
            QCOMPARE(c.prompt.texts("confirmWarning").first(),
                     FetchCycle::massRemovalQuestion(gone.size(), all.size()));
        QVERIFY(!QFile::exists(QDir(c.folder()).filePath(".removal-hold.txt")));
        QVERIFY(sb->resetTree());
    }

    // A publication of another store of the customer (left by a run as that
    // store) is not this store's: the next cycle moves it to the trash.
    void otherStoresPublicationsGo()
    {
        SandboxFixture *sb = sandbox(FtpTestServer::Proftpd);
        QVERIFY(sb);
        Client c(sb->deployment(), storeCase(QStringLiteral("1002")));
        QVERIFY(c.signIn());
        c.cycle.fetchAfterInstallation();
        const QStringList of1002 = c.files();
        const StoreCase own = storeCase(QStringLiteral("1001"));
        const QStringList of1001 = meantFor(*sb, own);
        QStringList foreign;
        for (const QString &f : of1002) {
            if (!of1001.contains(f))
                foreign << f;
        }
        QVERIFY(!foreign.isEmpty());

        Client o(sb->deployment(), own);
        o.ctx.state.dataFolder = c.ctx.state.dataFolder; // the same installation folder
        QVERIFY(o.signIn());
        o.cycle.timerFetch();
        QCOMPARE(o.files(), of1001);
        QCOMPARE(o.removed, foreign);
        QCOMPARE(o.trashed(), foreign);
    }

    // The server drops both connections halfway through a file, at every
    // file: the cycle goes on with the next mask on a new logon, never on the
    // closed session, fails those files and keeps everything it had.
    void droppedConnectionMidDownload()
    {
        SandboxFixture *sb = sandbox(FtpTestServer::Proftpd);
        QVERIFY(sb);
        Client c(sb->deployment(), storeCase(QStringLiteral("1001")));
        QVERIFY(c.signIn());
        c.cycle.fetchAfterInstallation();
        const QStringList all = c.files();
        // One publication of every store of the country and one of a group:
        // two masks, each with a file to fetch again.
        QStringList again;
        for (const SandboxFixture::Publication &p : sb->publicationsIn(kCid, QStringLiteral("0046"))) {
            const QString local = p.fileName().toLower();
            const bool everyStore = p.fields[0] == "!" && p.fields[1] == "!" && p.fields[2] == "!";
            const bool group = p.fields[0].toLower() == "kedja";
            if (!all.contains(local) || (!everyStore && !group))
                continue;
            if (std::none_of(again.begin(), again.end(),
                             [&](const QString &a) { return a.startsWith(local.section('_', 0, 0) + '_'); }))
                again << local;
        }
        QCOMPARE(again.size(), 2);
        for (const QString &a : qAsConst(again))
            QVERIFY(QFile::remove(QDir(c.folder()).filePath(a)));
        QHash<QString, qint64> before = stamps(c.folder());

        FtpTestServer::Faults faults;
        faults.dropAfterBytes = 1000;
        FtpTestServer faulty(FtpTestServer::Pyftpdlib);
        QVERIFY2(c.useFaultyServer(faulty, sb->ftpRoot(), faults), qPrintable(faulty.errorString()));

        c.cycle.timerFetch();
        QCOMPARE(c.cycle.failedTransfers(), 2);
        QVERIFY(!c.cycle.result().lastFailure.isEmpty());
        QVERIFY(c.removed.isEmpty());
        QHash<QString, qint64> after = stamps(c.folder());
        after.remove(".server-names.txt");
        before.remove(".server-names.txt");
        QCOMPARE(after, before); // no half file, nothing else touched
        QVERIFY(!c.cycle.running());
        faulty.stop();
    }

    // A server that stops answering costs one file's tries, not every
    // file's of every mask: the rest of the cycle is skipped and says why.
    void silentServerEndsCycleEarly()
    {
        SandboxFixture *sb = sandbox(FtpTestServer::Proftpd);
        QVERIFY(sb);
        Client c(sb->deployment(), storeCase(QStringLiteral("1001")));
        QVERIFY(c.signIn());
        FtpTestServer::Faults faults;
        faults.stallOn = QStringLiteral("RETR");
        FtpTestServer faulty(FtpTestServer::Pyftpdlib);
        QVERIFY2(c.useFaultyServer(faulty, sb->ftpRoot(), faults), qPrintable(faulty.errorString()));
        FtpTransferService::Timing t = c.transfer.timing();
        t.openTimeoutMs = 300;
        c.transfer.setTiming(t);

        QSignalSpy started(&c.transfer, &FtpTransferService::transferStarted);
        c.cycle.timerFetch();
        QCOMPARE(started.count(), 1);
        QCOMPARE(c.cycle.failedTransfers(), 1);
        QVERIFY2(c.cycle.result().lastFailure.startsWith("The server stopped answering"),
                 qPrintable(c.cycle.result().lastFailure));
        QVERIFY(c.files().isEmpty());
        faulty.stop();
    }

    // A whole cycle, every mask and group, the removal check and the clearing
    // of print marks, goes over one logon, and the country folder is listed
    // once; the cycle counts the same as the server.
    void oneLogonPerCycle_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::addColumn<int>("missing"); // local publications deleted before the cycle
        QTest::newRow("timer, nothing new") << false << 0;
        QTest::newRow("timer, three to fetch again") << false << 3;
        QTest::newRow("manual, with the clearing of marks") << true << 2;
    }
    void oneLogonPerCycle()
    {
        QFETCH(bool, manual);
        QFETCH(int, missing);
        SandboxFixture *sb = sandbox(FtpTestServer::Proftpd);
        QVERIFY(sb);
        Client c(sb->deployment(), storeCase(QStringLiteral("1001")));
        QVERIFY(c.signIn());
        QTemporaryDir logDir;
        const QString log = logDir.filePath(QStringLiteral("commands.log"));
        FtpTestServer counting(FtpTestServer::Pyftpdlib);
        counting.setRootFolder(sb->ftpRoot());
        counting.setCredentials(QStringLiteral("lmv"), QStringLiteral("secret"));
        FtpTestServer::Faults faults;
        faults.commandLog = log;
        counting.setFaults(faults);
        QVERIFY2(counting.start(), qPrintable(counting.errorString()));
        c.ctx.state.ftpHost = counting.host();
        c.ctx.state.ftpUsername = counting.user();
        c.ctx.state.ftpPassword = counting.password();
        c.useFtpPort(counting.port());
        c.cycle.fetchAfterInstallation();
        const QStringList all = c.files();
        QVERIFY(all.size() > missing);
        QStringList gone;
        for (int i = 0; i < missing; ++i) {
            gone << all.at(i * 2);
            QVERIFY(QFile::remove(LocalPaths::join(c.folder(), gone.last())));
        }
        QVERIFY(QFile::resize(log, 0));
        c.clearReports();

        if (manual)
            c.cycle.manualFetch();
        else
            c.cycle.timerFetch();
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QList<QByteArray> verbs = f.readAll().split('\n');
        // The log also notes how much each RETR sent: no command of ours.
        verbs.erase(std::remove_if(verbs.begin(), verbs.end(),
                                   [](const QByteArray &v) { return v.startsWith("SENT "); }),
                    verbs.end());
        QCOMPARE(verbs.count("PASS"), 1);
        QCOMPARE(verbs.count("MLSD") + verbs.count("LIST"), manual ? 2 : 1); // the marks' folder too
        QCOMPARE(c.cycle.result().logons, 1);
        QCOMPARE(c.cycle.result().commands, int(verbs.size()) - 1); // a last empty line
        QCOMPARE(c.cycle.failedTransfers(), 0);
        gone.sort(Qt::CaseInsensitive);
        QCOMPARE(c.fetched, gone);
        QCOMPARE(c.files(), all);
        QVERIFY(!c.transfer.queryOpen());
        counting.stop();
    }

    // The window: a tick with pages selected does nothing, one without fetches.
    void tickWithSelectedPagesDoesNothing()
    {
        SandboxFixture *sb = sandbox(FtpTestServer::Proftpd);
        QVERIFY(sb);
        Window w(sb->deployment());
        QVERIFY(w.start());
        QSignalSpy cycles(w.fetch(), &FetchController::cycleFinished);
        QTest::mouseClick(w.form->fetchButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(cycles.count(), 1, 120000);
        QVERIFY(w.waitIdle());
        PdfView *viewer = w.form->viewer;
        QVERIFY(viewer->pageCount() > 0);

        PdfThumbnailBar *bar = viewer->thumbnailBar();
        QTest::mouseClick(bar->viewport(), Qt::LeftButton, Qt::NoModifier,
                          bar->thumbRectInViewport(0).center());
        QCOMPARE(viewer->selectedPageCount(), 1);

        QSignalSpy started(w.engine(), &Engine::transferStarted);
        tick(w.form->fetchTimer);
        QVERIFY(!w.fetch()->running());
        QVERIFY(!w.engine()->busy());

        QTest::mouseClick(bar->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          bar->thumbRectInViewport(0).center());
        QCOMPARE(viewer->selectedPageCount(), 0);
        tick(w.form->fetchTimer);
        QVERIFY(w.fetch()->running());
        QTRY_COMPARE_WITH_TIMEOUT(cycles.count(), 2, 120000);
        QVERIFY(w.waitIdle());
        QVERIFY(started.count() >= 5 + 2);
        QVERIFY(!TestFiles::entries(w.folder()).isEmpty());
        QVERIFY(w.form->fetchButton->isEnabled());
        QVERIFY(w.form->busyBar->isHidden());
        QCOMPARE(w.form->statusText->text(), QString());
        QVERIFY(w.prompt.texts(QStringLiteral("error")).isEmpty());
    }

    // The timer's pace: a cycle that cannot reach the server puts the next
    // automatic one two intervals on (the activity log says when), one that
    // reaches it brings back the normal interval; every cycle is recorded.
    void timerBacksOffWhileServerUnreachable()
    {
        SandboxFixture *sb = sandbox(FtpTestServer::Proftpd);
        QVERIFY(sb);
        Window w(sb->deployment());
        const qint64 interval = 15 * 60000;
        w.ctx.state.fetchIntervalMs = uint32_t(interval);
        QVERIFY(w.start());
        QVERIFY(w.form->fetchTimer->isActive());
        QVERIFY(w.fetch()->scheduledDelayMs() <= interval + interval / PollTiming::JitterDivisor);
        QSignalSpy cycles(w.fetch(), &FetchController::cycleFinished);
        auto nextTries = [&] {
            return w.ctx.activityLog.lines().filter(QStringLiteral("Next automatic fetch due"));
        };

        const QString port = w.ctx.state.ftpPort;
        QTcpServer closed; // a port nobody answers on once closed
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        w.ctx.state.ftpPort = QString::number(closed.serverPort());
        closed.close();
        tick(w.form->fetchTimer);
        QTRY_COMPARE_WITH_TIMEOUT(cycles.count(), 1, 120000);
        QVERIFY(w.waitIdle());
        // The tick came off the store's slot: the store's slot at least one
        // and a half intervals on (one interval more than normal), plus the random part.
        const qint64 jitter = interval / PollTiming::JitterDivisor;
        QVERIFY2(w.fetch()->scheduledDelayMs() > interval + interval / 2 &&
                     w.fetch()->scheduledDelayMs() <= 2 * interval + interval / 2 + jitter,
                 qPrintable(QString::number(w.fetch()->scheduledDelayMs())));
        QVERIFY2(nextTries().last().contains(
                     QStringLiteral("could not be reached (1 time(s) in a row), waiting 2")),
                 qPrintable(nextTries().last()));
        QCOMPARE(FetchRecord::load(w.ctx.state.dataFolder).failuresInRow, 1);

        w.ctx.state.ftpPort = port;
        w.prompt.shown.clear();
        tick(w.form->fetchTimer);
        QTRY_COMPARE_WITH_TIMEOUT(cycles.count(), 2, 120000);
        QVERIFY(w.waitIdle());
        QVERIFY(w.prompt.texts(QStringLiteral("error")).isEmpty());
        QVERIFY2(w.fetch()->scheduledDelayMs() > interval / 2 &&
                     w.fetch()->scheduledDelayMs() <= interval + interval / 2 + jitter,
                 qPrintable(QString::number(w.fetch()->scheduledDelayMs())));
        QVERIFY(!nextTries().last().contains(QStringLiteral("could not be reached")));
        const FetchRecord record = FetchRecord::load(w.ctx.state.dataFolder);
        QCOMPARE(record.failuresInRow, 0);
        QVERIFY(record.lastSucceeded);
        QCOMPARE(record.lastKind, QStringLiteral("timer"));
    }

    // The fetch button: the status line names the file being fetched; a tick
    // while the marks are cleared waits for the end of the manual fetch; the
    // button and the busy bar come back also after a failed cycle.
    void fetchButton()
    {
        SandboxFixture *sb = sandbox(FtpTestServer::Proftpd);
        QVERIFY(sb);
        Window w(sb->deployment());
        QVERIFY(w.start());
        QSignalSpy cycles(w.fetch(), &FetchController::cycleFinished);
        int phase = int(FetchCycle::Phase::Idle);
        connect(w.engine(), &Engine::cyclePhase, this, [&](int p) { phase = p; });

        QStringList progressTexts;
        connect(w.engine(), &Engine::downloadProgress, this,
                [&] { progressTexts << w.form->statusText->text(); });
        int ticksDuringClearing = 0;
        bool buttonDisabledWhileClearing = true;
        QList<int> startedIn;
        connect(w.engine(), &Engine::transferStarted, this, [&] {
            startedIn << phase;
            if (phase == int(FetchCycle::Phase::Clearing)) {
                buttonDisabledWhileClearing =
                    buttonDisabledWhileClearing && !w.form->fetchButton->isEnabled();
                if (ticksDuringClearing++ == 0)
                    tick(w.form->fetchTimer);
            }
        });

        // A mark of a publication the folder does not hold, written a moment
        // ago: the clearing has something to send (an unchanged mark file is
        // not sent again), and sends it although the server's copy looks
        // current by its time stamp.
        const QString marksOnServer = sb->ftpRoot() + QLatin1Char('/') +
                                      ServerLayout::registerUploadFolder(w.ctx.state.publicationPath) +
                                      ServerLayout::printMarkFileName(w.ctx.state);
        QDir().mkpath(QFileInfo(marksOnServer).absolutePath());
        {
            QFile marks(marksOnServer);
            QVERIFY(marks.open(QIODevice::Append));
            marks.write("no-longer-here.pdf\r\n");
        }
        QTest::mouseClick(w.form->fetchButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(cycles.count(), 1, 120000);
        QVERIFY(!TestFiles::read(marksOnServer).contains("no-longer-here.pdf"));
        QVERIFY(!progressTexts.isEmpty());
        QVERIFY2(progressTexts.first().startsWith(QStringLiteral("Hämtar ")),
                 qPrintable(progressTexts.first()));
        QVERIFY(progressTexts.first().endsWith(QLatin1Char('%')));
        QVERIFY(ticksDuringClearing > 0);
        QVERIFY(buttonDisabledWhileClearing);
        const int manual = startedIn.size();
        // The tick runs once the manual fetch has ended, as a timer fetch.
        QTRY_COMPARE_WITH_TIMEOUT(cycles.count(), 2, 120000);
        QVERIFY(w.waitIdle());
        QVERIFY(startedIn.size() >= manual + 5 + 2);
        QVERIFY(!startedIn.mid(manual).contains(int(FetchCycle::Phase::Clearing)));
        QVERIFY(w.form->fetchButton->isEnabled());
        QVERIFY(w.form->busyBar->isHidden());
        QCOMPARE(w.form->statusText->text(), QString());

        // The server cannot be reached: the error box, and the window as before.
        w.ctx.state.ftpPort = QString::number(1);
        QTest::mouseClick(w.form->fetchButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(cycles.count(), 3, 120000);
        QVERIFY(w.waitIdle());
        QCOMPARE(w.prompt.texts(QStringLiteral("error")).size(), 1);
        QVERIFY(w.form->fetchButton->isEnabled());
        QVERIFY(w.form->busyBar->isHidden());
        QVERIFY(!w.fetch()->running());
        QVERIFY2(w.form->fetchTimeLine->text().contains(QStringLiteral("servern svarade inte")),
                 qPrintable(w.form->fetchTimeLine->text()));
    }
};

QTEST_MAIN(tst_FetchCycle)
#include "tst_fetchcycle.moc"
