// Page marking rules, page geometry and the bounded picture cache of the viewer.

#include "viewer/PdfImageCache.h"
#include "viewer/PdfPageImages.h"
#include "viewer/PdfPageLayout.h"
#include "viewer/PdfPageSelection.h"

#include <QtTest>

using Clicks = QList<QPair<int, int>>; // page, modifiers

// Drives the page selection, the page layout and the picture cache through their public calls and
// compares the results with fixed expectations. Each test builds its own objects, so nothing
// carries over from one to the next and the order of tests does not matter. The two tests with a
// _data partner are table-driven: Qt Test runs the _data slot first, then the test once per row,
// fetching columns by name.
class tst_ViewerCore : public QObject
{
    Q_OBJECT
private slots:
    void selectionClicks_data();
    void selectionClicks();
    void selectionSingleOnly();
    void selectionResetAndClear();
    void layoutFitModes();
    void layoutPageAt();
    void layoutZoomIsClamped();
    void layoutTakesLaterSizes();
    void cacheStaysWithinLimit();
    void cacheKeepsRecentlyUsed();
    void cacheKeepsPicturesOnScreen();
    void cacheLimitFollowsView_data();
    void cacheLimitFollowsView();
};

void tst_ViewerCore::selectionClicks_data()
{
    QTest::addColumn<Clicks>("clicks");
    QTest::addColumn<QList<int>>("selected");
    // Held as int because the click pairs store plain ints; selectionClicks turns them back into
    // Qt::KeyboardModifiers.
    const int none = Qt::NoModifier, ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    QTest::newRow("plain click marks one") << Clicks{{3, none}} << QList<int>{3};
    QTest::newRow("plain click replaces") << Clicks{{3, none}, {5, none}} << QList<int>{5};
    QTest::newRow("plain click on the only one unmarks") << Clicks{{3, none}, {3, none}} << QList<int>{};
    QTest::newRow("ctrl adds") << Clicks{{1, none}, {4, ctrl}, {6, ctrl}} << QList<int>{1, 4, 6};
    QTest::newRow("ctrl removes") << Clicks{{1, none}, {4, ctrl}, {1, ctrl}} << QList<int>{4};
    QTest::newRow("shift extends down") << Clicks{{2, none}, {5, shift}} << QList<int>{2, 3, 4, 5};
    QTest::newRow("shift extends up") << Clicks{{5, none}, {2, shift}} << QList<int>{2, 3, 4, 5};
    // The ctrl click moves the anchor to 7, so shift runs from 7 to 9 and not from 0; page 0 loses
    // its mark.
    QTest::newRow("shift replaces other marks")
        << Clicks{{0, none}, {7, ctrl}, {9, shift}} << QList<int>{7, 8, 9};
    QTest::newRow("ctrl+shift adds the run")
        << Clicks{{0, none}, {7, ctrl}, {9, ctrl | shift}} << QList<int>{0, 7, 8, 9};
    QTest::newRow("shift without anchor marks one") << Clicks{{4, shift}} << QList<int>{4};
    // A plain click unmarks a page only when it is the sole marked one; here 1 and 2 are marked,
    // so 2 stays.
    QTest::newRow("plain click among several keeps it alone")
        << Clicks{{1, none}, {2, ctrl}, {2, none}} << QList<int>{2};
    // Valid pages are 0 to 11, so 12 is the first one past the end. The plain click at -1 must not
    // clear the marks either.
    QTest::newRow("outside the document is ignored")
        << Clicks{{2, none}, {12, ctrl}, {-1, none}} << QList<int>{2};
}

void tst_ViewerCore::selectionClicks()
{
    QFETCH(Clicks, clicks);
    QFETCH(QList<int>, selected);
    PdfPageSelection s;
    // The rows are written for a document of 12 pages.
    s.reset(12);
    for (const auto &c : clicks)
        s.click(c.first, Qt::KeyboardModifiers(c.second), true);
    // List comparison is order-sensitive: pages come back ascending, even when a run was marked
    // upwards.
    QCOMPARE(s.pages(), selected);
    QCOMPARE(s.count(), selected.size());
    for (int p = 0; p < 12; ++p)
        QCOMPARE(s.isSelected(p), selected.contains(p));
}

void tst_ViewerCore::selectionSingleOnly()
{
    PdfPageSelection s;
    s.reset(6);
    s.click(1, Qt::NoModifier, false);
    // With the last argument false, ctrl and shift act like a plain click. The result is true
    // because the mark moved from 1 to 3.
    QVERIFY(s.click(3, Qt::ControlModifier, false));
    QCOMPARE(s.pages(), QList<int>{3});
    s.click(5, Qt::ShiftModifier, false);
    QCOMPARE(s.pages(), QList<int>{5});
}

