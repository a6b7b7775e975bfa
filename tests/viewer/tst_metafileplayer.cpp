// The metafile player: records drawn checked by the colour at known points,
// metafiles written by another program, hostile files that must end with a
// reason, and the lumivara-metafile command.

#include "TestFiles.h"
#include "TestPaths.h"
#include "WmfWriter.h"
#include "viewer/MetafilePlayer.h"
#include "viewer/MetafileText.h"

#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using Probes = QList<QPair<QPointF, QColor>>; // a point as a fraction of the picture, the colour there

namespace {

// White is also the background render() paints on, so a white probe means that nothing was drawn
// there.
const QColor kWhite(Qt::white);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 160, 0);
const QColor kBlue(0, 0, 255);
const QColor kYellow(255, 255, 0);

// Compares channel by channel and leaves alpha out. The tolerance absorbs smoothed edges; callers
// choose 40 for single points, 60 for shares and 80 for finding ink.
bool near(const QColor &a, const QColor &b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

// A picture of 100 x 100 units without a pen, filled with the brush selected last.
WmfWriter square(int objects = 8)
{
    // Only the origin and the extent are set here; pen and brush come from the caller's chain.
    // With 100 units across and an image 100 pixels wide, units and pixels coincide, which the
    // probes make use of. The argument is the size of the object table, set to 1 by one row of
    // hostile_data().
    WmfWriter w(objects);
    w.windowOrg(0, 0).windowExt(100, 100);
    return w;
}

QByteArray solidRectangle(const QColor &c, int l, int t, int r, int b)
{
    // Slots are numbered in order of creation: the null pen is 0 and the brush 1. Without the null
    // pen an outline would be drawn round the fill.
    return square().nullPen().select(0).brush(c).select(1).rectangle(l, t, r, b).bytes();
}

QImage render(const QByteArray &bytes, int width, MetafileResult *outcome = nullptr)
{
    // Reading happens in the constructor and drawing in toImage(), so outcome can carry a reason
    // from drawing even where the records were read without complaint. A caller that does not need
    // the reason may leave outcome null.
    const MetafilePlayer player(bytes);
    return player.toImage(width, Qt::white, outcome);
}

// Share of the pixels of area (fractions of the image) within tolerance of colour.
qreal share(const QImage &image, const QRectF &area, const QColor &colour)
{
    // Fractions become whole pixels: the area (0, 0.25, 0.7, 0.45) of a 200 x 100 image is 140 x
    // 45 pixels from (0, 25). The intersection keeps the loops below inside the image.
    const QRect r = QRectF(area.x() * image.width(), area.y() * image.height(), area.width() * image.width(),
                           area.height() * image.height())
                        .toRect()
                        .intersected(image.rect());
    int hits = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            hits += near(image.pixelColor(x, y), colour, 60);
    // An empty area has a share of 0 instead of a division by zero, so a null image would satisfy
    // a row that expects none of a colour. coverage() therefore checks the result first.
    return r.isEmpty() ? 0 : qreal(hits) / (r.width() * r.height());
}

// The box of the pixels that are not white.
QRect ink(const QImage &image)
{
    // Uniting a null rectangle with a pixel gives that pixel, so no start value is needed and a
    // blank image returns a null box. With the tolerance of 80, a pixel whose channels are all 175
    // or more still counts as white, which leaves out the faint rim of smoothed text.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!near(image.pixelColor(x, y), kWhite, 80))
                box |= QRect(x, y, 1, 1);
    return box;
}

// A filled polygon of count points spread over the whole picture, from a
// fixed sequence: most of its edges cross most rows, and one another.
QByteArray crossingPolygon(int count)
{
    QList<QPoint> points;
    quint32 seed = 1;
    auto next = [&seed] {
        // Unsigned arithmetic wraps at 2^32, so the sequence is the same on every platform. The
        // first step from seed 1 gives 1103527590; shifted right by 16 that is 16838, and modulo
        // 1001 it is 822, the first x.
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % 1001);
    };
    for (int i = 0; i < count; ++i) {
        // x is drawn in a statement of its own because C++ leaves the order in which function
        // arguments are evaluated open. With both calls inside QPoint() the coordinates could
        // swap, and the polygon would differ from one build to another.
        const int x = next();
        points.append(QPoint(x, next()));
    }
    WmfWriter w;
    w.windowOrg(0, 0).windowExt(1000, 1000).pen(0, 1, Qt::black).select(0).brush(kRed).select(1).polyFillMode(2);
    return w.polygon(points).bytes();
}

QByteArray pie(quint16 function, int xStart, int yStart, int xEnd, int yEnd)
{
    // The ellipse fills the 100 x 100 picture, so its centre is (50, 50). The two points give only
    // directions from that centre, and the arc runs counterclockwise from start to end. They are
    // stored end first, y before x, ahead of the bounding box.
    return square()
        .nullPen()
        .select(0)
        .brush(kBlue)
        .select(1)
        .record(function, {yEnd, xEnd, yStart, xStart, 100, 100, 0, 0})
        .bytes();
}

} // namespace

// Qt Test runs the private slots in the order declared here and calls each test once per row of
// the function with the same name and _data. The object has no members, so rows share no state and
// can be run singly. A new test must be declared here as a slot to be run at all.
class tst_MetafilePlayer : public QObject
{
    Q_OBJECT
private slots:
    void drawing_data();
    void drawing();
    void coverage_data();
    void coverage();
    void textAlignment_data();
    void textAlignment();
    void textUpdatesCurrentPosition();
    void charsets_data();
    void charsets();
    void naturalSize_data();
    void naturalSize();
    void otherProgramsFiles_data();
    void otherProgramsFiles();
    void hostile_data();
    void hostile();
    void userReasons_data();
    void userReasons();
    void sameBudgetAtEveryWidth_data();
    void sameBudgetAtEveryWidth();
    void drawsIntoTargetCentred();
    void command_data();
    void command();
};

