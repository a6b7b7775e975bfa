/*
 * Shows a scrolled column of pages by turning layout rectangles into viewport positions and
 * painting over them the pictures that m_images holds. Zoom, resize and new page sizes all go
 * through relayout, which refits the layout, resets the scroll bars and puts an anchor back in
 * place. Each paint also builds the list of render jobs it would like and hands it to m_images,
 * whose imageReady signal leads to the next paint. The current page follows the user's scrolling;
 * scrolling done by the code runs under m_settingScroll and leaves the current page to the caller.
 * Layout coordinates are logical pixels, render jobs use device pixels, and hit boxes are in page
 * points.
 */
#include "viewer/PdfPageView.h"

#include "viewer/PdfPageImages.h"
#include "viewer/PdfPageSelection.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace {
// Counted in device pixels from the page's top left corner.
const int TileGrid = 256; // clipped renders snap to this grid, so a small scroll reuses them
} // namespace

PdfPageView::PdfPageView(PdfPageImages *images, const PdfPageSelection *selection, QWidget *parent)
    : QAbstractScrollArea(parent), m_images(images), m_selection(selection)
{
    setObjectName(QStringLiteral("pageView"));
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setContextMenuPolicy(Qt::NoContextMenu);
    // paintEvent fills the whole viewport itself, so Qt need not clear it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    connect(m_images, &PdfPageImages::imageReady, this, [this](int kind, int) {
        // A thumbnail may stand in for a page not rendered yet.
        Q_UNUSED(kind);
        viewport()->update();
    });
}

void PdfPageView::setPages(const QVector<QSizeF> &points)
{
    m_message.clear();
    m_hit = PdfTextHit();
    m_reported.clear();
    m_layout.setPageSizes(points);
    // Reset without a signal, so that setCurrent(0) below reports the first page even when page 0
    // of the document before was current.
    m_current = -1;
    relayout(Anchor{0, 0.0});
    setScroll(0, 0);
    setCurrent(points.isEmpty() ? -1 : 0);
    viewport()->update();
}

void PdfPageView::updatePageSizes(int first, const QVector<QSizeF> &points)
{
    // Taken before the sizes change, since the fraction only makes sense against the old page
    // rectangle.
    const Anchor keep = anchor();
    if (m_layout.updatePageSizes(first, points))
        relayout(keep);
}

void PdfPageView::clearPages(const QString &message)
{
    m_message = message;
    m_hit = PdfTextHit();
    m_reported.clear();
    m_layout.setPageSizes({});
    relayout(Anchor{});
    setCurrent(-1);
    viewport()->update();
}

void PdfPageView::setColors(const ViewerColors &colors)
{
    m_colors = colors;
    viewport()->update();
}

void PdfPageView::setShowSelection(bool on)
{
    m_showSelection = on;
    viewport()->update();
}

void PdfPageView::setZoom(PdfPageLayout::ZoomMode mode, double percent)
{
    const Anchor keep = anchor();
    m_layout.setZoom(mode, percent);
    // Cleared here as well as in relayout, which does so only when the scale changes: a new mode
    // that gives the same scale still reports its pages again.
    m_reported.clear();
    relayout(keep);
    emit zoomChanged();
}

const QList<int> &PdfPageView::zoomSteps()
{
    static const QList<int> steps = {10, 25, 50, 75, 100, 125, 150, 200, 300, 400};
    return steps;
}

// The margin of 0.5 treats a zoom close to a step as being on it: from 99.8 a step up goes to 125,
// not to 100, and a step down from 100.3 goes to 75. From 110 the steps are 125 and 100. Past
// either end of the list nothing happens.
void PdfPageView::zoomStep(int direction)
{
    const double now = zoomPercent();
    const QList<int> &steps = zoomSteps();
    if (direction > 0) {
        for (int s : steps) {
            if (s > now + 0.5) {
                setZoom(PdfPageLayout::ZoomMode::Percent, s);
                return;
            }
        }
    } else {
        for (auto it = steps.crbegin(); it != steps.crend(); ++it) {
            if (*it < now - 0.5) {
                setZoom(PdfPageLayout::ZoomMode::Percent, *it);
                return;
            }
        }
    }
}

