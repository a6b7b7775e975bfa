// The viewer component on small generated PDFs: loading and bad files,
// commands, search order, page marking with the mouse, keyboard, rendering.

#include "TestPdf.h"
#include "viewer/PdfPageImages.h"
#include "viewer/PdfPageTexts.h"
#include "viewer/PdfPageView.h"
#include "viewer/PdfTextFinder.h"
#include "viewer/PdfThumbnailBar.h"
#include "viewer/PdfView.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Searches this process's open descriptors for one whose link leads to the file. It depends on the
// Linux /proc tree: where that is absent the list is empty and the answer is false, so a test that
// needs a true answer has to check for /proc first, as fileReleasedWhenEmptied does.
bool fileHeldOpen(const QString &path)
{
    // The links under /proc name the resolved file, so the path must be resolved too, or a
    // temporary directory reached through a symbolic link would not match. For a file that does
    // not exist this gives an empty string, so ask while the file is still there.
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == target)
            return true;
    }
    return false;
}

// The page sizes of mixed.pdf, in points: more pages than are read in one
// turn, an A4 page first, then landscape, A3 and A5 pages among A4 ones.
QSizeF mixedPageSize(int page)
{
    const QPageSize a4(QPageSize::A4), a3(QPageSize::A3), a5(QPageSize::A5);
    if (page == 1 || page % 10 == 5)
        return a4.size(QPageSize::Point).transposed();
    if (page == 2 || page == 100)
        return a3.size(QPageSize::Point);
    if (page == 110)
        return a5.size(QPageSize::Point);
    return a4.size(QPageSize::Point);
}
const int MixedPages = 120;

bool writeMixed(const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    auto layout = [](int page) {
        const QSizeF pts = mixedPageSize(page);
        return QPageLayout(QPageSize(pts, QPageSize::Point), QPageLayout::Portrait, QMarginsF());
    };
    writer.setPageLayout(layout(0));
    QPainter p;
    if (!p.begin(&writer))
        return false;
    for (int page = 0; page < MixedPages; ++page) {
        if (page > 0) {
            writer.setPageLayout(layout(page));
            writer.newPage();
        }
        p.drawText(40, 60, QStringLiteral("Sida %1").arg(page + 1));
    }
    return p.end();
}

// The page's rectangle on screen has the page's own proportions.
bool shapedLike(const QRect &r, const QSizeF &points)
{
    return std::abs(r.width() / double(r.height()) - points.width() / points.height()) < 0.01;
}

using Find = PdfView::FindOption;
// As the tool bar searches: the hit marked, from the page shown, letter case ignored.
const PdfView::FindOptions FromShownPage = Find::Highlight | Find::FromCurrentPage | Find::CaseInsensitive;
// Without FromCurrentPage a new search begins at page 1, wherever the view stands. Together with
// Next it goes on from the last hit instead.
const PdfView::FindOptions FromFirstPage = Find::Highlight | Find::CaseInsensitive;

// Lets a loop write one call for all its rounds: nextIf(i > 0) adds nothing in round 0, which
// starts a new search, and adds Next in the later rounds, which step on from the hit before.
PdfView::FindOptions nextIf(bool next)
{
    return next ? PdfView::FindOptions(Find::Next) : PdfView::FindOptions();
}

// Every notification of a viewer in the order told: the signal's name and
// its value (0 for one that carries none).
class ViewerEvents : public QObject
{
public:
    using Event = std::pair<QByteArray, int>;

    // Connects with this object as context, so the connections end when the recorder goes out of
    // scope in a test, while the viewer lives on until cleanup(). Signals for the current page,
    // painted pages and handled keys are left out; tests that need them use a QSignalSpy. Adding
    // one here would lengthen the lists that notificationsTellWhatHappened compares in full.
    explicit ViewerEvents(PdfView *viewer)
    {
        connect(viewer, &PdfView::documentLoaded, this, [this](int pages) { add("documentLoaded", pages); });
        connect(viewer, &PdfView::documentCleared, this, [this] { add("documentCleared", 0); });
        connect(viewer, &PdfView::loadFailed, this,
                [this](QPdfDocument::Error error) { add("loadFailed", int(error)); });
        connect(viewer, &PdfView::selectionChanged, this,
                [this](int marked) { add("selectionChanged", marked); });
        connect(viewer, &PdfView::zoomChanged, this, [this](int percent) { add("zoomChanged", percent); });
        connect(viewer, &PdfView::textFound, this, [this](int page) { add("textFound", page); });
        connect(viewer, &PdfView::textNotFound, this, [this] { add("textNotFound", 0); });
    }

    // Filled in the order the signals arrive and not cleared by the recorder. A test that wants
    // just the effects of one action makes its recorder after the preparations.
    QList<Event> all;
    QByteArray lastKind() const { return all.isEmpty() ? QByteArray() : all.last().first; }
    // Picks the values of one signal and keeps their order. With (selectionChanged, 1),
    // (textFound, 5), (selectionChanged, 2) recorded, asking for selectionChanged gives {1, 2}.
    QList<int> values(const QByteArray &kind) const
    {
        QList<int> out;
        for (const Event &e : all) {
            if (e.first == kind)
                out << e.second;
        }
        return out;
    }

private:
    void add(const char *kind, int value) { all.append({QByteArray(kind), value}); }
};
} // namespace

class tst_PdfView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadShowsDocument();
    void notificationsTellWhatHappened_data();
    void notificationsTellWhatHappened();
    void badFiles_data();
    void badFiles();
    void emptyPathEmptiesView();
    void clearKeepsCurrentFile();
    void gotoPage_data();
    void gotoPage();
    void searchOrderAndWrap();
    void searchBackwards();
    void searchIgnoresCase_data();
    void searchIgnoresCase();
    void searchCaseSensitive();
    void searchStartsAtShownPage();
    void searchNotFound();
    void searchNewDocumentStartsAnew();
    void levelledText_data();
    void levelledText();
    void searchSkipsPagesKnownNotToHoldText();
    void searchSameAfterTextIndexRead();
    void showHitOfList();
    void searchUsesTextsKnownFromIndex();
    void searchRightAfterLoad_data();
    void searchRightAfterLoad();
    void pageTextsReadWithPoppler_data();
    void pageTextsReadWithPoppler();
    void searchUsesKeptPageTexts();
    void selectWithMouseOnThumbnails();
    void selectWithMouseOnPages();
    void selectionClearedByNewDocumentAndEscape();
    void selectionOptions();
    void keyboardNavigation();
    void startUpCommands();
    void pagesAreRendered();
    void fileReleasedWhenEmptied();
    void pageSizesComeLater();
    void nextLoadWhileSizesAreRead_data();
    void nextLoadWhileSizesAreRead();
    void pictureCacheStaysBounded();

private:
    // Also used for names that are not written at all: the rows for a missing file rely on no test
    // creating gone.pdf.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    void showViewer();
    void clickThumb(int page, Qt::KeyboardModifiers mods);
    void clickPage(int page, Qt::KeyboardModifiers mods);
    QList<int> marked() const;

    // Removed with its contents when the test object is destroyed. Since the tests share it, one
    // that deletes or replaces a file must work on a name of its own, not on m_doc.
    QTemporaryDir m_dir;
    QString m_doc; // the twelve-page document
    // Has no parent widget, so the test object owns it: made in init(), deleted in cleanup(), null
    // in between.
    PdfView *m_viewer = nullptr;
};