void tst_MetafilePlayer::drawing_data()
{
    // A row holds the file, the width to draw at, the image size expected from the picture's
    // proportions, and the probes. Most pictures leave a part white on purpose, and a probe there
    // catches a shape that is misplaced or too large, which a probe inside the shape would miss.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("width");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Probes>("probes");

    const QSize square100(100, 100);
    QTest::newRow("rectangle fill") << solidRectangle(kRed, 10, 10, 90, 90) << 100 << square100
                                    << Probes{{{0.5, 0.5}, kRed}, {{0.05, 0.05}, kWhite}};
    // A pen 10 wide centred on the edge at 20 covers 15 to 25, so the probe at 20 is in the middle
    // of the line. Brush style 1 is hollow and must leave the centre white although a red colour
    // is given.
    QTest::newRow("pen colour and width")
        << square().pen(0, 10, kBlue).select(0).brush(kRed, 1).select(1).rectangle(20, 20, 80, 80).bytes()
        << 100 << square100 << Probes{{{0.2, 0.5}, kBlue}, {{0.5, 0.2}, kBlue}, {{0.5, 0.5}, kWhite}};
    // No map mode is set, so the window alone decides the shape: 200 x 100 units at a width of 200
    // give a height of 100. The rectangle fills the left half.
    QTest::newRow("window extent sets the aspect")
        << WmfWriter()
               .windowExt(200, 100)
               .nullPen()
               .select(0)
               .brush(kGreen)
               .select(1)
               .rectangle(0, 0, 100, 100)
               .bytes()
        << 200 << QSize(200, 100) << Probes{{{0.25, 0.5}, kGreen}, {{0.75, 0.5}, kWhite}};
    // With the origin at (50, 50) the rectangle from 50 to 100 lands on pixels 0 to 50. If the
    // origin were ignored, the lower right quarter would be green and both probes would fail.
    QTest::newRow("window origin moves the picture")
        << WmfWriter()
               .windowOrg(50, 50)
               .windowExt(100, 100)
               .nullPen()
               .select(0)
               .brush(kGreen)
               .select(1)
               .rectangle(50, 50, 100, 100)
               .bytes()
        << 100 << square100 << Probes{{{0.25, 0.25}, kGreen}, {{0.75, 0.75}, kWhite}};
    // The negative extent turns the y axis: unit 100 is the top edge and unit 0 the bottom. The
    // rectangle from 0 to 30 must therefore show in the lowest 30 rows, where the probe at 0.9
    // corresponds to y = 10.
    QTest::newRow("window with y upwards")
        << WmfWriter()
               .mapMode(8)
               .windowOrg(0, 100)
               .windowExt(100, -100)
               .nullPen()
               .select(0)
               .brush(kRed)
               .select(1)
               .rectangle(0, 0, 100, 30)
               .bytes()
        << 100 << square100 << Probes{{{0.5, 0.9}, kRed}, {{0.5, 0.1}, kWhite}};
    // The viewport would allow a scale of 2 across and 1 down. Mode 7 uses the smaller for both,
    // so the square stays 100 x 100 and the right half is white; the next row has the same records
    // in mode 8, where the scales are independent and the square fills the width.
    QTest::newRow("isotropic viewport keeps proportions")
        << WmfWriter()
               .mapMode(7)
               .windowExt(100, 100)
               .viewportExt(200, 100)
               .nullPen()
               .select(0)
               .brush(kBlue)
               .select(1)
               .rectangle(0, 0, 100, 100)
               .bytes()
        << 200 << QSize(200, 100) << Probes{{{0.25, 0.5}, kBlue}, {{0.75, 0.5}, kWhite}};
    QTest::newRow("anisotropic viewport stretches")
        << WmfWriter()
               .mapMode(8)
               .windowExt(100, 100)
               .viewportExt(200, 100)
               .nullPen()
               .select(0)
               .brush(kBlue)
               .select(1)
               .rectangle(0, 0, 100, 100)
               .bytes()
        << 200 << QSize(200, 100) << Probes{{{0.25, 0.5}, kBlue}, {{0.75, 0.5}, kBlue}};
    // Mode 2 has fixed units and no window here, so the size comes from what is drawn: 1000 x 500
    // units give 200 x 100 pixels, 5 units to a pixel. The y axis points up, hence the negative
    // values for going down. The blue square covers 20 pixels, and the probe at (8, 8) is inside
    // it.
    QTest::newRow("tenths of millimetres, y upwards")
        << WmfWriter()
               .mapMode(2)
               .nullPen()
               .select(0)
               .brush(kRed)
               .select(1)
               .rectangle(0, 0, 1000, -500)
               .brush(kBlue)
               .select(2)
               .rectangle(0, 0, 100, -100)
               .bytes()
        << 200 << QSize(200, 100) << Probes{{{0.04, 0.08}, kBlue}, {{0.9, 0.9}, kRed}, {{0.2, 0.5}, kRed}};
    // Red is slot 1 and green slot 2. The state is saved with red selected, so the rectangle must
    // be red although green was selected last.
    QTest::newRow("restore brings back the brush") << square()
                                                          .nullPen()
                                                          .select(0)
                                                          .brush(kRed)
                                                          .brush(kGreen)
                                                          .select(1)
                                                          .save()
                                                          .select(2)
                                                          .restore()
                                                          .rectangle(0, 0, 100, 100)
                                                          .bytes()
                                                   << 100 << square100 << Probes{{{0.5, 0.5}, kRed}};
    // A positive number names a level counted from the first save, not a number of steps back.
    // Level 1 was saved with red selected; going back a single step would give green, and no
    // restore at all would give blue.
    QTest::newRow("restore to an absolute level") << square()
                                                         .nullPen()
                                                         .select(0)
                                                         .brush(kRed)
                                                         .brush(kGreen)
                                                         .brush(kBlue)
                                                         .select(1)
                                                         .save()
                                                         .select(2)
                                                         .save()
                                                         .select(3)
                                                         .restore(1)
                                                         .rectangle(0, 0, 100, 100)
                                                         .bytes()
                                                  << 100 << square100 << Probes{{{0.5, 0.5}, kRed}};
    // One state is saved and five steps back are asked for. The record must be ignored without
    // failing the file, so green stays selected.
    QTest::newRow("restore beyond what was saved changes nothing")
        << square()
               .nullPen()
               .select(0)
               .brush(kRed)
               .brush(kGreen)
               .select(1)
               .save()
               .select(2)
               .restore(-5)
               .rectangle(0, 0, 100, 100)
               .bytes()
        << 100 << square100 << Probes{{{0.5, 0.5}, kGreen}};
    // A new object takes the lowest free slot. Removing the pen frees slot 0, the green brush
    // moves in, and the null pen becomes slot 2. If slots were handed out by appending, select(0)
    // would point at the deleted pen and the fill would not be green.
    QTest::newRow("a deleted slot is used again") << square()
                                                         .pen(0, 1, kBlue)
                                                         .brush(kRed)
                                                         .remove(0)
                                                         .brush(kGreen)
                                                         .nullPen()
                                                         .select(2)
                                                         .select(0)
                                                         .rectangle(0, 0, 100, 100)
                                                         .bytes()
                                                  << 100 << square100 << Probes{{{0.5, 0.5}, kGreen}};

    // Four different corners make a flip in either direction, or a swap of red and blue, show up
    // in the probes. Row 0 is the top row here; dib() writes the rows from the bottom up.
    QImage quad(2, 2, QImage::Format_RGB32);
    quad.setPixelColor(0, 0, kRed);
    quad.setPixelColor(1, 0, kGreen);
    quad.setPixelColor(0, 1, kBlue);
    quad.setPixelColor(1, 1, kYellow);
    QTest::newRow("bitmap by StretchDIB")
        << square().stretchDib(0, 0, 100, 100, WmfWriter::dib(quad)).bytes() << 100 << square100
        << Probes{
               {{0.25, 0.25}, kRed}, {{0.75, 0.25}, kGreen}, {{0.25, 0.75}, kBlue}, {{0.75, 0.75}, kYellow}};
    // Each source pixel is 16050 units wide, so the seam is at -16000 + 16050 = 50, the middle of
    // the picture, and the four quarters look as in the row above. At 10 pixels to a unit the
    // whole bitmap would be 321,000 pixels each way, so scaling it before clipping would be
    // ruinous.
    QTest::newRow("bitmap stretched far beyond the picture")
        << square().stretchDib(-16000, -16000, 32100, 32100, WmfWriter::dib(quad)).bytes() << 1000
        << QSize(1000, 1000)
        << Probes{
               {{0.25, 0.25}, kRed}, {{0.75, 0.25}, kGreen}, {{0.25, 0.75}, kBlue}, {{0.75, 0.75}, kYellow}};
    QByteArray shortTable = WmfWriter::infoHeader(2, 1, 8);
    // Offset 32 is the number of colours used. With 2 there, the table is the first 8 bytes after
    // the header, blue first: red, then green. The last 4 bytes are the single row: indexes 0 and
    // 200 and two bytes of padding.
    shortTable[32] = 2; // two colours, and a pixel that asks for the 201st
    shortTable += QByteArray::fromHex("0000ff00"
                                      "00a00000"
                                      "00c80000");
    QTest::newRow("bitmap pixels beyond a short colour table show black")
        << square().stretchDib(0, 0, 100, 100, shortTable).bytes() << 100 << square100
        << Probes{{{0.25, 0.5}, kRed}, {{0.75, 0.5}, QColor(Qt::black)}};
    // The record is written by hand because stretchDib() takes the whole bitmap as its source.
    // Here the source is one pixel at (0, 0), which is the lower left corner in a bottom-up bitmap
    // and therefore blue; counting from the top would give red.
    QTest::newRow("bitmap source rows count from the bottom")
        << square()
               .record(0x0F43, {0x0020, 0x00CC, 0, 1, 1, 0, 0, 100, 100, 0, 0}, WmfWriter::dib(quad))
               .bytes()
        << 100 << square100 << Probes{{{0.5, 0.5}, kBlue}};
    // The target starts at x = 100 and runs 100 units to the left, so the left column of the
    // bitmap, red on top, ends up on the right.
    QTest::newRow("bitmap mirrored by a negative width")
        << square().stretchDib(100, 0, -100, 100, WmfWriter::dib(quad)).bytes() << 100 << square100
        << Probes{{{0.25, 0.25}, kGreen}, {{0.75, 0.25}, kRed}};
    QByteArray noPixels = WmfWriter::infoHeader(2, 2, 24);
    noPixels += QByteArray(16, '\0');
    // The first record covers the upper left 50 x 50 units and the second the lower right. The
    // probe at (75, 25) lies in neither and must stay white.
    QTest::newRow("bitmap by DIBBitBlt and DIBStretchBlt")
        << square()
               .record(0x0940, {0x0020, 0x00CC, 0, 0, 50, 50, 0, 0}, WmfWriter::dib(quad))
               .record(0x0B41, {0x0020, 0x00CC, 2, 2, 0, 0, 50, 50, 50, 50}, WmfWriter::dib(quad))
               .bytes()
        << 100 << square100 << Probes{{{0.1, 0.1}, kRed}, {{0.9, 0.9}, kYellow}, {{0.75, 0.25}, kWhite}};
    // The bitmap keeps its own size: two pixels each way starting at (10, 10). The probes are half
    // a pixel in, 0.105 * 100 = 10.5, so that rounding in the multiplication cannot move them to
    // the neighbouring pixel when drawing() truncates.
    QTest::newRow("bitmap by SetDIBitsToDevice")
        << square().record(0x0D33, {0, 2, 0, 0, 0, 2, 2, 10, 10}, WmfWriter::dib(quad)).bytes() << 100
        << square100 << Probes{{{0.105, 0.105}, kRed}, {{0.115, 0.115}, kYellow}, {{0.5, 0.5}, kWhite}};

    // Both squares run in the same direction. A point in the inner one is enclosed twice: an even
    // number, so the alternate rule leaves a hole, while the winding rule adds up to 2 and fills
    // it. If one direction were reversed, the winding sum would be 0 and the second row would show
    // a hole too.
    const QList<QPoint> outer{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const QList<QPoint> inner{{30, 30}, {70, 30}, {70, 70}, {30, 70}};
    QTest::newRow("polypolygon, alternate: a hole")
        << square().nullPen().select(0).brush(kBlue).select(1).polyPolygon({outer, inner}).bytes() << 100
        << square100 << Probes{{{0.5, 0.5}, kWhite}, {{0.1, 0.1}, kBlue}};
    QTest::newRow("polypolygon, winding: filled")
        << square()
               .polyFillMode(2)
               .nullPen()
               .select(0)
               .brush(kBlue)
               .select(1)
               .polyPolygon({outer, inner})
               .bytes()
        << 100 << square100 << Probes{{{0.5, 0.5}, kBlue}, {{0.1, 0.1}, kBlue}};
    QTest::newRow("polygon")
        << square().nullPen().select(0).brush(kRed).select(1).polygon({{0, 0}, {100, 0}, {0, 100}}).bytes()
        << 100 << square100 << Probes{{{0.2, 0.2}, kRed}, {{0.8, 0.8}, kWhite}};
    // The probe at (25, 25) lies on the line from (50, 0) to (0, 50) that would close the figure.
    // It catches a polyline that is closed with the pen as well as one that is filled with the
    // blue brush.
    QTest::newRow("polyline draws no fill")
        << square()
               .pen(0, 6, kRed)
               .select(0)
               .brush(kBlue)
               .select(1)
               .polygon({{0, 50}, {50, 50}, {50, 0}}, 0x0325)
               .bytes()
        << 100 << square100 << Probes{{{0.25, 0.5}, kRed}, {{0.5, 0.25}, kRed}, {{0.25, 0.25}, kWhite}};
    // From the right (100, 50) counterclockwise to the top (50, 0) is a quarter turn. The next row
    // swaps the two points, so the arc takes the other three quarters; together they fix both the
    // direction and which point comes first.
    QTest::newRow("pie: the upper right quarter")
        << pie(0x081A, 100, 50, 50, 0) << 100 << square100
        << Probes{{{0.75, 0.3}, kBlue}, {{0.25, 0.25}, kWhite}, {{0.75, 0.75}, kWhite}};
    QTest::newRow("pie: three quarters the long way round")
        << pie(0x081A, 50, 0, 100, 50) << 100 << square100
        << Probes{{{0.75, 0.25}, kWhite}, {{0.25, 0.25}, kBlue}, {{0.75, 0.75}, kBlue}};
    // From the top counterclockwise to the bottom passes the left side, and the chord joining the
    // two ends is the vertical through the centre.
    QTest::newRow("chord: the left half") << pie(0x0830, 50, 0, 50, 100) << 100 << square100
                                          << Probes{{{0.25, 0.5}, kBlue}, {{0.75, 0.5}, kWhite}};
    QTest::newRow("ellipse")
        << square().nullPen().select(0).brush(kGreen).select(1).ellipse(0, 0, 100, 100).bytes() << 100
        << square100 << Probes{{{0.5, 0.5}, kGreen}, {{0.05, 0.05}, kWhite}};
    // The corner ellipse is 60 x 60, a radius of 30. The point (3, 3) is outside that curve, while
    // (50, 3) is on the straight part of the edge and must be filled.
    QTest::newRow("round rectangle leaves its corners")
        << square()
               .nullPen()
               .select(0)
               .brush(kGreen)
               .select(1)
               .record(0x061C, {60, 60, 100, 100, 0, 0})
               .bytes()
        << 100 << square100 << Probes{{{0.5, 0.5}, kGreen}, {{0.03, 0.03}, kWhite}, {{0.5, 0.03}, kGreen}};
    QTest::newRow("line from the current position")
        << square().pen(0, 10, kRed).select(0).moveTo(0, 50).lineTo(100, 50).bytes() << 100 << square100
        << Probes{{{0.5, 0.5}, kRed}, {{0.5, 0.2}, kWhite}};
    // A unit is 10 pixels here, so the pixel at (5, 5) must cover 50 to 59 in both directions
    // instead of a single dot. The colour is two words with the low one first: 0x00FF is full red.
    QTest::newRow("pixel") << WmfWriter()
                                  .windowExt(10, 10)
                                  .record(0x041F, {0x00FF, 0, 5, 5})
                                  .record(0x041F, {0, 0, 9, 9})
                                  .bytes()
                           << 100 << square100 << Probes{{{0.55, 0.55}, kRed}, {{0.45, 0.45}, kWhite}};
    // The box is stored as bottom, right, top, left, so only the left half can be painted although
    // the rectangle spans the picture.
    QTest::newRow("intersected clip")
        << square()
               .record(0x0416, {100, 50, 0, 0})
               .nullPen()
               .select(0)
               .brush(kRed)
               .select(1)
               .rectangle(0, 0, 100, 100)
               .bytes()
        << 100 << square100 << Probes{{{0.25, 0.5}, kRed}, {{0.75, 0.5}, kWhite}};
    QTest::newRow("excluded clip") << square()
                                          .record(0x0415, {75, 75, 25, 25})
                                          .nullPen()
                                          .select(0)
                                          .brush(kRed)
                                          .select(1)
                                          .rectangle(0, 0, 100, 100)
                                          .bytes()
                                   << 100 << square100 << Probes{{{0.5, 0.5}, kWhite}, {{0.1, 0.1}, kRed}};
    // The clip belongs to the saved state. If it outlived the restore, the fill would end at 10
    // and the probe at 75 would be white.
    QTest::newRow("restore takes the clip back") << square()
                                                        .save()
                                                        .record(0x0416, {10, 10, 0, 0})
                                                        .restore()
                                                        .nullPen()
                                                        .select(0)
                                                        .brush(kRed)
                                                        .select(1)
                                                        .rectangle(0, 0, 100, 100)
                                                        .bytes()
                                                 << 100 << square100 << Probes{{{0.75, 0.75}, kRed}};
    // The rectangle is reached only if the reader steps over these records by their size field.
    // They must not take an object slot either, or the pen and brush would no longer be 0 and 1.
    QTest::newRow("unknown records are skipped") << square()
                                                        .record(0x0626, {1, 2, 3})
                                                        .record(0x7777, {})
                                                        .nullPen()
                                                        .select(0)
                                                        .brush(kRed)
                                                        .select(1)
                                                        .rectangle(0, 0, 100, 100)
                                                        .bytes()
                                                 << 100 << square100 << Probes{{{0.5, 0.5}, kRed}};
}

void tst_MetafilePlayer::drawing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, width);
    QFETCH(QSize, size);
    QFETCH(Probes, probes);
    MetafileResult result;
    const QImage image = render(bytes, width, &result);
    // Checked before the pixels, so that a refused picture is reported with its reason and not as
    // a wrong size.
    QVERIFY2(result.ok, qPrintable(result.reason));
    QCOMPARE(image.size(), size);
    for (const auto &probe : probes) {
        // Truncation picks the pixel that contains the point; the fractions must stay below 1,
        // since 1.0 would be one pixel outside the image.
        const QPoint at(int(probe.first.x() * image.width()), int(probe.first.y() * image.height()));
        const QColor got = image.pixelColor(at);
        QVERIFY2(near(got, probe.second, 40), qPrintable(QStringLiteral("at %1,%2: %3, expected %4")
                                                             .arg(at.x())
                                                             .arg(at.y())
                                                             .arg(got.name(), probe.second.name())));
    }
}

