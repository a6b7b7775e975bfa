/*
 * Stacks one item per page in content coordinates and draws those that the scroll bar brings into
 * the viewport. relayout turns the page sizes into item tops and heights, which hit testing,
 * scrolling and painting all read, so it has to run after a change of sizes, font or viewport.
 * Painting takes whatever pictures PdfPageImages holds and hands it the list of those wanted;
 * imageReady then triggers another paint. Clicks are only reported, and the current page changes
 * through setPages or setCurrentPage.
 */
#include "viewer/PdfThumbnailBar.h"

#include "viewer/PdfPageImages.h"
#include "viewer/PdfPageLayout.h"
#include "viewer/PdfPageSelection.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {
// An item is, from top to bottom, PadTop, the picture, the label and PadBottom. relayout adds
// these up and thumbRect takes them off again, so both must use the same parts.
const int PadTop = 8;
const int MinLabelHeight = 18;
const int PadBottom = 6;
} // namespace

PdfThumbnailBar::PdfThumbnailBar(PdfPageImages *images, const PdfPageSelection *selection, QWidget *parent)
    : QAbstractScrollArea(parent), m_images(images), m_selection(selection)
{
    setObjectName(QStringLiteral("thumbnails"));
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setContextMenuPolicy(Qt::NoContextMenu);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setFixedWidth(PanelWidth);
    // Qt skips erasing the background, so paintEvent must cover the whole viewport itself, even
    // without pages.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_images, &PdfPageImages::imageReady, this, [this](int kind, int page) {
        if (kind == PdfRenderJob::Thumb && page >= 0 && page < m_points.size())
            viewport()->update();
    });
}

QSize PdfThumbnailBar::sizeHint() const
{
    return QSize(PanelWidth, 400);
}

