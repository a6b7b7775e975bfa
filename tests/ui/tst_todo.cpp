// What needs doing, in the real main window offscreen against the sandbox
// (its databases and FTP server), on a fixed day, 2024-03-15: a publication
// published, printed, replaced on the server by another file of the same
// name and fetched again shows "changed since printed" in the grid, in the
// description window and in `--list --todo`; the badges beside the tabs; the
// timeline; the reminder and its desktop notice.

#include "SandboxFixture.h"
#include "ScriptedPrompt.h"
#include "TestProgram.h"
#include "base/AppContext.h"
#include "base/Languages.h"
#include "cli/Headless.h"
#include "session/Engine.h"
#include "session/StoreSession.h"
#include "ui/CampaignTimeline.h"
#include "ui/DescriptionWindow.h"
#include "ui/DesktopNotice.h"
#include "ui/FetchController.h"
#include "ui/MainWindow.h"
#include "ui/PublicationListView.h"
#include "ui/TimelinePanel.h"
#include "ui/TodoReminder.h"
#include "viewer/PdfView.h"

#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <cstdio>

namespace {

// Customer and country are also folder names on the sandbox server: publish() builds its target
// path from them.
const QString Cid = QString::fromLatin1(SandboxFixture::CustomerId);
const QString Store = QString::fromLatin1(SandboxFixture::StoreCentrum);
const QString Country = QString::fromLatin1(SandboxFixture::Country);
// The day the sandbox is set up for and the day the program's clock starts on. The dates in the
// tests are chosen around it.
const QDate Today(2024, 3, 15);

// Stands in for the desktop's notices and answers true to each call. An entry is a pair, title at
// 0 and text at 1, in the order shown.
class RecordingNotice : public DesktopNotice
{
public:
    bool show(const QString &title, const QString &text) override
    {
        shown << QStringList{title, text};
        return true;
    }
    QList<QStringList> shown;
};

} // namespace

// The sandbox with its databases and server is started once, but each test starts a program of its
// own with start(). A test puts files on the server with publish(), brings them in with fetch()
// and reads the grid through rowOf(). Time moves when a test sets the clock, so a new day comes
// exactly where the test wants it.
class tst_Todo : public QObject
{
    Q_OBJECT

private:
    struct Program : TestProgram
    {
        Program(const Deployment &deploy) : TestProgram(deploy, {Cid, Store}) {}
        // Stands still at 09:00 until a test moves it.
        FixedClock clock{QDateTime(Today, QTime(9, 0))};
        RecordingNotice notice;
        QTableWidget *grid() const { return form->publicationGrid; }
        QString pdfFolder() const { return home.filePath(QStringLiteral("pdf_") + Cid); }
    };

    SandboxFixture m_sandbox;
    // Two publications with the same name would share one entry, the later one replacing the
    // earlier.
    QMap<QString, SandboxFixture::Publication> m_byName; // name field, lower case

    std::unique_ptr<Program> start();
    // A publication of the customer's country folder on the server, named
    // like veckoblad but with its own name and days; its content is that of
    // the sandbox publication `like`.
    QString publish(const QString &name, const QString &start, const QString &end, const QString &like,
                    const QDateTime &modified);
    static int rowOf(const Program &p, const QString &file);
    static bool fetch(Program &p);
    static QStringList cli(Program &p, const QStringList &args, int *rc);

private slots:
    void initTestCase();
    // Takes the published files off the server again, so the next test meets the sandbox's own
    // publications only.
    void cleanup() { QVERIFY(m_sandbox.resetTree()); }
    void changedSincePrinted();
    void badgesCountUnprinted();
    void reminderAtStartAndNextDay();
    void screenshots();
};