void tst_PdfView::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_doc = path(QStringLiteral("Sample_12.pdf"));
    QVERIFY(TestPdf::write(m_doc, TestPdf::standardPages()));
    QVERIFY(TestPdf::write(path(QStringLiteral("three.pdf")),
                           {{QStringLiteral("Ett abc")}, {QStringLiteral("Två")}, {QStringLiteral("Tre")}}));
    QVERIFY(TestPdf::writeEncrypted(path(QStringLiteral("locked.pdf"))));
    QVERIFY(TestPdf::writeTruncated(m_doc, path(QStringLiteral("broken.pdf")), 0.6));
    // Forty pages; the words searched for right after loading are far in.
    QList<QStringList> longPages;
    for (int n = 1; n <= 40; ++n) {
        QStringList lines{QStringLiteral("Sida %1").arg(n)};
        if (n == 3 || n == 25)
            lines << QStringLiteral("one abc here");
        if (n == 38)
            lines << QStringLiteral("zebrahund");
        if (n == 40)
            lines << QStringLiteral("sist Zebrahund och zebra hund");
        longPages << lines;
    }
    QVERIFY(TestPdf::write(path(QStringLiteral("long.pdf")), longPages));
    QVERIFY(writeMixed(path(QStringLiteral("mixed.pdf"))));
    QFile junk(path(QStringLiteral("notes.pdf")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("Det här är ingen PDF, bara text.\n");
    junk.close();
    QFile empty(path(QStringLiteral("empty.pdf")));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
}

void tst_PdfView::init()
{
    m_viewer = new PdfView;
}

// Qt Test calls this after a failed test as well, so a viewer does not live on into the next row.
void tst_PdfView::cleanup()
{
    delete m_viewer;
    m_viewer = nullptr;
}

// The fixed size gives the tests that click and read pixels the same layout in each run. Waiting
// for exposure matters because drawing, and the background work that follows the first drawn page,
// needs a window on screen. A failed check in a helper like this one leaves just the helper: the
// failure is recorded, but the calling test runs on.
void tst_PdfView::showViewer()
{
    m_viewer->resize(900, 700);
    m_viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer));
}

// Takes the page counted from 0, while marked() answers from 1: clickThumb(3, Qt::NoModifier)
// marks page 4.
void tst_PdfView::clickThumb(int page, Qt::KeyboardModifiers mods)
{
    PdfThumbnailBar *bar = m_viewer->thumbnailBar();
    QRect r = bar->thumbRectInViewport(page);
    if (!bar->viewport()->rect().contains(r.center())) {
        // The rectangle is relative to the viewport, so adding its top to the scroll value brings
        // the thumbnail to the upper edge: at value 300 with top 900 the new value is 1200. The
        // scroll bar limits this at its end, and the old rectangle no longer holds after the move,
        // so it is asked for again.
        bar->verticalScrollBar()->setValue(bar->verticalScrollBar()->value() + r.top());
        r = bar->thumbRectInViewport(page);
    }
    QVERIFY(bar->viewport()->rect().contains(r.center()));
    QTest::mouseClick(bar->viewport(), Qt::LeftButton, mods, r.center());
}

// Like clickThumb() it counts pages from 0, but here the centre of the page just decides whether
// to scroll; the click itself goes near the top.
void tst_PdfView::clickPage(int page, Qt::KeyboardModifiers mods)
{
    PdfPageView *view = m_viewer->pageView();
    QRect r = view->pageRectInViewport(page);
    if (!view->viewport()->rect().contains(r.center())) {
        view->gotoPage(page);
        r = view->pageRectInViewport(page);
    }
    // A page can be taller than the viewport, with its centre out of sight even after going to it,
    // so the click goes 20 pixels below the page's top. If the top is scrolled away, it goes 20
    // pixels below the viewport's edge: a top of 50 gives 70, a top of -300 gives 20.
    const QPoint at(r.center().x(), std::max(r.top() + 20, 20));
    // Makes sure the click hits the page and not the desk, where it would change no marks and the
    // test would fail later for a reason hard to see.
    QVERIFY(r.contains(at) && view->viewport()->rect().contains(at));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, at);
}

// Asks isPageSelected() page by page and answers counted from 1, in rising order. selectedPages()
// counts from 0: the marks {4, 6, 7} here are {3, 5, 6} there.
QList<int> tst_PdfView::marked() const
{
    QList<int> out;
    const int n = m_viewer->pageCount();
    for (int i = 0; i < n; ++i) {
        if (m_viewer->isPageSelected(i))
            out << i + 1;
    }
    return out;
}

// The viewer is not shown here: page count, current page and signals must be right without a
// window on screen.
void tst_PdfView::loadShowsDocument()
{
    QSignalSpy pageSpy(m_viewer, &PdfView::currentPageChanged);
    ViewerEvents events(m_viewer);
    QCOMPARE(m_viewer->pageCount(), 0);
    QCOMPARE(m_viewer->currentPage(), 0);
    QVERIFY(m_viewer->load(m_doc));
    QCOMPARE(m_viewer->pageCount(), 12);
    QCOMPARE(m_viewer->pageCount(), 12);
    QCOMPARE(m_viewer->currentPage(), 1);
    QCOMPARE(m_viewer->fileName(), m_doc);
    QVERIFY(m_viewer->loadMessage().isEmpty());
    QVERIFY(!pageSpy.isEmpty());
    QCOMPARE(pageSpy.last().at(0).toInt(), 1);
    QVERIFY(!events.all.isEmpty());
    // Of the recorded signals documentLoaded comes last, so a listener can rely on the viewer's
    // state being ready when it hears it.
    QCOMPARE(events.all.last(), ViewerEvents::Event("documentLoaded", 12));

    // Loading over an open document needs no clear() between.
    QVERIFY(m_viewer->load(path(QStringLiteral("three.pdf"))));
    QCOMPARE(m_viewer->pageCount(), 3);
    QCOMPARE(m_viewer->currentPage(), 1);
}

// The meaning of value follows the signal: a page count, an error code, the page of a hit counted
// from 1, a zoom percentage or the number of marked pages. Signals that carry nothing have 0, as
// ViewerEvents records them.
void tst_PdfView::notificationsTellWhatHappened_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<int>("value");
    QTest::newRow("loaded") << "load" << QByteArray("documentLoaded") << 12;
    QTest::newRow("another loaded") << "load three" << QByteArray("documentLoaded") << 3;
    QTest::newRow("emptied by an empty path") << "load nothing" << QByteArray("documentCleared") << 0;
    QTest::newRow("cleared") << "clear" << QByteArray("documentCleared") << 0;
    QTest::newRow("cannot be shown") << "load missing" << QByteArray("loadFailed")
                                     << int(QPdfDocument::Error::FileNotFound);
    QTest::newRow("found") << "find abc" << QByteArray("textFound") << 2;
    QTest::newRow("not found") << "find xyzzy" << QByteArray("textNotFound") << 0;
    QTest::newRow("zoomed") << "zoom 50" << QByteArray("zoomChanged") << 50;
    QTest::newRow("marks cleared") << "escape" << QByteArray("selectionChanged") << 0;
}

// Each happening is told once, by its own signal, with its value.
void tst_PdfView::notificationsTellWhatHappened()
{
    QFETCH(QString, action);
    QFETCH(QByteArray, kind);
    QFETCH(int, value);
    showViewer();
    // The "load" row starts from an empty viewer. The others start with a document and page 4
    // marked, so that "escape" has a mark to clear.
    if (action != QLatin1String("load")) {
        QVERIFY(m_viewer->load(m_doc));
        clickThumb(3, Qt::NoModifier);
        QCOMPARE(m_viewer->selectedPageCount(), 1);
    }
    // Made after the preparations, whose own documentLoaded and selectionChanged would otherwise
    // stand first in the list.
    ViewerEvents events(m_viewer);
    if (action == QLatin1String("load"))
        m_viewer->load(m_doc);
    else if (action == QLatin1String("load three"))
        m_viewer->load(path(QStringLiteral("three.pdf")));
    else if (action == QLatin1String("load nothing"))
        m_viewer->load(QString());
    else if (action == QLatin1String("clear"))
        m_viewer->clear();
    else if (action == QLatin1String("load missing"))
        m_viewer->load(path(QStringLiteral("gone.pdf")));
    else if (action == QLatin1String("find abc"))
        m_viewer->findText(QStringLiteral("abc"), FromFirstPage);
    else if (action == QLatin1String("find xyzzy"))
        m_viewer->findText(QStringLiteral("xyzzy"), FromFirstPage);
    else if (action == QLatin1String("zoom 50"))
        m_viewer->setZoom(PdfPageLayout::ZoomMode::Percent, 50);
    else if (action == QLatin1String("escape"))
        QTest::keyClick(m_viewer->pageView(), Qt::Key_Escape);
    else
        QFAIL("unknown action");
    // Compares the whole list, so an extra signal fails the row just as a missing one does. For
    // "load three" this also means that the mark lost with the old document is not told by a
    // selectionChanged of its own.
    QCOMPARE(events.all, QList<ViewerEvents::Event>{ViewerEvents::Event(kind, value)});
}