void PdfPageView::gotoPage(int page)
{
    if (m_layout.pageCount() <= 0)
        return;
    page = qBound(0, page, m_layout.pageCount() - 1);
    const QRect r = m_layout.pageRect(page);
    setScroll(horizontalScrollBar()->value(), page == 0 ? 0 : r.top() - PdfPageLayout::Gap / 2);
    // Set by hand because setScroll does not change the current page. Near the end of the document
    // the scroll bar may stop short of the page's top, and the page asked for still becomes the
    // current one.
    setCurrent(page);
    viewport()->update();
}

// Without mark the view still scrolls to the hit but keeps nothing to highlight. Each axis moves
// only when the hit, with its margin of 8 pixels, sticks out of the view on that axis, and then
// the hit is centred. A hit 20 high at y 900, in a view 600 high scrolled to 0, spans 892 to 927
// with its margin; the centre is 909 and the view scrolls to 609.
void PdfPageView::setHit(const PdfTextHit &hit, bool mark)
{
    m_hit = mark ? hit : PdfTextHit();
    if (hit.isValid() && hit.page < m_layout.pageCount()) {
        const QRect page = m_layout.pageRect(hit.page);
        const double s = m_layout.scale();
        QRectF box;
        for (const QRectF &r : hit.rects)
            box |= QRectF(page.x() + r.x() * s, page.y() + r.y() * s, r.width() * s, r.height() * s);
        const QRect seen(offset(), viewport()->size());
        const QRect want = box.toAlignedRect().adjusted(-8, -8, 8, 8);
        if (!seen.contains(want)) {
            int x = horizontalScrollBar()->value();
            if (want.left() < seen.left() || want.right() > seen.right())
                x = want.center().x() - seen.width() / 2;
            int y = seen.top();
            if (want.top() < seen.top() || want.bottom() > seen.bottom())
                y = want.center().y() - seen.height() / 2;
            setScroll(x, y);
        }
        setCurrent(hit.page);
    }
    viewport()->update();
}

QRect PdfPageView::pageRectInViewport(int page) const
{
    return m_layout.pageRect(page).translated(-offset());
}

// The fraction tells how far the top of the view lies below the top of the current page, in page
// heights. It is negative when the view begins above that page: page top 1000, height 800, scroll
// 600 gives -0.5. If zooming moves the top to 2000 and the height to 1600, relayout scrolls to
// 1200. Without a valid current page the anchor has page -1, and relayout then restores no
// position.
PdfPageView::Anchor PdfPageView::anchor() const
{
    if (m_current < 0 || m_current >= m_layout.pageCount())
        return Anchor{};
    const QRect r = m_layout.pageRect(m_current);
    return Anchor{m_current, double(verticalScrollBar()->value() - r.top()) / std::max(1, r.height())};
}

void PdfPageView::relayout(const Anchor &keep)
{
    const double before = m_layout.scale();
    m_layout.setViewport(viewport()->size());
    // In a fitting zoom mode the viewport's size can change the scale, and the pictures drawn so
    // far are then no longer the ones for this zoom.
    if (!qFuzzyCompare(before, m_layout.scale()))
        m_reported.clear();
    // The ranges come before setScroll, as a scroll bar cuts any value to the range it has at that
    // moment.
    updateScrollBars();
    if (keep.page >= 0 && keep.page < m_layout.pageCount()) {
        const QRect r = m_layout.pageRect(keep.page);
        setScroll(horizontalScrollBar()->value(), r.top() + int(std::lround(keep.fraction * r.height())));
    }
    viewport()->update();
}