void tst_MetafilePlayer::coverage_data()
{
    // Hatches, patterns and letters have no pixel that is sure to be coloured, so these rows bound
    // the share of a colour within an area. Limits of 0 and 0 mean that the colour must not appear
    // there.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QRectF>("area");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<qreal>("least");
    QTest::addColumn<qreal>("most");

    // The yellow background colour is set in both modes, so the transparent row proves that mode 1
    // ignores it and not that it was missing. Mode 2 fills the gaps between the blue lines with
    // it.
    const auto hatched = [](int mode) {
        return square()
            .bkMode(mode)
            .bkColor(kYellow)
            .nullPen()
            .select(0)
            .brush(kBlue, 2, 4)
            .select(1)
            .rectangle(0, 0, 100, 100)
            .bytes();
    };
    const QRectF all(0, 0, 1, 1);
    QTest::newRow("hatch lines") << hatched(2) << all << kBlue << 0.1 << 0.6;
    QTest::newRow("hatch on an opaque background") << hatched(2) << all << kYellow << 0.3 << 0.9;
    QTest::newRow("hatch on a transparent background") << hatched(1) << all << kYellow << 0.0 << 0.0;
    QTest::newRow("hatch shows what is under it") << hatched(1) << all << kWhite << 0.3 << 0.9;

    // The window is 200 x 100 and coverage() draws 200 pixels wide, so units are pixels. The text
    // starts at y = 30 and is about 40 high, which leaves the strip from 80 down empty for the
    // second row.
    const auto text = [](int mode) {
        return WmfWriter()
            .windowExt(200, 100)
            .font(-40)
            .select(0)
            .bkMode(mode)
            .bkColor(kGreen)
            .textColor(Qt::black)
            .textOut(10, 30, "Hello")
            .bytes();
    };
    QTest::newRow("text is drawn") << text(1) << QRectF(0, 0.25, 0.7, 0.45) << QColor(Qt::black) << 0.03
                                   << 0.6;
    QTest::newRow("nothing below the text")
        << text(1) << QRectF(0, 0.8, 1, 0.2) << QColor(Qt::black) << 0.0 << 0.0;
    // The upper limit stays below 1 because the letters must cover some of the green; a background
    // painted over the text would reach 1.
    QTest::newRow("text on an opaque background")
        << text(2) << QRectF(0.05, 0.3, 0.4, 0.4) << kGreen << 0.2 << 0.97;
    QTest::newRow("text on a transparent background") << text(1) << all << kGreen << 0.0 << 0.0;

    // Two rows of red, blue and blue, red, each 6 bytes of colour and 2 of padding. Repeated, they
    // form a chequerboard, so either colour should cover about half, with a margin for smoothing.
    QByteArray pattern = WmfWriter::infoHeader(2, 2, 24);
    pattern += QByteArray::fromHex("0000ff"
                                   "ff0000"
                                   "0000") +
               QByteArray::fromHex("ff0000"
                                   "0000ff"
                                   "0000");
    QByteArray brush;
    // Two words stand in front of the bitmap in this record: the brush style, 5 for a pattern
    // given as a bitmap, and 0 for a colour table of RGB values.
    WmfWriter::appendWord(brush, 5);
    WmfWriter::appendWord(brush, 0);
    const QByteArray patterned = square()
                                     .record(0x0142, {}, brush + pattern)
                                     .select(0)
                                     .nullPen()
                                     .select(1)
                                     .rectangle(0, 0, 100, 100)
                                     .bytes();
    QTest::newRow("pattern brush, one colour") << patterned << all << kRed << 0.3 << 0.7;
    QTest::newRow("pattern brush, the other") << patterned << all << kBlue << 0.3 << 0.7;
}

