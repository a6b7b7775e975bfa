#pragma once
// Where each page of a document sits when the pages are shown one under the
// other on the desk: page rectangles in content pixels for a zoom and a
// viewport, and the page at a given height. Pure geometry, no drawing.

#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QVector>

class PdfPageLayout
{
public:
    enum class ZoomMode { FitWidth, FitPage, Percent };

    static constexpr int Margin = 12; // desk around the pages
    static constexpr int Gap = 12;    // desk between two pages
    static constexpr double MinPercent = 10.0;
    static constexpr double MaxPercent = 400.0;
    // Logical pixels per PDF point at 100 %.
    static constexpr double PixelsPerPoint = 96.0 / 72.0;

    void setPageSizes(const QVector<QSizeF> &points);
    // The sizes of pages first, first + 1, ... now known; pages beyond the
    // count are ignored. True when a page moved.
    bool updatePageSizes(int first, const QVector<QSizeF> &points);
    // The same into a list of sizes of one's own (the thumbnails keep theirs).
    static bool mergePageSizes(QVector<QSizeF> &sizes, int first, const QVector<QSizeF> &points);
    void setZoom(ZoomMode mode, double percent = 100.0);
    void setViewport(const QSize &size);

    int pageCount() const { return int(m_points.size()); }
    ZoomMode zoomMode() const { return m_mode; }
    // The zoom in effect, in percent, also for the two fit modes.
    double zoomPercent() const { return m_scale / PixelsPerPoint * 100.0; }
    // Content pixels per PDF point.
    double scale() const { return m_scale; }
    QSize contentSize() const { return m_content; }
    QRect pageRect(int page) const;
    QSizeF pagePoints(int page) const;
    // The page covering content height y; in a gap or the margins, the
    // nearest page. -1 without pages.
    int pageAt(int y) const;
    // First and last page that intersect the content rows [top, bottom];
    // first > last when none does.
    void pagesIn(int top, int bottom, int *first, int *last) const;

private:
    void relayout();

    QVector<QSizeF> m_points;
    QVector<QRect> m_rects;
    ZoomMode m_mode = ZoomMode::FitWidth;
    double m_percent = 100.0;
    QSize m_viewport;
    double m_scale = PixelsPerPoint;
    QSize m_content{0, 0};
};
