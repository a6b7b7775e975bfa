// Printing followed beyond the hand-over to CUPS, on the test scheduler's
// cups-pdf queue: the queue's state before printing, a job followed to its
// end, a job cancelled while held named with its pages and printed again in
// one step, and pages typed as people type them.

#include "CupsTestQueue.h"
#include "PrintTestPdf.h"
#include "ScriptedPrompt.h"
#include "TestPrintSeam.h"
#include "ThreadWarnings.h"
#include "base/AppContext.h"
#include "ui/CupsJob.h"
#include "ui/PageRangeField.h"
#include "ui/PdfPrinter.h"
#include "ui/PrintCommands.h"
#include "ui/PrintJobWatch.h"
#include "ui/PrinterStateText.h"
#include "viewer/PdfPageSelection.h"
#include "viewer/PdfView.h"

#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Checks printing from the page text a user types to the end of a CUPS job, with a scripted prompt
// and print seam in place of dialogs. The table-driven tests cover page parsing, page marking and
// printer wording without queueing a job. The remaining tests click print through PrintCommands,
// wait for the record made at hand-over, then for the signal that the job has ended. The scheduler
// queue and the nine-page PDF are shared by the whole run, while viewer and commands are rebuilt
// for each test. Prompt answers must be enqueued before the click that leads to the question.
class tst_PrintJobs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs init() and cleanup() around each data row too, so marks set by one row of
    // rangeField() cannot reach the next.
    void init();
    void cleanup();

    // Qt Test pairs a function with its table by the _data suffix, so the two names must change
    // together.
    void parseRanges_data();
    void parseRanges();
    void rangeField_data();
    void rangeField();
    void reasonsSaid_data();
    void reasonsSaid();

    void completedJobFollowed();
    void stoppedQueueShownAndAsked();
    void cancelledWhileHeldThenPrintedAgain();

private:
    // cupsenable / cupsdisable / cancel against the test scheduler.
    bool cups(const QString &program, const QStringList &args)
    {
        // A program that cannot start, runs past 30 seconds, crashes or exits non-zero gives
        // false, so callers can wrap the call in QVERIFY.
        QProcess p;
        p.start(program, args);
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    CupsTestQueue m_cups;
    bool m_haveCups = false;
    QString m_noCups;
    QTemporaryDir m_dir;
    QString m_nine;
    TestPrintSeam m_seam;
    ScriptedPrompt m_prompt;
    // Lives through the whole run: init() renews only its prompt pointer, so the activity log is
    // not replaced between tests.
    AppContext m_ctx;
    std::unique_ptr<PdfView> m_viewer;
    QList<PrintRecord> m_recorded;
    // Declared last so that it is destroyed first: it was built with a reference to the viewer and
    // a callback that writes to m_recorded.
    std::unique_ptr<PrintCommands> m_commands;
};

void tst_PrintJobs::initTestCase()
{
    ThreadWarnings::failOnThem();
    // The result is stored, not verified, so the table-driven tests can still run where no
    // scheduler is available.
    m_haveCups = m_cups.open(&m_noCups);
    QVERIFY(m_dir.isValid());
    m_nine = m_dir.filePath(QStringLiteral("nine.pdf"));
    QVERIFY(PrintTestPdf::write(m_nine, 9));
}

void tst_PrintJobs::init()
{
    // Assigned in place, so the address given to setDialogSeam() stays the same while settings and
    // counts from the previous test are dropped.
    m_seam = TestPrintSeam();
    m_seam.queue = m_cups.queue();
    m_prompt.shown.clear();
    m_prompt.confirmAnswers.clear();
    m_ctx.prompt = &m_prompt;
    m_recorded.clear();
    m_viewer = std::make_unique<PdfView>();
    m_viewer->resize(800, 600);
    QVERIFY(m_viewer->load(m_nine));
    PrintFlow::List list;
    list.selectedTab = [] { return 1; };
    list.currentName = [] { return QStringLiteral("Veckans erbjudanden"); };
    // The callback only collects records, so the size of m_recorded tells how many prints have
    // been recorded in this test.
    m_commands = std::make_unique<PrintCommands>(m_ctx, *m_viewer, std::move(list),
                                                 [this](const PrintRecord &p) { m_recorded << p; });
    m_commands->printer().setDialogSeam(&m_seam);
}

void tst_PrintJobs::cleanup()
{
    // Runs even when a test stopped at a failed check, so a queue disabled by one test does not
    // hold up the jobs of the next.
    if (m_haveCups)
        cups(QStringLiteral("cupsenable"), {m_cups.queue()});
    m_commands.reset();
    m_viewer.reset();
}