void tst_MetafilePlayer::coverage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QRectF, area);
    QFETCH(QColor, colour);
    QFETCH(qreal, least);
    QFETCH(qreal, most);
    MetafileResult result;
    const QImage image = render(bytes, 200, &result);
    QVERIFY2(result.ok, qPrintable(result.reason));
    const qreal s = share(image, area, colour);
    // The message gives the measured share, which is what is needed to judge whether a limit or
    // the drawing is off.
    QVERIFY2(s >= least && s <= most, qPrintable(QStringLiteral("share %1").arg(s)));
}

void tst_MetafilePlayer::textAlignment_data()
{
    QTest::addColumn<int>("align");
    QTest::addColumn<int>("horizontal"); // -1 ink left of the point, 0 around it, 1 right of it
    QTest::addColumn<int>("vertical");   // -1 above the point, 1 below it

    // The value is a set of flags: 2 is right, 6 centre, 8 bottom and 24 baseline, and top and
    // left are the absence of them. The last row combines two, 8 | 6 = 14, so a reader that
    // compares whole values instead of testing bits fails there.
    QTest::newRow("left, top") << 0 << 1 << 1;
    QTest::newRow("right") << 2 << -1 << 1;
    QTest::newRow("centre") << 6 << 0 << 1;
    QTest::newRow("baseline") << 24 << 1 << -1;
    QTest::newRow("bottom, centre") << (8 | 6) << 0 << -1;
}

