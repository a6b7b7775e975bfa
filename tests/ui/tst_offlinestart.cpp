// A start while the databases cannot be reached, with the real main window
// offscreen against the sandbox: its databases behind a relay whose port is
// closed (and opened again), its FTP server and the CUPS queue of the "cups"
// fixture. The error box offers to go on only to an installation activated
// before; going on shows the publications on disk in all three tabs, the
// banner, and prints; when the databases answer again, the fetch button or a
// tick signs in, the banner goes and the fetch cycle runs.

#include "CupsTestQueue.h"
#include "DelayingRelay.h"
#include "PrintTestPdf.h"
#include "SandboxFixture.h"
#include "ScriptedPrompt.h"
#include "TestFiles.h"
#include "TestPrintSeam.h"
#include "TestProgram.h"
#include "base/AppContext.h"
#include "session/DescriptionCopies.h"
#include "session/LastFetch.h"
#include "session/StoreSession.h"
#include "ui/FetchController.h"
#include "ui/MainWindow.h"
#include "ui/OfflineBanner.h"
#include "ui/PdfPrinter.h"
#include "ui/PrintCommands.h"
#include "store/PublicationList.h"
#include "ui/PublicationListView.h"
#include "viewer/PdfView.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

const QString Cid = QString::fromLatin1(SandboxFixture::CustomerId);
const QString Store = QString::fromLatin1(SandboxFixture::StoreCentrum);
const QString Country = QString::fromLatin1(SandboxFixture::Country);
const QDate Today(2024, 3, 15);
const QDateTime Now(Today, QTime(10, 20, 30));
// Nine pages, current on Today, of the sandbox's customer.
const QString PrintName =
    QStringLiteral("!_!_!_0046_utskrift_20240301_20240331_") + Cid + QStringLiteral("_affisch_.pdf");
const char *const GoOn = "Fortsätt utan anslutning";
// What the database driver says of a closed port.
const QString DriverText = QStringLiteral("Can't connect to server on '127.0.0.1'");
// A publication with a description in the sandbox's print table.
const QString Described =
    QStringLiteral("!_!_!_0046_sortiment_20200101_20991231_") + Cid + QStringLiteral("_standard_.pdf");

} // namespace

class tst_OfflineStart : public QObject
{
    Q_OBJECT

private:
    struct Program : TestProgram
    {
        explicit Program(const Deployment &deploy) : TestProgram(deploy) { ctx.clock = &clock; }
        FixedClock clock{Now};
        TestPrintSeam seam;

        QString pdfFolder() const { return home.filePath(QStringLiteral("pdf_") + Cid); }
        QString regFolder() const { return home.filePath(QStringLiteral("reg_") + Cid); }
        QString offlineFolder() const { return home.filePath(QStringLiteral("offline_") + Cid); }
        OfflineBanner *banner() const { return form->offlineBanner; }
        StoreSession::Phase phase() const { return form->session()->snapshot().phase; }
        // The local file names the grid lists, " *" after a printed one.
        QStringList listed() const
        {
            QStringList names;
            QTableWidget *g = form->publicationGrid;
            for (int r = 1; r < g->rowCount(); ++r) {
                const bool printed =
                    g->item(r, PublicationListView::ColPrinted)->text() == PublicationList::PrintedMarker();
                names << g->item(r, PublicationListView::ColFile)->text().toLower() +
                             (printed ? QStringLiteral(" *") : QString());
            }
            names.sort();
            return names;
        }
    };

    // An installation: with settings, its identity; with publications, the
    // customer's sandbox publications and PrintName in its publication folder.
    std::unique_ptr<Program> program(bool settings, bool publications);
    // Goes on without a connection and runs the first activation.
    std::unique_ptr<Program> startOffline();
    Deployment deployment() const
    {
        Deployment d = m_sandbox.deployment();
        d.dbPort = m_relay->port();
        return d;
    }
    QString serverMarks() const
    {
        return m_sandbox.ftpRoot() + QStringLiteral("/%1/%2/reg/p_%3_%1.txt").arg(Cid, Country, Store);
    }

