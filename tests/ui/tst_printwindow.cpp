// Printing from the real main window, offscreen, against the sandbox (its
// databases and FTP server) and the CUPS queue of the "cups" fixture: marked
// pages and the whole document printed, the record, the print marks on the
// server and the list afterwards; a cancelled dialog and a refused insert.

#include "CupsTestQueue.h"
#include "PrintTestPdf.h"
#include "SandboxFixture.h"
#include "ScriptedPrompt.h"
#include "TestFiles.h"
#include "TestPrintSeam.h"
#include "TestProgram.h"
#include "base/AppContext.h"
#include "base/HandlerGuard.h"
#include "ftp/FtpTransferService.h"
#include "session/FtpPrintMarkTransport.h"
#include "session/PrintJournal.h"
#include "ui/MainWindow.h"
#include "ui/PdfPrinter.h"
#include "ui/PrintCommands.h"
#include "ui/PublicationListView.h"
#include "ui/TrackSelector.h"
#include "viewer/PdfThumbnailBar.h"
#include "viewer/PdfView.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

const QString Cid = QString::fromLatin1(SandboxFixture::CustomerId);
const QString Store = QString::fromLatin1(SandboxFixture::StoreCentrum);
const QDate Today(2024, 3, 15);
const QDateTime Now(Today, QTime(10, 20, 30));
const QString Marked = QStringLiteral("      ");
// Nine pages, current on Today, of the sandbox's customer and kind.
const QString PubName =
    QStringLiteral("!_!_!_0046_utskrift_20240301_20240331_") + Cid + QStringLiteral("_standard_.pdf");

class RecordingStatus : public StatusLine
{
public:
    bool showStatus(const QString &Text, bool Pg) override
    {
        log << Text;
        return inner ? inner->showStatus(Text, Pg) : true;
    }
    StatusLine *inner = nullptr;
    QStringList log;
};

} // namespace

class tst_PrintWindow : public QObject
{
    Q_OBJECT

private:
    struct Program : TestProgram
    {
        Program(const Deployment &deploy) : TestProgram(deploy, {Cid, Store}) {}
        FixedClock clock{Now};
        RecordingStatus status;
        TestPrintSeam seam;

        QTableWidget *grid() const { return form->publicationGrid; }
        PdfView *viewer() const { return form->viewer; }
        bool printingEnabled() const
        {
            return form->printButton->isEnabled() && form->printAction->isEnabled();
        }
        QString pdfFolder() const { return home.filePath(QStringLiteral("pdf_") + Cid); }
        QString localName() const { return PubName.toLower(); }
        int row() const
        {
            for (int r = 1; r < grid()->rowCount(); ++r) {
                if (grid()->item(r, PublicationListView::ColName)->text() == QLatin1String("utskrift"))
                    return r;
            }
            return -1;
        }
    };

    std::unique_ptr<Program> start();
    static void selectRow(Program &p);
    static void markPage(Program &p, int page); // 1-based, adds to the marked pages
    QString serverMarks() const
    {
        return m_sandbox.ftpRoot() + QStringLiteral("/%1/%2/reg/p_%3_%1.txt")
                                         .arg(Cid, QString::fromLatin1(SandboxFixture::Country), Store);
    }
    QByteArray serverMarkBytes() const;
    QList<QVariantMap> records();

    SandboxFixture m_sandbox;
    CupsTestQueue m_cups;
    bool m_haveCups = false;
    QString m_noCups;
    QTemporaryDir m_dir;
    QString m_pub;

private slots:
    void initTestCase();
    void init();
    void markedPagesPrintedAndRecorded();
    void wholeDocumentFromMenu();
    void cancelledDialogLeavesNothing();
    void refusedInsertJournaled();
    void serverFileSize();
    void printOnPartnerTrack();
    void printAgainFromRowMenu();
};