void tst_ViewerCore::selectionResetAndClear()
{
    PdfPageSelection s;
    s.reset(4);
    s.click(0, Qt::NoModifier, true);
    s.click(3, Qt::ShiftModifier, true);
    QCOMPARE(s.count(), 4);
    // The result tells whether there was anything to clear, so the second call returns false.
    QVERIFY(s.clear());
    QVERIFY(!s.clear());
    QCOMPARE(s.count(), 0);
    // The anchor goes with the clearing: shift marks just the page.
    s.click(2, Qt::ShiftModifier, true);
    QCOMPARE(s.pages(), QList<int>{2});
    s.reset(2);
    QCOMPARE(s.count(), 0);
    // After the reset only pages 0 and 1 exist; asking about the formerly marked page 2 must
    // simply give false.
    QVERIFY(!s.isSelected(2));
}

void tst_ViewerCore::layoutFitModes()
{
    PdfPageLayout l;
    l.setPageSizes({QSizeF(595, 842), QSizeF(842, 595), QSizeF(595, 842)});
    l.setViewport(QSize(1000, 700));
    // Fitting leaves a margin on both sides: 1000 - 2 * 12 = 976 pixels.
    const int avail = 1000 - 2 * PdfPageLayout::Margin;

    l.setZoom(PdfPageLayout::ZoomMode::FitWidth);
    // The widest page fills the width; the others keep their proportions.
    QCOMPARE(l.pageRect(1).width(), avail);
    // 595 * 976 / 842 is 689.7, so 690 pixels.
    QCOMPARE(l.pageRect(0).width(), qRound(595 * double(avail) / 842));
    QCOMPARE(l.pageRect(1).left(), PdfPageLayout::Margin);
    QVERIFY(l.pageRect(0).left() > PdfPageLayout::Margin); // centred
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 to reach the first row
    // below the page.
    QCOMPARE(l.pageRect(1).top(), l.pageRect(0).bottom() + 1 + PdfPageLayout::Gap);
    QCOMPARE(l.contentSize().height(), l.pageRect(2).bottom() + 1 + PdfPageLayout::Margin);

    l.setZoom(PdfPageLayout::ZoomMode::FitPage);
    QVERIFY(l.pageRect(0).height() <= 700 - 2 * PdfPageLayout::Margin);
    QVERIFY(l.pageRect(1).width() <= avail);

    l.setZoom(PdfPageLayout::ZoomMode::Percent, 100);
    // Sizes are in points, 72 to the inch, and 100 percent means 96 pixels to the inch: 595 x 842
    // becomes 793 x 1123.
    QCOMPARE(l.pageRect(0).size(), QSize(qRound(595 * 96 / 72.0), qRound(842 * 96 / 72.0)));
    QCOMPARE(qRound(l.zoomPercent()), 100);

    l.setZoom(PdfPageLayout::ZoomMode::Percent, 200);
    // Wider than the view: the content grows and scrolls sideways.
    QVERIFY(l.contentSize().width() > 1000);
    // Centring a page of 2245 pixels in a view of 1000 would give a negative left edge that
    // scrolling could not reach, so the margin is the lower bound.
    QCOMPARE(l.pageRect(1).left(), PdfPageLayout::Margin);
}

void tst_ViewerCore::layoutPageAt()
{
    PdfPageLayout l;
    l.setPageSizes(QVector<QSizeF>(5, QSizeF(100, 100)));
    l.setViewport(QSize(200, 200));
    l.setZoom(PdfPageLayout::ZoomMode::Percent, 75); // 100 pt = 100 px
    // Centred across, (200 - 100) / 2 = 50, and one margin down. The page covers rows 12 to 111.
    QCOMPARE(l.pageRect(0), QRect(50, 12, 100, 100));
    // Rows in the top margin count as the first page, and rows beyond the end as the last.
    QCOMPARE(l.pageAt(0), 0);
    QCOMPARE(l.pageAt(111), 0);
    QCOMPARE(l.pageAt(117), 0); // first half of the gap
    QCOMPARE(l.pageAt(119), 1);
    QCOMPARE(l.pageAt(100000), 4);
    int first, last;
    l.pagesIn(100, 250, &first, &last);
    QCOMPARE(first, 0);
    QCOMPARE(last, 2);
    // An empty range is reported as first > last, so a loop from first to last runs zero times.
    l.pagesIn(113, 123, &first, &last); // only desk
    QVERIFY(first > last);

    PdfPageLayout empty;
    QCOMPARE(empty.pageAt(10), -1);
    empty.pagesIn(0, 100, &first, &last);
    QVERIFY(first > last);
    QCOMPARE(empty.contentSize(), QSize(0, 0));
}