    SandboxFixture m_sandbox;
    std::unique_ptr<DelayingRelay> m_relay;
    CupsTestQueue m_cups;
    bool m_haveCups = false;
    QString m_noCups;
    QTemporaryDir m_dir;
    QString m_pub;

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void endsWithoutAnEarlierActivation_data();
    void endsWithoutAnEarlierActivation();
    void boxOffersToGoOnAndEndsByDefault();
    void goesOnFromLocalDataAndSignsInWhenBack_data();
    void goesOnFromLocalDataAndSignsInWhenBack();
    void requestsNeedingTheServiceFailAtOnce();
};

void tst_OfflineStart::initTestCase()
{
    m_haveCups = m_cups.open(&m_noCups);
    QVERIFY(m_dir.isValid());
    m_pub = m_dir.filePath(QStringLiteral("nine.pdf"));
    QVERIFY(PrintTestPdf::write(m_pub, 9));
    QVERIFY2(m_sandbox.start(QStringLiteral("offlinestart"), Today), qPrintable(m_sandbox.errorString()));
    m_relay = std::make_unique<DelayingRelay>(m_sandbox.db().host(), quint16(m_sandbox.db().port()));
    QVERIFY2(m_relay->start(), qPrintable(m_relay->errorString()));
}

void tst_OfflineStart::init()
{
    QVERIFY(m_sandbox.resetTree());
    QFile marks(serverMarks());
    QVERIFY(marks.open(QIODevice::ReadWrite));
    QVERIFY(marks.setFileTime(Now.addDays(-1), QFileDevice::FileModificationTime));
    QVERIFY(m_sandbox.db().exec(TestDatabase::Store, QStringLiteral("DELETE FROM Lumivara_AddPrint")));
    // The printed publication is on the server too, so a fetch keeps it (and its marks).
    QVERIFY(QFile::copy(m_pub, m_sandbox.ftpRoot() + QStringLiteral("/%1/%2/").arg(Cid, Country) + PrintName));
    // The databases' port closed.
    QVERIFY2(m_relay->setRefusing(true), qPrintable(m_relay->errorString()));
}

void tst_OfflineStart::cleanup()
{
    QVERIFY2(m_relay->setRefusing(false), qPrintable(m_relay->errorString()));
}

std::unique_ptr<tst_OfflineStart::Program> tst_OfflineStart::program(bool settings, bool publications)
{
    auto p = std::make_unique<Program>(deployment());
    if (settings && !p->writeSettings(Cid, Store, Country))
        return nullptr;
    if (publications) {
        // As the first activation left them.
        QDir().mkpath(p->regFolder());
        QDir().mkpath(p->pdfFolder());
        for (const SandboxFixture::Publication &pub : m_sandbox.publicationsIn(Cid, Country)) {
            if (!QFile::copy(m_sandbox.ftpRoot() + QLatin1Char('/') + pub.path,
                             p->pdfFolder() + QLatin1Char('/') + pub.fileName().toLower()))
                return nullptr;
        }
        if (!QFile::copy(m_pub, p->pdfFolder() + QLatin1Char('/') + PrintName.toLower()))
            return nullptr;
    }
    return p;
}

std::unique_ptr<tst_OfflineStart::Program> tst_OfflineStart::startOffline()
{
    auto p = program(true, true);
    if (!p)
        return nullptr;
    p->prompt.choiceAnswers.enqueue(true);
    if (!p->create()) {
        qWarning() << "not created:" << p->createError;
        return nullptr;
    }
    p->form->resize(1400, 900);
    p->activate();
    if (p->ended())
        return nullptr;
    return p;
}

// A first activation (no identity yet), and an identity with nothing on
// disk: the program ends with the driver's text, as it always did.
void tst_OfflineStart::endsWithoutAnEarlierActivation_data()
{
    QTest::addColumn<bool>("settings");
    QTest::addColumn<bool>("publications");
    QTest::newRow("first activation") << false << false;
    QTest::newRow("first activation, publications left on disk") << false << true;
    QTest::newRow("identity, no publications") << true << false;
}

void tst_OfflineStart::endsWithoutAnEarlierActivation()
{
    QFETCH(bool, settings);
    QFETCH(bool, publications);
    auto p = program(settings, publications);
    QVERIFY(p);
    QVERIFY(!p->create());
    QVERIFY2(p->createError.startsWith(QStringLiteral("Kan inte ansluta till databasen. Programmet avslutas.\n\n"
                                                      "Teknisk information: ")),
             qPrintable(p->createError));
    QVERIFY2(p->createError.contains(DriverText), qPrintable(p->createError));
    QVERIFY(p->prompt.texts(QStringLiteral("errorWithChoice")).isEmpty());
}