void tst_MetafilePlayer::textAlignment()
{
    QFETCH(int, align);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    // The reference point is the middle of a 200 x 100 picture.
    const QByteArray bytes = WmfWriter()
                                 .windowExt(200, 100)
                                 .font(-30)
                                 .select(0)
                                 .bkMode(1)
                                 .textAlign(align)
                                 .textOut(100, 50, "HEH")
                                 .bytes();
    // The letters H and E have no descenders, so with baseline alignment the ink ends at the
    // reference point itself.
    MetafileResult result;
    const QRect box = ink(render(bytes, 200, &result));
    QVERIFY2(result.ok, qPrintable(result.reason));
    QVERIFY(!box.isEmpty());
    // The limits leave up to 10 pixels on the side where the ink belongs, because a glyph has a
    // small margin in its cell and a capital does not reach the cell's top or bottom. On the other
    // side 1 pixel is allowed for smoothing.
    if (horizontal > 0)
        QVERIFY2(box.left() >= 99 && box.left() < 110, qPrintable(QString::number(box.left())));
    else if (horizontal < 0)
        QVERIFY2(box.right() <= 101 && box.right() > 90, qPrintable(QString::number(box.right())));
    else
        QVERIFY2(qAbs(box.center().x() - 100) <= 4, qPrintable(QString::number(box.center().x())));
    if (vertical > 0)
        QVERIFY2(box.top() >= 49 && box.top() < 60, qPrintable(QString::number(box.top())));
    else
        QVERIFY2(box.bottom() <= 51 && box.bottom() > 40, qPrintable(QString::number(box.bottom())));
}

void tst_MetafilePlayer::textUpdatesCurrentPosition()
{
    // Flag 1 makes the text start at the current position and move it on, in place of the point in
    // the record. The moveTo() goes to that same point, so the first string lands at the same
    // place in both modes and only the second can differ.
    const auto twice = [](int align) {
        return WmfWriter()
            .windowExt(200, 100)
            .font(-30)
            .select(0)
            .bkMode(1)
            .textAlign(align)
            .moveTo(20, 30)
            .textOut(20, 30, "HH")
            .textOut(20, 30, "HH")
            .bytes();
    };
    const QRect fixed = ink(render(twice(0), 200));
    const QRect moving = ink(render(twice(1), 200));
    QVERIFY(!fixed.isEmpty());
    QCOMPARE(moving.left(), fixed.left());
    // Without the flag the strings cover each other and the ink is one string wide; with it they
    // stand side by side. The 6 pixels allow for margins at the ends of the strings, which the ink
    // box does not include.
    QVERIFY2(moving.width() > fixed.width() * 2 - 6,
             qPrintable(QStringLiteral("%1 against %2").arg(moving.width()).arg(fixed.width())));
}