void tst_Todo::initTestCase()
{
    QVERIFY2(m_sandbox.start(QStringLiteral("todo"), Today), qPrintable(m_sandbox.errorString()));
    for (const SandboxFixture::Publication &pub : m_sandbox.publicationsIn(Cid, Country))
        m_byName.insert(pub.fields.value(4).toLower(), pub);
    // publish() indexes into the fields of veckoblad and copies from either of these two. A
    // missing name would give it an empty field list, so their presence is settled here.
    QVERIFY(m_byName.contains(QStringLiteral("veckoblad")));
    QVERIFY(m_byName.contains(QStringLiteral("sortiment")));
}

// Gives a signed-in program, or null when any step fails; callers have to check. The order
// matters: settings before create(), the clock before create() so that the program knows no other
// day, and the notice after create() has made the window but before activate(), which already
// gives the first reminder.
std::unique_ptr<tst_Todo::Program> tst_Todo::start()
{
    auto p = std::make_unique<Program>(m_sandbox.deployment());
    // The deployment file is for cli(), which hands over folders and no Deployment object.
    if (!p->writeSettings(Cid, Store, Country) || !m_sandbox.writeDeploymentFile(p->home.path()))
        return nullptr;
    p->ctx.clock = &p->clock;
    if (!p->create())
        return nullptr;
    p->form->reminder()->setNotice(&p->notice);
    p->activate();
    // An activation can fail by ending the program or by an error prompt. The texts are logged
    // because the caller sees no more than a null pointer.
    if (p->ended() || !p->prompt.texts(QStringLiteral("error")).isEmpty()) {
        qWarning() << "activation failed:" << p->prompt.texts(QStringLiteral("error"));
        return nullptr;
    }
    return p;
}

QString tst_Todo::publish(const QString &name, const QString &start, const QString &end, const QString &like,
                          const QDateTime &modified)
{
    QStringList fields = m_byName.value(QStringLiteral("veckoblad")).fields;
    fields[4] = name;
    fields[5] = start;
    fields[6] = end;
    const QString file = fields.join(QLatin1Char('_')) + QStringLiteral("_.pdf");
    const QString target =
        m_sandbox.ftpRoot() + QLatin1Char('/') + Cid + QLatin1Char('/') + Country + QLatin1Char('/') + file;
    // QFile::copy() does not overwrite, so without this a second publication under the same name
    // would fail.
    QFile::remove(target);
    if (!QFile::copy(m_sandbox.ftpRoot() + QLatin1Char('/') + m_byName.value(like).path, target))
        return {};
    // The copy's own time would be the moment of the test run; a fixed one lets the test foretell
    // what the description window says. Setting it needs an open file, and ReadWrite opens it
    // without emptying it.
    QFile f(target);
    if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(modified, QFileDevice::FileModificationTime))
        return {};
    return file.toLower(); // as a download names it
}

// The search starts at row 1, since row 0 is not a publication. Returns -1 when the file is not
// listed. Callers ask again after each new list, because a row number holds just for the list it
// was found in.
int tst_Todo::rowOf(const Program &p, const QString &file)
{
    for (int r = 1; r < p.grid()->rowCount(); ++r) {
        if (p.grid()->item(r, PublicationListView::ColFile)->text() == file)
            return r;
    }
    return -1;
}

// Clicks the fetch button and waits for one whole cycle. False means that it took more than two
// minutes, that the program did not come to rest, or that an error prompt has been recorded.
bool tst_Todo::fetch(Program &p)
{
    // Watching starts before the click, so that even a cycle that ends at once is counted.
    QSignalSpy cycles(p.form->fetchController(), &FetchController::cycleFinished);
    QTest::mouseClick(p.form->fetchButton, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return cycles.count() == 1; }, 120000))
        return false;
    // The end of the cycle is not the end of the work it sets off. After waitIdle() the callers
    // can read the grid.
    return p.waitIdle() && p.prompt.texts(QStringLiteral("error")).isEmpty();
}

