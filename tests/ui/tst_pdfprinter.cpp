// The viewer's print commands: printed through a real CUPS scheduler into
// its cups-pdf queue (the "cups" fixture), or into a PDF file, and the
// printed pages recognised again, by colour and, where the document itself
// was printed, by their text.

#include "CupsTestQueue.h"
#include "PrintTestPdf.h"
#include "TestPrintSeam.h"
#include "ThreadWarnings.h"
#include "ui/CupsJob.h"
#include "ui/PdfPrinter.h"
#include "viewer/PdfView.h"

#include <QDir>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QProcess>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <climits>
#include <functional>

// Picks as TestPrintSeam does and chooses, as a queue option in the dialog,
// the queue's PDF-to-PostScript step that keeps text readable: the cups-pdf
// queue goes through PostScript.
class TextSeam : public TestPrintSeam
{
public:
    // The base class goes first because keepText() reads the printer as the base call left it. The
    // option is set even when the dialog was refused, and the base answer is passed on unchanged.
    bool printDialog(QPrinter &printer, int pageCount, QWidget *parent) override
    {
        const bool accepted = TestPrintSeam::printDialog(printer, pageCount, parent);
        keepText(printer);
        return accepted;
    }
    bool printerSetup(QPrinter &printer, QWidget *parent) override
    {
        const bool accepted = TestPrintSeam::printerSetup(printer, parent);
        keepText(printer);
        return accepted;
    }

private:
    // The option is a name and value pair held as two neighbouring strings in one list. Setting
    // the property replaces whatever list the engine held under that key.
    static void keepText(QPrinter &printer)
    {
        // Where Qt's print dialog keeps the queue's options.
        const auto cupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
        // Output to a PDF file does not pass through a queue, so the option is left out there. The
        // engine is checked for null before it is used.
        if (printer.outputFormat() == QPrinter::NativeFormat && printer.printEngine())
            printer.printEngine()->setProperty(
                cupsOptions, QStringList{QStringLiteral("pdftops-renderer"), QStringLiteral("pdftocairo")});
    }
};

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class tst_PdfPrinter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void selectionOnQueue();
    void dialogOnQueue_data();
    void dialogOnQueue();
    void copiesOnQueue_data();
    void copiesOnQueue();
    void picturesOnQueue();
    void queueTakesPdf();
    void takesPdf_data();
    void takesPdf();
    void pageRanges_data();
    void pageRanges();
    void cancelledDialogQueuesNothing();
    void cancelBeforeSubmission();
    void pagesToFile_data();
    void pagesToFile();
    void cancelledSetupCancelsSelection();
    void cancelWhilePrinting_data();
    void cancelWhilePrinting();
    void badPageList_data();
    void badPageList();
    void pagesFittedAndTurned();
    void clearAreasPrintWhite();
    void renderResolution_data();
    void renderResolution();
    void progressWhilePrinting();
    void desktopDialogCancelled();
    void nothingLoaded();

private:
    // Gives a path inside the temporary directory and creates nothing, so a test can also use it
    // to check that a print left no file behind.
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // Reads back m_seam.outputFile, so the test must have set that path before printing.
    QList<int> printedToFile();
    // Starts a print and waits for its result (INT_MIN when none came).
    static int finish(const std::function<void(PdfPrinter::Done)> &start)
    {
        // INT_MIN stands for "no answer yet", which sets it apart from the results the tests
        // expect: 1 for printed, 0 for cancelled and a negative number for a failure.
        int result = INT_MIN;
        // The callback may run inside start() or later from the event loop. Both work, because
        // qWaitFor() tests the condition before it waits and handles events while it does.
        start([&](int r) { result = r; });
        (void)QTest::qWaitFor([&] { return result != INT_MIN; }, 300000);
        return result;
    }
    // As the print flow prints marked pages: set-up, then the list.
    int printSelection(const QString &list)
    {
        // The answer is not looked at here. A refused set-up shows up as the result of the print
        // that follows, as cancelledSetupCancelsSelection() checks.
        m_printer->printerSetup(*m_viewer);
        return finish([&](PdfPrinter::Done done) { m_printer->print(*m_viewer, list, done); });
    }

    // Opened once and shared by the whole run, so jobs and output files pile up from test to test.
    // The tests therefore compare with a count or listing taken just before they print.
    CupsTestQueue m_cups;
    bool m_haveCups = false;
    QString m_noCups;
    QTemporaryDir m_dir;
    QString m_nine;
    QString m_mixed;
    // m_printer is given this object's address in init(). It is declared before m_printer, so it
    // is destroyed after it.
    TextSeam m_seam;
    std::unique_ptr<PdfView> m_viewer;
    std::unique_ptr<PdfPrinter> m_printer;
};