void tst_MetafilePlayer::charsets_data()
{
    QTest::addColumn<int>("charset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // The bytes are chosen where the code pages differ: 0x80 is the euro sign in Windows-1252 but
    // a control character in Latin-1, and 0xA3 is a pound sign there but a Polish letter in
    // Windows-1250.
    QTest::newRow("ANSI: Windows-1252") << 0 << QByteArray("\x80 \xC5") << QStringLiteral("\u20AC \u00C5");
    QTest::newRow("default: Windows-1252") << 1 << QByteArray("\x93") << QStringLiteral("\u201C");
    QTest::newRow("Eastern Europe: Windows-1250")
        << 238 << QByteArray("\xA3\xF3") << QStringLiteral("\u0141\u00F3");
    QTest::newRow("Russian: Windows-1251") << 204 << QByteArray("\xC0\xFF") << QStringLiteral("\u0410\u044F");
    QTest::newRow("Greek: Windows-1253") << 161 << QByteArray("\xC1") << QStringLiteral("\u0391");
    // Two bytes make one character here, so decoding byte by byte would give a string of the wrong
    // length.
    QTest::newRow("Shift-JIS") << 128 << QByteArray("\x82\xA0") << QStringLiteral("\u3042");
    QTest::newRow("unknown set: Windows-1252") << 99 << QByteArray("\xE4") << QStringLiteral("\u00E4");
}

void tst_MetafilePlayer::charsets()
{
    QFETCH(int, charset);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // Called directly and not through a picture, since the letters cannot be read back from
    // pixels.
    QCOMPARE(Wmf::decodeText(bytes, charset), text);
}

void tst_MetafilePlayer::naturalSize_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSizeF>("size");

    const WmfWriter picture = WmfWriter().windowExt(2880, 1440).rectangle(0, 0, 2880, 1440);
    // 2880 units at 1440 per inch are 2 inches, and at 96 pixels per inch that makes 192. The next
    // row gives the same box 96 units per inch, so a unit is a pixel.
    QTest::newRow("placeable, twips") << picture.bytes(QRect(0, 0, 2880, 1440), 1440) << QSizeF(192, 96);
    QTest::newRow("placeable, 96 per inch")
        << picture.bytes(QRect(0, 0, 2880, 1440), 96) << QSizeF(2880, 1440);
    QTest::newRow("plain: the window in units") << picture.bytes() << QSizeF(2880, 1440);
    // The unit is a tenth of a millimetre: 254 are 25.4 mm, one inch, hence 96, and 508 are 192.
    // The negative height only points downwards, and the size must come out positive.
    QTest::newRow("plain, millimetres: what is drawn")
        << WmfWriter().mapMode(2).rectangle(0, 0, 254, -508).bytes() << QSizeF(96, 192);
    // A window alone does not give a picture a size. The player must still report ok, because an
    // empty picture is not a damaged one.
    QTest::newRow("nothing drawn") << WmfWriter().windowExt(10, 10).bytes() << QSizeF(0, 0);
}

void tst_MetafilePlayer::naturalSize()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSizeF, size);
    const MetafilePlayer player(bytes);
    QVERIFY2(player.ok(), qPrintable(player.result().reason));
    QCOMPARE(player.size(), size);
}

void tst_MetafilePlayer::otherProgramsFiles_data()
{
    // The pictures are drawn 300 pixels wide, so the aspect gives the height: 100, 150 and 400. A
    // probe such as 70.0 / 160 keeps the picture's own units readable; it falls on row 175 of 400.
    QTest::addColumn<QString>("file");
    QTest::addColumn<qreal>("aspect");
    QTest::addColumn<Probes>("probes");

    QTest::newRow("logo: shapes and outlined text") << "logo.wmf" << 3.0
                                                    << Probes{{{50.0 / 300, 0.5}, QColor(0xff, 0xd7, 0x00)},
                                                              {{0.5, 0.6}, QColor(0x20, 0xa0, 0x40)},
                                                              {{0.95, 0.1}, QColor(0x1e, 0x50, 0xc8)}};
    QTest::newRow("bitmap: an embedded picture") << "bitmap.wmf" << 2.0
                                                 << Probes{{{0.1, 0.5}, kRed},
                                                           {{0.4, 0.5}, kBlue},
                                                           {{0.6, 0.5}, QColor(0, 0xa0, 0)},
                                                           {{0.75, 0.5}, kWhite}};
    QTest::newRow("star: outline and curve")
        << "star.wmf" << 0.75
        << Probes{{{0.5, 70.0 / 160}, QColor(0xbf, 0x40, 0x40)}, {{0.05, 0.05}, kWhite}};
}

void tst_MetafilePlayer::otherProgramsFiles()
{
    QFETCH(QString, file);
    QFETCH(qreal, aspect);
    QFETCH(Probes, probes);
    QFile in(TestPaths::sourceDir() + QStringLiteral("/tests/viewer/fixtures/") + file);
    QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(in.fileName()));
    const MetafilePlayer player(in.readAll());
    QVERIFY2(player.ok(), qPrintable(player.result().reason));
    // The proportions are compared with a tolerance, since sizes stored as whole units need not
    // give the ratio exactly.
    QVERIFY(qAbs(player.size().width() / player.size().height() - aspect) < 0.02);

    const QImage image = player.toImage(300, Qt::white);
    QCOMPARE(image.width(), 300);
    QCOMPARE(image.height(), qRound(300 / aspect));
    // A picture that is almost entirely white fails here, whatever its few probes say.
    QVERIFY(share(image, QRectF(0, 0, 1, 1), kWhite) < 0.9);
    for (const auto &probe : probes) {
        const QPoint at(int(probe.first.x() * image.width()), int(probe.first.y() * image.height()));
        QVERIFY2(
            near(image.pixelColor(at), probe.second, 40),
            qPrintable(
                QStringLiteral("at %1,%2: %3").arg(at.x()).arg(at.y()).arg(image.pixelColor(at).name())));
    }
}