// says is a part of the message the user reads, in Swedish; a change of wording in the viewer must
// be followed here. Plain text, a cut file and an empty file share one message and one error,
// while a password and a missing file have their own.
void tst_PdfView::badFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QPdfDocument::Error>("error");
    QTest::newRow("not a pdf") << "notes.pdf"
                               << "inte en giltig PDF" << QPdfDocument::Error::InvalidFileFormat;
    QTest::newRow("truncated") << "broken.pdf"
                               << "inte en giltig PDF" << QPdfDocument::Error::InvalidFileFormat;
    QTest::newRow("empty file") << "empty.pdf"
                                << "inte en giltig PDF" << QPdfDocument::Error::InvalidFileFormat;
    QTest::newRow("password") << "locked.pdf"
                              << "lösenordsskyddad" << QPdfDocument::Error::IncorrectPassword;
    QTest::newRow("missing") << "gone.pdf"
                             << "finns inte" << QPdfDocument::Error::FileNotFound;
}

void tst_PdfView::badFiles()
{
    QFETCH(QString, name);
    QFETCH(QString, says);
    QFETCH(QPdfDocument::Error, error);
    showViewer();
    // A good document is opened first, to show that a failed load takes it away instead of leaving
    // the old pages in view.
    QVERIFY(m_viewer->load(m_doc));
    ViewerEvents events(m_viewer);

    QVERIFY(!m_viewer->load(path(name)));
    QCOMPARE(m_viewer->pageCount(), 0);
    QCOMPARE(m_viewer->currentPage(), 0);
    QVERIFY(m_viewer->document() == nullptr);
    // The file that could not be shown is not left as the one to print, nor
    // is the one shown before.
    QVERIFY(m_viewer->fileName().isEmpty());
    QVERIFY2(m_viewer->loadMessage().contains(says), qPrintable(m_viewer->loadMessage()));
    QVERIFY(m_viewer->loadMessage().contains(name));
    QCOMPARE(events.all.last(), ViewerEvents::Event("loadFailed", int(error)));
    // After a failed load the commands still answer, with their values for having no document: -1
    // from a search, 0 from going to a page.
    QCOMPARE(m_viewer->findText(QStringLiteral("abc"), FromShownPage), -1);
    QCOMPARE(m_viewer->goToPage(3), 0);

    // The message is drawn on the desk, not in a box of its own.
    const QImage shot = m_viewer->pageView()->viewport()->grab().toImage();
    const QColor middle = shot.pixelColor(shot.rect().center());
    QVERIFY(middle != m_viewer->deskColor());

    // And the viewer goes on working.
    QVERIFY(m_viewer->load(m_doc));
    QCOMPARE(m_viewer->pageCount(), 12);
    QVERIFY(m_viewer->loadMessage().isEmpty());
}

// An empty path is a way to close the document, not an error. load() still returns false, as
// nothing was loaded; the empty message is what tells this case from a bad file.
void tst_PdfView::emptyPathEmptiesView()
{
    QVERIFY(m_viewer->load(m_doc));
    m_viewer->goToPage(4);
    QSignalSpy pageSpy(m_viewer, &PdfView::currentPageChanged);
    QVERIFY(!m_viewer->load(QString()));
    QCOMPARE(m_viewer->pageCount(), 0);
    QCOMPARE(m_viewer->currentPage(), 0);
    QVERIFY(m_viewer->fileName().isEmpty());
    QVERIFY(m_viewer->loadMessage().isEmpty()); // nothing to complain about
    QCOMPARE(pageSpy.last().at(0).toInt(), 0);
}

// The difference from loading an empty path: clear() takes the pages away but keeps the file name,
// while load(QString()) drops both.
void tst_PdfView::clearKeepsCurrentFile()
{
    QVERIFY(m_viewer->load(m_doc));
    m_viewer->clear();
    QCOMPARE(m_viewer->pageCount(), 0);
    QCOMPARE(m_viewer->fileName(), m_doc);
    QVERIFY(m_viewer->loadMessage().isEmpty());
}

// param is counted from 0 and shown from 1, so 6 leads to page 7. Values outside the document are
// moved to its nearest end: 40 gives 12 and -3 gives 1.
void tst_PdfView::gotoPage_data()
{
    QTest::addColumn<int>("param");
    QTest::addColumn<int>("shown");
    QTest::newRow("first") << 0 << 1;
    QTest::newRow("middle") << 6 << 7;
    QTest::newRow("last") << 11 << 12;
    QTest::newRow("beyond the last goes to the last") << 40 << 12;
    QTest::newRow("negative goes to the first") << -3 << 1;
}

void tst_PdfView::gotoPage()
{
    QFETCH(int, param);
    QFETCH(int, shown);
    showViewer();
    QVERIFY(m_viewer->load(m_doc));
    // Starts on page 6, which no row asks for, so each row has to move and tell the change.
    m_viewer->goToPage(5);
    QSignalSpy pageSpy(m_viewer, &PdfView::currentPageChanged);
    QCOMPARE(m_viewer->goToPage(param), shown);
    QCOMPARE(m_viewer->currentPage(), shown);
    // Going to the page already shown need not tell a change, and last() on an empty spy is not
    // allowed. The condition keeps a row for page 6 possible.
    if (shown != 6)
        QCOMPARE(pageSpy.last().at(0).toInt(), shown);
    // The page is really in view.
    const QRect r = m_viewer->pageView()->pageRectInViewport(shown - 1);
    QVERIFY(r.intersects(m_viewer->pageView()->viewport()->rect()));
}

// Steps through all hits and past the end, checking after each step that the returned page, the
// page shown and the marked hit agree.
void tst_PdfView::searchOrderAndWrap()
{
    showViewer();
    QVERIFY(m_viewer->load(m_doc));
    ViewerEvents events(m_viewer);
    // abc: twice on page 2, ABC on 5, Abc on 12; then round again.
    const QList<int> expected = {2, 2, 5, 12, 2, 2, 5};
    QList<int> pages;
    QList<int> indexes;
    for (int i = 0; i < expected.size(); ++i) {
        pages << m_viewer->findText(QStringLiteral("abc"), FromShownPage | nextIf(i > 0));
        // index is the occurrence within the page, counted from 0. It is what tells the two hits
        // on page 2 apart, as both give page 2.
        indexes << m_viewer->pageView()->hit().index;
        // The hit is shown: its page is the page in view, and it is marked.
        QCOMPARE(m_viewer->currentPage(), pages.last());
        QCOMPARE(m_viewer->pageView()->hit().page, pages.last() - 1);
        QVERIFY(!m_viewer->pageView()->hit().rects.isEmpty());
    }
    QCOMPARE(pages, expected);
    QCOMPARE(indexes, (QList<int>{0, 1, 0, 0, 0, 1, 0}));
    QCOMPARE(events.values("textFound"), expected);

    // The two hits on page 2 are on different lines.
    QCOMPARE(m_viewer->findText(QStringLiteral("abc"), FromFirstPage), 2);
    const double y1 = m_viewer->pageView()->hit().rects.first().y();
    m_viewer->findText(QStringLiteral("abc"), FromShownPage | Find::Next);
    // y grows downwards, so the second hit must lie clearly lower on the page than the first.
    QVERIFY(m_viewer->pageView()->hit().rects.first().y() > y1 + 20);

    // Without Next the search starts anew.
    m_viewer->goToPage(0);
    QCOMPARE(m_viewer->findText(QStringLiteral("abc"), FromShownPage), 2);
    QCOMPARE(m_viewer->pageView()->hit().index, 0);
    // A different text with Next also starts anew.
    QCOMPARE(m_viewer->findText(QStringLiteral("Sida 1"), FromFirstPage | Find::Next), 1);
    // "Sida 1" is also the start of "Sida 10", so the hit after page 1 is on page 10.
    QCOMPARE(m_viewer->findText(QStringLiteral("Sida 1"), FromFirstPage | Find::Next), 10);
}