// Runs once, before the tests. A queue that cannot be opened is recorded and not treated as a
// failure, so the tests that print to a file or call the static helpers can still run.
void tst_PdfPrinter::initTestCase()
{
    ThreadWarnings::failOnThem();
    m_haveCups = m_cups.open(&m_noCups);
    QVERIFY(m_dir.isValid());
    m_nine = file(QStringLiteral("nine.pdf"));
    QVERIFY(PrintTestPdf::write(m_nine, 9));
    // Checks the page reader on the unprinted document first. If it could not tell these nine
    // pages apart, later comparisons of printed pages would prove nothing.
    QCOMPARE(PrintTestPdf::pagesOf(m_nine), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    m_mixed = file(QStringLiteral("mixed.pdf"));
    // Page 2 is the landscape one; pagesFittedAndTurned() relies on this.
    QVERIFY(PrintTestPdf::write(m_mixed, 3, {2}));
}

// Runs before each test and before each row of a table, so settings such as picture mode or a copy
// count do not leak into the next row.
void tst_PdfPrinter::init()
{
    // Assigning a fresh object clears the counters, answers and output path but keeps the address.
    // The queue has to be set afterwards, since the assignment overwrites it as well.
    m_seam = TextSeam();
    m_seam.queue = m_cups.queue();
    m_viewer = std::make_unique<PdfView>();
    m_viewer->resize(800, 600);
    m_printer = std::make_unique<PdfPrinter>();
    m_printer->setDialogSeam(&m_seam);
    m_printer->setMaxRenderDpi(150); // the tests look at pages, not detail
    QVERIFY(m_viewer->load(m_nine));
}

// Runs after a failed test too, so the printer is gone before init() resets the seam it points to.
void tst_PdfPrinter::cleanup()
{
    m_viewer.reset();
    m_printer.reset();
}

QList<int> tst_PdfPrinter::printedToFile()
{
    return PrintTestPdf::pagesOf(m_seam.outputFile);
}

// Pages 2, 5 and 7 marked: exactly those three, in document order.
void tst_PdfPrinter::selectionOnQueue()
{
    REQUIRE_CUPS();
    // Taken before printing, so that waitForNewOutput() can tell this job's file from those of
    // earlier tests.
    const QStringList before = m_cups.outputs();
    QCOMPARE(m_printer->printerSetup(*m_viewer), 1);
    QCOMPARE(
        finish([&](PdfPrinter::Done done) { m_printer->print(*m_viewer, QStringLiteral("7,5,2,"), done); }),
        1);
    // Still one set-up after the print: printing a list of pages does not ask a second time.
    QCOMPARE(m_seam.setups, 1);
    const QString pdf = m_cups.waitForNewOutput(before);
    QVERIFY2(!pdf.isEmpty(), "no PDF came out of the queue");
    QCOMPARE(PrintTestPdf::pagesOf(pdf), (QList<int>{2, 5, 7}));
    // Colours alone would also match if pictures had been printed. Finding the text as well shows
    // that the document itself went through the queue.
    QCOMPARE(PrintTestPdf::textPagesOf(pdf), (QList<int>{2, 5, 7}));
}

// Bounds count from 1 and include both ends. They are 0 in the rows whose mode does not use them.
// The range 8 to 12 is cut to the nine pages there are, which leaves 8 and 9.
void tst_PdfPrinter::dialogOnQueue_data()
{
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QList<int>>("pages");
    QTest::newRow("whole document") << int(QPrinter::AllPages) << 0 << 0
                                    << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::newRow("range") << int(QPrinter::PageRange) << 3 << 4 << QList<int>{3, 4};
    QTest::newRow("range past the end") << int(QPrinter::PageRange) << 8 << 12 << QList<int>{8, 9};
    QTest::newRow("current page") << int(QPrinter::CurrentPage) << 0 << 0 << QList<int>{6};
}

void tst_PdfPrinter::dialogOnQueue()
{
    QFETCH(int, range);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<int>, pages);
    REQUIRE_CUPS();
    // The viewer counts pages from 0, so this shows page 6, which is what the "current page" row
    // expects.
    m_viewer->goToPage(5);
    m_seam.range = QPrinter::PrintRange(range);
    m_seam.from = from;
    m_seam.to = to;
    const QStringList before = m_cups.outputs();
    QCOMPARE(finish([&](PdfPrinter::Done done) { m_printer->printDialog(*m_viewer, done); }), 1);
    // The dialog must be told the length of the whole document, whatever range is then chosen.
    QCOMPARE(m_seam.lastPageCount, 9);
    const QString pdf = m_cups.waitForNewOutput(before);
    QVERIFY2(!pdf.isEmpty(), "no PDF came out of the queue");
    QCOMPARE(PrintTestPdf::pagesOf(pdf), pages);
    QCOMPARE(PrintTestPdf::textPagesOf(pdf), pages);
}