void tst_MetafilePlayer::hostile_data()
{
    // notMetafile separates a file of another kind from a damaged metafile. The reason is only a
    // part of the message, so the numbers in it may change without touching the table.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("notMetafile");
    QTest::addColumn<QString>("reason");

    QTest::newRow("empty file") << QByteArray() << true << "not a Windows Metafile";
    QTest::newRow("PNG picture") << QByteArray::fromHex("89504e470d0a1a0a0000000d49484452") << true
                                 << "not a Windows Metafile";
    QTest::newRow("text") << QByteArray("AddTrack;1001;Lumivara;1\r\n") << true << "not a Windows Metafile";
    // The first word is 1 as in a plain metafile, so looking at that alone is not enough; the
    // second is 0 where a plain header has its length of 9 words.
    QTest::newRow("enhanced metafile") << QByteArray::fromHex("0100000084000000") + QByteArray(120, '\0')
                                       << true << "not a Windows Metafile";

    // Written without a box, so this one is a plain metafile. The one called boxed below has the
    // placeable header.
    const QByteArray placeable = solidRectangle(kRed, 0, 0, 10, 10);
    const QByteArray boxed = square().rectangle(0, 0, 100, 100).bytes(QRect(0, 0, 100, 100));
    // The 22 bytes of the placeable header are whole, and 8 of the 18 bytes that follow it are
    // left.
    QTest::newRow("cut inside the header") << boxed.left(30) << false << "ends inside the metafile header";
    // The last 10 bytes go while the size field keeps the full length, so the two contradict each
    // other.
    QTest::newRow("cut short of its size")
        << placeable.left(placeable.size() - 10) << false << "gives a size of";
    // The size field and the function already take 3 words. A reader that stepped by less could
    // land inside the same record again, and with a size of 0 it would not move at all.
    QTest::newRow("record size below its header")
        << square().rawRecord(2, 0x0102).bytes() << false << "smaller than its own header";
    // Doubled to bytes, this size no longer fits a signed 32-bit number, so the comparison with
    // the bytes left must not be made in one.
    QTest::newRow("record size beyond the file")
        << square().rawRecord(0x7FFFFFFF, 0x041B, QByteArray(8, '\0')).bytes() << false << "beyond the end";
    // The size agrees with the bytes present, but one parameter is there and a rectangle needs
    // four.
    QTest::newRow("record shorter than its parameters")
        << square().rawRecord(4, 0x041B, QByteArray(2, '\0')).bytes() << false
        << "shorter than its parameters";
    QTest::newRow("object index out of range") << square().select(50).bytes() << false << "outside";
    // The table has 8 slots, 0 to 7, so 8 is the first index beyond it.
    QTest::newRow("deleting outside the table") << square().remove(8).bytes() << false << "outside";
    QTest::newRow("more objects than the table holds")
        << square(1).brush(kRed).brush(kRed).bytes() << false << "table of 1";
    // 30000 points would take 120000 bytes; the record holds two points.
    QTest::newRow("point count beyond the record")
        << square().record(0x0324, {30000, 0, 0, 10, 10}).bytes() << false << "do not fit";
    // Stored as 0xFFFB, the count is -5 when read as signed. The expected reason shows that it
    // must be refused as negative and not as 65531 points.
    QTest::newRow("negative point count")
        << square().record(0x0324, {-5, 0, 0}).bytes() << false << "negative";
    QTest::newRow("polygon counts beyond the record")
        << square().record(0x0538, {2, 1000, 1000, 0, 0, 10, 10}).bytes() << false << "do not fit";
    // Here the list of counts itself is too short: 5000 are announced and 2 are present. In the
    // row above the counts fit and their points do not.
    QTest::newRow("polygon count beyond the record")
        << square().record(0x0538, {5000, 3, 3}).bytes() << false << "do not fit";
    // 100000 x 100000 is 10^10 pixels, which does not fit 32 bits. The header comes without
    // pixels, so the size must be judged before any are read.
    QTest::newRow("huge bitmap")
        << square().stretchDib(0, 0, 100, 100, WmfWriter::infoHeader(100000, 100000, 24)).bytes() << false
        << "larger than";
    // The height is written as a subtraction because 2147483648 is not an int, so a plain minus
    // sign in front would not give one. The absolute value of this number does not fit 32 bits.
    QTest::newRow("bitmap of 2^31 rows")
        << square().stretchDib(0, 0, 100, 100, WmfWriter::infoHeader(1, -2147483647 - 1, 24)).bytes() << false
        << "larger than";
    // A row of 100 pixels takes 300 bytes, so 30000 are needed and 10 are there.
    QTest::newRow("bitmap pixels cut short")
        << square()
               .stretchDib(0, 0, 100, 100, WmfWriter::infoHeader(100, 100, 24) + QByteArray(10, '\0'))
               .bytes()
        << false << "pixels need";
    // With 8 bits per pixel and 0 colours given, the table has 256 entries, 1024 bytes; the record
    // ends after 100.
    QTest::newRow("colour table beyond the record")
        << square().stretchDib(0, 0, 100, 100, WmfWriter::infoHeader(4, 4, 8) + QByteArray(100, '\0')).bytes()
        << false << "colour table";
    QTest::newRow("text beyond the record")
        << square().record(0x0521, {500}, "abc").bytes() << false << "does not fit";
    QTest::newRow("region scans beyond the record")
        << square().record(0x06FF, {0, 6, 0, 0, 0, 5, 0, 0, 0, 10, 10}).bytes() << false << "scan lines";

    WmfWriter deep = square();
    // Counting up to and including the limit gives exactly one save more than allowed. The next
    // loop does the same with records, using one that draws nothing, so that no other budget is
    // used up first.
    for (int i = 0; i <= MetafilePlayer::maxSaveDepth; ++i)
        deep.save();
    QTest::newRow("saved too deep") << deep.bytes() << false << "saves its state";
    WmfWriter many = square();
    for (int i = 0; i <= MetafilePlayer::maxRecords; ++i)
        many.bkMode(1);
    QTest::newRow("too many records") << many.bytes() << false << "records";
    WmfWriter wordy = square().font(-10).select(0);
    const QByteArray line(32000, 'x');
    // The loop assumes 8 steps per byte of text, 256000 for a record, and stops once the total is
    // over the limit. If the player counts its work differently, this factor has to follow.
    for (qint64 i = 0; i * 32000 * 8 <= MetafilePlayer::maxWork; ++i)
        wordy.textOut(0, 0, line);
    QTest::newRow("too much work") << wordy.bytes() << false << "steps of work";
    WmfWriter painted = square().nullPen().select(0).brush(kRed).select(1);
    // hostile() draws 1024 pixels wide, so a rectangle over the whole square picture paints 1024 x
    // 1024 pixels. The number of rectangles depends on that width; change the two together.
    for (int i = 0; i * 1024 * 1024 <= MetafilePlayer::maxPaintedArea; ++i)
        painted.rectangle(0, 0, 100, 100);
    QTest::newRow("paints too much") << painted.bytes() << false << "paints more than";
    // The points alternate between top and bottom, so an edge is about 100 units or 1024 pixels
    // long, and 8000 of them come to some 8 million pixels while the point count stays modest.
    QList<QPoint> zigzag;
    for (int i = 0; i < 8000; ++i)
        zigzag.append(QPoint(i % 100, i % 2 ? 100 : 0));
    QTest::newRow("edges too long in all") << square().polygon(zigzag).bytes() << false << "longer than";
    QTest::newRow("4,000 points crossing every row") << crossingPolygon(4000) << false << "steps of drawing";
}

void tst_MetafilePlayer::hostile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, notMetafile);
    QFETCH(QString, reason);
    const MetafilePlayer player(bytes);
    MetafileResult result = player.result();
    QImage image;
    // A file refused while reading has its reason in player.result() and is not drawn. The budgets
    // of drawing show only in toImage(), which then overwrites the result.
    if (result.ok) // what only drawing finds
        image = player.toImage(1024, Qt::white, &result);
    QVERIFY(!result.ok);
    // Holds for both ways of failing: the image was not touched, or toImage() gave none. A
    // half-drawn picture must not come back.
    QVERIFY(image.isNull());
    QCOMPARE(result.notMetafile, notMetafile);
    QVERIFY2(result.reason.contains(reason), qPrintable(result.reason));
}