// Backwards (Shift+F3): the hit before, wrapping past the first to the last;
// forwards again from where it went; anew from the page shown.
void tst_PdfView::searchBackwards()
{
    QVERIFY(m_viewer->load(m_doc));
    // abc: (page 2, hit 0), (2, 1), (5, 0), (12, 0).
    QCOMPARE(m_viewer->findText(QStringLiteral("abc"), FromFirstPage), 2);
    QList<int> pages;
    QList<int> indexes;
    for (int i = 0; i < 5; ++i) {
        pages << m_viewer->findText(QStringLiteral("abc"), FromShownPage | Find::Next | Find::Backwards);
        indexes << m_viewer->pageView()->hit().index;
        QCOMPARE(m_viewer->currentPage(), pages.last());
    }
    // From hit 0 on page 2 the first step back wraps to page 12, then come 5, the second hit on
    // page 2 (index 1), the first (index 0), and page 12 again.
    QCOMPARE(pages, (QList<int>{12, 5, 2, 2, 12}));
    QCOMPARE(indexes, (QList<int>{0, 0, 1, 0, 0}));
    // Turning forwards goes on from the hit on page 12, the last one, and so wraps to the first
    // hit on page 2.
    QCOMPARE(m_viewer->findText(QStringLiteral("abc"), FromShownPage | Find::Next), 2);
    QCOMPARE(m_viewer->pageView()->hit().index, 0);

    // Anew: the last hit on the page shown or before it.
    m_viewer->goToPage(5); // page 6
    QCOMPARE(m_viewer->findText(QStringLiteral("abc"), FromShownPage | Find::Backwards), 5);
    m_viewer->goToPage(1); // page 2: its second hit
    QCOMPARE(m_viewer->findText(QStringLiteral("abc"), FromShownPage | Find::Backwards), 2);
    QCOMPARE(m_viewer->pageView()->hit().index, 1);
    QCOMPARE(m_viewer->findText(QStringLiteral("xyzzy"), FromShownPage | Find::Backwards), -1);
}

// pages lists the hits in order, one entry per hit, so page 2 stands twice for "abc". The test
// makes as many searches as there are entries and then one more, which must give the first entry
// again.
void tst_PdfView::searchIgnoresCase_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("pages");
    QTest::newRow("lower finds all cases") << "abc" << QList<int>{2, 2, 5, 12};
    QTest::newRow("upper finds all cases") << "ABC" << QList<int>{2, 2, 5, 12};
    QTest::newRow("swedish letters") << "Räksallad" << QList<int>{7, 9};
    QTest::newRow("two words") << "BIG abc" << QList<int>{5};
}

void tst_PdfView::searchIgnoresCase()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, pages);
    QVERIFY(m_viewer->load(m_doc));
    QList<int> got;
    for (int i = 0; i < pages.size(); ++i)
        got << m_viewer->findText(text, FromFirstPage | nextIf(i > 0));
    QCOMPARE(got, pages);
    // One more wraps to the first.
    QCOMPARE(m_viewer->findText(text, FromFirstPage | Find::Next), pages.first());
}

void tst_PdfView::searchCaseSensitive()
{
    QVERIFY(m_viewer->load(m_doc));
    // Highlight alone means that letter case counts and the search starts at page 1, so the "abc"
    // on page 2 is passed over.
    QCOMPARE(m_viewer->findText(QStringLiteral("ABC"), Find::Highlight), 5);
    // With a single hit in the document, Next goes all the way round and finds the same one again.
    QCOMPARE(m_viewer->findText(QStringLiteral("ABC"), Find::Highlight | Find::Next), 5);
    QCOMPARE(m_viewer->findText(QStringLiteral("Abc"), Find::Highlight), 12);
    QVERIFY(!m_viewer->pageView()->hit().rects.isEmpty());
    QCOMPARE(m_viewer->findText(QStringLiteral("aBC"), Find::Highlight), -1);
}

void tst_PdfView::searchStartsAtShownPage()
{
    QVERIFY(m_viewer->load(m_doc));
    m_viewer->goToPage(5); // page 6
    // FromCurrentPage: from the page shown on, then round to the start.
    QCOMPARE(m_viewer->findText(QStringLiteral("abc"), FromShownPage), 12);
    QCOMPARE(m_viewer->findText(QStringLiteral("abc"), FromShownPage | Find::Next), 2);
    m_viewer->goToPage(5);
    // Otherwise from the first page.
    QCOMPARE(m_viewer->findText(QStringLiteral("abc"), FromFirstPage), 2);
    // Without Highlight the hit's page is shown but nothing is marked.
    m_viewer->goToPage(5);
    QCOMPARE(m_viewer->findText(QStringLiteral("abc"), Find::FromCurrentPage | Find::CaseInsensitive), 12);
    QCOMPARE(m_viewer->currentPage(), 12);
    // hit() holds what is marked, not what was found: here the search succeeded and moved the
    // view, yet there is no valid hit to read from it.
    QVERIFY(!m_viewer->pageView()->hit().isValid());
}

void tst_PdfView::searchNotFound()
{
    QVERIFY(m_viewer->load(m_doc));
    QVERIFY(m_viewer->findText(QStringLiteral("abc"), FromShownPage) > 0);
    ViewerEvents events(m_viewer);
    QCOMPARE(m_viewer->findText(QStringLiteral("xyzzy"), FromShownPage), -1);
    QCOMPARE(m_viewer->findText(QStringLiteral("xyzzy"), FromShownPage | Find::Next), -1);
    // An empty text is treated as not found and told like the others, which makes the three
    // notifications counted below.
    QCOMPARE(m_viewer->findText(QString(), FromShownPage), -1);
    QVERIFY(!m_viewer->pageView()->hit().isValid()); // the old mark is gone
    QCOMPARE(events.values("textNotFound").size(), 3);
    QCOMPARE(events.lastKind(), QByteArray("textNotFound"));
}

void tst_PdfView::searchNewDocumentStartsAnew()
{
    QVERIFY(m_viewer->load(m_doc));
    QCOMPARE(m_viewer->findText(QStringLiteral("abc"), FromShownPage), 2);
    QCOMPARE(m_viewer->findText(QStringLiteral("abc"), FromShownPage | Find::Next), 2);
    QVERIFY(m_viewer->load(path(QStringLiteral("three.pdf"))));
    // The old mark must go with the old document, since its page and boxes mean nothing in the new
    // one.
    QVERIFY(!m_viewer->pageView()->hit().isValid());
    // The same text with Next, but in another document: going on from the second hit on page 2
    // would miss page 1, where the hit is.
    QCOMPARE(m_viewer->findText(QStringLiteral("abc"), FromShownPage | Find::Next), 1);
    QCOMPARE(m_viewer->findText(QStringLiteral("abc"), FromShownPage | Find::Next), 1);
}

// Levelling folds letter case, takes out blanks, line breaks and hyphens, and writes a ligature as
// its separate letters. Texts of the same page read by two libraries, which may break lines
// differently, can then be compared.
void tst_PdfView::levelledText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("levelled");
    QTest::newRow("case") << "RÄKSALLAD Abc"
                          << "räksalladabc";
    QTest::newRow("line breaks and blanks") << "first abc\r\nsecond\tabc"
                                            << "firstabcsecondabc";
    QTest::newRow("ligature") << QString::fromUtf8("zebra\xEF\xAC\x81nk") << "zebrafink";
    // A hexadecimal escape takes in every hex digit that follows it. The letters after these
    // escapes, s and l, are not hex digits; put before a letter from a to f, the literal would
    // have to be split.
    QTest::newRow("hyphens") << QString::fromUtf8("räk-\xC2\xADsal\xE2\x80\x90lad") << "räksallad";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_PdfView::levelledText()
{
    QFETCH(QString, text);
    QFETCH(QString, levelled);
    QCOMPARE(PdfTextFinder::levelled(text), levelled);
}

