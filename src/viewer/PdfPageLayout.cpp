/*
 * Lays the pages out in one column, centred, and finds pages by height. A change of sizes, zoom or
 * viewport ends in relayout, which rebuilds the scale, the rectangles and the content size
 * together. The rectangles run downwards without overlap, and the binary searches depend on that
 * order.
 */
#include "viewer/PdfPageLayout.h"

#include <algorithm>
#include <cmath>

void PdfPageLayout::setPageSizes(const QVector<QSizeF> &points)
{
    m_points = points;
    relayout();
}

bool PdfPageLayout::mergePageSizes(QVector<QSizeF> &sizes, int first, const QVector<QSizeF> &points)
{
    bool changed = false;
    for (int i = 0; i < points.size(); ++i) {
        const int page = first + i;
        // QSizeF compares with a tolerance, so a tiny rounding difference does not count as a
        // change and causes no new layout.
        if (page >= 0 && page < sizes.size() && sizes.at(page) != points.at(i)) {
            sizes[page] = points.at(i);
            changed = true;
        }
    }
    return changed;
}

bool PdfPageLayout::updatePageSizes(int first, const QVector<QSizeF> &points)
{
    const bool changed = mergePageSizes(m_points, first, points);
    if (changed)
        relayout();
    return changed;
}

void PdfPageLayout::setZoom(ZoomMode mode, double percent)
{
    m_mode = mode;
    m_percent = std::clamp(percent, MinPercent, MaxPercent);
    relayout();
}

void PdfPageLayout::setViewport(const QSize &size)
{
    m_viewport = size;
    relayout();
}

QRect PdfPageLayout::pageRect(int page) const
{
    if (page < 0 || page >= m_rects.size())
        return {};
    return m_rects.at(page);
}

QSizeF PdfPageLayout::pagePoints(int page) const
{
    if (page < 0 || page >= m_points.size())
        return {};
    return m_points.at(page);
}

// Each half of a gap belongs to the page next to it. With page 0 on rows 12 to 111 and page 1 from
// row 124, y = 117 still gives page 0 and 118 gives page 1.
int PdfPageLayout::pageAt(int y) const
{
    if (m_rects.isEmpty())
        return -1;
    // First page whose bottom (plus half the gap below it) reaches y.
    const auto it = std::lower_bound(m_rects.cbegin(), m_rects.cend(), y,
                                     [](const QRect &r, int v) { return r.bottom() + Gap / 2 < v; });
    if (it == m_rects.cend())
        return int(m_rects.size()) - 1;
    return int(it - m_rects.cbegin());
}

void PdfPageLayout::pagesIn(int top, int bottom, int *first, int *last) const
{
    *first = 0;
    *last = -1;
    if (m_rects.isEmpty() || bottom < top)
        return;
    const auto lo = std::lower_bound(m_rects.cbegin(), m_rects.cend(), top,
                                     [](const QRect &r, int v) { return r.bottom() < v; });
    // One past the last page that starts at or above bottom. For a band inside a gap, lo and hi
    // are the same page, so last comes out one less than first.
    const auto hi = std::upper_bound(m_rects.cbegin(), m_rects.cend(), bottom,
                                     [](int v, const QRect &r) { return v < r.top(); });
    *first = int(lo - m_rects.cbegin());
    *last = int(hi - m_rects.cbegin()) - 1;
}

void PdfPageLayout::relayout()
{
    // The widest and the tallest page may be two different ones; a single scale serves all pages.
    double maxW = 0, maxH = 0;
    for (const QSizeF &s : std::as_const(m_points)) {
        maxW = std::max(maxW, s.width());
        maxH = std::max(maxH, s.height());
    }
    // At least 1, so that a viewport smaller than its margins, or not yet set, cannot give a zero
    // or negative scale.
    const double availW = std::max(1, m_viewport.width() - 2 * Margin);
    const double availH = std::max(1, m_viewport.height() - 2 * Margin);
    const double minScale = MinPercent / 100.0 * PixelsPerPoint;
    const double maxScale = MaxPercent / 100.0 * PixelsPerPoint;
    switch (m_mode) {
    case ZoomMode::FitWidth:
        m_scale = maxW > 0 ? availW / maxW : PixelsPerPoint;
        break;
    case ZoomMode::FitPage:
        m_scale = (maxW > 0 && maxH > 0) ? std::min(availW / maxW, availH / maxH) : PixelsPerPoint;
        break;
    case ZoomMode::Percent:
        m_scale = m_percent / 100.0 * PixelsPerPoint;
        break;
    }
    // Also bounds the fit modes, so in a very small viewport the pages can be larger than the room
    // there is. A 595 point page in a 1000 pixel viewport gets 976 / 595 = 1.64, about 123 %.
    m_scale = std::clamp(m_scale, minScale, maxScale);

    const int widest = int(std::lround(maxW * m_scale));
    // Never narrower than the viewport, which centres the pages: one 794 wide in 1000 starts at x
    // = 103.
    const int contentW = std::max(m_viewport.width(), widest + 2 * Margin);
    m_rects.resize(m_points.size());
    int y = Margin;
    for (int i = 0; i < m_points.size(); ++i) {
        // At least one pixel each way, so a page of zero size still has a rectangle that the
        // searches can find.
        const int w = std::max(1, int(std::lround(m_points.at(i).width() * m_scale)));
        const int h = std::max(1, int(std::lround(m_points.at(i).height() * m_scale)));
        m_rects[i] = QRect((contentW - w) / 2, y, w, h);
        y += h + Gap;
    }
    // y already includes a gap after the last page; it is exchanged for the bottom margin.
    const int contentH = m_points.isEmpty() ? 0 : y - Gap + Margin;
    m_content = QSize(m_points.isEmpty() ? 0 : contentW, contentH);
}