void PdfThumbnailBar::setPages(const QVector<QSizeF> &points)
{
    m_points = points;
    m_current = points.isEmpty() ? -1 : 0;
    relayout();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void PdfThumbnailBar::updatePageSizes(int first, const QVector<QSizeF> &points)
{
    // Remembers the item at the viewport's top edge and how far it is scrolled into. With the top
    // at 500 in an item starting at 480, that is 20; if the item then moves to 530, the bar goes
    // to 550. The position is set after relayout because it needs the new tops and the new range.
    const int top = verticalScrollBar()->value();
    const int item = itemAt(top);
    const int within = item >= 0 ? top - m_tops.at(item) : 0;
    if (!PdfPageLayout::mergePageSizes(m_points, first, points))
        return;
    relayout();
    if (item >= 0)
        verticalScrollBar()->setValue(m_tops.at(item) + within);
    viewport()->update();
}

void PdfThumbnailBar::setCurrentPage(int page)
{
    if (page == m_current)
        return;
    m_current = page;
    // Keep the shown page's thumbnail in view.
    const QRect r = itemRect(page);
    // A page outside the document has a null rectangle: nothing scrolls and no item is drawn as
    // current.
    if (!r.isNull()) {
        // Scrolls by the least that is needed. QRect::bottom() is the last row inside, hence the +
        // 1: an item with rows 600 to 779 in a viewport 400 high gives 380, which shows rows 380
        // to 779.
        const int top = verticalScrollBar()->value();
        const int h = viewport()->height();
        if (r.top() < top)
            verticalScrollBar()->setValue(r.top());
        else if (r.bottom() > top + h)
            verticalScrollBar()->setValue(r.bottom() - h + 1);
    }
    viewport()->update();
}

void PdfThumbnailBar::setShowSelection(bool on)
{
    m_showSelection = on;
    viewport()->update();
}

void PdfThumbnailBar::setColors(const ViewerColors &colors)
{
    m_colors = colors;
    viewport()->update();
}

QRect PdfThumbnailBar::thumbRectInViewport(int page) const
{
    return thumbRect(page).translated(0, -verticalScrollBar()->value());
}

void PdfThumbnailBar::relayout()
{
    m_tops.resize(m_points.size());
    m_heights.resize(m_points.size());
    const int label = labelHeight();
    int y = 0;
    for (int i = 0; i < m_points.size(); ++i) {
        const QSizeF s = m_points.at(i);
        // A page of 595 x 842 points gets a picture 153 high. A page without a width gets a square
        // one.
        const int h = s.width() > 0 ? int(std::lround(ThumbWidth * s.height() / s.width())) : ThumbWidth;
        m_tops[i] = y;
        // The limits of 8 and 432 keep a very flat page visible and a very long one from filling
        // the panel. With a picture of 153 and a label of 18 the item is 185 high, so the next one
        // starts 185 further down.
        m_heights[i] = PadTop + std::clamp(h, 8, 4 * ThumbWidth) + label + PadBottom;
        y += m_heights[i];
    }
    m_contentHeight = y;
    verticalScrollBar()->setRange(0, std::max(0, m_contentHeight - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(40);
}

int PdfThumbnailBar::itemAt(int y) const
{
    if (m_tops.isEmpty() || y < 0 || y >= m_contentHeight)
        return -1;
    // Finds the first top beyond y and steps back one. With tops 0, 185 and 370, y = 200 gives
    // item 1, and so does y = 185. Items touch each other, so padding and label belong to their
    // page too.
    const auto it = std::upper_bound(m_tops.cbegin(), m_tops.cend(), y);
    return int(it - m_tops.cbegin()) - 1;
}

QRect PdfThumbnailBar::itemRect(int page) const
{
    if (page < 0 || page >= m_tops.size())
        return {};
    return QRect(0, m_tops.at(page), viewport()->width(), m_heights.at(page));
}

QRect PdfThumbnailBar::thumbRect(int page) const
{
    const QRect item = itemRect(page);
    if (item.isNull())
        return {};
    // Relies on labelHeight() giving what it gave in the last relayout, which is why a font change
    // lays the items out again.
    const int h = item.height() - PadTop - labelHeight() - PadBottom;
    return QRect((item.width() - ThumbWidth) / 2, item.top() + PadTop, ThumbWidth, h);
}

void PdfThumbnailBar::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The size is passed in device pixels, the unit the jobs use as well. The layout follows
    // because the scroll range depends on the viewport's height.
    m_images->setViewSize(PdfRenderJob::Thumb, viewport()->size() * devicePixelRatioF());
    relayout();
}

void PdfThumbnailBar::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        relayout();
        viewport()->update();
    }
}

QFont PdfThumbnailBar::labelFont() const
{
    QFont small = font();
    // A font set in pixels reports -1 as its point size and so ends up at 7 points.
    small.setPointSizeF(std::max(7.0, small.pointSizeF() * 0.9));
    small.setBold(true); // the widest the number is drawn
    return small;
}

int PdfThumbnailBar::labelHeight() const
{
    return std::max(MinLabelHeight, QFontMetrics(labelFont()).height() + 4);
}

void PdfThumbnailBar::hideEvent(QHideEvent *event)
{
    // A hidden panel needs no pictures; the next paint after it is shown asks for them again.
    m_images->setWanted(PdfRenderJob::Thumb, {});
    QAbstractScrollArea::hideEvent(event);
}

void PdfThumbnailBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // The event position is relative to the viewport, so the scroll offset is added before the
        // lookup. A click below the last item finds no page and emits nothing.
        const int page = itemAt(int(event->position().y()) + verticalScrollBar()->value());
        if (page >= 0)
            emit pageClicked(page, event->modifiers());
    }
    event->accept();
}

