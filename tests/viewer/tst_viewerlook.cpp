// How the viewer looks on the screen: pages and thumbnails rendered at the
// screen's device pixel ratio (this suite runs at a scale factor of 2), and
// the high-contrast scheme, which recolours the desk and the hit but never
// the page pictures.

#include "TestPdf.h"
#include "viewer/PdfPageImages.h"
#include "viewer/PdfPageView.h"
#include "viewer/PdfThumbnailBar.h"
#include "viewer/PdfView.h"
#include "viewer/ViewerColors.h"

#include <QPalette>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class tst_ViewerLook : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pagesAtScreenRatio();
    void highContrastLeavesPagesAlone();
    void systemHighContrast_data();
    void systemHighContrast();

private:
    // The picture held for a page, nullptr while there is none.
    const PdfImageCache::Entry *picture(PdfRenderJob::Kind kind, int page) const
    {
        return const_cast<PdfPageImages *>(m_viewer->pageImages())->find(kind, page);
    }
    void showAndWait(int page);
    // Device pixels of the view as it is on the screen.
    QImage shot() const { return m_viewer->pageView()->viewport()->grab().toImage(); }

    QTemporaryDir m_dir;
    QString m_doc;
    PdfView *m_viewer = nullptr;
};

void tst_ViewerLook::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_doc = m_dir.filePath(QStringLiteral("Sample_12.pdf"));
    QVERIFY(TestPdf::write(m_doc, TestPdf::standardPages()));
}

void tst_ViewerLook::init()
{
    m_viewer = new PdfView;
    m_viewer->resize(900, 700);
    m_viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_viewer));
}

void tst_ViewerLook::cleanup()
{
    delete m_viewer;
    m_viewer = nullptr;
}

void tst_ViewerLook::showAndWait(int page)
{
    QSignalSpy painted(m_viewer, &PdfView::pagePainted);
    QVERIFY(m_viewer->load(m_doc));
    m_viewer->setZoom(PdfPageLayout::ZoomMode::FitPage);
    m_viewer->goToPage(page);
    QTRY_VERIFY(std::any_of(painted.cbegin(), painted.cend(),
                            [page](const QList<QVariant> &a) { return a.at(0).toInt() == page; }));
    QTRY_VERIFY(m_viewer->pageImages()->settled());
}

void tst_ViewerLook::pagesAtScreenRatio()
{
    QCOMPARE(m_viewer->devicePixelRatioF(), 2.0);
    showAndWait(0);

    // The picture has twice the pixels of the page's place each way, and
    // says so, so that it draws at the same logical size.
    const QRect r = m_viewer->pageView()->pageRectInViewport(0);
    const PdfImageCache::Entry *e = picture(PdfRenderJob::Page, 0);
    QVERIFY(e);
    QCOMPARE(e->image.devicePixelRatio(), 2.0);
    QCOMPARE(e->ratio, 2.0);
    QVERIFY2(std::abs(e->image.width() - 2 * r.width()) <= 1 &&
                 std::abs(e->image.height() - 2 * r.height()) <= 1,
             qPrintable(QStringLiteral("%1x%2 for %3x%4")
                            .arg(e->image.width())
                            .arg(e->image.height())
                            .arg(r.width())
                            .arg(r.height())));
    QVERIFY(std::abs(e->image.deviceIndependentSize().width() - r.width()) <= 0.5);

    // On the screen each of its pixels is one device pixel: the page inside
    // its outline is the picture itself, not an enlarged one.
    const QImage screen = shot();
    QCOMPARE(screen.devicePixelRatio(), 2.0);
    const QRect inner = r.adjusted(2, 2, -2, -2).intersected(m_viewer->pageView()->viewport()->rect());
    QVERIFY(inner.height() > 100);
    int differing = 0;
    for (int y = inner.top() * 2; y < (inner.bottom() + 1) * 2; y += 3) {
        for (int x = inner.left() * 2; x < (inner.right() + 1) * 2; x += 3) {
            if (screen.pixel(x, y) != e->image.pixel(x - 2 * r.left(), y - 2 * r.top()))
                ++differing;
        }
    }
    QCOMPARE(differing, 0);

    // The thumbnails too.
    QTRY_VERIFY(picture(PdfRenderJob::Thumb, 0));
    const PdfImageCache::Entry *t = picture(PdfRenderJob::Thumb, 0);
    QCOMPARE(t->image.width(), 2 * PdfThumbnailBar::ThumbWidth);
    QCOMPARE(t->image.devicePixelRatio(), 2.0);
}