void tst_PrintJobs::parseRanges_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("pages"); // 1-based
    QTest::addColumn<int>("error");
    // The errors travel as int, which spares the table a metatype for the enum.
    const int none = int(PdfPageSelection::RangeError::None);
    const int notPages = int(PdfPageSelection::RangeError::NotPages);
    const int outside = int(PdfPageSelection::RangeError::OutsideDocument);
    QTest::newRow("pages and a run") << "2,5-7" << QList<int>{2, 5, 6, 7} << none;
    QTest::newRow("blanks and semicolons") << " 2 ; 5 - 7 " << QList<int>{2, 5, 6, 7} << none;
    QTest::newRow("blank-separated") << "1 3" << QList<int>{1, 3} << none;
    QTest::newRow("en dash") << QStringLiteral("5\u20137") << QList<int>{5, 6, 7} << none;
    // The ends of a run may come in either order; the pages are still returned ascending.
    QTest::newRow("backwards run") << "7-5" << QList<int>{5, 6, 7} << none;
    // An open run ends at the page count given to parseRanges(), here 9, hence pages 8 and 9.
    QTest::newRow("to the end") << "8-" << QList<int>{8, 9} << none;
    // 3, then 2 to 4, then 3 again gives 2, 3, 4: sorted, with each page once.
    QTest::newRow("overlaps once") << "3,2-4,3" << QList<int>{2, 3, 4} << none;
    QTest::newRow("letters") << "2,a" << QList<int>{} << notPages;
    QTest::newRow("double dash") << "2--4" << QList<int>{} << notPages;
    // One bad part voids the whole text: page 2 exists, yet nothing is returned.
    QTest::newRow("past the end") << "2,10" << QList<int>{} << outside;
    QTest::newRow("page 0") << "0-2" << QList<int>{} << outside;
    // Twenty nines do not fit in 64 bits, so this counts as unreadable, not as a page past the
    // end.
    QTest::newRow("huge number") << "99999999999999999999" << QList<int>{} << notPages;
    // Separators alone are an error of their own, distinct from text that is not pages.
    QTest::newRow("empty") << " , " << QList<int>{} << int(PdfPageSelection::RangeError::Empty);
}

void tst_PrintJobs::parseRanges()
{
    QFETCH(QString, typed);
    QFETCH(QList<int>, pages);
    QFETCH(int, error);
    PdfPageSelection::RangeError why = PdfPageSelection::RangeError::None;
    QList<int> got = PdfPageSelection::parseRanges(typed, 9, &why);
    // parseRanges() returns 0-based pages while the table lists them as typed, so 1, 4, 5, 6
    // becomes 2, 5, 6, 7 before comparing.
    for (int &p : got)
        ++p;
    QCOMPARE(int(why), error);
    QCOMPARE(got, pages);
    if (error == int(PdfPageSelection::RangeError::None)) {
        QList<int> zeroBased;
        for (int p : pages)
            zeroBased << p - 1;
        // Said back as it would be typed, and read again the same.
        QCOMPARE(PdfPageSelection::parseRanges(PdfPageSelection::rangesText(zeroBased), 9, &why), zeroBased);
    }
}

void tst_PrintJobs::rangeField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("marked"); // 0-based
    QTest::addColumn<QString>("warning");
    // An empty warning column marks a row that must succeed; rangeField() branches on it.
    QTest::newRow("marks the pages") << "2,5-7" << QList<int>{1, 4, 5, 6} << QString();
    QTest::newRow("not pages") << "två" << QList<int>{}
                               << QStringLiteral("”två” är inga sidor. Skriv sidorna till exempel som 2,5-7.");
    // Pages 8 and 9 exist, but a run reaching past the end marks neither of them.
    QTest::newRow("past the end") << "8-12" << QList<int>{}
                                  << QStringLiteral("Sidorna ”8-12” finns inte: publikationen har 9 sidor.");
}

void tst_PrintJobs::rangeField()
{
    QFETCH(QString, typed);
    QFETCH(QList<int>, marked);
    QFETCH(QString, warning);
    QLineEdit field;
    PageRangeField range(&field, m_viewer.get(), &m_prompt);
    field.setText(typed);
    QCOMPARE(range.apply(), warning.isEmpty());
    QCOMPARE(m_viewer->selectedPages(), marked);
    if (warning.isEmpty()) {
        QVERIFY(m_prompt.shown.isEmpty());
        // This literal fits the single succeeding row; another one would need its expected text as
        // a column.
        QCOMPARE(field.text(), QStringLiteral("2, 5-7")); // the marks, said back
    } else {
        QCOMPARE(m_prompt.shown.size(), 1);
        QCOMPARE(m_prompt.shown.at(0).kind, QStringLiteral("warning"));
        QCOMPARE(m_prompt.shown.at(0).text, warning);
    }
}

