#pragma once
// The pages of the open document one under the other on the desk, with
// scroll bars, zoom, keyboard navigation, the marked pages and the search
// hit. Draws whatever pictures are ready and asks for the missing ones.

#include "viewer/PdfPageLayout.h"
#include "viewer/PdfTextFinder.h"
#include "viewer/ViewerColors.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QSet>

class PdfPageImages;
class PdfPageSelection;
struct PdfRenderJob;

class PdfPageView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // Above this many device pixels only the visible part of a page is made.
    static constexpr qint64 MaxWholePagePixels = 8ll * 1000 * 1000;

    PdfPageView(PdfPageImages *images, const PdfPageSelection *selection, QWidget *parent = nullptr);

    // A new document (page sizes in points), shown from its first page.
    void setPages(const QVector<QSizeF> &points);
    // Sizes of pages first, first + 1, ... known later than setPages: the
    // page across the middle of the view stays where it is.
    void updatePageSizes(int first, const QVector<QSizeF> &points);
    // No document; message, when given, is shown on the desk.
    void clearPages(const QString &message = QString());
    QString message() const { return m_message; }

    void setColors(const ViewerColors &colors);
    const ViewerColors &colors() const { return m_colors; }
    QColor deskColor() const { return m_colors.desk; }
    void setShowSelection(bool on);

    void setZoom(PdfPageLayout::ZoomMode mode, double percent = 100.0);
    PdfPageLayout::ZoomMode zoomMode() const { return m_layout.zoomMode(); }
    double zoomPercent() const { return m_layout.zoomPercent(); }
    // Next larger (+1) or smaller (-1) step of the zoom list.
    void zoomStep(int direction);
    static const QList<int> &zoomSteps();

    int pageCount() const { return m_layout.pageCount(); }
    // 0-based; -1 without pages.
    int currentPage() const { return m_current; }
    // Scrolls the page's top into view; out-of-range numbers go to the
    // nearest page.
    void gotoPage(int page);
    // Scrolls the hit into view and, with mark, highlights it; an invalid
    // hit removes the highlight.
    void setHit(const PdfTextHit &hit, bool mark = true);
    const PdfTextHit &hit() const { return m_hit; }

    // Where a page is drawn now, in viewport coordinates.
    QRect pageRectInViewport(int page) const;

signals:
    void currentPageChanged(int page);
    void pageClicked(int page, Qt::KeyboardModifiers modifiers);
    void keyPressed(int key, Qt::KeyboardModifiers modifiers);
    void zoomChanged();
    // A page was drawn from a picture made for the present zoom, the first
    // time since the document or the zoom changed.
    void pagePainted(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    struct Anchor
    {
        int page = -1;
        double fraction = 0;
    };
    Anchor anchor() const;
    void relayout(const Anchor &keep);
    void updateScrollBars();
    void setScroll(int x, int y);
    void setCurrent(int page);
    QPoint offset() const;
    PdfRenderJob jobFor(int page, const QRect &visible) const;
    void drawPage(QPainter &p, int page, const QRect &visible, QVector<PdfRenderJob> &wanted);
    void drawMessage(QPainter &p);

    PdfPageImages *m_images;
    const PdfPageSelection *m_selection;
    PdfPageLayout m_layout;
    PdfTextHit m_hit;
    QString m_message;
    ViewerColors m_colors = ViewerColors::standard(QColor(0x80, 0x80, 0x80));
    bool m_showSelection = true;
    int m_current = -1;
    bool m_settingScroll = false;
    QSet<int> m_reported;
};
