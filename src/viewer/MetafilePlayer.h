#pragma once
// Windows Metafile pictures (placeable or plain), drawn with QPainter. The
// player reads the bytes once when it is made, walking every record without
// drawing, to learn the picture's box and to find a broken file before
// anything is shown; draw() then plays the records onto a painter, centred in
// the target and scaled keeping the picture's aspect ratio.
//
// Every count, size and index is checked against the file; a picture that
// would need more than the fixed budgets below ends with a reason instead.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPainter;

struct MetafileResult
{
    bool ok = false;
    bool notMetafile = false; // the bytes are not a metafile at all
    bool overBudget = false;  // a metafile that needs more than the player's budgets
    QString reason;           // plain English, for the activity log; empty when ok
    QSizeF size{0, 0};        // natural size in pixels at 96 per inch; 0 x 0 when nothing is drawn

    // Why the picture cannot be shown, in the interface's language: not a
    // metafile, too demanding to draw, or damaged. Empty when ok.
    QString userReason() const;
};

class MetafilePlayer
{
public:
    // Budgets of one picture.
    static constexpr qint64 maxFileSize = 64 << 20; // what a caller reads at most
    static constexpr int maxRecords = 500000;
    // Records, points, characters (more when placed one by one), clip pieces.
    static constexpr qint64 maxWork = 20000000;
    static constexpr qint64 maxBitmapPixels = 16 << 20;      // one bitmap
    static constexpr qint64 maxTotalBitmapPixels = 32 << 20; // all bitmaps read for one drawing
    // The budgets of drawing are the same at every size of the target, so
    // that a picture is drawn, or refused, in about the same time at any size.
    static constexpr qint64 maxPaintedArea = 256 << 20; // target pixels covered, summed over shapes
    static constexpr qint64 maxEdgeLength = 4 << 20;    // target pixels of polygon edges and lines
    static constexpr qint64 maxRasterWork = 64 << 20;  // polygons: rows times the square of their cells
    static constexpr int maxSaveDepth = 1024;

    explicit MetafilePlayer(const QByteArray &bytes);

    // Whether the picture can be drawn, and if not why; its natural size.
    const MetafileResult &result() const { return m_result; }
    bool ok() const { return m_result.ok; }
    QSizeF size() const { return m_result.size; }

    // Draws into target, centred and scaled proportionally. Returns the
    // reason when the picture ended early (what was drawn stays).
    MetafileResult draw(QPainter &painter, const QRectF &target) const;

    // The picture width pixels wide (the height from its aspect ratio, at
    // least 1) on background; a null image with the reason when it cannot
    // be drawn or the size is beyond maxImageSide.
    static constexpr int maxImageSide = 8192;
    QImage toImage(int width, const QColor &background, MetafileResult *outcome = nullptr) const;

private:
    QByteArray m_bytes;
    MetafileResult m_result;
    QRectF m_frame;     // the picture's box in picture space (see MetafilePlayback.h)
    QRectF m_reference; // the box the file's window is mapped onto
};