void tst_ViewerLook::highContrastLeavesPagesAlone()
{
    showAndWait(1);
    QCOMPARE(m_viewer->findText(QStringLiteral("abc"), PdfView::FindOption::Highlight), 2);
    const PdfTextHit hit = m_viewer->pageView()->hit();
    QVERIFY(hit.isValid() && !hit.rects.isEmpty());
    const QRect r = m_viewer->pageView()->pageRectInViewport(1);
    const double s = r.width() / m_viewer->document()->pagePointSize(1).width();
    const QPointF hitAt = QPointF(r.topLeft()) + hit.rects.first().center() * s;
    const QPoint deskAt(r.left() / 2, r.center().y());
    QVERIFY(deskAt.x() > 2);

    QTRY_VERIFY(m_viewer->pageImages()->settled());
    const QImage before = shot();
    const PdfImageCache::Entry *e = picture(PdfRenderJob::Page, 1);
    QVERIFY(e);
    const QImage pictureBefore = e->image;
    QCOMPARE(before.pixelColor(deskAt * 2), QColor(0x80, 0x80, 0x80));

    m_viewer->setHighContrast(true);
    QVERIFY(m_viewer->highContrast());
    QTRY_VERIFY(m_viewer->pageImages()->settled());
    const QImage after = shot();

    // The desk and the hit are drawn in the other scheme...
    QCOMPARE(after.pixelColor(deskAt * 2), ViewerColors::highContrast().desk);
    QVERIFY(after.pixelColor((hitAt * 2).toPoint()) != before.pixelColor((hitAt * 2).toPoint()));
    // ...the page picture is the same one, not made again nor recoloured,
    e = picture(PdfRenderJob::Page, 1);
    QVERIFY(e);
    QCOMPARE(e->image.cacheKey(), pictureBefore.cacheKey());
    QCOMPARE(e->image, pictureBefore);
    // ...and the page away from the hit shows the same pixels.
    const QRect hitBox =
        QRectF(QPointF(r.topLeft()) + hit.rects.first().topLeft() * s, hit.rects.first().size() * s)
            .toAlignedRect()
            .adjusted(-8, -8, 8, 8);
    int same = 0, differing = 0;
    const QRect inner = r.adjusted(4, 4, -4, -4).intersected(m_viewer->pageView()->viewport()->rect());
    for (int y = inner.top(); y <= inner.bottom(); y += 2) {
        for (int x = inner.left(); x <= inner.right(); x += 2) {
            if (hitBox.contains(x, y))
                continue;
            (before.pixel(2 * x, 2 * y) == after.pixel(2 * x, 2 * y) ? same : differing)++;
        }
    }
    QVERIFY(same > 1000);
    QCOMPARE(differing, 0);

    // A marked page keeps its picture's colours too: only the frame and the
    // badge in the corner mark it.
    m_viewer->selectPages({1});
    QTRY_VERIFY(m_viewer->pageImages()->settled());
    const QImage marked = shot();
    const QRect badge(r.right() - 40, r.top(), 41, 41);
    differing = 0;
    for (int y = inner.top(); y <= inner.bottom(); y += 2) {
        for (int x = inner.left(); x <= inner.right(); x += 2) {
            if (hitBox.contains(x, y) || badge.contains(x, y))
                continue;
            if (marked.pixel(2 * x, 2 * y) != e->image.pixel(2 * (x - r.left()), 2 * (y - r.top())))
                ++differing;
        }
    }
    QCOMPARE(differing, 0);

    // And back.
    m_viewer->setHighContrast(false);
    QCOMPARE(m_viewer->pageView()->deskColor(), QColor(0x80, 0x80, 0x80));
}

void tst_ViewerLook::systemHighContrast_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<bool>("high");
    QTest::newRow("light theme") << QColor(0xef, 0xef, 0xef) << QColor(Qt::black) << false;
    QTest::newRow("white high contrast") << QColor(Qt::white) << QColor(Qt::black) << false;
    QTest::newRow("black high contrast") << QColor(Qt::black) << QColor(Qt::white) << true;
    QTest::newRow("dark with yellow text") << QColor(0x10, 0x10, 0x10) << QColor(0xff, 0xff, 0x00) << true;
    QTest::newRow("dark with grey text") << QColor(0x20, 0x20, 0x20) << QColor(0x90, 0x90, 0x90) << false;
}

void tst_ViewerLook::systemHighContrast()
{
    QFETCH(QColor, window);
    QFETCH(QColor, text);
    QFETCH(bool, high);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    QCOMPARE(ViewerColors::systemWantsHighContrast(p), high);
}

int main(int argc, char *argv[])
{
    // A high-density screen, as QT_SCALE_FACTOR=2 gives under Xvfb.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    tst_ViewerLook t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_viewerlook.moc"