void tst_PrintWindow::initTestCase()
{
    m_haveCups = m_cups.open(&m_noCups);
    QVERIFY(m_dir.isValid());
    m_pub = m_dir.filePath(QStringLiteral("nine.pdf"));
    QVERIFY(PrintTestPdf::write(m_pub, 9));
    QVERIFY2(m_sandbox.start(QStringLiteral("printwindow"), Today), qPrintable(m_sandbox.errorString()));
}

void tst_PrintWindow::init()
{
    QVERIFY(m_sandbox.resetTree());
    // As on a real server, its marks are older than a print made now; an
    // upload replaces only an older file.
    QFile marks(serverMarks());
    QVERIFY(marks.open(QIODevice::ReadWrite));
    QVERIFY(marks.setFileTime(Now.addDays(-1), QFileDevice::FileModificationTime));
    QVERIFY(m_sandbox.db().exec(TestDatabase::Store, QStringLiteral("DELETE FROM Lumivara_AddPrint")));
}

// Store 1001 installed, started with its ids, the nine-page publication in
// its publication folder; the publication's row selected.
std::unique_ptr<tst_PrintWindow::Program> tst_PrintWindow::start()
{
    auto p = std::make_unique<Program>(m_sandbox.deployment());
    if (!p->writeSettings(Cid, Store, QString::fromLatin1(SandboxFixture::Country)))
        return nullptr;
    QDir().mkpath(p->pdfFolder());
    if (!QFile::copy(m_pub, p->pdfFolder() + QLatin1Char('/') + p->localName()))
        return nullptr;

    p->ctx.clock = &p->clock;
    if (!p->create())
        return nullptr;
    p->status.inner = p->form.get();
    p->ctx.status = &p->status;
    p->form->resize(1400, 900);
    p->activate();
    if (p->ended() || !p->prompt.shown.isEmpty()) {
        qWarning() << "activation failed:" << p->prompt.texts(QStringLiteral("error"));
        return nullptr;
    }
    if (!p->form->printing())
        return nullptr;
    p->seam.queue = m_cups.queue();
    p->form->printing()->printer().setDialogSeam(&p->seam);
    p->form->printing()->printer().setMaxRenderDpi(150);
    selectRow(*p);
    if (QTest::currentTestFailed())
        return nullptr;
    return p;
}

