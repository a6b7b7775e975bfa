/*
 * Makes PDF pages that carry their number both as a fill colour and as text, and reads those
 * numbers back from a PDF. colour() is the shared key: write() fills pages with it, and identify()
 * looks for the nearest of its twelve values. pagesOf() and coverage() judge the picture drawn by
 * renderSmall(), while textPagesOf() runs pdftotext and so finds only real text.
 */
#include "PrintTestPdf.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <cmath>

namespace PrintTestPdf {

// Hues lie 30 degrees apart: page 1 has 0, page 12 has 330 and page 13 has 0 again. n must be at
// least 1, as 0 would give a negative hue.
QColor colour(int n)
{
    return QColor::fromHsv(((n - 1) % 12) * 30, 200, 230);
}

bool write(const QString &path, int pages, const QSet<int> &landscape)
{
    QPdfWriter writer(path);
    writer.setResolution(72); // painter units are points
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter p;
    for (int n = 1; n <= pages; ++n) {
        // An orientation applies from the next page that is begun, so it is set before begin() for
        // the first page and before newPage() for the others.
        writer.setPageOrientation(landscape.contains(n) ? QPageLayout::Landscape : QPageLayout::Portrait);
        if (n == 1) {
            if (!p.begin(&writer))
                return false;
        } else if (!writer.newPage()) {
            return false;
        }
        // Read again for each page because a turned page swaps width and height.
        const QRect page(0, 0, writer.width(), writer.height());
        p.fillRect(page, colour(n));
        p.setPen(Qt::black);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 36));
        p.drawText(QRect(0, 20, page.width(), 60), Qt::AlignCenter, QStringLiteral("Sida %1").arg(n));
    }
    return p.end();
}

int identify(const QImage &page)
{
    if (page.isNull())
        return 0;
    // The middle fifth in each direction avoids the text at the top and white borders from
    // scaling. A picture of 200 by 300 pixels is sampled over 40 by 60 from (80, 120).
    const QRect middle(page.width() * 2 / 5, page.height() * 2 / 5, page.width() / 5, page.height() / 5);
    double r = 0, g = 0, b = 0;
    int count = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y)
        for (int x = middle.left(); x <= middle.right(); ++x) {
            const QColor c = page.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
            ++count;
        }
    // A picture less than 5 pixels wide or high has an empty middle.
    if (count == 0)
        return 0;
    r /= count;
    g /= count;
    b /= count;
    int best = 0;
    double bestDistance = 1e9;
    for (int n = 1; n <= 12; ++n) {
        const QColor c = colour(n);
        const double d = std::hypot(std::hypot(r - c.red(), g - c.green()), b - c.blue());
        if (d < bestDistance) {
            bestDistance = d;
            best = n;
        }
    }
    // The limit allows for colours shifted by printing. White is more than 200 away from each of
    // the twelve colours and so gives 0.
    return bestDistance < 60 ? best : 0;
}

namespace {

// Draws the page at a quarter of its size in points, so A4 becomes 148 by 210 pixels. The white
// ground makes parts that the page leaves unpainted count as paper rather than transparent black.
QImage renderSmall(QPdfDocument &doc, int index)
{
    const QSizeF pt = doc.pagePointSize(index);
    const QSize size(int(pt.width() / 4), int(pt.height() / 4));
    QImage raw = doc.render(index, size);
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.drawImage(0, 0, raw);
    return img;
}

} // namespace

QList<int> pagesOf(const QString &pdf)
{
    QPdfDocument doc;
    if (doc.load(pdf) != QPdfDocument::Error::None)
        return {};
    QList<int> out;
    for (int i = 0; i < doc.pageCount(); ++i)
        out << identify(renderSmall(doc, i));
    return out;
}

QList<int> textPagesOf(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.constLast().trimmed().isEmpty())
        pages.removeLast(); // each page ends with a form feed
    static const QRegularExpression sida(QStringLiteral("Sida\\s+(\\d+)"));
    QList<int> out;
    for (const QString &text : std::as_const(pages)) {
        const QRegularExpressionMatch m = sida.match(text);
        out << (m.hasMatch() ? m.captured(1).toInt() : 0);
    }
    return out;
}

QList<QSizeF> pageSizes(const QString &pdf)
{
    QPdfDocument doc;
    QList<QSizeF> out;
    if (doc.load(pdf) != QPdfDocument::Error::None)
        return out;
    for (int i = 0; i < doc.pageCount(); ++i)
        out << doc.pagePointSize(i);
    return out;
}

// Measures the box around all coloured pixels, so gaps inside it count as covered. Colour in 74 of
// 148 columns gives a width of 0.5. An unreadable PDF or an index past the end gives an invalid
// size.
QSizeF coverage(const QString &pdf, int index)
{
    QPdfDocument doc;
    if (doc.load(pdf) != QPdfDocument::Error::None || index >= doc.pageCount())
        return {};
    const QImage img = renderSmall(doc, index);
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // The page colours have a saturation of 200, while white paper and black text have 0.
            if (c.saturation() > 100)
                box |= QRect(x, y, 1, 1);
        }
    return QSizeF(double(box.width()) / img.width(), double(box.height()) / img.height());
}

} // namespace PrintTestPdf