// What the window says of a picture it cannot show, in the interface's
// language (the reader's own reason stays for the log).
void tst_MetafilePlayer::userReasons_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // The rows stand for the three kinds of failure a user can be told apart: another file type,
    // damage, and too much work. The last kind appears twice because it can be found while reading
    // or only while drawing.
    QTest::newRow("not a metafile") << QByteArray("AddTrack;1001;Lumivara;1\r\n")
                                    << "filen är inte en Windows Metafile";
    QTest::newRow("damaged") << square().rawRecord(0x7FFFFFFF, 0x041B, QByteArray(8, '\0')).bytes()
                             << "filen är skadad";
    WmfWriter deep = square();
    for (int i = 0; i <= MetafilePlayer::maxSaveDepth; ++i)
        deep.save();
    QTest::newRow("beyond a budget") << deep.bytes() << "bilden är för krävande att rita";
    QTest::newRow("beyond a budget of drawing") << crossingPolygon(4000) << "bilden är för krävande att rita";
}

void tst_MetafilePlayer::userReasons()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    MetafileResult result;
    QVERIFY(render(bytes, 1024, &result).isNull());
    QCOMPARE(result.userReason(), reason);
    // The detailed reason must still be there and differ from the translated one, so the log does
    // not lose it.
    QVERIFY(!result.reason.isEmpty() && result.reason != reason);
}

// The budgets of drawing do not grow with the target: a picture that needs
// more than they allow is refused at every width, and one within them is
// drawn at every width.
void tst_MetafilePlayer::sameBudgetAtEveryWidth_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("drawn");
    // This file is read without complaint, so its refusal has to come from drawing. The two
    // fixtures guard the other side: a budget set too tight would turn ordinary pictures away.
    QTest::newRow("4,000 points crossing every row") << crossingPolygon(4000) << false;
    QTest::newRow("star") << TestFiles::read(TestPaths::sourceDir() + "/tests/viewer/fixtures/star.wmf") << true;
    QTest::newRow("logo") << TestFiles::read(TestPaths::sourceDir() + "/tests/viewer/fixtures/logo.wmf") << true;
}

void tst_MetafilePlayer::sameBudgetAtEveryWidth()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, drawn);
    const MetafilePlayer player(bytes);
    QVERIFY2(player.ok(), qPrintable(player.result().reason));
    // The width grows 64 times and the area 4096 times from first to last, so a cost counted in
    // target pixels would change the verdict between them. One player serves all four, so drawing
    // must leave nothing behind that affects the next call.
    for (const int width : {64, 256, 1024, 4096}) {
        MetafileResult result;
        const QImage image = player.toImage(width, Qt::white, &result);
        QVERIFY2(result.ok == drawn, qPrintable(QStringLiteral("%1 pixels: %2").arg(width).arg(result.reason)));
        QCOMPARE(image.isNull(), !drawn);
    }
}

void tst_MetafilePlayer::drawsIntoTargetCentred()
{
    // A 2:1 picture into a square: centred, the bands above and below untouched.
    const MetafilePlayer player(WmfWriter()
                                    .windowExt(200, 100)
                                    .nullPen()
                                    .select(0)
                                    .brush(kRed)
                                    .select(1)
                                    .rectangle(-50, -50, 300, 300)
                                    .bytes());
    QVERIFY(player.ok());
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The rectangle is larger than the window on all sides, so this checks clipping as well: red
    // outside the picture's own area would enter the bands.
    QVERIFY(player.draw(painter, QRectF(0, 0, 100, 100)).ok);
    painter.end();
    // A width of 200 units into 100 pixels is a scale of 0.5, so the height is 50 and (100 - 50) /
    // 2 = 25 rows stay white above and below.
    QCOMPARE(ink(image), QRect(0, 25, 100, 50));
}

void tst_MetafilePlayer::command_data()
{
    QTest::addColumn<QStringList>("args"); // IN is the fixture or the text file; OUT in a temporary folder
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("error");

    // Without a width the tool is expected to use 256; at proportions of 3 to 1 the height is
    // 85.33, rounded to 85.
    QTest::newRow("default width") << QStringList{"logo.wmf"} << 0 << QSize(256, 85) << QString();
    QTest::newRow("given width") << QStringList{"star.wmf", "90"} << 0 << QSize(90, 120) << QString();
    QTest::newRow("not a metafile") << QStringList{"README.md"} << 1 << QSize() << "not a Windows Metafile";
    QTest::newRow("missing file") << QStringList{"nothing.wmf"} << 1 << QSize() << "nothing.wmf";
    // Exit code 2 is for wrong arguments and 1 for a file that cannot be read or drawn, so a
    // script can tell them apart.
    QTest::newRow("bad width") << QStringList{"logo.wmf", "wide"} << 2 << QSize() << "usage";
    // Refused at once at any width, where drawing it took minutes.
    QTest::newRow("4,000-point polygon at 1024") << QStringList{"polygon4000.wmf", "1024"} << 1 << QSize()
                                                 << "steps of drawing at 1024 x 1024 pixels";
    // At this width the length of the edges is what runs out, not the steps of drawing as at 1024,
    // so the two rows expect different reasons.
    QTest::newRow("4,000-point polygon at 4096") << QStringList{"polygon4000.wmf", "4096"} << 1 << QSize()
                                                 << "lines and edges are longer than";
}

void tst_MetafilePlayer::command()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QSize, size);
    QFETCH(QString, error);
    // A new folder for each row, so a file found at the output path can only come from this run.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.png"));
    QStringList arguments{TestPaths::sourceDir() + QStringLiteral("/tests/viewer/fixtures/") + args.at(0),
                          out};
    // A width, if the row has one, follows the input and output paths.
    arguments += args.mid(1);
    QProcess tool;
    tool.start(QStringLiteral(LMV_METAFILE_TOOL), arguments);
    QVERIFY(tool.waitForFinished(60000));
    // The exit code means something only after a normal exit, so a crash has to be ruled out
    // first.
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), exitCode);
    if (exitCode == 0) {
        const QImage png(out, "PNG");
        QCOMPARE(png.size(), size);
    } else {
        // A failed run must not leave an empty or partial picture that could be taken for a
        // result.
        QVERIFY(!QFile::exists(out));
        QVERIFY2(QString::fromUtf8(tool.readAllStandardError()).contains(error), qPrintable(error));
    }
}

// The class is defined in this source file, so the generated moc code has to be included at the
// end, after the definition.
QTEST_MAIN(tst_MetafilePlayer)
#include "tst_metafileplayer.moc"