void PdfPageView::updateScrollBars()
{
    const QSize content = m_layout.contentSize();
    const QSize view = viewport()->size();
    // A new range can show or hide the horizontal bar, which resizes the viewport and comes back
    // here through resizeEvent. Restoring the old value, rather than false, keeps the outer call's
    // guard up after such a nested call.
    const bool was = m_settingScroll;
    m_settingScroll = true;
    // Content 5000 high in a view of 800 scrolls from 0 to 4200; content that fits leaves a range
    // of 0.
    verticalScrollBar()->setRange(0, std::max(0, content.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setSingleStep(40);
    m_settingScroll = was;
}

void PdfPageView::setScroll(int x, int y)
{
    const bool was = m_settingScroll;
    m_settingScroll = true;
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
    m_settingScroll = was;
}

// Signals only a real change, so callers may set the same page repeatedly.
void PdfPageView::setCurrent(int page)
{
    if (page == m_current)
        return;
    m_current = page;
    emit currentPageChanged(page);
}

QPoint PdfPageView::offset() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void PdfPageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The layout works in logical pixels, but the picture side is told the size in device pixels.
    m_images->setViewSize(PdfRenderJob::Page, viewport()->size() * devicePixelRatioF());
    relayout(anchor());
}

// The base class is not called and no pixels are shifted: each scroll repaints the whole viewport
// from the new offset.
void PdfPageView::scrollContentsBy(int, int)
{
    viewport()->update();
    if (m_settingScroll || m_layout.pageCount() <= 0)
        return;
    // The page the reader looks at: the one across the middle of the view.
    const int top = verticalScrollBar()->value();
    // At the very top the first page counts as current, even if it is so short that another lies
    // across the middle.
    setCurrent(top == 0 ? 0 : m_layout.pageAt(top + viewport()->height() / 2));
}

void PdfPageView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint() + offset();
        const int page = m_layout.pageAt(at.y());
        // pageAt looks only at the height, so a click on the desk beside a page has to be ruled
        // out by the rectangle.
        if (page >= 0 && m_layout.pageRect(page).contains(at))
            emit pageClicked(page, event->modifiers());
    }
    event->accept();
}

void PdfPageView::keyPressEvent(QKeyEvent *event)
{
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    bool handled = true;
    switch (event->key()) {
    case Qt::Key_PageDown:
        // gotoPage holds the number within the document, so the key has no further page to go to
        // on the last one.
        gotoPage(m_current + 1);
        break;
    case Qt::Key_PageUp:
        gotoPage(std::max(0, m_current - 1));
        break;
    case Qt::Key_Home:
        gotoPage(0);
        break;
    case Qt::Key_End:
        gotoPage(m_layout.pageCount() - 1);
        break;
    case Qt::Key_Down:
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        break;
    case Qt::Key_Up:
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const bool right = event->key() == Qt::Key_Right;
        // The arrows scroll sideways only when the content is wider than the view; otherwise they
        // turn pages.
        if (horizontalScrollBar()->maximum() > 0)
            horizontalScrollBar()->triggerAction(right ? QAbstractSlider::SliderSingleStepAdd
                                                       : QAbstractSlider::SliderSingleStepSub);
        else
            gotoPage(std::max(0, m_current + (right ? 1 : -1)));
        break;
    }
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        // Without Ctrl these keys are not zoom keys and go on to the base class.
        handled = ctrl;
        if (ctrl)
            zoomStep(+1);
        break;
    case Qt::Key_Minus:
        handled = ctrl;
        if (ctrl)
            zoomStep(-1);
        break;
    default:
        handled = false;
    }
    if (handled)
        event->accept();
    else
        QAbstractScrollArea::keyPressEvent(event);
    // Sent for every key, handled or not, and after the move, so a listener that asks for
    // currentPage gets the new one.
    emit keyPressed(event->key(), event->modifiers());
}

void PdfPageView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        const int dy = event->angleDelta().y();
        // One event makes one zoom step, whatever the size of its delta. A purely sideways turn
        // with Ctrl held is swallowed without zooming.
        if (dy != 0)
            zoomStep(dy > 0 ? +1 : -1);
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