void tst_PdfPrinter::copiesOnQueue_data()
{
    QTest::addColumn<int>("copies");
    QTest::addColumn<QList<int>>("pages");
    QTest::newRow("one") << 1 << QList<int>{2, 5};
    QTest::newRow("two collated") << 2 << QList<int>{2, 5, 2, 5};
}

// Collated copies are made by the queue's filters; uncollated ones are left
// to the printer, which cups-pdf is not.
void tst_PdfPrinter::copiesOnQueue()
{
    QFETCH(int, copies);
    QFETCH(QList<int>, pages);
    REQUIRE_CUPS();
    // Set on the printer object before printSelection() runs the set-up, so the test also needs
    // the copy settings to survive that set-up.
    m_printer->printer().setCopyCount(copies);
    m_printer->printer().setCollateCopies(true);
    const QStringList before = m_cups.outputs();
    QCOMPARE(printSelection(QStringLiteral("5,2,")), 1);
    const QString pdf = m_cups.waitForNewOutput(before);
    QVERIFY2(!pdf.isEmpty(), "no PDF came out of the queue");
    // With two copies the order matters: 2, 5, 2, 5 is collated, while 2, 2, 5, 5 would be the
    // uncollated order.
    QCOMPARE(PrintTestPdf::textPagesOf(pdf), pages);
}

// Told to print pictures, the same pages reach the queue without their text.
void tst_PdfPrinter::picturesOnQueue()
{
    REQUIRE_CUPS();
    m_printer->setPagePictures(true);
    const QStringList before = m_cups.outputs();
    QCOMPARE(printSelection(QStringLiteral("7,5,2,")), 1);
    const QString pdf = m_cups.waitForNewOutput(before);
    QVERIFY2(!pdf.isEmpty(), "no PDF came out of the queue");
    QCOMPARE(PrintTestPdf::pagesOf(pdf), (QList<int>{2, 5, 7}));
    // A page without readable text is reported as 0 and not left out, so three zeros also confirm
    // that three pages arrived.
    QCOMPARE(PrintTestPdf::textPagesOf(pdf), (QList<int>{0, 0, 0}));
}

// Asks the real queue, where takesPdf() below works on fixed lists. The tests that look for text
// in the queue's output depend on this answer being yes.
void tst_PdfPrinter::queueTakesPdf()
{
    REQUIRE_CUPS();
    // The set-up comes first because it points the printer at the queue that CupsJob then asks
    // about.
    m_printer->printerSetup(*m_viewer);
    const QStringList formats = CupsJob(m_printer->printer()).documentFormats();
    QVERIFY2(CupsJob::takesPdf(formats), qPrintable(formats.join(QLatin1Char(' '))));
}

// Which queues are handed the document itself; the others get pictures.
void tst_PdfPrinter::takesPdf_data()
{
    // The PDF type may stand anywhere in the list and in any letter case. A queue that takes only
    // unspecified bytes does not count, and an empty list, as when the queue gave no answer, means
    // no.
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<bool>("takes");
    QTest::newRow("filters for PDF") << QStringList{QStringLiteral("application/octet-stream"),
                                                    QStringLiteral("application/pdf"),
                                                    QStringLiteral("image/jpeg")}
                                     << true;
    QTest::newRow("upper case") << QStringList{QStringLiteral("Application/PDF")} << true;
    QTest::newRow("raw queue") << QStringList{QStringLiteral("application/octet-stream")} << false;
    QTest::newRow("rasters only") << QStringList{QStringLiteral("image/pwg-raster"),
                                                 QStringLiteral("image/urf")}
                                  << false;
    QTest::newRow("not answered") << QStringList() << false;
}