void tst_PrintJobs::reasonsSaid_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("accepting");
    QTest::addColumn<QStringList>("reasons");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("line");
    QTest::newRow("ready") << int(CupsJob::QueueState::Idle) << true << QStringList() << QString() << QString();
    // The queue state and the reason keyword each add a word: "stoppad" from Stopped, "pausad"
    // from paused.
    QTest::newRow("stopped") << int(CupsJob::QueueState::Stopped) << true << QStringList{"paused"}
                             << QString() << QStringLiteral("Skrivaren ”Kassa” är inte redo: stoppad, pausad");
    QTest::newRow("stopped with the admin's reason")
        << int(CupsJob::QueueState::Stopped) << true << QStringList{"paused"} << QStringLiteral("Papper slut")
        << QStringLiteral("Skrivaren ”Kassa” är inte redo: stoppad, pausad (Papper slut)");
    // A reason can make the printer not ready even though the queue itself is processing.
    QTest::newRow("out of paper") << int(CupsJob::QueueState::Processing) << true
                                  << QStringList{"media-empty-error"} << QString()
                                  << QStringLiteral("Skrivaren ”Kassa” är inte redo: papperet är slut");
    // A warning is still told, but without "är inte redo", since printing can go on.
    QTest::newRow("toner low, still ready") << int(CupsJob::QueueState::Idle) << true
                                            << QStringList{"toner-low-warning"} << QString()
                                            << QStringLiteral("Skrivaren ”Kassa”: tonern tar snart slut");
    // Refusing jobs makes even an idle queue not ready, and is said before the reasons.
    QTest::newRow("refusing jobs") << int(CupsJob::QueueState::Idle) << false << QStringList{"offline-report"} << QString()
                                   << QStringLiteral("Skrivaren ”Kassa” är inte redo: tar inte emot utskrifter, "
                                                     "skrivaren svarar inte");
    QTest::newRow("unknown keyword as it is")
        << int(CupsJob::QueueState::Stopped) << true << QStringList{"spool-area-full"} << QString()
        << QStringLiteral("Skrivaren ”Kassa” är inte redo: stoppad, spool-area-full");
}

void tst_PrintJobs::reasonsSaid()
{
    QFETCH(int, state);
    QFETCH(bool, accepting);
    QFETCH(QStringList, reasons);
    QFETCH(QString, message);
    QFETCH(QString, line);
    CupsJob::QueueState s;
    s.state = CupsJob::QueueState::State(state);
    s.accepting = accepting;
    s.reasons = reasons;
    s.message = message;
    QCOMPARE(PrinterStateText::line(QStringLiteral("Kassa"), s), line);
}

// A job that came out: followed to "completed", said in the log and the
// status line, nothing asked.
void tst_PrintJobs::completedJobFollowed()
{
    REQUIRE_CUPS();
    // Connected before the click, so an end that comes quickly is not missed.
    QSignalSpy ended(m_commands.get(), &PrintCommands::jobEnded);
    const QStringList before = m_cups.outputs();
    m_commands->flow().onPrintClicked();
    // The record comes with the hand-over and the job's end is a separate event, so each gets its
    // own wait.
    QTRY_COMPARE_WITH_TIMEOUT(m_recorded.size(), 1, 120000);
    QVERIFY(m_commands->printer().lastJobId() > 0);
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 120000);
    const QString text = ended.at(0).at(1).toString();
    QCOMPARE(text, QStringLiteral("Utskriften av ”Veckans erbjudanden” (alla 9 sidor) är klar."));
    QVERIFY(m_ctx.activityLog.lines().contains(text));
    QVERIFY(m_prompt.shown.isEmpty());
    QVERIFY(!m_cups.waitForNewOutput(before).isEmpty());
}