PdfRenderJob PdfPageView::jobFor(int page, const QRect &visible) const
{
    const double dpr = devicePixelRatioF();
    // Device pixels per point: layout scale 1.5 on a screen of ratio 2 gives 3, so a page of 600 x
    // 800 points becomes 1800 x 2400 pixels.
    const double s = m_layout.scale() * dpr;
    const QSizeF pts = m_layout.pagePoints(page);
    PdfRenderJob job;
    job.kind = PdfRenderJob::Page;
    job.page = page;
    job.scale = s;
    job.ratio = dpr;
    job.pageSize = QSize(std::max(1, int(std::lround(pts.width() * s))),
                         std::max(1, int(std::lround(pts.height() * s))));
    const QRect whole(QPoint(), job.pageSize);
    // Widened to 64 bits before multiplying, since 50000 x 50000 is already beyond an int. The
    // 1800 x 2400 page has 4.32 million pixels and is made whole; at twice that zoom it has 17.28
    // million and is clipped.
    if (qint64(whole.width()) * whole.height() <= MaxWholePagePixels) {
        job.clip = whole;
        return job;
    }
    // Zoomed far in: the visible part with half a view around it.
    const QRect r = m_layout.pageRect(page);
    const int mw = viewport()->width() / 2, mh = viewport()->height() / 2;
    const QRect part = visible.adjusted(-mw, -mh, mw, mh).intersected(r).translated(-r.topLeft());
    // The part is widened outwards to the grid. At ratio 1.5 a left edge of 300 is device pixel
    // 450 and goes down to 256; a right edge of 899 ends at 1350 and goes up to 1536. The + 1 is
    // there because QRect::right is the last pixel inside. What overshoots the page is cut off
    // afterwards.
    const int x0 = int(std::floor(part.left() * dpr / TileGrid)) * TileGrid;
    const int y0 = int(std::floor(part.top() * dpr / TileGrid)) * TileGrid;
    const int x1 = int(std::ceil((part.right() + 1) * dpr / TileGrid)) * TileGrid;
    const int y1 = int(std::ceil((part.bottom() + 1) * dpr / TileGrid)) * TileGrid;
    job.clip = QRect(x0, y0, x1 - x0, y1 - y0).intersected(whole);
    return job;
}

void PdfPageView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), m_colors.desk);
    if (m_layout.pageCount() <= 0) {
        if (!m_message.isEmpty())
            drawMessage(p);
        m_images->setWanted(PdfRenderJob::Page, {});
        return;
    }
    const QRect visible(offset(), viewport()->size());
    // An empty range to begin with, so that the loop below draws nothing unless pagesIn fills it.
    int first = 0, last = -1;
    m_layout.pagesIn(visible.top(), visible.bottom(), &first, &last);

    QVector<PdfRenderJob> wanted;
    // The current page goes first so that its job heads the wanted list; the others follow in page
    // order.
    if (m_current >= first && m_current <= last)
        drawPage(p, m_current, visible, wanted);
    for (int page = first; page <= last; ++page) {
        if (page != m_current)
            drawPage(p, page, visible, wanted);
    }
    // The next page is likely wanted soon.
    if (last + 1 < m_layout.pageCount())
        wanted << jobFor(last + 1, visible);
    m_images->setWanted(PdfRenderJob::Page, wanted);
}