// The box shows the driver's text and both choices; OK, the default, ends
// the program without a second box.
void tst_OfflineStart::boxOffersToGoOnAndEndsByDefault()
{
    auto p = program(true, true);
    QVERIFY(p);
    QVERIFY(!p->create());
    QCOMPARE(p->createError, QString());
    const QStringList boxes = p->prompt.texts(QStringLiteral("errorWithChoice"));
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes.first().startsWith(QStringLiteral("Kan inte ansluta till databasen. Programmet avslutas.\n\n"
                                                     "Teknisk information: ")),
             qPrintable(boxes.first()));
    QVERIFY2(boxes.first().contains(DriverText), qPrintable(boxes.first()));
    QCOMPARE(p->prompt.lastChoice, QString::fromUtf8(GoOn));
    QCOMPARE(p->prompt.shown.size(), 1);
}

void tst_OfflineStart::goesOnFromLocalDataAndSignsInWhenBack_data()
{
    QTest::addColumn<bool>("byButton"); // else the fetch timer's tick
    QTest::addColumn<bool>("recorded"); // a last successful fetch on disk
    QTest::addColumn<QString>("lastFetchLine");
    QTest::newRow("fetch button, no fetch recorded")
        << true << false << QStringLiteral("Ingen lyckad hämtning av PDF filer är känd på den här datorn.");
    QTest::newRow("timer, fetch recorded")
        << false << true << QStringLiteral("Senaste lyckade hämtning: 2024-03-14 07:12 (4 nya filer).");
}