void tst_ViewerCore::layoutZoomIsClamped()
{
    PdfPageLayout l;
    l.setPageSizes({QSizeF(595, 842)});
    l.setViewport(QSize(0, 0)); // not shown yet
    l.setZoom(PdfPageLayout::ZoomMode::FitWidth);
    // A view of width 0 less two margins is negative; the lower clamp keeps the scale positive.
    // The 1e-9 absorbs floating-point rounding.
    QVERIFY(l.zoomPercent() >= PdfPageLayout::MinPercent - 1e-9);
    QVERIFY(l.pageRect(0).width() > 0);
    l.setZoom(PdfPageLayout::ZoomMode::Percent, 5000);
    QCOMPARE(qRound(l.zoomPercent()), int(PdfPageLayout::MaxPercent));
}

void tst_ViewerCore::layoutTakesLaterSizes()
{
    // Four pages taken to be A4 until their sizes are read.
    PdfPageLayout l;
    l.setPageSizes(QVector<QSizeF>(4, QSizeF(595, 842)));
    l.setViewport(QSize(1000, 700));
    l.setZoom(PdfPageLayout::ZoomMode::Percent, 75); // 1 pt = 1 px
    const QRect first = l.pageRect(0);
    QCOMPARE(l.pageRect(3).top(), PdfPageLayout::Margin + 3 * (842 + PdfPageLayout::Gap));

    // Page 2 turns out landscape: what is below it moves up, nothing above.
    QVERIFY(l.updatePageSizes(1, {QSizeF(842, 595)}));
    QCOMPARE(l.pageRect(0), first);
    QCOMPARE(l.pageRect(1).size(), QSize(842, 595));
    QCOMPARE(l.pageRect(2).top(), l.pageRect(1).bottom() + 1 + PdfPageLayout::Gap);
    QCOMPARE(l.pageRect(3).top(),
             PdfPageLayout::Margin + 2 * (842 + PdfPageLayout::Gap) + 595 + PdfPageLayout::Gap);
    QCOMPARE(l.contentSize().height(), l.pageRect(3).bottom() + 1 + PdfPageLayout::Margin);
    // The same sizes again change nothing; pages past the end are ignored.
    QVERIFY(!l.updatePageSizes(0, {QSizeF(595, 842), QSizeF(842, 595)}));
    QVERIFY(!l.updatePageSizes(4, {QSizeF(100, 100)}));
    QCOMPARE(l.pageCount(), 4);

    // A wider page arriving changes the fitted zoom of all.
    l.setZoom(PdfPageLayout::ZoomMode::FitWidth);
    const double before = l.scale();
    // The widest page grows from 842 to 1190 points, so the fit falls from 976 / 842, about 1.16
    // pixels per point, to 976 / 1190, about 0.82.
    QVERIFY(l.updatePageSizes(3, {QSizeF(1190, 842)}));
    QVERIFY(l.scale() < before);
    QCOMPARE(l.pageRect(3).width(), 1000 - 2 * PdfPageLayout::Margin);
}

void tst_ViewerCore::cacheStaysWithinLimit()
{
    const QImage img(100, 100, QImage::Format_RGB32); // 40 000 bytes
    PdfImageCache cache(100000);
    for (int p = 0; p < 10; ++p)
        cache.insert(p, {img, 1.0, img.rect()});
    QVERIFY(cache.bytes() <= cache.limit());
    // Two pictures take 80 000 bytes; a third would make 120 000 and pass the limit.
    QCOMPARE(cache.size(), 2);
    QVERIFY(cache.peek(9));
    QVERIFY(cache.peek(8));
    QVERIFY(!cache.peek(0));
    // Replacing an entry does not count it twice.
    cache.insert(9, {img, 2.0, img.rect()});
    QCOMPARE(cache.bytes(), qint64(2 * img.sizeInBytes()));
    // One picture larger than the whole limit is still kept.
    const QImage big(400, 400, QImage::Format_RGB32);
    // At 640 000 bytes it pushes out both others, yet the newest entry itself stays.
    cache.insert(20, {big, 1.0, big.rect()});
    QCOMPARE(cache.size(), 1);
    QVERIFY(cache.find(20));
    cache.clear();
    QCOMPARE(cache.bytes(), 0);
    QCOMPARE(cache.size(), 0);
}