void tst_PdfPrinter::takesPdf()
{
    QFETCH(QStringList, formats);
    QFETCH(bool, takes);
    QCOMPARE(CupsJob::takesPdf(formats), takes);
}

void tst_PdfPrinter::pageRanges_data()
{
    // Pages go in counting from 0 and come out as text counting from 1, sorted and without
    // repeats. For example {6, 4, 1} becomes 7, 5, 2 and then "2,5,7", and {3, 2, 3, 2} becomes 3
    // and 4, joined as "3-4".
    QTest::addColumn<QList<int>>("pages");
    QTest::addColumn<QByteArray>("ranges");
    QTest::newRow("one") << QList<int>{4} << QByteArray("5");
    QTest::newRow("marked, highest first") << QList<int>{6, 4, 1} << QByteArray("2,5,7");
    QTest::newRow("runs joined") << QList<int>{0, 1, 2, 4, 6, 7} << QByteArray("1-3,5,7-8");
    QTest::newRow("repeats once") << QList<int>{3, 2, 3, 2} << QByteArray("3-4");
}

void tst_PdfPrinter::pageRanges()
{
    QFETCH(QList<int>, pages);
    QFETCH(QByteArray, ranges);
    QCOMPARE(CupsJob::pageRanges(pages), ranges);
}

void tst_PdfPrinter::cancelledDialogQueuesNothing()
{
    REQUIRE_CUPS();
    const int jobs = m_cups.jobCount();
    m_seam.acceptPrint = false;
    QCOMPARE(finish([&](PdfPrinter::Done done) { m_printer->printDialog(*m_viewer, done); }), 0);
    QCOMPARE(m_seam.dialogs, 1);
    // Waiting for the queue to settle gives a job sent by mistake time to be counted before the
    // numbers are compared.
    QVERIFY(m_cups.waitIdle());
    QCOMPARE(m_cups.jobCount(), jobs);
}

// Cancelled as soon as it started, before the document was queued.
void tst_PdfPrinter::cancelBeforeSubmission()
{
    REQUIRE_CUPS();
    const int jobs = m_cups.jobCount();
    // Both calls are made before finish() starts to wait, so the event loop has not yet run in
    // between. The result must be 0 even though the dialog itself was accepted.
    QCOMPARE(finish([&](PdfPrinter::Done done) {
                 m_printer->printDialog(*m_viewer, done);
                 m_printer->cancel();
             }),
             0);
    QVERIFY(m_cups.waitIdle());
    QCOMPARE(m_cups.jobCount(), jobs);
}

void tst_PdfPrinter::pagesToFile_data()
{
    QTest::addColumn<bool>("mixed");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QList<int>>("pages");
    // Lists are written as the viewer's marks give them: counted from 1, in any order, with a
    // comma after the last number. The file has the pages in document order.
    QTest::newRow("marked") << false << QStringLiteral("7,5,2,") << QList<int>{2, 5, 7};
    QTest::newRow("last") << false << QStringLiteral("9,") << QList<int>{9};
    QTest::newRow("turned page kept") << true << QStringLiteral("3,2,1,") << QList<int>{1, 2, 3};
}

// The file holds the pages themselves: their text, each at its own size.
void tst_PdfPrinter::pagesToFile()
{
    QFETCH(bool, mixed);
    QFETCH(QString, list);
    QFETCH(QList<int>, pages);
    if (mixed)
        QVERIFY(m_viewer->load(m_mixed));
    // A second copy of the source, opened apart from the viewer, supplies the page sizes to
    // compare with.
    QPdfDocument source;
    QCOMPARE(source.load(mixed ? m_mixed : m_nine), QPdfDocument::Error::None);
    m_seam.outputFile = file(QStringLiteral("pages.pdf"));
    QCOMPARE(printSelection(list), 1);
    QCOMPARE(printedToFile(), pages);
    QCOMPARE(PrintTestPdf::textPagesOf(m_seam.outputFile), pages);
    const QList<QSizeF> sizes = PrintTestPdf::pageSizes(m_seam.outputFile);
    // Must come before the loop, which uses the same index in both lists.
    QCOMPARE(sizes.size(), pages.size());
    // The listed numbers count from 1 and pagePointSize() counts from 0, so printed page 7 is
    // compared with source index 6.
    for (int i = 0; i < sizes.size(); ++i)
        QCOMPARE(sizes.at(i), source.pagePointSize(pages.at(i) - 1));
}