// Uses the finder without a viewer. A text given for a page decides just whether the page is worth
// searching; the hit itself is always taken from the document.
void tst_PdfView::searchSkipsPagesKnownNotToHoldText()
{
    QPdfDocument doc;
    QCOMPARE(doc.load(m_doc), QPdfDocument::Error::None);
    PdfTextFinder finder;
    finder.setDocument(&doc);
    // Told that page 2 holds other text, the search does not look there...
    finder.setPageText(1, QStringLiteral("Sida 2 utan träff"));
    // The arguments are the text, whether letter case is ignored, whether to go on from the last
    // hit, and the page to start at. Pages are counted from 0 here, in the result too, so 4 is
    // page 5.
    QCOMPARE(finder.find(QStringLiteral("abc"), true, false, 0).page, 4);
    // ...but reads the pages it knows nothing about, and those that may hold it.
    finder.setPageText(4, QStringLiteral("big\r\nABC word"));
    // Levelled, "a b c" becomes "abc", so the text given for page 5 lets the page through. The
    // document is then asked for the text with its blanks and has no such hit.
    QCOMPARE(finder.find(QStringLiteral("a b c"), true, false, 0).page, -1); // not in the PDF as such
    QCOMPARE(finder.find(QStringLiteral("abc"), true, false, 0).page, 4);
    QCOMPARE(finder.find(QStringLiteral("abc"), true, true, 0).page, 11);
    QCOMPARE(finder.find(QStringLiteral("abc"), true, true, 0).page, 4); // page 2 still skipped
    finder.setDocument(nullptr);
    // Without a document the texts given earlier must not lead to a hit.
    QCOMPARE(finder.find(QStringLiteral("abc"), true, false, 0).page, -1);
}

// Once the texts are read, searches pass over pages by them. The results must be the same as when
// Qt PDF searches every page, which this test checks against the same hits as searchOrderAndWrap.
void tst_PdfView::searchSameAfterTextIndexRead()
{
    showViewer();
    QVERIFY(m_viewer->load(m_doc));
    // The text of every page is read in the background once the first page
    // is drawn.
    QTRY_COMPARE_WITH_TIMEOUT(m_viewer->pageTexts()->pagesRead(), 12, 60000);
    QList<int> pages;
    for (int i = 0; i < 5; ++i)
        pages << m_viewer->findText(QStringLiteral("abc"), FromFirstPage | nextIf(i > 0));
    QCOMPARE(pages, (QList<int>{2, 2, 5, 12, 2}));
    QCOMPARE(m_viewer->findText(QStringLiteral("RÄKSALLAD"), FromFirstPage), 7);
    // Not a step on from page 7 but a new search in which letter case counts: page 9 has the word
    // in capitals, page 7 does not.
    QCOMPARE(m_viewer->findText(QStringLiteral("RÄKSALLAD"), Find::Highlight), 9);
    QCOMPARE(m_viewer->findText(QStringLiteral("xyzzy"), FromFirstPage), -1);
}

// A hit picked in a hit list: its page, its occurrence on the page marked.
void tst_PdfView::showHitOfList()
{
    showViewer();
    QVERIFY(m_viewer->load(m_doc));
    // Takes the page and the occurrence, both counted from 0, and returns the page counted from 1:
    // page index 1 and occurrence 1 are the second hit on page 2.
    QCOMPARE(m_viewer->showHit(QStringLiteral("abc"), 1, 1), 2);
    QCOMPARE(m_viewer->pageView()->hit().page, 1);
    QCOMPARE(m_viewer->pageView()->hit().index, 1);
    QCOMPARE(m_viewer->showHit(QStringLiteral("ABC"), 1, 0), 2); // letter case ignored
    QCOMPARE(m_viewer->pageView()->hit().index, 0);
    QCOMPARE(m_viewer->showHit(QStringLiteral("abc"), 4, 0), 5);
    QCOMPARE(m_viewer->pageView()->hit().page, 4);
    // A word the page does not hold: the page alone, nothing marked.
    QCOMPARE(m_viewer->showHit(QStringLiteral("xyzzy"), 3, 0), 4);
    QVERIFY(!m_viewer->pageView()->hit().isValid());
    QCOMPARE(m_viewer->currentPage(), 4);
    // A page beyond the last is refused with -1, unlike in goToPage(), which moves to the nearest
    // page.
    QCOMPARE(m_viewer->showHit(QStringLiteral("abc"), 12, 0), -1);
}

// Page texts from the text index count at once: a page known not to hold
// the text is not searched.
void tst_PdfView::searchUsesTextsKnownFromIndex()
{
    showViewer();
    QVERIFY(m_viewer->load(m_doc));
    QStringList texts;
    for (int i = 1; i <= 12; ++i)
        texts << QStringLiteral("Sida %1").arg(i);
    // Eleven texts for twelve pages cannot be matched to the pages, so the whole list is dropped
    // and the document is searched as if none had been given.
    m_viewer->setKnownPageTexts(texts.mid(0, 11)); // not one per page: ignored
    QCOMPARE(m_viewer->findText(QStringLiteral("abc"), FromFirstPage), 2);
    // These texts are false on purpose: the document does hold "abc". Finding nothing shows that
    // the given texts are what decides which pages are searched.
    m_viewer->setKnownPageTexts(texts);
    // Only the pages whose known text may hold it are asked: none.
    QCOMPARE(m_viewer->findText(QStringLiteral("abc"), FromFirstPage), -1);
    texts[4] = QStringLiteral("Sida 5 ABC");
    QVERIFY(m_viewer->load(m_doc));
    m_viewer->setKnownPageTexts(texts);
    // Page 2 comes first in the document but is still passed over, as its given text lacks the
    // word. Page 5 has it both in its given text and in the document.
    QCOMPARE(m_viewer->findText(QStringLiteral("abc"), FromFirstPage), 5);
}

void tst_PdfView::searchRightAfterLoad_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<int>("shownPage");    // 0-based, searched from with FromCurrentPage; -1: from the first
    QTest::addColumn<QList<int>>("pages"); // the first hit, then Next, wrapping
    QTest::newRow("late page") << "long.pdf"
                               << "zebrahund" << true << -1 << QList<int>{38, 40, 38};
    QTest::newRow("late page, case kept") << "long.pdf"
                                          << "Zebrahund" << false << -1 << QList<int>{40, 40};
    QTest::newRow("not found") << "long.pdf"
                               << "kvastvinge" << true << -1 << QList<int>{-1, -1};
    QTest::newRow("split by a blank is no hit") << "long.pdf"
                                                << "zebr ahund" << true << -1 << QList<int>{-1};
    // Index 29 is page 30. The hits on pages 3 and 25 lie before it, so the search has to wrap
    // before it finds anything.
    QTest::newRow("from the page shown, round to the start") << "long.pdf"
                                                             << "ABC" << true << 29 << QList<int>{3, 25, 3};
    // The page shown counts as the first one searched: starting on page 40, the hit on that page
    // comes before the one on page 38.
    QTest::newRow("from the last page shown") << "long.pdf"
                                              << "zebrahund" << true << 39 << QList<int>{40, 38, 40};
    QTest::newRow("order and wrap") << "Sample_12.pdf"
                                    << "abc" << true << -1 << QList<int>{2, 2, 5, 12, 2};
    QTest::newRow("capitals only") << "Sample_12.pdf"
                                   << "ABC" << false << -1 << QList<int>{5, 5};
    QTest::newRow("swedish capitals") << "Sample_12.pdf"
                                      << "RÄKSALLAD" << true << -1 << QList<int>{7, 9, 7};
}

// Asked at once after loading, while the page text is still being read: the
// same hits, in the same order and with the same boxes, as Qt PDF alone
// finds page by page.
void tst_PdfView::searchRightAfterLoad()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    QFETCH(bool, caseInsensitive);
    QFETCH(int, shownPage);
    QFETCH(QList<int>, pages);

    QPdfDocument doc;
    QCOMPARE(doc.load(path(file)), QPdfDocument::Error::None);
    // A finder that is given no page texts, so it has to search the document itself. Its answers
    // are the measure for the viewer's.
    PdfTextFinder alone;
    alone.setDocument(&doc);

    QVERIFY(m_viewer->load(path(file)));
    if (shownPage >= 0)
        m_viewer->goToPage(shownPage);
    QList<int> got;
    for (int i = 0; i < pages.size(); ++i) {
        PdfView::FindOptions options = Find::Highlight | nextIf(i > 0);
        options.setFlag(Find::FromCurrentPage, shownPage >= 0);
        options.setFlag(Find::CaseInsensitive, caseInsensitive);
        got << m_viewer->findText(text, options);
        // The two searches must take the same steps: a new one in the first round, a step on in
        // the others. A shownPage of -1 becomes 0, so both start at the first page.
        const PdfTextHit expected = alone.find(text, caseInsensitive, i > 0, std::max(0, shownPage));
        const PdfTextHit &hit = m_viewer->pageView()->hit();
        // The finder counts pages from 0 and the viewer from 1, while not found is -1 in both and
        // must not be shifted to 0.
        QCOMPARE(got.last(), expected.page < 0 ? -1 : expected.page + 1);
        QCOMPARE(hit.page, expected.page);
        // Compared after a miss too: the viewer must then hold the same empty hit as the finder
        // and not the one from the round before.
        QCOMPARE(hit.index, expected.index);
        QCOMPARE(hit.rects, expected.rects);
        if (hit.isValid())
            QCOMPARE(m_viewer->currentPage(), hit.page + 1);
    }
    QCOMPARE(got, pages);
    alone.setDocument(nullptr);
}

