#pragma once
// One run through a metafile's records. Without a painter it only measures:
// the box of what would be drawn, in picture space. With a painter it draws,
// picture space mapped onto the target by the caller's frame.
//
// Picture space: the records' logical units pass through the window and
// viewport of the file. When the file sets a window but no viewport (as
// placeable files and most others do), the window is mapped onto the
// reference box: the placeable header's box, else the window in force when
// the first coordinate is mapped. The fixed mapping modes (MM_LOMETRIC ...)
// give picture units of 1/96 inch.

#include "viewer/MetafileRecords.h"
#include "viewer/MetafileState.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <functional>
#include <queue>
#include <vector>

class QPainter;
class QPainterPath;

namespace Wmf {

struct Budgets
{
    int records = 0;
    qint64 work = 0;
    qint64 bitmapPixels = 0; // one bitmap
    qint64 totalBitmapPixels = 0;
    qint64 paintedArea = 0;
    // Lengths of polygon edges and lines on the target.
    qint64 edgeLength = 0;
    // The rasteriser's work for polygons, row by row of the target: the
    // square of the cells their edges leave in a row (see chargeRaster).
    qint64 rasterWork = 0;
    int saveDepth = 0;
};

class Playback
{
public:
    Playback(const QByteArray &bytes, const Header &header, const Budgets &limits);

    // Measuring run: no painter. reference: the reference box when known
    // beforehand (placeable files).
    void setReference(const QRectF &reference) { m_reference = reference; }
    // Drawing run: picture space's frame is scaled by scale and moved by
    // offset into the painter's coordinates, and clipped to clip.
    void setPainter(QPainter *painter, qreal scale, const QPointF &offset, const QRectF &clip);

    bool run();
    QString reason() const { return m_reason; }
    // The run ended on one of the budgets (not on a fault of the file).
    bool overBudget() const { return m_overBudget; }

    // After a measuring run.
    QRectF drawnBounds() const { return m_bounds; }
    QRectF reference() const { return m_reference; }
    // The mapping mode in force when the first coordinate was mapped was a
    // fixed one (its units are physical).
    bool fixedUnits() const { return m_fixedUnits; }

private:
    bool fail(const QString &reason);
    bool failBudget(const QString &reason);
    bool charge(qint64 work);
    bool chargeArea(const QRectF &deviceRect);
    Mapping mapping();
    void fixReference();

    bool play(Record &record);
    bool createObject(GdiObject object);
    const GdiObject *objectAt(quint16 index);
    bool readPoints(Params &p, int count, QPolygonF &out);
    bool chargeEdges(const QPolygonF &points);
    bool chargeRaster(const QList<QPolygonF> &polygons, bool closed, bool fill);

    // Drawing, in the painter's coordinates.
    void measure(const QRectF &deviceRect);
    QPen pen(const Mapping &m) const;
    QBrush brush(const BrushSpec &spec) const;
    void paintPath(const QPainterPath &path, bool fill, bool stroke);
    void fillWith(const QRectF &deviceRect, const QBrush &brush);
    void applyClip();
    void changeClip(const QRegion &region, bool clipped);
    QRegion currentClip() const;

    bool drawRectangle(Params &p);
    bool drawRoundRect(Params &p);
    bool drawEllipse(Params &p);
    bool drawArc(Params &p, quint16 function);
    bool drawPoly(Params &p, bool closed);
    bool drawPolyPolygon(Params &p);
    bool drawText(Params &p, bool extended);
    bool drawBitmap(Params &p, quint16 function, qsizetype recordBytes);
    bool patBlt(quint32 rop, qreal x, qreal y, qreal w, qreal h);
    bool paintRegion(quint16 regionIndex, const BrushSpec &spec);
    bool clipRect(Params &p, bool exclude);
    bool selectClipRegion(quint16 index);
    bool createRegion(Params &p);
    bool createPatternBrush(Params &p);

    const QByteArray &m_bytes;
    Header m_header;
    Budgets m_limits;
    Budgets m_used;
    QString m_reason;
    bool m_overBudget = false;

    std::vector<GdiObject> m_objects;
    std::priority_queue<int, std::vector<int>, std::greater<int>> m_free;
    DcState m_state;
    QList<DcState> m_saved;

    QPainter *m_painter = nullptr;
    qreal m_scale = 1;
    QPointF m_offset;
    QRectF m_clipRect; // the picture's box on the target
    bool m_clipDirty = false;

    QRectF m_reference;
    bool m_referenceFixed = false;
    bool m_fixedUnits = false;
    QRectF m_bounds;
};

} // namespace Wmf