void PdfThumbnailBar::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), m_colors.desk.darker(115));
    if (m_points.isEmpty()) {
        m_images->setWanted(PdfRenderJob::Thumb, {});
        return;
    }
    const int top = verticalScrollBar()->value();
    const int h = viewport()->height();
    const int first = std::max(0, itemAt(top));
    // Is -1 when the pages end above the bottom of the viewport; the last page is the last one
    // visible then.
    int last = itemAt(top + h - 1);
    if (last < 0)
        last = int(m_points.size()) - 1;

    const double dpr = devicePixelRatioF();
    QVector<PdfRenderJob> wanted;
    auto jobFor = [&](int page) {
        const QSizeF pts = m_points.at(page);
        PdfRenderJob job;
        job.kind = PdfRenderJob::Thumb;
        job.page = page;
        // Makes the picture ThumbWidth logical pixels wide on this screen. At a ratio of 2 a page
        // of 595 x 842 points has a scale of 216 / 595 and a size of 216 x 306 device pixels.
        job.scale = pts.width() > 0 ? ThumbWidth * dpr / pts.width() : dpr;
        job.ratio = dpr;
        job.pageSize = QSize(std::max(1, int(std::lround(pts.width() * job.scale))),
                             std::max(1, int(std::lround(pts.height() * job.scale))));
        job.clip = QRect(QPoint(), job.pageSize);
        return job;
    };

    QFont small = labelFont();
    // Room is measured in bold but most labels are drawn regular, so marking a page or making it
    // current never changes the layout.
    small.setBold(false);
    const int labelRoom = labelHeight();
    for (int page = first; page <= last; ++page) {
        const QRect item = itemRect(page).translated(0, -top);
        const QRect thumb = thumbRect(page).translated(0, -top);
        const bool marked = m_showSelection && m_selection->isSelected(page);
        p.setRenderHint(QPainter::Antialiasing, true);
        // A mark takes precedence over the current page's background; a page that is both still
        // shows as current by its frame.
        if (marked) {
            p.setPen(Qt::NoPen);
            p.setBrush(m_colors.selection);
            p.drawRoundedRect(QRectF(item).adjusted(8, 2, -8, -2), 5, 5);
        } else if (page == m_current) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 60));
            p.drawRoundedRect(QRectF(item).adjusted(8, 2, -8, -2), 5, 5);
        }
        p.setRenderHint(QPainter::Antialiasing, false);
        // The white sheet shows until the picture is there. The picture is stretched to the
        // rectangle, whatever its own pixel size.
        p.fillRect(thumb, Qt::white);
        const PdfRenderJob job = jobFor(page);
        wanted << job;
        if (const PdfImageCache::Entry *e = m_images->find(PdfRenderJob::Thumb, page)) {
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawImage(thumb, e->image);
        }
        p.setPen(page == m_current ? QPen(m_colors.thumbCurrentFrame, 2) : QPen(QColor(0, 0, 0, 110), 1));
        p.setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel past the rectangle at the right and bottom, so it
        // is drawn one smaller to stay on the picture.
        p.drawRect(page == m_current ? thumb : thumb.adjusted(0, 0, -1, -1));
        p.setPen(marked ? m_colors.selectionTick : m_colors.thumbLabel);
        QFont label = small;
        label.setBold(page == m_current || marked);
        p.setFont(label);
        p.drawText(QRect(item.left(), thumb.bottom() + 2, item.width(), labelRoom), Qt::AlignCenter,
                   QString::number(page + 1));
    }
    // A screen below and above, so a short scroll finds them ready.
    const int before = std::max(0, itemAt(std::max(0, top - h)));
    int after = itemAt(top + 2 * h);
    if (after < 0)
        after = int(m_points.size()) - 1;
    // The visible pages are already listed; the ones below follow, then the ones above, nearest
    // first. With pages 4 to 6 in view and a margin from 2 to 9, the list is 4, 5, 6, 7, 8, 9, 3,
    // 2.
    for (int page = last + 1; page <= after; ++page)
        wanted << jobFor(page);
    for (int page = first - 1; page >= before; --page)
        wanted << jobFor(page);
    m_images->setWanted(PdfRenderJob::Thumb, wanted);
}