// page is counted from 0, so page 12 of a twelve-page file lies just past its end. An empty
// levelled text means that text() must return false and leave the string empty.
void tst_PdfView::pageTextsReadWithPoppler_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("pageCount"); // -1: poppler cannot read it
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("levelled"); // empty: not known
    QTest::newRow("two lines") << "Sample_12.pdf" << 12 << 1 << "sida2firstabcheresecondabcthere";
    QTest::newRow("last page asked first") << "Sample_12.pdf" << 12 << 11 << "sida12lastabcone";
    QTest::newRow("capitals folded") << "Sample_12.pdf" << 12 << 8 << "sida9räksallad49kr";
    QTest::newRow("beyond the last page") << "Sample_12.pdf" << 12 << 12 << "";
    QTest::newRow("not a pdf") << "notes.pdf" << -1 << 0 << "";
    QTest::newRow("password") << "locked.pdf" << -1 << 0 << "";
    QTest::newRow("missing") << "gone.pdf" << -1 << 0 << "";
}

void tst_PdfView::pageTextsReadWithPoppler()
{
    QFETCH(QString, file);
    QFETCH(int, pageCount);
    QFETCH(int, page);
    QFETCH(QString, levelled);
    PdfPageTexts texts;
    texts.open(path(file));
    QString got;
    // Asked straight after open(), before the pages have been gone through in order. The answer
    // for a page must be right at once, also for the last one.
    QCOMPARE(texts.text(page, &got), !levelled.isEmpty());
    QCOMPARE(got, levelled);
    QCOMPARE(texts.pageCount(), pageCount);
    // Every page is gone through, and then the file let go; the texts stay.
    // The reading runs on a worker: generous waits, for a loaded machine and
    // the sanitizer build running suites side by side.
    QTRY_COMPARE_WITH_TIMEOUT(texts.pagesRead(), std::max(0, pageCount), 60000);
    // The missing file has no path to look up among the open ones, so it is left out of this
    // check.
    if (QFileInfo::exists(path(file)))
        QTRY_VERIFY_WITH_TIMEOUT(!fileHeldOpen(path(file)), 60000);
    QCOMPARE(texts.text(page, &got), !levelled.isEmpty());
    QCOMPARE(got, levelled);
    texts.close();
    // close() forgets the kept texts and the page count, even for a file that has been read to its
    // end.
    QVERIFY(!texts.text(page, &got));
    QCOMPARE(texts.pageCount(), -1);
}

// Gives the finder texts that do not belong to its document, so that the result shows which source
// was used for which step.
void tst_PdfView::searchUsesKeptPageTexts()
{
    // Texts read from another twelve pages: "abc" only on the last page.
    const QString other = path(QStringLiteral("other_12.pdf"));
    QList<QStringList> pages;
    for (int n = 1; n <= 12; ++n)
        pages << QStringList{QStringLiteral("Sida %1").arg(n), n == 12 ? QStringLiteral("abc") : QString()};
    QVERIFY(TestPdf::write(other, pages));
    PdfPageTexts texts;
    texts.open(other);
    QCOMPARE(texts.pageCount(), 12);
    QTRY_COMPARE_WITH_TIMEOUT(texts.pagesRead(), 12, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!fileHeldOpen(other), 60000);
    // What was read is kept: the file is not needed again.
    QVERIFY(QFile::remove(other));

    QPdfDocument doc;
    QCOMPARE(doc.load(m_doc), QPdfDocument::Error::None);
    PdfTextFinder finder;
    finder.setDocument(&doc);
    finder.setPageTexts(&texts);
    // Pages 2 and 5 are skipped on the word of the kept texts; the hit on
    // page 12 and its boxes come from the document itself.
    for (int round = 0; round < 2; ++round) {
        const PdfTextHit hit = finder.find(QStringLiteral("abc"), true, round > 0, 0);
        QCOMPARE(hit.page, 11);
        QVERIFY(!hit.rects.isEmpty());
    }
    // The kept texts leave page 12 as the one page to search, and the document has "Abc" there,
    // not "ABC". Page 5, which has the capitals, is not looked at.
    QCOMPARE(finder.find(QStringLiteral("ABC"), false, false, 0).page, -1);
    QCOMPARE(finder.find(QStringLiteral("Sida 7"), true, false, 0).page, 6);
    // A text given for a page counts before the one read.
    finder.setPageText(1, QStringLiteral("abc"));
    // The kept text says that page 2 lacks the word, the given one says that it has it. The page
    // is therefore searched, and the document does hold the hit.
    QCOMPARE(finder.find(QStringLiteral("abc"), true, false, 0).page, 1);
    QCOMPARE(texts.pagesRead(), 12);

    // Texts of a file with another page count are not used: those of three
    // pages would have page 2 skipped.
    texts.open(path(QStringLiteral("three.pdf")));
    finder.setDocument(&doc);
    QCOMPARE(finder.find(QStringLiteral("abc"), true, false, 0).page, 1);
    finder.setDocument(nullptr);
}

// Clicks count pages from 0 and marked() from 1. Each step builds on the marks left by the one
// before, so the order of the clicks matters.
void tst_PdfView::selectWithMouseOnThumbnails()
{
    showViewer();
    QVERIFY(m_viewer->load(m_doc));
    ViewerEvents events(m_viewer);

    clickThumb(1, Qt::NoModifier);
    QCOMPARE(marked(), QList<int>{2});
    QCOMPARE(m_viewer->currentPage(), 2); // a thumbnail also shows its page
    clickThumb(3, Qt::ControlModifier);
    QCOMPARE(marked(), (QList<int>{2, 4}));
    QCOMPARE(m_viewer->selectedPageCount(), 2);
    // Shift marks the run from the last clicked page, in place of the rest.
    clickThumb(6, Qt::ShiftModifier);
    // The last page clicked was page 4, so the run goes from 4 to 7, and page 2, marked before, is
    // dropped.
    QCOMPARE(marked(), (QList<int>{4, 5, 6, 7}));
    clickThumb(4, Qt::ControlModifier);
    // Ctrl on a page that is already marked takes the mark away and leaves the others.
    QCOMPARE(marked(), (QList<int>{4, 6, 7}));
    QCOMPARE(m_viewer->selectedPageCount(), 3);
    QCOMPARE(m_viewer->selectedPages(), (QList<int>{3, 5, 6}));
    // A page outside the document is simply not marked; asking for it is allowed.
    QVERIFY(!m_viewer->isPageSelected(40));

    // Each change was told, with the number of pages marked after it.
    QCOMPARE(events.values("selectionChanged"), (QList<int>{1, 2, 4, 3}));
}

