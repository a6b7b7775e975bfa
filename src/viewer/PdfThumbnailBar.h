#pragma once
// The thumbnails panel: a small picture of every page with its number, the
// marked pages and the shown page visibly set apart. Only the thumbnails in
// view (and a screen around them) are rendered.

#include "viewer/ViewerColors.h"

#include <QAbstractScrollArea>
#include <QSizeF>
#include <QVector>

class PdfPageImages;
class PdfPageSelection;

class PdfThumbnailBar : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr int ThumbWidth = 108;
    static constexpr int PanelWidth = 150;

    PdfThumbnailBar(PdfPageImages *images, const PdfPageSelection *selection, QWidget *parent = nullptr);

    void setPages(const QVector<QSizeF> &points);
    // Sizes of pages first, first + 1, ... known later than setPages; the
    // thumbnails in view stay where they are.
    void updatePageSizes(int first, const QVector<QSizeF> &points);
    void setCurrentPage(int page);
    void setShowSelection(bool on);
    void setColors(const ViewerColors &colors);
    // The picture of a page in viewport coordinates.
    QRect thumbRectInViewport(int page) const;

signals:
    void pageClicked(int page, Qt::KeyboardModifiers modifiers);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    QSize sizeHint() const override;

private:
    void relayout();
    int itemAt(int y) const;
    QRect itemRect(int page) const; // content coordinates
    QRect thumbRect(int page) const;
    // Room for the page number in the font in use.
    int labelHeight() const;
    QFont labelFont() const;

    PdfPageImages *m_images;
    const PdfPageSelection *m_selection;
    QVector<QSizeF> m_points;
    QVector<int> m_tops; // item tops, content coordinates
    QVector<int> m_heights;
    int m_contentHeight = 0;
    int m_current = -1;
    bool m_showSelection = true;
    ViewerColors m_colors = ViewerColors::standard(QColor(0x80, 0x80, 0x80));
};