// A stopped queue: its state is said before anything is queued, and "No"
// queues nothing.
void tst_PrintJobs::stoppedQueueShownAndAsked()
{
    REQUIRE_CUPS();
    QVERIFY(cups(QStringLiteral("cupsdisable"), {m_cups.queue()}));
    // Asked directly first, so a later failure points at the wording or the flow and not at a
    // queue that never stopped.
    const CupsJob::QueueState state = CupsJob::queueState(m_cups.queue());
    QCOMPARE(state.state, CupsJob::QueueState::Stopped);
    QVERIFY(!state.ready());

    QSignalSpy line(m_commands.get(), &PrintCommands::printerStateChanged);
    m_commands->refreshPrinterState();
    // The refreshed state may arrive after the call returns, so the line is polled.
    QTRY_VERIFY_WITH_TIMEOUT(!m_commands->printerStateLine().isEmpty(), 30000);
    QVERIFY(m_commands->printerStateLine().startsWith(
        QStringLiteral("Skrivaren ”%1” är inte redo: stoppad").arg(m_cups.queue())));

    const int jobsBefore = m_cups.jobCount();
    m_prompt.confirmAnswers.enqueue(false);
    m_commands->flow().onPrintClicked();
    QTRY_COMPARE_WITH_TIMEOUT(m_prompt.shown.size(), 1, 30000);
    QCOMPARE(m_prompt.shown.at(0).kind, QStringLiteral("confirm"));
    QVERIFY(m_prompt.shown.at(0).text.startsWith(
        QStringLiteral("Skrivaren ”%1” är inte redo: stoppad").arg(m_cups.queue())));
    QVERIFY(!m_prompt.lastConfirmDefaultYes); // not printing is the default
    // Checking that nothing was recorded or queued proves something only once the flow has
    // finished.
    QTRY_VERIFY_WITH_TIMEOUT(!m_commands->printer().isPrinting(), 30000);
    QVERIFY(m_recorded.isEmpty());
    QCOMPARE(m_cups.jobCount(), jobsBefore);
}

// Printed to a stopped queue anyway, the job waits; cancelled there, the
// clerk is told which publication and pages did not come out, and "Yes"
// prints the same pages again once the printer runs, recorded again.
void tst_PrintJobs::cancelledWhileHeldThenPrintedAgain()
{
    REQUIRE_CUPS();
    QVERIFY(cups(QStringLiteral("cupsdisable"), {m_cups.queue()}));
    // These are 0-based, so they stand for pages 2, 5, 6 and 7; the record lists them 1-based,
    // last page first, with a trailing comma.
    m_viewer->selectPages({1, 4, 5, 6});
    m_prompt.confirmAnswers.enqueue(true); // print to the stopped queue
    m_prompt.confirmAnswers.enqueue(true); // print again
    QSignalSpy ended(m_commands.get(), &PrintCommands::jobEnded);
    m_commands->flow().onPrintClicked();
    QTRY_COMPARE_WITH_TIMEOUT(m_recorded.size(), 1, 120000);
    const int job = m_commands->printer().lastJobId();
    QVERIFY(job > 0);
    QCOMPARE(m_recorded.at(0).pageList, QStringLiteral("7,6,5,2,"));

    // Once asked again, the queue runs: the print again can come out.
    const QStringList before = m_cups.outputs();
    // Cancelled before the queue is enabled; in the other order the held job could start and come
    // out.
    QVERIFY(cups(QStringLiteral("cancel"), {QString::number(job)}));
    QVERIFY(cups(QStringLiteral("cupsenable"), {m_cups.queue()}));
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 60000);
    const QString said = QStringLiteral("Utskriften av ”Veckans erbjudanden” (sidorna 2, 5-7) avbröts.");
    QCOMPARE(ended.at(0).at(1).toString(), said);
    QVERIFY(m_ctx.activityLog.lines().contains(said));
    // The last prompt is compared because the question about the stopped queue was shown before
    // it.
    QCOMPARE(m_prompt.shown.last().text, said + QStringLiteral("\n\nSkriva ut samma sidor igen?"));

    QTRY_COMPARE_WITH_TIMEOUT(m_recorded.size(), 2, 120000);
    QCOMPARE(m_recorded.at(1).pageList, m_recorded.at(0).pageList);
    // Equal times are allowed, as both prints may fall within the clock's resolution.
    QVERIFY(m_recorded.at(1).printDate >= m_recorded.at(0).printDate);
    const QString pdf = m_cups.waitForNewOutput(before);
    QVERIFY2(!pdf.isEmpty(), "the print again did not come out");
    // The paper follows document order, although the record lists the same pages backwards.
    QCOMPARE(PrintTestPdf::pagesOf(pdf), (QList<int>{2, 5, 6, 7}));
    // Waits for the second job to end as well, so that cleanup() does not destroy the commands
    // while it is being followed.
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, 120000);
}

QTEST_MAIN(tst_PrintJobs)
#include "tst_printjobs.moc"