void tst_ViewerCore::cacheKeepsRecentlyUsed()
{
    const QImage img(100, 100, QImage::Format_RGB32);
    // Exactly three pictures fit: a total equal to the limit is still allowed.
    PdfImageCache cache(3 * img.sizeInBytes());
    cache.insert(1, {img, 1.0, img.rect()});
    cache.insert(2, {img, 1.0, img.rect()});
    cache.insert(3, {img, 1.0, img.rect()});
    QVERIFY(cache.find(1)); // used: 2 is now the oldest
    cache.insert(4, {img, 1.0, img.rect()});
    QVERIFY(cache.peek(1));
    QVERIFY(!cache.peek(2));
    QVERIFY(cache.peek(3));
    QVERIFY(cache.peek(4));
}

void tst_ViewerCore::cacheKeepsPicturesOnScreen()
{
    // Room for one picture, three on screen: none of them pushes another out.
    const QImage img(100, 100, QImage::Format_RGB32);
    PdfImageCache cache(img.sizeInBytes());
    cache.setPinned({1, 2, 3});
    for (int p = 1; p <= 3; ++p)
        cache.insert(p, {img, 1.0, img.rect()});
    QCOMPARE(cache.size(), 3);
    // Off screen now: they go, down to the limit, the latest kept.
    cache.insert(4, {img, 1.0, img.rect()});
    QCOMPARE(cache.size(), 4);
    // Changing the pinned set evicts by itself, without waiting for the next insert.
    cache.setPinned({4});
    QCOMPARE(cache.size(), 1);
    QVERIFY(cache.peek(4));
    QVERIFY(cache.bytes() <= cache.limit());

    // A lower bound takes effect at once, on what is not on screen.
    cache.setLimit(4 * img.sizeInBytes());
    // Unpins page 4, still held from above. It is then the oldest entry and goes when 13 arrives
    // as the fifth picture.
    cache.setPinned({});
    for (int p = 10; p < 14; ++p)
        cache.insert(p, {img, 1.0, img.rect()});
    QCOMPARE(cache.size(), 4);
    // Page 12 is not the newest, 13 is; its survival below shows that pinning outranks recency.
    cache.setPinned({12});
    cache.setLimit(img.sizeInBytes());
    QCOMPARE(cache.size(), 1);
    QVERIFY(cache.peek(12));
    cache.clear();
    cache.insert(20, {img, 1.0, img.rect()});
    cache.insert(21, {img, 1.0, img.rect()});
    QCOMPARE(cache.size(), 1); // clear forgets what was on screen
}

void tst_ViewerCore::cacheLimitFollowsView_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("view");
    // Row values must have exactly the column's type, which is why the products start from a
    // qint64.
    QTest::addColumn<qint64>("limit");
    const qint64 mb = 1024 * 1024;
    // Six screens of 400 x 300 at 4 bytes a pixel are 2 880 000 bytes, below the floor of 16 777
    // 216.
    QTest::newRow("pages, small view: the floor") << int(PdfRenderJob::Page) << QSize(400, 300) << 16 * mb;
    QTest::newRow("pages, full HD: six screens")
        << int(PdfRenderJob::Page) << QSize(1920, 1080) << qint64(6) * 1920 * 1080 * 4;
    QTest::newRow("pages, 4K") << int(PdfRenderJob::Page) << QSize(3840, 2160) << qint64(6) * 3840 * 2160 * 4;
    // Thumbnails count eight views: 8 * 150 * 700 * 4 = 3 360 000 bytes, below their floor of 4
    // 194 304.
    QTest::newRow("thumbnails, panel: the floor") << int(PdfRenderJob::Thumb) << QSize(150, 700) << 4 * mb;
    QTest::newRow("thumbnails, high panel at 2x")
        << int(PdfRenderJob::Thumb) << QSize(300, 4000) << qint64(8) * 300 * 4000 * 4;
    // A default QSize is -1 x -1, so the limit must not come from multiplying its sides unchecked.
    QTest::newRow("no view yet") << int(PdfRenderJob::Page) << QSize() << 16 * mb;
}

void tst_ViewerCore::cacheLimitFollowsView()
{
    QFETCH(int, kind);
    QFETCH(QSize, view);
    QFETCH(qint64, limit);
    QCOMPARE(PdfPageImages::cacheLimitFor(PdfRenderJob::Kind(kind), view), limit);
}

// Runs on a QCoreApplication, so no display is needed; QImage works without one. The moc include
// below is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_ViewerCore)
#include "tst_viewercore.moc"