// Runs the command line in this process, on the home folder of the open window and with its clock,
// so both see the same files and the same day. Gives the lines of the standard output and puts the
// exit code in rc; the error output is collected and dropped.
QStringList tst_Todo::cli(Program &p, const QStringList &args, int *rc)
{
    FILE *out = std::tmpfile();
    FILE *err = std::tmpfile();
    *rc = Headless::run(args, p.home.path(), p.home.path(), out, err, &p.clock);
    // After the run the file position is behind the last byte written; reading has to begin at the
    // start.
    std::rewind(out);
    QByteArray text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;)
        text.append(buf, qsizetype(n));
    std::fclose(out);
    std::fclose(err);
    // Dropping empty parts removes the one after the last line break, so no output gives an empty
    // list.
    return QString::fromLocal8Bit(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// One file goes through three states: not printed, printed, and changed since printed. The test
// looks at the grid after each, and at the command line, description window, timeline and language
// where the state matters to them.
void tst_Todo::changedSincePrinted()
{
    auto p = start();
    QVERIFY(p);
    const QDateTime first(QDate(2024, 3, 14), QTime(7, 0), Qt::UTC);
    const QString file = publish(QStringLiteral("todoblad"), QStringLiteral("20240314"),
                                 QStringLiteral("20240330"), QStringLiteral("veckoblad"), first);
    QVERIFY(!file.isEmpty());
    QVERIFY(fetch(*p));
    int r = rowOf(*p, file);
    QVERIFY(r > 0);
    QCOMPARE(p->grid()->item(r, PublicationListView::ColPrinted)->data(PublicationListView::MarkRole).toInt(),
             int(PublicationListView::PrintMark::NotPrinted));

    // Printed: the print's record, its marks and the memory of the file.
    PrintRecord print;
    // The record is filled in by hand; nothing is sent to a printer. The page list ends with a
    // comma, and tool tip and description are expected to show it just so: "2,1,".
    print.printedFile = file;
    print.addName = QStringLiteral("todoblad");
    print.pageList = QStringLiteral("2,1,");
    print.wholeDocument = false;
    print.pageCount = 2;
    print.printDate = QDateTime(Today, QTime(9, 30));
    print.tab = PublicationList::Aktuella;
    bool shown = false;
    // The answer comes later through the callback, with a new list. It has to be shown before the
    // grid can have the mark, hence the flag that is waited for.
    p->form->session()->recordPrint(print, p->form->publicationList()->kindFilter(),
                                    [&](const StoreSession::PrintRecorded &r) {
                                        p->form->publicationList()->show(r.listing);
                                        shown = true;
                                    });
    QTRY_VERIFY_WITH_TIMEOUT(shown, 60000);
    r = rowOf(*p, file);
    QCOMPARE(p->grid()->item(r, PublicationListView::ColPrinted)->data(PublicationListView::MarkRole).toInt(),
             int(PublicationListView::PrintMark::Printed));
    QVERIFY(p->grid()->item(r, PublicationListView::ColPrinted)->toolTip().contains(QStringLiteral("2,1,")));
    // Starts at -1, so the 0 checked afterwards must come from the run.
    int rc = -1;
    QVERIFY(!cli(*p, {QStringLiteral("--list"), QStringLiteral("--todo")}, &rc).join('\n').contains(file));
    QCOMPARE(rc, 0);

    // The server replaces it with another file of the same name; a fetch brings it.
    p->clock.set(QDateTime(Today, QTime(11, 0)));
    // The replacement differs from the first file in both content and time; this time returns in
    // the description text below.
    const QDateTime second(QDate(2024, 3, 15), QTime(10, 15), Qt::UTC);
    // Getting the same name back shows that the file was replaced and not put beside the old one.
    QCOMPARE(publish(QStringLiteral("todoblad"), QStringLiteral("20240314"), QStringLiteral("20240330"),
                     QStringLiteral("sortiment"), second),
             file);
    QVERIFY(fetch(*p));
    r = rowOf(*p, file);
    QVERIFY(r > 0);
    const QTableWidgetItem *mark = p->grid()->item(r, PublicationListView::ColPrinted);
    QCOMPARE(mark->data(PublicationListView::MarkRole).toInt(),
             int(PublicationListView::PrintMark::ChangedSincePrinted));
    // The cell's text says printed or not: blanks for printed, empty for unprinted, which
    // badgesCountUnprinted() counts by. The change since then is told by the mark role and the
    // tool tip alone.
    QCOMPARE(mark->text(), QStringLiteral("      ")); // still printed, as the mark file says
    QVERIFY2(mark->toolTip().contains(QStringLiteral("Ändrad sedan utskrift")), qPrintable(mark->toolTip()));

    // The description window says when it was printed and when it changed.
    const QRect cell = p->grid()->visualRect(p->grid()->model()->index(r, 0));
    // visualRect() counts from the viewport's corner, so the click goes to the viewport and not to
    // the table.
    QTest::mouseClick(p->grid()->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_VERIFY_WITH_TIMEOUT(p->form->descriptionWindow->isVisible(), 30000);
    const QString memo = p->form->descriptionWindow->descriptionText->toPlainText();
    const QString printedAt = QLocale().toString(print.printDate, QStringLiteral("yyyy-MM-dd HH:mm"));
    // The server's time is given in UTC and shown in local time: 10:15 reads 11:15 where the clock
    // is an hour ahead. Converting it here keeps the test independent of the machine's time zone.
    const QString changedAt = QLocale().toString(second.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm"));
    QVERIFY2(memo.contains(QStringLiteral("Utskrivet av denna butik:")), qPrintable(memo));
    QVERIFY2(memo.contains(printedAt + QStringLiteral(": sidorna 2,1, (2 sidor)")), qPrintable(memo));
    QVERIFY2(memo.contains(QStringLiteral("Ändrad sedan utskrift: servern ersatte filen ") + changedAt),
             qPrintable(memo));

    // --list --todo lists it, with its columns; the plain --list keeps every row.
    const QStringList todo = cli(*p, {QStringLiteral("--list"), QStringLiteral("--todo")}, &rc);
    QCOMPARE(rc, 0);
    // value(0) gives an empty string when no line holds the file, so the comparison below fails
    // with a readable difference.
    const QStringList line = todo.filter(file).value(0).split(QLatin1Char('\t'));
    // The last two columns are days counted from 2024-03-15: the start on 14 March gives -1 and
    // the end on 30 March gives 15.
    QCOMPARE(line, (QStringList{QStringLiteral("todoblad"), QStringLiteral("2024/03/14"),
                                QStringLiteral("2024/03/30"), QStringLiteral("yes"), file,
                                QStringLiteral("yes"), QStringLiteral("-1"), QStringLiteral("15")}));
    // Each line must have a reason to be there: "no" in the printed column (3) or "yes" in the
    // changed column (5).
    for (const QString &l : todo) {
        const QStringList cols = l.split(QLatin1Char('\t'));
        QVERIFY2(cols.value(3) == QLatin1String("no") || cols.value(5) == QLatin1String("yes"),
                 qPrintable(l));
    }

    // The timeline draws it in the changed colour; a click on its bar opens it.
    CampaignTimeline *timeline = p->form->timelinePanel->timeline();
    // The index in rows() is also the one barRect() takes.
    int bar = -1;
    for (int i = 0; i < timeline->rows().size(); ++i) {
        if (timeline->rows().at(i).fileName == file)
            bar = i;
    }
    QVERIFY(bar >= 0);
    QCOMPARE(CampaignTimeline::stateOf(timeline->rows().at(bar)),
             CampaignTimeline::State::ChangedSincePrinted);
    // Another row is opened first, row 2 if the file is in row 1. Otherwise the file would be open
    // already and the click on the bar would prove nothing.
    const int other = rowOf(*p, file) == 1 ? 2 : 1;
    p->form->publicationList()->openRow(other);
    QVERIFY(!p->form->viewer->fileName().endsWith(file));
    QTest::mouseClick(timeline, Qt::LeftButton, {}, timeline->barRect(bar).center());
    QTRY_COMPARE(p->grid()->currentRow(), rowOf(*p, file));
    QVERIFY(p->form->viewer->fileName().endsWith(file));

    // The marks' words follow the language.
    Languages::switchTo(QStringLiteral("English"));
    // The item is looked up anew at each try, since a new list may replace the items.
    QTRY_VERIFY(p->grid()
                    ->item(rowOf(*p, file), PublicationListView::ColPrinted)
                    ->toolTip()
                    .contains(QStringLiteral("Changed since printed: the server replaced the file")));
    // The language holds for the whole process, and the tests after this one expect Swedish words.
    Languages::switchTo(QStringLiteral("Swedish"));
}

// The badge beside each of the two tabs counts its unprinted publications;
// the captions stay as they are.
void tst_Todo::badgesCountUnprinted()
{
    auto p = start();
    QVERIFY(p);
    QTabBar *tabs = p->form->statusTabs;
    PublicationListView *list = p->form->publicationList();
    // Ended publications need no printing, so their tab has no badge at all.
    QVERIFY(!list->badge(PublicationList::Avslutade));
    // The grid holds the rows of one tab at a time, so each tab is opened and counted in turn.
    for (int t : {int(PublicationList::Aktuella), int(PublicationList::Kommande)}) {
        tabs->setCurrentIndex(t);
        QVERIFY(p->waitIdle());
        int unprinted = 0;
        // An empty printed cell is an unprinted publication and adds 1; the blanks of a printed
        // one add 0.
        for (int r = 1; r < p->grid()->rowCount(); ++r)
            unprinted += p->grid()->item(r, PublicationListView::ColPrinted)->text().isEmpty();
        QLabel *badge = list->badge(t);
        QVERIFY(badge);
        QCOMPARE(badge->text(), QString::number(unprinted));
        // A badge with the number 0 exists but is hidden. isVisibleTo() asks about the badge
        // within the tab bar, whether or not the window itself is shown.
        QCOMPARE(badge->isVisibleTo(tabs), unprinted > 0);
        QCOMPARE(badge->toolTip(), QStringLiteral("Ej utskrivna av denna butik: %1").arg(unprinted));
        QCOMPARE(tabs->tabButton(t, QTabBar::RightSide), badge);
    }
    QCOMPARE(tabs->tabText(0), QStringLiteral("Kommande"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Aktuella"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Avslutade"));
    // The timeline holds the two tabs' rows that run within its four weeks.
    int ahead = 0;
    // The timeline takes its rows from both tabs whichever is open, so the expected number is
    // summed over the two.
    for (int t : {int(PublicationList::Kommande), int(PublicationList::Aktuella)}) {
        tabs->setCurrentIndex(t);
        QVERIFY(p->waitIdle());
        for (int r = 1; r < p->grid()->rowCount(); ++r) {
            const QDate start = QDate::fromString(p->grid()->item(r, PublicationListView::ColStart)->text(),
                                                  QStringLiteral("yyyy/MM/dd"));
            // A start exactly CampaignTimeline::Days after today falls outside. Current
            // publications have begun already and all count.
            ahead += start < Today.addDays(CampaignTimeline::Days); // within the four weeks
        }
    }
    QCOMPARE(p->form->timelinePanel->timeline()->rows().size(), ahead);
}

// At start, and on the first list of a new day, the publications that start
// within two days and are not printed are named; minimised, in a notice too.
void tst_Todo::reminderAtStartAndNextDay()
{
    auto p = start();
    QVERIFY(p);
    TodoReminder *reminder = p->form->reminder();
    QCOMPARE(reminder->lastReminded(), Today);
    QCOMPARE(p->form->reminderText->toolTip(), reminder->wholeText());
    QVERIFY(p->notice.shown.isEmpty()); // the window is not minimised

    // Starts on 17 March: two days ahead on the 15th, one on the 16th, and so within the limit on
    // both days. The other starts on 20 March, still four days ahead on the 16th.
    const QString soon =
        publish(QStringLiteral("snartblad"), QStringLiteral("20240317"), QStringLiteral("20240331"),
                QStringLiteral("veckoblad"), QDateTime(Today, QTime(6, 0), Qt::UTC));
    const QString later =
        publish(QStringLiteral("senareblad"), QStringLiteral("20240320"), QStringLiteral("20240331"),
                QStringLiteral("veckoblad"), QDateTime(Today, QTime(6, 0), Qt::UTC));
    QVERIFY(!soon.isEmpty() && !later.isEmpty());
    // Created after start(), so the reminder of the activation is not in the count.
    QSignalSpy reminded(reminder, &TodoReminder::reminded);
    QVERIFY(fetch(*p));
    // snartblad is due already, yet it is not named today: the day's reminder has been given.
    QCOMPARE(reminded.count(), 0); // once a day

    p->clock.set(QDateTime(Today.addDays(1), QTime(8, 0)));
    // Minimised before the new list comes, because the notice depends on the window's state when
    // the reminder is given.
    p->form->showMinimized();
    QVERIFY(p->form->isMinimized());
    // Moving the clock does nothing by itself; changing the tab brings the first list of the new
    // day, and the reminder with it.
    p->form->statusTabs->setCurrentIndex(PublicationList::Kommande);
    QVERIFY(p->waitIdle());
    QTRY_COMPARE(reminded.count(), 1);
    // The signal's first argument is the list of names, the name field and not the file name.
    const QStringList names = reminded.first().at(0).toStringList();
    QVERIFY2(names.contains(QStringLiteral("snartblad")), qPrintable(names.join(',')));
    QVERIFY(!names.contains(QStringLiteral("senareblad")));
    QCOMPARE(p->notice.shown.size(), 1);
    QCOMPARE(p->notice.shown.first().at(0), QStringLiteral("Att sätta upp"));
    QVERIFY(p->notice.shown.first().at(1).startsWith(
        QStringLiteral("Startar inom 2 dagar och är ej utskrivna: ")));
    QVERIFY(p->notice.shown.first().at(1).contains(QStringLiteral("snartblad")));
    QVERIFY(p->form->reminderText->text().contains(QStringLiteral("Startar inom 2 dagar")));
    QCOMPARE(reminder->lastReminded(), Today.addDays(1));
}

// Pictures to look at, not a check: with LMV_SCREENSHOT_DIR set (run under
// xvfb-run on xcb), the window at 1144 px with the grid and the timeline,
// the timeline alone and the reminder's notice as the tray would show it,
// in Swedish and English.
void tst_Todo::screenshots()
{
    const QString dir = qEnvironmentVariable("LMV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        QSKIP("LMV_SCREENSHOT_DIR not set");
    auto p = start();
    QVERIFY(p);
    QVERIFY(!publish(QStringLiteral("snartblad"), QStringLiteral("20240317"), QStringLiteral("20240331"),
                     QStringLiteral("veckoblad"), QDateTime(Today, QTime(6, 0), Qt::UTC))
                 .isEmpty());
    const QString changed =
        publish(QStringLiteral("todoblad"), QStringLiteral("20240314"), QStringLiteral("20240317"),
                QStringLiteral("veckoblad"), QDateTime(Today, QTime(6, 0), Qt::UTC));
    QVERIFY(fetch(*p));
    PrintRecord print;
    print.printedFile = changed;
    print.addName = QStringLiteral("todoblad");
    print.pageCount = 2;
    print.printDate = QDateTime(Today, QTime(9, 30));
    print.tab = PublicationList::Aktuella;
    bool shown = false;
    p->form->session()->recordPrint(print, p->form->publicationList()->kindFilter(),
                                    [&](const StoreSession::PrintRecorded &r) {
                                        p->form->publicationList()->show(r.listing);
                                        shown = true;
                                    });
    QTRY_VERIFY_WITH_TIMEOUT(shown, 60000);
    // Replaced after the print was recorded, so the fetch that follows turns its mark to changed
    // since printed.
    publish(QStringLiteral("todoblad"), QStringLiteral("20240314"), QStringLiteral("20240317"),
            QStringLiteral("sortiment"), QDateTime(Today, QTime(10, 0), Qt::UTC));
    QVERIFY(fetch(*p));
    p->clock.set(QDateTime(Today.addDays(1), QTime(8, 0)));
    // Going to the other tab loads the first list of the new day, which gives the reminder; going
    // back puts the current publications into the picture.
    p->form->statusTabs->setCurrentIndex(PublicationList::Kommande);
    QVERIFY(p->waitIdle());
    p->form->statusTabs->setCurrentIndex(PublicationList::Aktuella);
    QVERIFY(p->waitIdle());
    p->form->resize(1144, p->form->height());
    p->form->show();
    QVERIFY(QTest::qWaitForWindowExposed(p->form.get()));

    for (const QString &language : {QStringLiteral("Swedish"), QStringLiteral("English")}) {
        Languages::switchTo(language);
        const bool swedish = language == QLatin1String("Swedish");
        const QString tag = swedish ? QStringLiteral("sv") : QStringLiteral("en");
        // The new words reach the window after the switch, so a known caption is waited for before
        // any picture is taken.
        QTRY_COMPARE(p->form->statusTabs->tabText(1),
                     swedish ? QStringLiteral("Aktuella") : QStringLiteral("Current"));
        // The layouts have taken the new words.
        QTRY_VERIFY(std::all_of(p->form->findChildren<QLabel *>().cbegin(),
                                p->form->findChildren<QLabel *>().cend(), [](const QLabel *l) {
                                    // A visible label with text must be at least as wide as its
                                    // text asks for. Labels with a picture or with wrapped text
                                    // are let through, as their size hint says nothing about cut
                                    // words.
                                    return !l->isVisible() || !l->pixmap().isNull() || l->wordWrap() ||
                                           l->width() >= l->sizeHint().width() || l->text().isEmpty();
                                }));
        QVERIFY(p->form->grab().save(dir + QStringLiteral("/window-%1.png").arg(tag)));
        QVERIFY(p->form->timelinePanel->grab().save(dir + QStringLiteral("/timeline-%1.png").arg(tag)));
        // The notice as the tray shows it: its title over its text.
        QFrame balloon;
        balloon.setFrameShape(QFrame::StyledPanel);
        balloon.setStyleSheet(QStringLiteral("QFrame { background: #ffffe1; }"));
        // Layout and labels belong to the frame and go with it at the end of each round.
        auto *v = new QVBoxLayout(&balloon);
        auto *title = new QLabel(TodoReminder::noticeTitle(), &balloon);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        auto *text = new QLabel(p->form->reminder()->wholeText(), &balloon);
        text->setWordWrap(true);
        // Wrapped text has no width of its own; with a fixed one its height follows.
        text->setFixedWidth(360);
        v->addWidget(title);
        v->addWidget(text);
        // The frame is not shown, so it has to be given its size here before it is grabbed.
        balloon.adjustSize();
        QVERIFY(balloon.grab().save(dir + QStringLiteral("/notice-%1.png").arg(tag)));
        QVERIFY(p->form->statusBarWidget->grab().save(dir + QStringLiteral("/statusbar-%1.png").arg(tag)));
    }
    // Back to the language the other tests expect.
    Languages::switchTo(QStringLiteral("Swedish"));
}

QTEST_MAIN(tst_Todo)
#include "tst_todo.moc"