void PdfPageView::drawPage(QPainter &p, int page, const QRect &visible, QVector<PdfRenderJob> &wanted)
{
    const QRect r = m_layout.pageRect(page).translated(-offset());
    const double s = m_layout.scale();
    p.fillRect(r.translated(2, 2), QColor(0, 0, 0, 70));
    // White paper is what shows until a picture is there.
    p.fillRect(r, Qt::white);

    const PdfRenderJob job = jobFor(page, visible);
    wanted << job;
    if (const PdfImageCache::Entry *e = m_images->find(PdfRenderJob::Page, page)) {
        // The picture may be from another zoom: place it by page points.
        const double k = s / e->scale;
        const QRectF target(r.x() + e->clip.x() * k, r.y() + e->clip.y() * k, e->clip.width() * k,
                            e->clip.height() * k);
        // Smoothing is for pictures that must be stretched; one made for this very job is drawn
        // without it and stays crisp.
        p.setRenderHint(QPainter::SmoothPixmapTransform, !m_images->isCurrent(job));
        p.drawImage(target, e->image);
        if (m_images->isCurrent(job) && !m_reported.contains(page)) {
            // Noted before the signal goes out, so a slot that leads to another paint cannot get
            // the same page reported twice.
            m_reported.insert(page);
            emit pagePainted(page);
        }
    } else if (const PdfImageCache::Entry *t = m_images->find(PdfRenderJob::Thumb, page)) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(QRectF(r), t->image);
    }

    if (m_hit.isValid() && m_hit.page == page) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        for (const QRectF &box : std::as_const(m_hit.rects)) {
            const QRectF hr =
                QRectF(r.x() + box.x() * s, r.y() + box.y() * s, box.width() * s, box.height() * s)
                    .adjusted(-2, -2, 2, 2);
            // Multiply keeps the text readable, like a marker pen.
            p.setCompositionMode(QPainter::CompositionMode_Multiply);
            p.fillRect(hr, m_colors.hit);
            // Back to normal painting for the frame, which would otherwise be mixed with the page
            // below it.
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.setPen(QPen(m_colors.hitFrame, m_colors.hitFrameWidth));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(hr, 2, 2);
        }
        p.restore();
    }

    if (m_showSelection && m_selection->isSelected(page)) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        if (m_colors.selectionVeil > 0) {
            QColor veil = m_colors.selection;
            veil.setAlpha(m_colors.selectionVeil);
            p.fillRect(r, veil);
        }
        QPen pen(m_colors.selection, m_colors.selectionWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A pen straddles its path, so moving the path out by half the width keeps the frame off
        // the page: a width of 4 moves it by 2 and the stroke covers the 4 pixels outside the
        // edge.
        const double out = m_colors.selectionWidth / 2;
        p.drawRect(QRectF(r).adjusted(-out, -out, out, out));
        // A tick in the corner says "marked" also where the page is dark.
        const QRectF badge(r.right() - 34, r.top() + 10, 24, 24);
        p.setPen(Qt::NoPen);
        p.setBrush(m_colors.selection);
        p.drawEllipse(badge);
        QPainterPath tick;
        tick.moveTo(badge.left() + 6.5, badge.center().y() + 0.5);
        tick.lineTo(badge.left() + 10.5, badge.bottom() - 7);
        tick.lineTo(badge.right() - 6, badge.top() + 7.5);
        p.setPen(QPen(m_colors.selectionTick, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
        p.restore();
    } else {
        p.setPen(QColor(0, 0, 0, 90));
        p.setBrush(Qt::NoBrush);
        // With a one-pixel pen drawRect covers one pixel more than the rectangle each way, hence
        // the -1.
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
}

void PdfPageView::drawMessage(QPainter &p)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 1.15);
    p.setFont(f);
    const QRect area = viewport()->rect().adjusted(24, 24, -24, -24);
    // Between 120 and 460 wide: a viewport of 800 leaves an area of 752 and gives 460, one of 180
    // leaves 132 and gives 120.
    const int width = std::max(120, std::min(460, area.width() - 40));
    const QRect text = p.fontMetrics().boundingRect(QRect(0, 0, width, 10000),
                                                    Qt::AlignCenter | Qt::TextWordWrap, m_message);
    QRect box = text.adjusted(-22, -18, 22, 18);
    // The measured rectangle lies somewhere in the 10000 high space used for measuring; only its
    // size counts, and the box is placed here.
    box.moveCenter(area.center());
    p.setPen(QColor(0, 0, 0, 80));
    p.setBrush(QColor(250, 250, 250));
    p.drawRoundedRect(box, 6, 6);
    p.setPen(QColor(40, 40, 40));
    p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, m_message);
    p.restore();
}