// Cancelling the set-up cancels the selection print that follows it, and
// only that one.
void tst_PdfPrinter::cancelledSetupCancelsSelection()
{
    m_seam.outputFile = file(QStringLiteral("setup.pdf"));
    m_seam.acceptSetup = false;
    QCOMPARE(m_printer->printerSetup(*m_viewer), 0);
    // The refused set-up is remembered and used up by this print, which reports 0 without writing
    // a file.
    QCOMPARE(finish([&](PdfPrinter::Done done) { m_printer->print(*m_viewer, QStringLiteral("2,"), done); }),
             0);
    QVERIFY(!QFile::exists(m_seam.outputFile));
    // The seam would still refuse a set-up, so success here also shows that this print does not
    // ask for one.
    QCOMPARE(finish([&](PdfPrinter::Done done) { m_printer->print(*m_viewer, QStringLiteral("2,"), done); }),
             1);
    QCOMPARE(printedToFile(), QList<int>{2});
    QCOMPARE(PrintTestPdf::textPagesOf(m_seam.outputFile), QList<int>{2});
}

void tst_PdfPrinter::cancelWhilePrinting_data()
{
    QTest::addColumn<bool>("toQueue");
    QTest::newRow("queue") << true;
    QTest::newRow("file") << false;
}

// Cancelled in the progress window after two pictures: nothing reaches the
// queue, no file or spool file is left.
void tst_PdfPrinter::cancelWhilePrinting()
{
    QFETCH(bool, toQueue);
    // Picture mode draws page by page and reports each through pagePrinted, which gives the test a
    // moment to cancel in the middle.
    m_printer->setPagePictures(true);
    if (toQueue)
        REQUIRE_CUPS();
    else
        m_seam.outputFile = file(QStringLiteral("cancelled.pdf"));
    const int jobs = toQueue ? m_cups.jobCount() : 0;
    // Other programs or earlier runs may have left such files in the shared temporary directory,
    // so the listing afterwards is compared with this one and not with an empty list.
    const QStringList spoolBefore = QDir::temp().entryList({QStringLiteral("lmv-print-*")});
    int drawn = 0;
    connect(m_printer.get(), &PdfPrinter::pagePrinted, this, [&](int done, int) {
        drawn = done;
        if (done == 2 && m_printer->progressDialog())
            m_printer->progressDialog()->cancel();
    });
    QCOMPARE(printSelection(QStringLiteral("9,8,7,6,5,4,3,2,1,")), 0);
    // Exactly two: no further page may be reported once the window has been cancelled.
    QCOMPARE(drawn, 2);
    QVERIFY(!m_printer->isPrinting());
    QCOMPARE(QDir::temp().entryList({QStringLiteral("lmv-print-*")}), spoolBefore);
    if (toQueue) {
        QVERIFY(m_cups.waitIdle());
        QCOMPARE(m_cups.jobCount(), jobs);
    } else {
        QVERIFY(!QFile::exists(m_seam.outputFile));
    }
}

void tst_PdfPrinter::badPageList_data()
{
    // One bad entry spoils the whole list, even beside valid pages: "3,0," does not print page 3.
    // An empty entry in the middle is an error, although the comma that ends a good list is not.
    QTest::addColumn<QString>("list");
    QTest::newRow("empty") << QString();
    QTest::newRow("page 0") << QStringLiteral("3,0,");
    QTest::newRow("past the end") << QStringLiteral("10,2,");
    QTest::newRow("not a number") << QStringLiteral("2,a,");
    QTest::newRow("empty entry") << QStringLiteral("5,,2,");
}

// A list that does not name pages of the document prints nothing at all.
void tst_PdfPrinter::badPageList()
{
    QFETCH(QString, list);
    m_seam.outputFile = file(QStringLiteral("bad.pdf"));
    // Has to be set up before the print. Qt Test also fails the test if the announced warning
    // never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("print failed")));
    // A negative result is an error, as opposed to 0 for a print that the user cancelled.
    QVERIFY(printSelection(list) < 0);
    QVERIFY(!QFile::exists(m_seam.outputFile));
}