void tst_PdfView::selectWithMouseOnPages()
{
    showViewer();
    // Makes the pages small enough for several to be in view at once, which the pixel check at the
    // end needs. It is set before loading and has to hold for the document loaded after it.
    m_viewer->setZoom(PdfPageLayout::ZoomMode::Percent, 25);
    QVERIFY(m_viewer->load(m_doc));
    clickPage(0, Qt::NoModifier);
    clickPage(2, Qt::ControlModifier);
    QCOMPARE(marked(), (QList<int>{1, 3}));
    clickPage(4, Qt::ShiftModifier);
    // The run starts at page 3, the last one clicked, so page 1 loses its mark.
    QCOMPARE(marked(), (QList<int>{3, 4, 5}));
    clickPage(3, Qt::NoModifier);
    // A plain click on one of several marked pages leaves just that page marked. The next click,
    // on the one page still marked, clears it.
    QCOMPARE(marked(), QList<int>{4});
    clickPage(3, Qt::NoModifier);
    QCOMPARE(marked(), QList<int>{});
    // A click on the desk beside the pages changes nothing.
    clickPage(1, Qt::NoModifier);
    // Five pixels left of the page at half its height is on the desk, level with a page but
    // outside it.
    const QRect r = m_viewer->pageView()->pageRectInViewport(1);
    QTest::mouseClick(m_viewer->pageView()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(r.left() - 5, r.center().y()));
    QCOMPARE(marked(), QList<int>{2});

    // The marks are drawn: the marked page looks different from the others.
    const QImage shot = m_viewer->pageView()->viewport()->grab().toImage();
    const QRect p1 = m_viewer->pageView()->pageRectInViewport(1);
    const QRect p2 = m_viewer->pageView()->pageRectInViewport(2);
    QVERIFY(shot.rect().contains(p1.center()) && shot.rect().contains(p2.center()));
    // Reads the pixel just outside the left edge of each page. Beside page 3, which is not marked,
    // it is the desk; beside page 2 the mark has to reach out past the page's edge.
    QVERIFY(shot.pixelColor(p1.left() - 1, p1.center().y()) !=
            shot.pixelColor(p2.left() - 1, p2.center().y()));
}

void tst_PdfView::selectionClearedByNewDocumentAndEscape()
{
    showViewer();
    QVERIFY(m_viewer->load(m_doc));
    clickThumb(0, Qt::NoModifier);
    clickThumb(1, Qt::ControlModifier);
    QCOMPARE(m_viewer->selectedPageCount(), 2);
    // The marks were made in the thumbnail bar, but the key goes to the page view: both work on
    // one set of marks.
    QTest::keyClick(m_viewer->pageView(), Qt::Key_Escape);
    QCOMPARE(m_viewer->selectedPageCount(), 0);

    clickThumb(2, Qt::NoModifier);
    QCOMPARE(m_viewer->selectedPageCount(), 1);
    // Loading the same file again counts as a new document, so the marks go here too.
    QVERIFY(m_viewer->load(m_doc));
    QCOMPARE(m_viewer->selectedPageCount(), 0);
    clickThumb(2, Qt::NoModifier);
    m_viewer->clear();
    QCOMPARE(m_viewer->selectedPageCount(), 0);
    QVERIFY(!m_viewer->isPageSelected(2));
}

void tst_PdfView::selectionOptions()
{
    showViewer();
    QVERIFY(m_viewer->load(m_doc));
    // Takes out one option and leaves the rest as they are. Without it a Ctrl click acts like a
    // plain one, and the mark moves from page 1 to page 3.
    m_viewer->setViewOptions(m_viewer->viewOptions() & ~PdfView::ViewOptions(PdfView::wpPageMultiSelection));
    clickThumb(0, Qt::NoModifier);
    clickThumb(2, Qt::ControlModifier);
    QCOMPARE(marked(), QList<int>{3});
    // With marking turned off as well, the mark made earlier stays, but clicks no longer change
    // it.
    m_viewer->setViewOptions(m_viewer->viewOptions() & ~PdfView::ViewOptions(PdfView::wpSelectPage));
    clickThumb(1, Qt::NoModifier);
    QCOMPARE(marked(), QList<int>{3});
    QCOMPARE(m_viewer->currentPage(), 2); // still navigates
}

void tst_PdfView::keyboardNavigation()
{
    showViewer();
    QVERIFY(m_viewer->load(m_doc));
    QSignalSpy keySpy(m_viewer, &PdfView::keyHandled);
    // The keys are sent straight to the page view, so the test does not depend on which widget has
    // the focus.
    QWidget *view = m_viewer->pageView();
    QTest::keyClick(view, Qt::Key_PageDown);
    QCOMPARE(m_viewer->currentPage(), 2);
    QTest::keyClick(view, Qt::Key_End);
    QCOMPARE(m_viewer->currentPage(), 12);
    QTest::keyClick(view, Qt::Key_PageDown);
    QCOMPARE(m_viewer->currentPage(), 12);
    QTest::keyClick(view, Qt::Key_PageUp);
    QCOMPARE(m_viewer->currentPage(), 11);
    QTest::keyClick(view, Qt::Key_Left);
    QCOMPARE(m_viewer->currentPage(), 10);
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(m_viewer->currentPage(), 11);
    QTest::keyClick(view, Qt::Key_Home);
    QCOMPARE(m_viewer->currentPage(), 1);
    const int y = m_viewer->pageView()->verticalScrollBar()->value();
    QTest::keyClick(view, Qt::Key_Down);
    // The Down key scrolls within the pages instead of stepping to the next one, so the scroll bar
    // is checked and not the page.
    QVERIFY(m_viewer->pageView()->verticalScrollBar()->value() > y);
    // One signal for each of the eight keys above, including the PageDown on page 12 that had
    // nowhere to go.
    QCOMPARE(keySpy.size(), 8);
    QCOMPARE(keySpy.first().at(0).toInt(), int(Qt::Key_PageDown));

    // Zoom with the keyboard keeps the page shown.
    m_viewer->goToPage(6);
    const double before = m_viewer->zoomPercent();
    QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(m_viewer->zoomPercent() > before);
    QCOMPARE(m_viewer->currentPage(), 7);
    QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier);
    // The second step down is needed to end below the starting zoom, as the first one answers the
    // step up before it.
    QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier);
    QVERIFY(m_viewer->zoomPercent() < before);
    QCOMPARE(m_viewer->currentPage(), 7);
}

// Runs without a window and without a document: these settings must be accepted before anything is
// loaded.
void tst_PdfView::startUpCommands()
{
    m_viewer->setAdvancedFontDrawing(false);
    QVERIFY(!m_viewer->advancedFontDrawing());
    m_viewer->setDeskColor(QColor(0x80, 0x80, 0x80));
    QCOMPARE(m_viewer->deskColor(), QColor(0x80, 0x80, 0x80));
    // A second colour makes sure that the value is really stored and passed on to the page view.
    m_viewer->setDeskColor(QColor(0, 0, 255));
    QCOMPARE(m_viewer->deskColor(), QColor(0, 0, 255));
    QCOMPARE(m_viewer->pageView()->deskColor(), QColor(0, 0, 255));
    // What needs a document does nothing without one.
    QCOMPARE(m_viewer->goToPage(2), 0);
    QCOMPARE(m_viewer->selectedPageCount(), 0);
    QVERIFY(!m_viewer->isPageSelected(0));
    // Nothing has been set before this, so these are the restrictions a new viewer starts with.
    QCOMPARE(m_viewer->securityOptions(),
             PdfView::SecurityOptions(PdfView::wpDisableSave | PdfView::wpDisableCopy |
                                      PdfView::wpDisableForms | PdfView::wpDisableEdit |
                                      PdfView::wpDisablePDFSecurityOverride));
}

void tst_PdfView::pagesAreRendered()
{
    showViewer();
    QSignalSpy painted(m_viewer, &PdfView::pagePainted);
    QVERIFY(m_viewer->load(m_doc));
    // Rendering goes on in the background, so the check is repeated while events are handled,
    // until the first page has been painted.
    QTRY_VERIFY(!painted.isEmpty());
    QCOMPARE(painted.first().at(0).toInt(), 0);

    // The first page now shows the document's blue band, not blank paper.
    const QRect r = m_viewer->pageView()->pageRectInViewport(0);
    // Looks at one point in the middle of the page's width, 6 percent down its height, where the
    // blue band lies: 48 pixels below the top on a page 800 pixels high. The grab is repeated,
    // since the finished picture may arrive after the first try.
    QTRY_VERIFY(m_viewer->pageView()->viewport()->grab().toImage().pixelColor(
                    r.left() + r.width() / 2, r.top() + int(r.height() * 0.06)) != QColor(Qt::white));

    // Thumbnails are drawn from their own pictures.
    PdfThumbnailBar *bar = m_viewer->thumbnailBar();
    const QRect t = bar->thumbRectInViewport(0);
    QTRY_VERIFY(bar->viewport()->grab().toImage().pixelColor(
                    t.center().x(), t.top() + int(t.height() * 0.06)) != QColor(Qt::white));

    // A far page is rendered only once it is shown.
    painted.clear();
    m_viewer->goToPage(10);
    // The signal carries the page counted from 0, so 10 is page 11. Other pages may be painted as
    // well, so it is enough that this one is among them.
    QTRY_VERIFY(std::any_of(painted.cbegin(), painted.cend(),
                            [](const QList<QVariant> &a) { return a.at(0).toInt() == 10; }));
}