void tst_OfflineStart::goesOnFromLocalDataAndSignsInWhenBack()
{
    REQUIRE_CUPS();
    QFETCH(bool, byButton);
    QFETCH(bool, recorded);
    QFETCH(QString, lastFetchLine);

    auto p = program(true, true);
    QVERIFY(p);
    if (recorded) {
        QVERIFY(QDir().mkpath(p->offlineFolder()));
        QVERIFY(TestFiles::write(p->offlineFolder() + QStringLiteral("/lastfetch_") + Store + QStringLiteral(".txt"),
                                 "at=2024-03-14T07:12:00\nfetched=4\n"));
    }
    // The print marks as last fetched: one publication the server's copy
    // does not name (the server's may have changed since).
    const QByteArray serverMarkBytes = TestFiles::read(serverMarks()).toLower();
    QString markedOnDisk;
    for (const SandboxFixture::Publication &pub : m_sandbox.publicationsIn(Cid, Country)) {
        if (pub.tab == QLatin1String("ended") && !serverMarkBytes.contains(pub.fileName().toLower().toLatin1()))
            markedOnDisk = pub.fileName().toLower();
    }
    QVERIFY(!markedOnDisk.isEmpty());
    QVERIFY(TestFiles::write(p->regFolder() + QStringLiteral("/p_") + Store + QLatin1Char('_') + Cid +
                                 QStringLiteral(".txt"),
                             markedOnDisk.toLatin1() + "\r\n"));

    p->prompt.choiceAnswers.enqueue(true);
    QVERIFY2(p->create(), qPrintable(p->createError));
    p->form->resize(1400, 900);
    p->activate();
    QVERIFY(!p->ended());
    QCOMPARE(p->prompt.texts(QStringLiteral("errorWithChoice")).size(), 1);
    QVERIFY2(p->prompt.texts(QStringLiteral("error")).isEmpty(),
             qPrintable(p->prompt.texts(QStringLiteral("error")).join(QLatin1Char('\n'))));
    QCOMPARE(p->phase(), StoreSession::Phase::Offline);

    // The banner: since when, and how fresh the disk is.
    QVERIFY(p->banner()->isVisible());
    QCOMPARE(p->banner()->text(),
             QStringLiteral("Ingen anslutning sedan 10:20: utskrifter sparas och skickas när tjänsten svarar\n") +
                 lastFetchLine);

    // No track can be picked: a track's store check needs the service.
    QVERIFY(!p->form->trackSelector->isEnabled());

    // The three tabs from the publication folder; the kinds from the names on disk.
    QTabBar *tabs = p->form->statusTabs;
    QCOMPARE(tabs->count(), 3);
    const QString kind = p->form->kindFilter->currentText();
    QCOMPARE(kind, QStringLiteral("affisch"));
    const char *const tabNames[] = {"upcoming", "current", "ended"};
    for (int t = 0; t < 3; ++t) {
        QStringList expected;
        for (const SandboxFixture::Publication &pub : m_sandbox.publicationsIn(Cid, Country)) {
            if (pub.tab == QLatin1String(tabNames[t]) &&
                (t != 1 || pub.fields.value(8).compare(kind, Qt::CaseInsensitive) == 0))
                expected << pub.fileName().toLower() +
                                (pub.fileName().toLower() == markedOnDisk ? QStringLiteral(" *") : QString());
        }
        if (t == 1)
            expected << PrintName.toLower();
        expected.sort();
        tabs->setCurrentIndex(t);
        QVERIFY(p->waitIdle());
        QCOMPARE(p->listed(), expected);
    }
    QVERIFY(p->prompt.texts(QStringLiteral("error")).isEmpty());

    // Opened and printed from disk, three times: each print comes out, its
    // record waits for the service.
    tabs->setCurrentIndex(1);
    QVERIFY(p->waitIdle());
    QTableWidget *grid = p->form->publicationGrid;
    p->seam.queue = m_cups.queue();
    p->form->printing()->printer().setDialogSeam(&p->seam);
    p->form->printing()->printer().setMaxRenderDpi(150);
    const QByteArray markLine = PrintName.toLower().toLatin1() + "\r\n";
    const int marksBefore = int(TestFiles::read(serverMarks()).count(markLine));
    p->prompt.shown.clear(); // the start's box
    for (int print = 1; print <= 3; ++print) {
        int row = -1;
        for (int r = 1; r < grid->rowCount(); ++r) {
            if (grid->item(r, PublicationListView::ColFile)->text().toLower() == PrintName.toLower())
                row = r;
        }
        QVERIFY(row > 0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, PublicationListView::ColName)).center());
        QCOMPARE(p->form->viewer->pageCount(), 9);
        QVERIFY(p->form->printAction->isEnabled());
        // One print a second, as a clerk would: each is its own row.
        p->clock.set(Now.addSecs(print));
        const QStringList before = m_cups.outputs();
        p->form->printAction->trigger();
        QVERIFY(p->waitIdle());
        const QString pdf = m_cups.waitForNewOutput(before);
        QVERIFY2(!pdf.isEmpty(), "no PDF came out of the queue");
        QCOMPARE(PrintTestPdf::pagesOf(pdf), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
        QVERIFY2(p->prompt.shown.isEmpty(), qPrintable(p->prompt.shown.value(0).kind + QStringLiteral(": ") +
                                                        p->prompt.shown.value(0).text));
    }
    QCOMPARE(p->form->statusText->text(),
             QStringLiteral("Utskriften är sparad och skickas när tjänsten svarar."));
    QCOMPARE(m_sandbox.db().value(TestDatabase::Store, QStringLiteral("SELECT COUNT(*) FROM Lumivara_AddPrint")).toInt(), 0);
    p->clock.set(Now);

    auto tryAgain = [&] {
        if (byButton)
            QTest::mouseClick(p->form->fetchButton, Qt::LeftButton);
        else
            p->form->fetchController()->onTimerStep();
    };

    // Still closed: the try finds nobody, the banner stays, no box.
    QVERIFY(p->form->fetchButton->isEnabled());
    const int connections = m_relay->connections();
    tryAgain();
    QVERIFY(p->waitIdle());
    QCOMPARE(p->phase(), StoreSession::Phase::Offline);
    QVERIFY(p->banner()->isVisible());
    QVERIFY(p->prompt.shown.isEmpty());
    if (byButton)
        QCOMPARE(p->form->statusText->text(), QStringLiteral("Tjänsten svarar fortfarande inte."));

    // The databases answer again: signed in, the banner gone, the cycle run.
    QVERIFY2(m_relay->setRefusing(false), qPrintable(m_relay->errorString()));
    QSignalSpy cycles(p->form->fetchController(), &FetchController::cycleFinished);
    tryAgain();
    QTRY_COMPARE_WITH_TIMEOUT(cycles.count(), 1, 120000);
    QVERIFY(p->waitIdle());
    QVERIFY2(p->prompt.shown.isEmpty(),
             qPrintable(p->prompt.texts(QStringLiteral("error")).join(QLatin1Char('\n'))));
    QCOMPARE(p->phase(), StoreSession::Phase::Idle);
    QVERIFY(!p->banner()->isVisible());
    QVERIFY(m_relay->connections() > connections);
    QVERIFY(p->form->trackSelector->isEnabled());
    QCOMPARE(p->ctx.state.storeName, QStringLiteral("Butik Centrum"));
    QCOMPARE(p->form->kindFilter->count(), 3);
    QCOMPARE(p->form->kindFilter->itemText(0), QStringLiteral("Standard"));
    QVERIFY(p->form->session()->snapshot().lastCycle.has_value());
    // The three prints: exactly three rows, for the signed-in store, and three marks on the server.
    const QList<QVariantMap> rows = m_sandbox.db().rows(
        TestDatabase::Store, QStringLiteral("SELECT * FROM Lumivara_AddPrint ORDER BY AP_PrintDate"));
    QCOMPARE(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(rows.at(i).value(QStringLiteral("AP_PrintDate")).toDateTime(), Now.addSecs(i + 1));
        QCOMPARE(rows.at(i).value(QStringLiteral("AP_StoreId")).toString(), Store);
        QCOMPARE(rows.at(i).value(QStringLiteral("AP_StoreName")).toString(), QStringLiteral("Butik Centrum"));
        QCOMPARE(rows.at(i).value(QStringLiteral("AP_AddName")).toString(), QStringLiteral("utskrift"));
        QCOMPARE(rows.at(i).value(QStringLiteral("AP_TotNoPages")).toInt(), 9);
    }
    QCOMPARE(int(TestFiles::read(serverMarks()).count(markLine)), marksBefore + 3);

    // The cycle is on record for the next start without the service.
    const std::optional<LastFetch> last = LastFetch::read(p->ctx.state);
    QVERIFY(last.has_value());
    QCOMPARE(last->at, Now);

    // A description read now is there for the next time without the service.
    QString description;
    p->form->session()->description(Described, [&](const QString &text) { description = text; });
    QTRY_VERIFY(!description.isEmpty());
    QVERIFY(description.startsWith(QStringLiteral("{\\rtf1")));
    QCOMPARE(DescriptionCopies::read(p->ctx.state, Described), description);
}