// Pictures: each page on paper turned its way, filling the printable area.
void tst_PdfPrinter::pagesFittedAndTurned()
{
    m_printer->setPagePictures(true);
    QVERIFY(m_viewer->load(m_mixed));
    m_seam.outputFile = file(QStringLiteral("mixed-printed.pdf"));
    QCOMPARE(finish([&](PdfPrinter::Done done) { m_printer->printDialog(*m_viewer, done); }), 1);
    QCOMPARE(printedToFile(), (QList<int>{1, 2, 3}));
    const QList<QSizeF> sizes = PrintTestPdf::pageSizes(m_seam.outputFile);
    QCOMPARE(sizes.size(), 3);
    QVERIFY(sizes.at(0).height() > sizes.at(0).width());
    QVERIFY(sizes.at(1).width() > sizes.at(1).height());
    QVERIFY(sizes.at(2).height() > sizes.at(2).width());

    // A4 on A4: the picture fills the printable area both ways (within a
    // few percent for the margins, which differ little between the sides).
    const QPageLayout layout = m_printer->printer().pageLayout();
    const QRectF full = layout.fullRectPoints();
    const QRectF paint = layout.paintRectPoints();
    // The picture keeps its proportions, so the tighter direction decides its size. With margins
    // of 28 points on a page of 595 x 842, the shares are 539/595 = 0.906 and 786/842 = 0.933, and
    // the picture covers about 0.906 both ways.
    const double share = std::min(paint.width() / full.width(), paint.height() / full.height());
    for (int i = 0; i < 3; ++i) {
        const QSizeF cover = PrintTestPdf::coverage(m_seam.outputFile, i);
        QVERIFY2(qAbs(cover.width() - share) < 0.03 && qAbs(cover.height() - share) < 0.03,
                 qPrintable(QStringLiteral("page %1 covers %2 x %3, printable share %4")
                                .arg(i + 1)
                                .arg(cover.width())
                                .arg(cover.height())
                                .arg(share)));
    }
}

// What a page leaves undrawn comes out as paper, not as black.
void tst_PdfPrinter::clearAreasPrintWhite()
{
    m_printer->setPagePictures(true);
    const QString sparse = file(QStringLiteral("sparse.pdf"));
    {
        // The inner block ends the painter and then the writer, which completes the file before
        // the viewer loads it.
        QPdfWriter writer(sparse);
        // At 72 dots per inch one unit is one point, so the square below is 100 points wide and
        // lies near the middle of the page.
        writer.setResolution(72);
        QPainter p(&writer);
        p.fillRect(QRect(247, 371, 100, 100), Qt::black);
    }
    QVERIFY(m_viewer->load(sparse));
    m_seam.outputFile = file(QStringLiteral("sparse-printed.pdf"));
    QCOMPARE(finish([&](PdfPrinter::Done done) { m_printer->printDialog(*m_viewer, done); }), 1);
    QPdfDocument printed;
    QCOMPARE(printed.load(m_seam.outputFile), QPdfDocument::Error::None);
    // This size has the proportions of A4, about one pixel per millimetre. The square is then some
    // 35 pixels wide around the centre, so (50, 70) falls on empty paper and (105, 148) inside the
    // square.
    const QImage img = printed.render(0, QSize(210, 297));
    QCOMPARE(qGray(img.pixel(50, 70)), 255);
    QVERIFY(qGray(img.pixel(105, 148)) < 50);
}

void tst_PdfPrinter::renderResolution_data()
{
    QTest::addColumn<int>("printerDpi");
    QTest::addColumn<int>("maxDpi");
    QTest::addColumn<int>("expected");
    QTest::newRow("printer's own") << 300 << 600 << 300;
    QTest::newRow("halved") << 1200 << 600 << 600;
    // The divisor is rounded up: 720 / 300 is 2.4, so 3 is used and gives 240. Dividing by 2 would
    // give 360, above the cap.
    QTest::newRow("divided to the cap") << 720 << 300 << 240;
}