void tst_PrintWindow::selectRow(Program &p)
{
    const int r = p.row();
    QVERIFY(r > 0);
    const QRect cell = p.grid()->visualRect(p.grid()->model()->index(r, PublicationListView::ColName));
    QTest::mouseClick(p.grid()->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(p.grid()->currentRow(), r);
    // The publication of the customer in use.
    QCOMPARE(QFileInfo(p.viewer()->fileName()).fileName(),
             p.localName().replace(Cid, p.ctx.state.customerId));
    QCOMPARE(p.viewer()->pageCount(), 9);
    QVERIFY(p.printingEnabled());
}

void tst_PrintWindow::markPage(Program &p, int page)
{
    PdfThumbnailBar *bar = p.viewer()->thumbnailBar();
    QRect r = bar->thumbRectInViewport(page - 1);
    if (!bar->viewport()->rect().contains(r.center())) {
        bar->verticalScrollBar()->setValue(bar->verticalScrollBar()->value() + r.top());
        r = bar->thumbRectInViewport(page - 1);
    }
    QVERIFY(bar->viewport()->rect().contains(r.center()));
    QTest::mouseClick(bar->viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
}

QByteArray tst_PrintWindow::serverMarkBytes() const
{
    return TestFiles::read(serverMarks());
}

QList<QVariantMap> tst_PrintWindow::records()
{
    return m_sandbox.db().rows(TestDatabase::Store,
                               QStringLiteral("SELECT * FROM Lumivara_AddPrint ORDER BY AP_ID"));
}

// Pages 2, 5 and 7 marked in the viewer, then the print button: those three
// pages come out of the queue in document order; the row, the server's
// print marks and the list show the print.
void tst_PrintWindow::markedPagesPrintedAndRecorded()
{
    REQUIRE_CUPS();
    auto p = start();
    QVERIFY(p);
    for (int page : {7, 2, 5}) {
        markPage(*p, page);
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(p->viewer()->selectedPages(), (QList<int>{1, 4, 6}));
    const QByteArray marksBefore = serverMarkBytes();
    QVERIFY(marksBefore != "<missing>");
    QVERIFY(!marksBefore.contains(p->localName().toLatin1()));
    const QStringList before = m_cups.outputs();
    const int rebuilds = int(p->status.log.count(QStringLiteral("Kontrollerar utskriftsmarkeringar. 1")));

    QTest::mouseClick(p->form->printButton, Qt::LeftButton);

    QVERIFY(p->waitIdle()); // the record runs on the engine

    QVERIFY2(p->prompt.shown.isEmpty(),
             qPrintable(p->prompt.texts(QStringLiteral("error")).join(QLatin1Char('\n'))));
    QCOMPARE(p->seam.setups, 1);
    QCOMPARE(p->seam.dialogs, 0);
    const QString pdf = m_cups.waitForNewOutput(before);
    QVERIFY2(!pdf.isEmpty(), "no PDF came out of the queue");
    QCOMPARE(PrintTestPdf::pagesOf(pdf), (QList<int>{2, 5, 7}));

    const QList<QVariantMap> rows = records();
    QCOMPARE(rows.size(), 1);
    const QVariantMap &r = rows.first();
    QCOMPARE(r.value(QStringLiteral("AP_CID")).toString(), Cid);
    QCOMPARE(r.value(QStringLiteral("AP_StoreId")).toString(), Store);
    QCOMPARE(r.value(QStringLiteral("AP_StoreName")).toString(), QStringLiteral("Butik Centrum"));
    QCOMPARE(r.value(QStringLiteral("AP_PrintDate")).toDateTime(), Now);
    QCOMPARE(r.value(QStringLiteral("AP_PrintPage")).toString(), QStringLiteral("7,5,2,"));
    QCOMPARE(r.value(QStringLiteral("AP_HolePage")).toInt(), 0);
    QCOMPARE(r.value(QStringLiteral("AP_TotNoPages")).toInt(), 9);
    QCOMPARE(r.value(QStringLiteral("AP_PrintedNoPages")).toInt(), 3);
    QCOMPARE(r.value(QStringLiteral("AP_AddName")).toString(), QStringLiteral("utskrift"));
    QCOMPARE(r.value(QStringLiteral("AP_Country")).toString(), p->ctx.state.country);

    // The server's marks gained one line; the rest is as it was.
    QCOMPARE(serverMarkBytes(), marksBefore + p->localName().toLatin1() + "\r\n");

    // Rebuilt for the same tab, the publication marked; the header row is
    // current and printing waits for a row to be chosen.
    QCOMPARE(p->form->statusTabs->currentIndex(), 1);
    QCOMPARE(p->status.log.count(QStringLiteral("Kontrollerar utskriftsmarkeringar. 1")), rebuilds + 1);
    QVERIFY(p->row() > 0);
    QCOMPARE(p->grid()->item(p->row(), PublicationListView::ColPrinted)->text(), Marked);
    QCOMPARE(p->grid()->currentRow(), 0);
    QVERIFY(!p->printingEnabled());
}

// Nothing marked, the menu item: the print dialog, all nine pages, the
// whole document recorded. Printed twice, listed once.
void tst_PrintWindow::wholeDocumentFromMenu()
{
    REQUIRE_CUPS();
    auto p = start();
    QVERIFY(p);
    const QByteArray marksBefore = serverMarkBytes();
    for (int round = 1; round <= 2; ++round) {
        if (round == 2) {
            // An upload replaces only a server copy older by some seconds.
            QFile marks(serverMarks());
            QVERIFY(marks.open(QIODevice::ReadWrite));
            QVERIFY(marks.setFileTime(Now.addDays(-1), QFileDevice::FileModificationTime));
            selectRow(*p);
        }
        const QStringList before = m_cups.outputs();
        p->form->printAction->trigger();
        QVERIFY(p->waitIdle()); // the record runs on the engine
        QVERIFY2(p->prompt.shown.isEmpty(),
                 qPrintable(p->prompt.texts(QStringLiteral("error")).join(QLatin1Char('\n'))));
        QCOMPARE(p->seam.dialogs, round);
        QCOMPARE(p->seam.lastPageCount, 9);
        const QString pdf = m_cups.waitForNewOutput(before);
        QVERIFY2(!pdf.isEmpty(), "no PDF came out of the queue");
        QCOMPARE(PrintTestPdf::pagesOf(pdf), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    }
    QCOMPARE(p->seam.setups, 0);

    const QList<QVariantMap> rows = records();
    QCOMPARE(rows.size(), 2);
    for (const QVariantMap &r : rows) {
        QCOMPARE(r.value(QStringLiteral("AP_PrintPage")).toString(), QStringLiteral("9"));
        QCOMPARE(r.value(QStringLiteral("AP_HolePage")).toInt(), 1);
        QCOMPARE(r.value(QStringLiteral("AP_TotNoPages")).toInt(), 9);
        QCOMPARE(r.value(QStringLiteral("AP_PrintedNoPages")).toInt(), 9);
        QCOMPARE(r.value(QStringLiteral("AP_AddName")).toString(), QStringLiteral("utskrift"));
    }
    const QByteArray line = p->localName().toLatin1() + "\r\n";
    QCOMPARE(serverMarkBytes(), marksBefore + line + line);
    int listed = 0;
    for (int r = 1; r < p->grid()->rowCount(); ++r)
        listed += p->grid()->item(r, PublicationListView::ColName)->text() == QLatin1String("utskrift");
    QCOMPARE(listed, 1);
    QCOMPARE(p->grid()->item(p->row(), PublicationListView::ColPrinted)->text(), Marked);
}

// Cancelled in the print dialog: no job, no row, no mark, no upload, no rebuild.
void tst_PrintWindow::cancelledDialogLeavesNothing()
{
    REQUIRE_CUPS();
    auto p = start();
    QVERIFY(p);
    const QFileInfo server(serverMarks());
    const QDateTime serverTime = server.lastModified();
    const QByteArray marksBefore = serverMarkBytes();
    const QString local = p->home.filePath(QStringLiteral("reg_%1/p_%2_%1.txt").arg(Cid, Store));
    QFile lf(local);
    QVERIFY(lf.open(QIODevice::ReadOnly));
    const QByteArray localBefore = lf.readAll();
    lf.close();
    const int jobs = m_cups.jobCount();
    const int rebuilds = int(p->status.log.count(QStringLiteral("Kontrollerar utskriftsmarkeringar. 1")));

    p->seam.acceptPrint = false;
    QTest::mouseClick(p->form->printButton, Qt::LeftButton);
    QVERIFY(p->waitIdle()); // the record runs on the engine

    QCOMPARE(p->seam.dialogs, 1);
    QVERIFY(p->prompt.shown.isEmpty());
    QVERIFY(m_cups.waitIdle());
    QCOMPARE(m_cups.jobCount(), jobs);
    QVERIFY(records().isEmpty());
    QVERIFY(lf.open(QIODevice::ReadOnly));
    QCOMPARE(lf.readAll(), localBefore);
    QCOMPARE(serverMarkBytes(), marksBefore);
    QCOMPARE(QFileInfo(serverMarks()).lastModified(), serverTime);
    QCOMPARE(p->status.log.count(QStringLiteral("Kontrollerar utskriftsmarkeringar. 1")), rebuilds);
    QVERIFY(p->printingEnabled());
}

// The database refuses the row: no error box, the print is not reported as
// recorded: the window says it is saved, its row waits in the print journal
// and its mark goes up as usual. The next fetch sends the row, once.
void tst_PrintWindow::refusedInsertJournaled()
{
    REQUIRE_CUPS();
    auto p = start();
    QVERIFY(p);
    const QByteArray marksBefore = serverMarkBytes();
    const int rebuilds = int(p->status.log.count(QStringLiteral("Kontrollerar utskriftsmarkeringar. 1")));
    QVERIFY(m_sandbox.db().exec(
        TestDatabase::Store,
        QStringLiteral("CREATE TRIGGER addprint_refused BEFORE INSERT ON Lumivara_AddPrint FOR EACH ROW "
                       "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'utskriftsregistret stangt'")));
    const QStringList before = m_cups.outputs();
    p->form->printAction->trigger();
    QVERIFY(p->waitIdle()); // the record runs on the engine
    QVERIFY(m_sandbox.db().exec(TestDatabase::Store, QStringLiteral("DROP TRIGGER addprint_refused")));

    QVERIFY2(p->prompt.shown.isEmpty(),
             qPrintable(p->prompt.texts(QStringLiteral("error")).join(QLatin1Char('\n'))));
    QVERIFY(!m_cups.waitForNewOutput(before).isEmpty()); // the print itself was done
    QVERIFY(records().isEmpty());
    QCOMPARE(p->form->statusText->text(),
             QStringLiteral("Utskriften är sparad och skickas när tjänsten svarar."));
    const PrintJournal journal(p->ctx.state.dataFolder);
    QCOMPARE(journal.read().entries.size(), 1);
    QCOMPARE(journal.read().entries.first().publicationName, QStringLiteral("utskrift"));
    QCOMPARE(serverMarkBytes(), marksBefore + p->localName().toLatin1() + "\r\n");
    QCOMPARE(p->status.log.count(QStringLiteral("Kontrollerar utskriftsmarkeringar. 1")), rebuilds + 1);

    p->form->fetchButton->click();
    QVERIFY(p->waitIdle());
    QVERIFY2(p->prompt.shown.isEmpty(),
             qPrintable(p->prompt.texts(QStringLiteral("error")).join(QLatin1Char('\n'))));
    const QList<QVariantMap> rows = records();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(QStringLiteral("AP_AddName")).toString(), QStringLiteral("utskrift"));
    QCOMPARE(rows.first().value(QStringLiteral("AP_PrintDate")).toDateTime(), Now);
    QVERIFY(journal.read().entries.isEmpty());
    // The fetch clears the marks of publications no longer here; this one stays, once.
    QCOMPARE(serverMarkBytes().count(p->localName().toLatin1() + "\r\n"), 1);
}

// What the print flow asks the server before it replaces marks it could not
// fetch: the size of the file, or that there is none.
void tst_PrintWindow::serverFileSize()
{
    auto p = start();
    QVERIFY(p);
    FtpTransferService service(p->ctx);
    FtpPrintMarkTransport transport(service);
    const QString folder =
        QStringLiteral("/%1/%2/reg/").arg(Cid, QString::fromLatin1(SandboxFixture::Country));
    const qint64 size = transport.remoteSize(folder + QFileInfo(serverMarks()).fileName());
    const qint64 missing = transport.remoteSize(folder + QStringLiteral("p_9999_%1.txt").arg(Cid));
    QVERIFY(!service.queryOpen());
    QCOMPARE(size, QFileInfo(serverMarks()).size());
    QCOMPARE(missing, qint64(-1));
}

// Switched to the partner's track: its publication printed is recorded for
// the partner's customer and store, and marked in the partner's marks on
// the server.
void tst_PrintWindow::printOnPartnerTrack()
{
    REQUIRE_CUPS();
    const QString partner = QString::fromLatin1(SandboxFixture::TrackCustomerId);
    const QString partnerStore = QString::fromLatin1(SandboxFixture::TrackStore);
    const QString country = QString::fromLatin1(SandboxFixture::Country);
    auto p = start();
    QVERIFY(p);
    const QString name =
        QStringLiteral("!_!_!_0046_utskrift_20240301_20240331_") + partner + QStringLiteral("_standard_.pdf");
    const QString folder = p->home.filePath(QStringLiteral("pdf_") + partner);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(m_pub, folder + QLatin1Char('/') + name));

    const int index = p->form->trackSelector->findText(partner, Qt::MatchStartsWith);
    QVERIFY(index >= 0);
    QSignalSpy switched(p->form->tracks(), &TrackSelector::switched);
    emit p->form->trackSelector->activated(index);
    QVERIFY(switched.wait(60000));
    QVERIFY(switched.first().first().toBool());
    QVERIFY(p->waitIdle());
    selectRow(*p);

    const QStringList before = m_cups.outputs();
    p->form->printAction->trigger();
    QVERIFY(p->waitIdle());
    QVERIFY2(p->prompt.shown.isEmpty(),
             qPrintable(p->prompt.texts(QStringLiteral("error")).join(QLatin1Char('\n'))));
    QVERIFY2(!m_cups.waitForNewOutput(before).isEmpty(), "no PDF came out of the queue");

    const QList<QVariantMap> rows = records();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(QStringLiteral("AP_CID")).toString(), partner);
    QCOMPARE(rows.first().value(QStringLiteral("AP_StoreId")).toString(), partnerStore);
    QCOMPARE(rows.first().value(QStringLiteral("AP_StoreName")).toString(),
             QStringLiteral("Partnerbutik Centrum"));
    QFile marks(m_sandbox.ftpRoot() +
                QStringLiteral("/%1/%2/reg/p_%3_%1.txt").arg(partner, country, partnerStore));
    QVERIFY(marks.open(QIODevice::ReadOnly));
    QVERIFY(marks.readAll().contains(name.toLower().toLatin1() + "\r\n"));
    QCOMPARE(p->grid()->item(p->row(), PublicationListView::ColPrinted)->text(), Marked);
}

QTEST_MAIN(tst_PrintWindow)
#include "tst_printwindow.moc"

// Printed once with pages marked: the row's menu prints the same pages of
// the same publication again in one step (no dialog), recorded again.
void tst_PrintWindow::printAgainFromRowMenu()
{
    REQUIRE_CUPS();
    auto p = start();
    QVERIFY(p);
    QVERIFY(!p->form->gridMenu(p->row())); // nothing printed yet: nothing to offer
    for (int page : {7, 2, 5}) {
        markPage(*p, page);
        if (QTest::currentTestFailed())
            return;
    }
    QTest::mouseClick(p->form->printButton, Qt::LeftButton);
    QVERIFY(p->waitIdle());
    QTRY_COMPARE_WITH_TIMEOUT(records().size(), 1, 60000);
    QVERIFY(m_cups.waitIdle());
    QCOMPARE(p->seam.setups, 1);

    const int row = p->row();
    QVERIFY(row > 0);
    std::unique_ptr<QMenu> menu(p->form->gridMenu(row));
    QVERIFY(menu);
    QAction *again = menu->findChild<QAction *>(QStringLiteral("printAgainAction"));
    QVERIFY(again);
    QCOMPARE(again->text(), QStringLiteral("Skriv ut samma sidor igen (2, 5, 7)"));
    const QStringList before = m_cups.outputs();
    again->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(records().size(), 2, 120000);
    QVERIFY(p->waitIdle());
    QCOMPARE(p->seam.setups, 1); // no dialog the second time
    QCOMPARE(p->seam.dialogs, 0);
    const QList<QVariantMap> rows = records();
    QCOMPARE(rows.at(1).value(QStringLiteral("AP_PrintPage")).toString(), QStringLiteral("7,5,2,"));
    QCOMPARE(rows.at(1).value(QStringLiteral("AP_AddName")).toString(), QStringLiteral("utskrift"));
    const QString pdf = m_cups.waitForNewOutput(before);
    QVERIFY2(!pdf.isEmpty(), "the print again did not come out");
    QCOMPARE(PrintTestPdf::pagesOf(pdf), (QList<int>{2, 5, 7}));
    QVERIFY2(p->prompt.shown.isEmpty(),
             qPrintable(p->prompt.texts(QStringLiteral("warning")).join(QLatin1Char('\n'))));
}