void tst_PdfView::fileReleasedWhenEmptied()
{
    if (!QFileInfo::exists(QStringLiteral("/proc/self/fd")))
        QSKIP("needs /proc");
    const QString copy = path(QStringLiteral("Delete_me.pdf"));
    // QFile::copy() does not write over an existing file, so a leftover copy would make it fail.
    QFile::remove(copy);
    QVERIFY(QFile::copy(m_doc, copy));
    showViewer();
    QSignalSpy painted(m_viewer, &PdfView::pagePainted);
    QVERIFY(m_viewer->load(copy));
    QTRY_VERIFY(!painted.isEmpty()); // the render thread has the file open too
    // Shows that the search through the descriptors does find this file. Without it, the false
    // expected after emptying would prove nothing.
    QVERIFY(fileHeldOpen(copy));
    m_viewer->load(QString());
    // Checked once, without waiting: when load() returns, both the viewer and the render thread
    // must have let go of the file, so that a caller can delete or move it straight away.
    QVERIFY(!fileHeldOpen(copy));
    QVERIFY(QFile::remove(copy));
}

void tst_PdfView::pageSizesComeLater()
{
    showViewer();
    QSignalSpy known(m_viewer, &PdfView::pageSizesRead);
    QVERIFY(m_viewer->load(path(QStringLiteral("mixed.pdf"))));
    // Shown at once, the pages not read yet as large as the first.
    QCOMPARE(m_viewer->pageCount(), MixedPages);
    QVERIFY(!m_viewer->pageSizesKnown());
    PdfPageView *view = m_viewer->pageView();
    QVERIFY(shapedLike(view->pageRectInViewport(0), mixedPageSize(0)));
    // The reader goes far in before the sizes are there.
    QCOMPARE(m_viewer->goToPage(99), 100);
    const int top = view->pageRectInViewport(99).top();

    QTRY_VERIFY(m_viewer->pageSizesKnown());
    QCOMPARE(known.size(), 1);
    for (int page : {0, 1, 2, 5, 15, 99, 100, 110, 119})
        QVERIFY2(shapedLike(view->pageRectInViewport(page), mixedPageSize(page)),
                 qPrintable(QString::number(page)));
    QVERIFY(view->pageRectInViewport(2).width() > view->pageRectInViewport(0).width());
    // The page in view has not moved, though all above it did (the wider
    // A3 pages make all a little smaller in the width).
    QCOMPARE(m_viewer->currentPage(), 100);
    QVERIFY2(std::abs(view->pageRectInViewport(99).top() - top) <= PdfPageLayout::Gap / 2,
             qPrintable(QStringLiteral("%1 -> %2").arg(top).arg(view->pageRectInViewport(99).top())));
    // So has the thumbnail of the page shown: it is in the panel.
    PdfThumbnailBar *bar = m_viewer->thumbnailBar();
    QVERIFY(bar->viewport()->rect().intersects(bar->thumbRectInViewport(99)));
    QVERIFY(shapedLike(bar->thumbRectInViewport(100), mixedPageSize(100)) ||
            !bar->viewport()->rect().contains(bar->thumbRectInViewport(100)));
}

void tst_PdfView::nextLoadWhileSizesAreRead_data()
{
    QTest::addColumn<QString>("next"); // what is opened while mixed.pdf's sizes are read
    QTest::newRow("another document") << "three.pdf";
    QTest::newRow("the same again") << "mixed.pdf";
    QTest::newRow("emptied") << "";
    QTest::newRow("damaged") << "broken.pdf";
    QTest::newRow("password") << "locked.pdf";
}

void tst_PdfView::nextLoadWhileSizesAreRead()
{
    QFETCH(QString, next);
    showViewer();
    const QString mixed = path(QStringLiteral("mixed.pdf"));
    QSignalSpy known(m_viewer, &PdfView::pageSizesRead);
    QVERIFY(m_viewer->load(mixed));
    QVERIFY(!m_viewer->pageSizesKnown());
    const bool shows = next == QLatin1String("three.pdf") || next == QLatin1String("mixed.pdf");
    QCOMPARE(m_viewer->load(next.isEmpty() ? QString() : path(next)), shows);
    if (!shows) {
        QCOMPARE(m_viewer->pageCount(), 0);
        QVERIFY(!m_viewer->pageSizesKnown());
        // Nothing holds the first file any more.
        QVERIFY(!fileHeldOpen(mixed));
        // A document after it is laid out by its own sizes alone.
        QVERIFY(m_viewer->load(path(QStringLiteral("three.pdf"))));
    }
    QTRY_VERIFY(m_viewer->pageSizesKnown());
    // Settled: nothing of the first file's sizes comes after this.
    QTRY_VERIFY(m_viewer->pageImages()->settled());
    QCOMPARE(known.size(), 1);
    PdfPageView *view = m_viewer->pageView();
    if (next == QLatin1String("mixed.pdf")) {
        QCOMPARE(m_viewer->pageCount(), MixedPages);
        for (int page : {1, 2, 110})
            QVERIFY(shapedLike(view->pageRectInViewport(page), mixedPageSize(page)));
    } else {
        // three.pdf: A4 pages; the first file's A4, landscape, A3 must not show.
        QCOMPARE(m_viewer->pageCount(), 3);
        QCOMPARE(view->pageRectInViewport(1).size(), view->pageRectInViewport(0).size());
        QCOMPARE(view->pageRectInViewport(2).size(), view->pageRectInViewport(0).size());
        QVERIFY(shapedLike(view->pageRectInViewport(2), mixedPageSize(0)));
    }
}

void tst_PdfView::pictureCacheStaysBounded()
{
    showViewer();
    QSignalSpy painted(m_viewer, &PdfView::pagePainted);
    QVERIFY(m_viewer->load(m_doc));
    const PdfPageImages *images = m_viewer->pageImages();
    PdfPageView *view = m_viewer->pageView();
    // The bound follows the view, not the document.
    QCOMPARE(images->cacheLimit(PdfRenderJob::Page),
             PdfPageImages::cacheLimitFor(PdfRenderJob::Page,
                                          view->viewport()->size() * view->devicePixelRatioF()));
    // Twelve pages at this width take several times the bound.
    const QRect r = view->pageRectInViewport(0);
    const qint64 pageBytes = qint64(r.width()) * r.height() * 4;
    QVERIFY(12 * pageBytes > 2 * images->cacheLimit(PdfRenderJob::Page));
    for (int page = 0; page < 12; ++page) {
        m_viewer->goToPage(page);
        QTRY_VERIFY(std::any_of(painted.cbegin(), painted.cend(),
                                [page](const QList<QVariant> &a) { return a.at(0).toInt() == page; }));
        // Beyond the bound only what is on screen, and the page after it.
        QVERIFY2(images->cachedBytes(PdfRenderJob::Page) <=
                     images->cacheLimit(PdfRenderJob::Page) + 3 * pageBytes,
                 qPrintable(QString::number(images->cachedBytes(PdfRenderJob::Page))));
    }
    // The first page's picture has gone; shown again, it is made again.
    QTRY_VERIFY(images->settled());
    QVERIFY(!m_viewer->pageImages()->failed(PdfRenderJob::Page, 0));
    QVERIFY(!images->holds(PdfRenderJob::Page, 0));
    m_viewer->goToPage(0);
    QTRY_VERIFY(images->holds(PdfRenderJob::Page, 0) && images->settled());
}

// Makes a main() that creates the application object and runs the slots of the class. The class is
// declared in a source file, so the output of moc has to be included after it.
QTEST_MAIN(tst_PdfView)
#include "tst_pdfview.moc"