// Offline, a request that needs the service ends at once with its box;
// a description is simply not there.
void tst_OfflineStart::requestsNeedingTheServiceFailAtOnce()
{
    auto p = startOffline();
    QVERIFY(p);
    p->prompt.shown.clear();
    // The databases answer by now; offline, nothing asks them until a reconnect.
    QVERIFY2(m_relay->setRefusing(false), qPrintable(m_relay->errorString()));
    const int connections = m_relay->connections();

    bool answered = false, ended = false;
    SetupFields fields;
    p->form->session()->checkCustomer(
        fields, [&](const StoreSession::InstallationCheck &) { answered = true; }, [&] { ended = true; });
    QTRY_VERIFY(ended);
    QVERIFY(!answered);
    QCOMPARE(p->prompt.texts(QStringLiteral("error")), QStringList{StoreSession::unreachableText()});
    QCOMPARE(StoreSession::unreachableText(),
             QStringLiteral("Ingen anslutning till tjänsten. Det här går att göra när tjänsten svarar igen."));

    // A description: its local copy where there is one, else none (and no box).
    QVERIFY(QDir().mkpath(p->offlineFolder() + QStringLiteral("/descriptions")));
    QVERIFY(TestFiles::write(p->offlineFolder() + QStringLiteral("/descriptions/") + Described + QStringLiteral(".txt"),
                             "Kept {\\b text}"));
    for (const QString &name : {Described, PrintName.toLower()}) {
        bool described = false;
        QString description = QStringLiteral("unset");
        p->form->session()->description(name, [&](const QString &text) {
            described = true;
            description = text;
        });
        QTRY_VERIFY(described);
        QCOMPARE(description, name == Described ? QStringLiteral("Kept {\\b text}") : QString());
    }
    QCOMPARE(p->prompt.shown.size(), 1);
    QCOMPARE(m_relay->connections(), connections);
    QCOMPARE(p->phase(), StoreSession::Phase::Offline);
}

QTEST_MAIN(tst_OfflineStart)
#include "tst_offlinestart.moc"