// Pictures are made at the printer's resolution, divided down to the cap
// by a whole number.
void tst_PdfPrinter::renderResolution()
{
    QFETCH(int, printerDpi);
    QFETCH(int, maxDpi);
    QFETCH(int, expected);
    m_seam.outputFile = file(QStringLiteral("dpi.pdf"));
    m_seam.resolution = printerDpi;
    m_printer->setPagePictures(true);
    // Replaces the cap of 150 from init(), which would otherwise limit all the rows.
    m_printer->setMaxRenderDpi(maxDpi);
    QCOMPARE(printSelection(QStringLiteral("4,")), 1);

    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), m_seam.outputFile});
    QVERIFY(images.waitForFinished(30000));
    const QStringList lines = QString::fromLocal8Bit(images.readAllStandardOutput()).split(QLatin1Char('\n'));
    // The first two lines are the heading and a rule, so the first picture is on the third.
    QVERIFY2(lines.size() > 2, "pdfimages found no picture");
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    const QStringList cols = lines.at(2).simplified().split(QLatin1Char(' '));
    // Also catches a listing without pictures, where the third line is just the empty string after
    // the last line break.
    QVERIFY(cols.size() > 13);
    // Columns 12 and 13, counted from 0, are the horizontal and vertical resolution. One unit of
    // slack allows for rounding, since they are worked out from the picture's size on the page.
    QVERIFY2(qAbs(cols.at(12).toInt() - expected) <= 1, qPrintable(lines.at(2)));
    QVERIFY2(qAbs(cols.at(13).toInt() - expected) <= 1, qPrintable(lines.at(2)));
}

// The progress window counts the pages and the event loop keeps running
// between them.
void tst_PdfPrinter::progressWhilePrinting()
{
    m_printer->setPagePictures(true);
    m_seam.outputFile = file(QStringLiteral("progress.pdf"));
    QStringList labels;
    connect(m_printer.get(), &PdfPrinter::pagePrinted, this, [&](int, int) {
        QVERIFY(m_printer->progressDialog());
        labels << m_printer->progressDialog()->labelText();
    });
    int ticks = 0;
    QTimer timer;
    // An interval of 0 fires whenever the event loop has nothing else waiting, so the ticks show
    // how often the loop got to run.
    timer.setInterval(0);
    connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
    timer.start();
    QCOMPARE(finish([&](PdfPrinter::Done done) { m_printer->printDialog(*m_viewer, done); }), 1);
    timer.stop();
    QCOMPARE(labels.size(), 9);
    QCOMPARE(labels.first(), QStringLiteral("Skriver ut sida 1 av 9"));
    QCOMPARE(labels.last(), QStringLiteral("Skriver ut sida 9 av 9"));
    // At least one tick per page on average. A print that held the event loop until it was done
    // would give far fewer.
    QVERIFY2(ticks >= 9, qPrintable(QString::number(ticks)));
    // The window must be gone by the time the result has been delivered.
    QVERIFY(!m_printer->progressDialog());
}

// Without a seam the desktop's print dialog is shown; closing it prints nothing.
void tst_PdfPrinter::desktopDialogCancelled()
{
    m_printer->setDialogSeam(nullptr);
    QString title;
    // Queued before the print starts, because the dialog blocks the call in its own event loop;
    // the timer fires inside that loop and closes it.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (dialog) {
            title = dialog->windowTitle();
            dialog->reject();
        }
    });
    QCOMPARE(finish([&](PdfPrinter::Done done) { m_printer->printDialog(*m_viewer, done); }), 0);
    // If no print dialog was up when the timer fired, the title stays empty and this fails, so a
    // result of 0 alone is not taken as proof that it was shown.
    QCOMPARE(title, QStringLiteral("Skriv ut"));
}

void tst_PdfPrinter::nothingLoaded()
{
    // Loading an empty path takes away the document that init() loaded.
    m_viewer->load(QString());
    QCOMPARE(finish([&](PdfPrinter::Done done) { m_printer->printDialog(*m_viewer, done); }), 0);
    // With no pages to print, the user is not asked anything and the result is the same as for a
    // cancelled dialog.
    QCOMPARE(m_seam.dialogs, 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("print failed")));
    QVERIFY(finish([&](PdfPrinter::Done done) { m_printer->print(*m_viewer, QStringLiteral("1,"), done); }) <=
            0);
}

// Supplies main() with an application object, which the widgets need. The generated file is
// included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(tst_PdfPrinter)
#include "tst_pdfprinter.moc"
