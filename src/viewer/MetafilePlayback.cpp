/*
 * Plays a Windows metafile's records onto a painter or, without one, only measures the bounds of
 * what they draw. run hands each record to play, which changes the state, fills or empties the
 * object table, or calls a draw method. Coordinates go through mapping, and costs are charged
 * before the drawing they pay for. The first failure's text stays in m_reason; paintPath and
 * fillWith return nothing, so their callers return whether it is still empty. A clip change only
 * sets m_clipDirty, and applyClip carries it out before the next drawing. setPainter must come
 * before run.
 */
#include "viewer/MetafilePlayback.h"

#include "viewer/MetafileBitmap.h"
#include "viewer/MetafileText.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

namespace Wmf {

namespace {

// Raster operations of the bitmap records.
constexpr quint32 kSrcCopy = 0x00CC0020;
constexpr quint32 kSrcAnd = 0x008800C6;
constexpr quint32 kSrcPaint = 0x00EE0086;
constexpr quint32 kSrcInvert = 0x00660046;
constexpr quint32 kNotSrcCopy = 0x00330008;
constexpr quint32 kPatCopy = 0x00F00021;
constexpr quint32 kBlackness = 0x00000042;
constexpr quint32 kWhiteness = 0x00FF0062;

// Bits of ExtTextOut's options: fill the box, clip to the box, glyph numbers in place of
// characters, advances stored in pairs.
constexpr quint16 kEtoOpaque = 0x0002;
constexpr quint16 kEtoClipped = 0x0004;
constexpr quint16 kEtoGlyphIndex = 0x0010;
constexpr quint16 kEtoPdy = 0x2000;

// Text larger than this many pixels is drawn at this size.
constexpr qreal kMaxFontPixels = 2048;
// Region objects used as a clip with more rectangles clip to their bounds.
constexpr int kMaxClipRects = 2048;

QColor colorRef(quint32 v)
{
    // Red is the lowest byte, so 0x000000FF is pure red; the top byte is dropped.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Picture units (1/96 inch) of one logical unit in the fixed mapping modes.
qreal unitsOfFixedMode(int mode)
{
    // A LoMetric unit is a tenth of a millimetre, 254 to the inch, so 254 of them make 96 picture
    // units. The others follow in the same way from their own number to the inch.
    switch (mode) {
    case LoMetric:
        return 96.0 / 254.0;
    case HiMetric:
        return 96.0 / 2540.0;
    case LoEnglish:
        return 0.96;
    case HiEnglish:
        return 0.096;
    case Twips:
        return 96.0 / 1440.0;
    default:
        return 1;
    }
}

bool isFixedMode(int mode)
{
    // Relies on the fixed modes being numbered in one run from LoMetric to Twips.
    return mode >= LoMetric && mode <= Twips;
}

} // namespace

Playback::Playback(const QByteArray &bytes, const Header &header, const Budgets &limits)
    : m_bytes(bytes), m_header(header), m_limits(limits)
{
}

// scale turns picture units into target pixels, and offset is added after it. clip is in target
// pixels: run clips the painter to it, and the charges for area, edges and polygons are limited by
// its size.
void Playback::setPainter(QPainter *painter, qreal scale, const QPointF &offset, const QRectF &clip)
{
    m_painter = painter;
    m_scale = scale;
    m_offset = offset;
    m_clipRect = clip;
}

// Keeps the first reason, so that a failure which follows from another does not hide the cause.
// The result is always false, so a caller can return it directly.
bool Playback::fail(const QString &reason)
{
    if (m_reason.isEmpty())
        m_reason = reason;
    return false;
}

bool Playback::failBudget(const QString &reason)
{
    // Looked at before fail fills the reason in: the flag is set only when the budget is the first
    // thing that went wrong.
    if (m_reason.isEmpty())
        m_overBudget = true;
    return fail(reason);
}

// Adds the work before comparing, so a picture may use exactly the limit; one step more ends it.
bool Playback::charge(qint64 work)
{
    m_used.work += work;
    if (m_used.work > m_limits.work)
        return failBudget(QStringLiteral("the picture needs more than %1 steps of work").arg(m_limits.work));
    return true;
}

// Counts only the part inside the picture's box, and nothing while measuring. The extra 1 gives
// tiny shapes a cost: 10 x 10 pixels count 101, half a pixel square counts 1.
bool Playback::chargeArea(const QRectF &deviceRect)
{
    if (!m_painter)
        return true;
    const QRectF r = deviceRect.intersected(m_clipRect);
    if (r.isEmpty())
        return true;
    m_used.paintedArea += qint64(r.width() * r.height()) + 1;
    if (m_used.paintedArea > m_limits.paintedArea)
        return failBudget(
            QStringLiteral("the picture paints more than %1 pixels in all").arg(m_limits.paintedArea));
    return true;
}

// Runs once, at the first call of mapping, so the extents in force at that moment choose the
// reference box. Later window extents are scaled onto the same box. A reference that is already
// there is kept.
void Playback::fixReference()
{
    if (m_referenceFixed)
        return;
    m_referenceFixed = true;
    m_fixedUnits = isFixedMode(m_state.mapMode);
    if (!m_reference.isEmpty() || m_fixedUnits)
        return;
    if (m_state.viewportExtSet) {
        // Extents may be negative to turn an axis round; the reference has to be a box with
        // positive sides.
        m_reference = QRectF(m_state.viewportOrg, m_state.viewportExt).normalized();
    } else if (m_state.windowExtSet) {
        const QSizeF ext(qAbs(m_state.windowExt.width()), qAbs(m_state.windowExt.height()));
        m_reference = QRectF(m_state.windowOrg, ext);
    }
}

// Builds the way from logical units to target pixels out of the current state, so it must be asked
// for anew after a record changes the origin, extent or mode. With window origin 100, window width
// 200 and a reference 400 wide at 0, sx is 2 and, at scale 1 without offset, logical x 150 lands
// at (150 - 100) * 2 = 100.
Mapping Playback::mapping()
{
    fixReference();
    const DcState &s = m_state;
    qreal sx = 1, sy = 1;
    QPointF base = s.viewportOrg;
    if (isFixedMode(s.mapMode)) {
        sx = unitsOfFixedMode(s.mapMode);
        // In the fixed modes y grows upwards, on the target downwards.
        sy = -sx;
    } else if (s.viewportExtSet) {
        // play stores no extent of zero from a record, which these divisions count on.
        sx = s.viewportExt.width() / s.windowExt.width();
        sy = s.viewportExt.height() / s.windowExt.height();
    } else if (s.windowExtSet && !m_reference.isEmpty()) {
        sx = m_reference.width() / s.windowExt.width();
        sy = m_reference.height() / s.windowExt.height();
        base += m_reference.topLeft();
    }
    // Both axes take the smaller scale but keep their own direction: 2 and -3 become 2 and -2.
    if (s.mapMode == Isotropic && (s.viewportExtSet || s.windowExtSet)) {
        const qreal m = qMin(qAbs(sx), qAbs(sy));
        sx = std::copysign(m, sx);
        sy = std::copysign(m, sy);
    }
    Mapping map;
    map.sx = sx * m_scale;
    map.sy = sy * m_scale;
    map.dx = (base.x() - s.windowOrg.x() * sx) * m_scale + m_offset.x();
    map.dy = (base.y() - s.windowOrg.y() * sy) * m_scale + m_offset.y();
    return map;
}

bool Playback::run()
{
    // All slots start empty and free, as many as the header announces.
    m_objects.assign(size_t(m_header.objectCount), GdiObject());
    for (int i = 0; i < m_header.objectCount; ++i)
        m_free.push(i);
    if (m_painter) {
        m_painter->save();
        m_painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform |
                                  QPainter::TextAntialiasing);
        m_painter->setClipRect(m_clipRect, Qt::IntersectClip);
        // Two states are saved: the outer one is the caller's, the inner one has the clip to the
        // picture's box and nothing more. applyClip goes back to the inner one whenever the clip
        // changes, so the two must stay paired with the two restores at the end.
        m_painter->save();
    }

    RecordReader reader(m_bytes, m_header);
    Record record;
    bool ok = true;
    for (;;) {
        const RecordReader::Step step = reader.next(record);
        if (step == RecordReader::Step::End)
            break;
        if (step == RecordReader::Step::Error) {
            ok = fail(reader.reason());
            break;
        }
        // Counted before the record is played, so one beyond the limit has no effect.
        if (++m_used.records > m_limits.records) {
            ok = failBudget(QStringLiteral("the picture has more than %1 records").arg(m_limits.records));
            break;
        }
        if (!charge(1) || !play(record)) {
            ok = false;
            break;
        }
        // The one place that reports parameters read past the record's end. That is why the
        // methods below return true on an overrun instead of failing: this message then names the
        // record and its position.
        if (record.params.overrun()) {
            ok = fail(QStringLiteral("the record %1 at byte %2 is shorter than its parameters")
                          .arg(functionName(record.function))
                          .arg(record.offset));
            break;
        }
    }

    if (m_painter) {
        m_painter->restore();
        m_painter->restore();
    }
    return ok;
}

bool Playback::createObject(GdiObject object)
{
    if (m_free.empty())
        return fail(QStringLiteral("the picture creates more objects than its table of %1 holds")
                        .arg(m_header.objectCount));
    // Records that create an object carry no index. The slot handed out here is the number by
    // which later records select or delete it, so a creation that took no slot would shift the
    // numbers after it.
    const int index = m_free.top();
    m_free.pop();
    m_objects[size_t(index)] = std::move(object);
    return true;
}

// Null means the index was outside the table and the reason is set, so callers return false. An
// empty slot still gives a pointer, to an object of no kind.
const GdiObject *Playback::objectAt(quint16 index)
{
    if (index >= m_objects.size()) {
        fail(QStringLiteral("object %1 is outside the picture's table of %2")
                 .arg(index)
                 .arg(m_objects.size()));
        return nullptr;
    }
    return &m_objects[index];
}

// Reads points of 4 bytes, x before y, and maps them to target pixels. The count is held against
// the record before the list is sized, so a false count cannot make it larger than the record's
// data.
bool Playback::readPoints(Params &p, int count, QPolygonF &out)
{
    if (count < 0)
        return fail(QStringLiteral("a negative number of points"));
    if (qint64(count) * 4 > p.remaining())
        return fail(QStringLiteral("%1 points do not fit in their record").arg(count));
    if (!charge(count))
        return false;
    const Mapping m = mapping();
    out.resize(count);
    for (int i = 0; i < count; ++i) {
        const qint16 x = p.i16();
        const qint16 y = p.i16();
        out[i] = m(x, y);
    }
    return true;
}

bool Playback::chargeEdges(const QPolygonF &points)
{
    // Filling or stroking costs about as much as the edges' lengths on the
    // target, an edge counted at most across the picture's box.
    if (!m_painter || points.size() < 2)
        return true;
    const qreal w = m_clipRect.width() + 1, h = m_clipRect.height() + 1;
    qreal length = 0;
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPointF d = points.at(i) - points.at(i - 1);
        // In a box 100 wide, an edge running 5000 pixels across counts 101.
        length += qMin(qAbs(d.x()), w) + qMin(qAbs(d.y()), h);
    }
    m_used.edgeLength += qint64(length);
    if (m_used.edgeLength > m_limits.edgeLength)
        return failBudget(QStringLiteral("the picture's lines and edges are longer than %1 pixels in all")
                              .arg(m_limits.edgeLength));
    return true;
}

// Estimates the drawing work of polygons before they are painted. Two upright edges over a box 100
// rows high give 2 cells in each row, so the work is 2 * 2 * 100 = 400 filled, and 400 * (1 + 4) =
// 2000 filled and outlined with a wide pen.
bool Playback::chargeRaster(const QList<QPolygonF> &polygons, bool closed, bool fill)
{
    // The rasteriser keeps the cells of a row in order: every cell an edge
    // leaves in a row is put among the row's cells so far, so a row costs
    // about the square of its cells, and a polygon whose many edges all cross
    // the same rows costs that on every row of the target. Counted in bands
    // of rows, in time linear in the edges. A stroke wider than a pixel is
    // filled as an outline of about twice the edges; a thinner one is drawn
    // line by line (the edges' length covers it).
    if (!m_painter || m_clipRect.isEmpty())
        return true;
    // Uses the same pen as paintPath, so both agree on whether the stroke is wider than a pixel.
    const bool outline = pen(mapping()).widthF() > 1;
    if (!fill && !outline)
        return true;
    const qreal top = m_clipRect.top(), bottom = m_clipRect.bottom();
    const qreal width = m_clipRect.width() + 1;
    // At most 2048 bands, so a tall target does not make the estimate itself costly; at 4096 rows
    // a band stands for 2 of them.
    const int bands = qBound(1, qCeil(m_clipRect.height()), 2048);
    const qreal rowsPerBand = qMax<qreal>(1, m_clipRect.height() / bands);
    // The additional slot takes the subtraction for edges that reach the last band.
    std::vector<double> cells(size_t(bands) + 1, 0); // per row, as differences from band to band
    for (const QPolygonF &polygon : polygons) {
        const qsizetype n = polygon.size();
        // In a closed polygon the first edge runs from the last point to the first.
        for (qsizetype i = closed ? 0 : 1; i < n; ++i) {
            const QPointF a = polygon.at(i == 0 ? n - 1 : i - 1), b = polygon.at(i);
            const qreal y0 = qMax(qMin(a.y(), b.y()), top), y1 = qMin(qMax(a.y(), b.y()), bottom);
            if (!(y1 > y0))
                continue; // level, or beside the target
            // An edge going 50 across and 10 down passes about 1 + 50 / 10 = 6 cells in each row.
            const qreal perRow = 1 + qMin(qAbs(b.x() - a.x()), width) / qMax<qreal>(qAbs(b.y() - a.y()), 1);
            const auto first = size_t(qBound(0, int((y0 - top) / rowsPerBand), bands - 1));
            const auto last = size_t(qBound(0, int((y1 - top) / rowsPerBand), bands - 1)) + 1;
            // Marks only where the edge starts and stops counting. The running sum c below turns
            // these marks into the cells of each band, which spares a walk over all bands for
            // every edge.
            cells[first] += perRow;
            cells[last] -= perRow;
        }
    }
    double work = 0, c = 0;
    for (int band = 0; band < bands; ++band) {
        c += cells[size_t(band)];
        work += c * c * rowsPerBand;
    }
    // Filled and outlined: the outline's rows cost four times the fill's.
    work *= (fill ? 1 : 0) + (outline ? 4 : 0);
    // The cap keeps the value within what the 64-bit counter can take.
    m_used.rasterWork += qint64(qMin(work, 1e15));
    if (m_used.rasterWork > m_limits.rasterWork)
        return failBudget(QStringLiteral("the picture's polygons need more than %1 steps of drawing at %2 x %3 "
                                         "pixels")
                              .arg(m_limits.rasterWork)
                              .arg(qRound(m_clipRect.width()))
                              .arg(qRound(m_clipRect.height())));
    return true;
}

// Carries out one record; false ends the run, with the reason set. Records not listed, modes out
// of range and objects of an unfitting kind are passed over, while an index outside the object
// table is an error.
bool Playback::play(Record &record)
{
    Params &p = record.params;
    DcState &s = m_state;
    switch (record.function) {
    case SetWindowOrg:
    case SetViewportOrg: {
        // Parameters are stored in the reverse order of the GDI call, so y is read before x, and
        // in the rectangles below bottom before left.
        const qint16 y = p.i16(), x = p.i16();
        (record.function == SetWindowOrg ? s.windowOrg : s.viewportOrg) = QPointF(x, y);
        return true;
    }
    case OffsetWindowOrg:
    case OffsetViewportOrg: {
        const qint16 y = p.i16(), x = p.i16();
        (record.function == OffsetWindowOrg ? s.windowOrg : s.viewportOrg) += QPointF(x, y);
        return true;
    }
    case SetWindowExt:
    case SetViewportExt: {
        const qint16 y = p.i16(), x = p.i16();
        if (x == 0 || y == 0 || p.overrun())
            return true; // as GDI: an empty extent is refused
        if (record.function == SetWindowExt) {
            s.windowExt = QSizeF(x, y);
            s.windowExtSet = true;
        } else {
            s.viewportExt = QSizeF(x, y);
            s.viewportExtSet = true;
        }
        return true;
    }
    case ScaleWindowExt:
    case ScaleViewportExt: {
        const qint16 yDenom = p.i16(), yNum = p.i16(), xDenom = p.i16(), xNum = p.i16();
        if (xDenom == 0 || yDenom == 0 || xNum == 0 || yNum == 0 || p.overrun())
            return true;
        // Only the extent changes, not its flag: scaling an extent that no record has set does not
        // make mapping start to use it. A result of zero is dropped, because mapping divides by
        // the window's extent.
        QSizeF &ext = record.function == ScaleWindowExt ? s.windowExt : s.viewportExt;
        const QSizeF scaled(ext.width() * xNum / xDenom, ext.height() * yNum / yDenom);
        if (scaled.width() != 0 && scaled.height() != 0)
            ext = scaled;
        return true;
    }
    case SetMapMode: {
        const quint16 mode = p.u16();
        // An unknown mode leaves the current one in force.
        if (mode >= Text && mode <= Anisotropic)
            s.mapMode = mode;
        return true;
    }
    case SetBkMode:
        s.opaqueBackground = p.u16() == 2;
        return true;
    case SetPolyFillMode:
        s.winding = p.u16() == 2;
        return true;
    case SetTextAlign:
        s.textAlign = p.u16();
        return true;
    case SetStretchBltMode:
        s.smoothStretch = p.u16() == 4;
        return true;
    case SetTextColor:
        s.textColor = colorRef(p.u32());
        return true;
    case SetBkColor:
        s.backgroundColor = colorRef(p.u32());
        return true;
    case SaveDC:
        if (m_saved.size() >= m_limits.saveDepth)
            return failBudget(QStringLiteral("the picture saves its state more than %1 times over")
                            .arg(m_limits.saveDepth));
        m_saved.append(s);
        return true;
    case RestoreDC: {
        const qint16 n = p.i16();
        const qsizetype depth = m_saved.size();
        // A negative number counts back from the latest state, a positive one from the first. With
        // three states saved, -1 gives index 2 and 1 gives index 0.
        const qsizetype to = n < 0 ? depth + n : qsizetype(n) - 1; // the state to bring back
        if (n == 0 || to < 0 || to >= depth)
            return true; // as GDI: nothing saved there
        // Compared before the state is overwritten, so the painter's clip is redone only when it
        // differs.
        const bool clipChanged = s.clipped != m_saved[to].clipped || s.clip != m_saved[to].clip;
        s = m_saved[to];
        // Drops the restored state and those saved after it, so each can be brought back only
        // once.
        m_saved.resize(to);
        m_clipDirty = m_clipDirty || clipChanged;
        return true;
    }

    case CreatePenIndirect: {
        PenSpec pen;
        pen.style = p.u16();
        pen.width = p.i16();
        // The pen's width is stored as a point; its y is read past.
        p.i16();
        pen.color = colorRef(p.u32());
        return p.overrun() || createObject(pen);
    }
    case CreateBrushIndirect: {
        BrushSpec brush;
        brush.style = p.u16();
        brush.color = colorRef(p.u32());
        brush.hatch = p.u16();
        if (brush.style != BrushSpec::Null && brush.style != BrushSpec::Hatched)
            brush.style = BrushSpec::Solid; // pattern styles need a bitmap this record cannot carry
        return p.overrun() || createObject(brush);
    }
    case CreateFontIndirect: {
        FontSpec font;
        font.height = p.i16();
        p.i16(); // width: the face's own
        font.escapement = p.i16();
        p.i16(); // orientation
        font.weight = p.i16();
        font.italic = p.u8();
        font.underline = p.u8();
        font.strikeOut = p.u8();
        font.charset = p.u8();
        p.skip(4); // precision, quality, pitch and family
        if (p.overrun())
            return true;
        // The name is at most 32 bytes and ends at the first zero byte; what follows is no part of
        // it. It is decoded with the font's own charset, which therefore has to be read first.
        QByteArray face = p.bytes(qMin<qsizetype>(p.remaining(), 32));
        const qsizetype nul = face.indexOf('\0');
        if (nul >= 0)
            face.truncate(nul);
        font.face = decodeText(face, font.charset);
        return createObject(font);
    }
    case CreatePalette: {
        p.u16(); // version
        const quint16 count = p.u16();
        if (qint64(count) * 4 > p.remaining())
            return fail(QStringLiteral("%1 palette entries do not fit in their record").arg(count));
        if (!charge(count))
            return false;
        PaletteSpec palette;
        palette.colors.reserve(count);
        for (int i = 0; i < count; ++i) {
            // A palette entry has red, green and blue in the byte order of a colour value, then a
            // flag byte that colorRef drops.
            const quint32 v = p.u32();
            palette.colors.append(colorRef(v).rgb());
        }
        return createObject(palette);
    }
    case CreateRegion:
        return createRegion(p);
    case DibCreatePatternBrush:
        return createPatternBrush(p);
    case SelectObject:
    case SelectPalette: {
        const quint16 index = p.u16();
        if (p.overrun())
            return true;
        // The kind of the object decides what is set, not the kind of record. The state gets a
        // copy, so a pen, brush, font or palette stays in use after its slot is deleted or filled
        // again.
        const GdiObject *object = objectAt(index);
        if (!object)
            return false;
        if (const auto *pen = std::get_if<PenSpec>(object))
            s.pen = *pen;
        else if (const auto *brush = std::get_if<BrushSpec>(object))
            s.brush = *brush;
        else if (const auto *font = std::get_if<FontSpec>(object))
            s.font = *font;
        else if (const auto *palette = std::get_if<PaletteSpec>(object))
            s.palette = palette->colors;
        else if (std::holds_alternative<RegionSpec>(*object))
            return selectClipRegion(index);
        return true;
    }
    case DeleteObject: {
        const quint16 index = p.u16();
        if (p.overrun())
            return true;
        if (!objectAt(index))
            return false;
        // Only a slot in use is given back. Deleting the same index twice would otherwise put it
        // into m_free twice, and two objects would share it.
        if (!std::holds_alternative<std::monostate>(m_objects[index])) {
            m_objects[index] = GdiObject();
            m_free.push(index);
        }
        return true;
    }

    case MoveTo: {
        const qint16 y = p.i16(), x = p.i16();
        s.position = QPointF(x, y);
        return true;
    }
    case LineTo: {
        const qint16 y = p.i16(), x = p.i16();
        if (p.overrun())
            return true;
        const Mapping m = mapping();
        QPainterPath path(m(s.position));
        path.lineTo(m(x, y));
        // Moved only after the path has taken its starting point from the old position.
        s.position = QPointF(x, y);
        paintPath(path, false, true);
        return m_reason.isEmpty();
    }
    case Rectangle:
        return drawRectangle(p);
    case RoundRect:
        return drawRoundRect(p);
    case Ellipse:
        return drawEllipse(p);
    case Arc:
    case Chord:
    case Pie:
        return drawArc(p, record.function);
    case Polygon:
        return drawPoly(p, true);
    case Polyline:
        return drawPoly(p, false);
    case PolyPolygon:
        return drawPolyPolygon(p);
    case SetPixel: {
        const QColor color = colorRef(p.u32());
        const qint16 y = p.i16(), x = p.i16();
        if (p.overrun())
            return true;
        const Mapping m = mapping();
        const QPointF at = m(x, y);
        // At least one target pixel on each side, so that a dot does not vanish in a picture drawn
        // small.
        const QRectF pixel(at, QSizeF(qMax<qreal>(1, qAbs(m.sx)), qMax<qreal>(1, qAbs(m.sy))));
        fillWith(pixel, color);
        return m_reason.isEmpty();
    }
    case TextOut:
        return drawText(p, false);
    case ExtTextOut:
        return drawText(p, true);
    case PatBlt: {
        const quint32 rop = p.u32();
        const qint16 h = p.i16(), w = p.i16(), y = p.i16(), x = p.i16();
        return p.overrun() || patBlt(rop, x, y, w, h);
    }
    case StretchDib:
    case DibStretchBlt:
    case DibBitBlt:
    case SetDIBitsToDevice:
        // The 6 bytes are the record's size and function ahead of the parameters; drawBitmap needs
        // the length of the whole record.
        return drawBitmap(p, record.function, p.remaining() + 6);

    case FillRegion: {
        const quint16 region = p.u16(), brushIndex = p.u16();
        if (p.overrun())
            return true;
        const GdiObject *brush = objectAt(brushIndex);
        if (!brush)
            return false;
        if (const auto *spec = std::get_if<BrushSpec>(brush))
            return paintRegion(region, *spec);
        // Not a brush, so nothing is painted, but a region index outside the table still ends the
        // run.
        return objectAt(region) != nullptr;
    }
    case PaintRegion: {
        const quint16 region = p.u16();
        return p.overrun() || paintRegion(region, s.brush);
    }
    case SelectClipRegion: {
        const quint16 region = p.u16();
        return p.overrun() || selectClipRegion(region);
    }
    case IntersectClipRect:
        return clipRect(p, false);
    case ExcludeClipRect:
        return clipRect(p, true);
    case OffsetClipRgn: {
        const qint16 y = p.i16(), x = p.i16();
        if (p.overrun() || !s.clipped)
            return true;
        const Mapping m = mapping();
        const QPointF d(x * m.sx, y * m.sy);
        // The clip lies within the picture's box, so a shift wider or higher than the box leaves
        // none of it visible. Stopping here also keeps the numbers rounded below small.
        if (qAbs(d.x()) > m_clipRect.width() + 1 || qAbs(d.y()) > m_clipRect.height() + 1) {
            // An empty region with clipped true hides everything drawn from here on; clipped false
            // would show everything.
            changeClip(QRegion(), true); // moved off the picture
            return true;
        }
        changeClip(s.clip.translated(qRound(d.x()), qRound(d.y())), true);
        return charge(s.clip.rectCount());
    }
    default:
        return true; // records that change nothing drawn here
    }
}

void Playback::measure(const QRectF &deviceRect)
{
    m_bounds = m_bounds.united(deviceRect);
}

QPen Playback::pen(const Mapping &m) const
{
    const PenSpec &spec = m_state.pen;
    // The style word holds three fields: the line style in the lowest four bits, the cap in 0x0F00
    // and the join in 0xF000.
    const int style = spec.style & 0x000F;
    if (style == 5) // PS_NULL
        return Qt::NoPen;
    // Widths end at four times the box's longer side plus 4, which is 3204 for 800 x 600; such a
    // stroke already covers the box.
    const qreal cap = 4 * qMax(m_clipRect.width(), m_clipRect.height()) + 4;
    const qreal width = qMin(qAbs(spec.width * m.sx), cap);
    QPen pen(spec.color);
    // Width 0 is Qt's hairline, one pixel wide at any scale, so thin lines do not fade away.
    pen.setWidthF(width < 1 ? 0 : width);
    // As in GDI, these dashed styles hold only for pens up to one pixel wide; wider ones are drawn
    // solid.
    if (width <= 1) {
        switch (style) {
        case 1:
            pen.setStyle(Qt::DashLine);
            break;
        case 2:
            pen.setStyle(Qt::DotLine);
            break;
        case 3:
            pen.setStyle(Qt::DashDotLine);
            break;
        case 4:
            pen.setStyle(Qt::DashDotDotLine);
            break;
        default:
            break;
        }
    }
    switch (spec.style & 0x0F00) {
    case 0x0100:
        pen.setCapStyle(Qt::SquareCap);
        break;
    case 0x0200:
        pen.setCapStyle(Qt::FlatCap);
        break;
    default:
        pen.setCapStyle(Qt::RoundCap);
        break;
    }
    switch (spec.style & 0xF000) {
    case 0x1000:
        pen.setJoinStyle(Qt::BevelJoin);
        break;
    case 0x2000:
        pen.setJoinStyle(Qt::MiterJoin);
        break;
    default:
        pen.setJoinStyle(Qt::RoundJoin);
        break;
    }
    return pen;
}

QBrush Playback::brush(const BrushSpec &spec) const
{
    switch (spec.style) {
    case BrushSpec::Null:
        return Qt::NoBrush;
    case BrushSpec::Hatched: {
        static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                 Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        // The hatch number from the file indexes the table; numbers beyond its six entries fill
        // solid.
        return QBrush(spec.color, spec.hatch < 6 ? hatches[spec.hatch] : Qt::SolidPattern);
    }
    case BrushSpec::Pattern:
        // The pattern is null when only headers were read; such a brush paints nothing.
        return spec.pattern.isNull() ? QBrush(Qt::NoBrush) : QBrush(spec.pattern);
    default:
        return QBrush(spec.color);
    }
}

// Brings a changed clip to the painter. Going back to the saved state is what lets a clip grow
// again, since the new one is intersected with the picture's box and not with the clip before it.
// The restore also resets pen, brush and background, so callers set these after this call.
void Playback::applyClip()
{
    if (!m_clipDirty)
        return;
    m_clipDirty = false;
    m_painter->restore();
    m_painter->save();
    if (m_state.clipped)
        m_painter->setClipRegion(m_state.clip, Qt::IntersectClip);
}

// Without a clip the whole picture's box counts as one, so the clip records have a region to cut
// from.
QRegion Playback::currentClip() const
{
    return m_state.clipped ? m_state.clip : QRegion(m_clipRect.toAlignedRect());
}

void Playback::changeClip(const QRegion &region, bool clipped)
{
    m_state.clip = region;
    m_state.clipped = clipped;
    m_clipDirty = true;
}

// The common end of the shape methods. Measuring takes the bounds of the path without the pen's
// width; painting charges them widened by the width on each side. When a budget runs out nothing
// is drawn, and the caller sees it in m_reason.
void Playback::paintPath(const QPainterPath &path, bool fill, bool stroke)
{
    const QRectF bounds = path.boundingRect();
    if (!m_painter) {
        measure(bounds);
        return;
    }
    const QPen strokePen = stroke ? pen(mapping()) : QPen(Qt::NoPen);
    const QBrush fillBrush = fill ? brush(m_state.brush) : QBrush(Qt::NoBrush);
    // Neither stroke nor fill: left before anything is charged.
    if (strokePen.style() == Qt::NoPen && fillBrush.style() == Qt::NoBrush)
        return;
    const qreal w = strokePen.widthF();
    if (!chargeArea(bounds.adjusted(-w, -w, w, w)))
        return;
    applyClip();
    m_painter->setPen(strokePen);
    m_painter->setBrush(fillBrush);
    // Opaque mode paints the gaps of hatches and dashes in the background colour.
    m_painter->setBackgroundMode(m_state.opaqueBackground ? Qt::OpaqueMode : Qt::TransparentMode);
    m_painter->setBackground(m_state.backgroundColor);
    m_painter->drawPath(path);
}

void Playback::fillWith(const QRectF &deviceRect, const QBrush &fill)
{
    // Measured before the brush is looked at, so an area counts in the bounds even with a brush
    // that paints nothing.
    if (!m_painter) {
        measure(deviceRect);
        return;
    }
    if (fill.style() == Qt::NoBrush || !chargeArea(deviceRect))
        return;
    applyClip();
    m_painter->setBackgroundMode(m_state.opaqueBackground ? Qt::OpaqueMode : Qt::TransparentMode);
    m_painter->setBackground(m_state.backgroundColor);
    m_painter->fillRect(deviceRect, fill);
}

bool Playback::drawRectangle(Params &p)
{
    const qint16 bottom = p.i16(), right = p.i16(), top = p.i16(), left = p.i16();
    if (p.overrun())
        return true;
    QPainterPath path;
    path.addRect(mapping().rect(left, top, right, bottom));
    paintPath(path, true, true);
    return m_reason.isEmpty();
}

bool Playback::drawRoundRect(Params &p)
{
    const qint16 height = p.i16(), width = p.i16();
    const qint16 bottom = p.i16(), right = p.i16(), top = p.i16(), left = p.i16();
    if (p.overrun())
        return true;
    const Mapping m = mapping();
    const QRectF r = m.rect(left, top, right, bottom);
    // The record gives the whole width and height of the corner's ellipse, hence the halves. They
    // end at half the box: width 20 at scale 2 gives 20, but 15 in a box 30 wide.
    const qreal rx = qMin(qAbs(width * m.sx) / 2, r.width() / 2);
    const qreal ry = qMin(qAbs(height * m.sy) / 2, r.height() / 2);
    QPainterPath path;
    path.addRoundedRect(r, rx, ry);
    paintPath(path, true, true);
    return m_reason.isEmpty();
}

bool Playback::drawEllipse(Params &p)
{
    const qint16 bottom = p.i16(), right = p.i16(), top = p.i16(), left = p.i16();
    if (p.overrun())
        return true;
    QPainterPath path;
    path.addEllipse(mapping().rect(left, top, right, bottom));
    paintPath(path, true, true);
    return m_reason.isEmpty();
}

bool Playback::drawArc(Params &p, quint16 function)
{
    const qint16 yEnd = p.i16(), xEnd = p.i16(), yStart = p.i16(), xStart = p.i16();
    const qint16 bottom = p.i16(), right = p.i16(), top = p.i16(), left = p.i16();
    if (p.overrun())
        return true;
    const Mapping m = mapping();
    const QRectF r = m.rect(left, top, right, bottom);
    // An empty box would make the angles below divide by zero.
    if (r.width() <= 0 || r.height() <= 0)
        return true;
    // The radials through the two points, counter-clockwise on the target,
    // as angles of the ellipse's own parameter (what arcTo takes).
    const QPointF c = r.center();
    // y is negated because it grows downwards on the target while arcTo counts counter-clockwise.
    // Dividing by the box's sides turns the ellipse into a circle first. A point right of the
    // centre gives 0, one straight above it 90.
    const auto angleOf = [&](const QPointF &point) {
        const QPointF d = point - c;
        if (d.isNull())
            return 0.0;
        return qRadiansToDegrees(std::atan2(-d.y() / r.height(), d.x() / r.width()));
    };
    const qreal start = angleOf(m(xStart, yStart));
    // From 90 to 0 the difference is -90, so the arc runs 270 degrees; equal start and end points
    // give 360, the whole ellipse.
    qreal sweep = angleOf(m(xEnd, yEnd)) - start;
    if (sweep <= 0)
        sweep += 360;

    QPainterPath path;
    if (function == Pie) {
        path.moveTo(c);
        path.arcTo(r, start, sweep);
        path.closeSubpath();
    } else {
        path.arcMoveTo(r, start);
        path.arcTo(r, start, sweep);
        if (function == Chord)
            path.closeSubpath();
    }
    // An arc is only a line; chord and pie are closed and therefore filled too.
    paintPath(path, function != Arc, true);
    return m_reason.isEmpty();
}

// Draws a polygon or an open line. The points are charged as they are read, then as edge length,
// then as raster work, so a costly shape is turned away before a path is built. A negative count
// is refused by readPoints.
bool Playback::drawPoly(Params &p, bool closed)
{
    const qint16 count = p.i16();
    QPolygonF points;
    if (p.overrun())
        return true;
    if (!readPoints(p, count, points) || !chargeEdges(points))
        return false;
    if (points.size() < 2)
        return true;
    if (!chargeRaster({points}, closed, closed && m_state.brush.style != BrushSpec::Null))
        return false;
    QPainterPath path;
    path.setFillRule(m_state.winding ? Qt::WindingFill : Qt::OddEvenFill);
    path.addPolygon(points);
    if (closed)
        path.closeSubpath();
    paintPath(path, closed, true);
    return m_reason.isEmpty();
}

bool Playback::drawPolyPolygon(Params &p)
{
    const quint16 polygons = p.u16();
    if (p.overrun())
        return true;
    if (qint64(polygons) * 2 > p.remaining())
        return fail(QStringLiteral("%1 polygons do not fit in their record").arg(polygons));
    // The counts of all polygons come before the first point, so they are read in one go. They are
    // unsigned and therefore never negative.
    QList<int> counts(polygons);
    for (int &c : counts)
        c = p.u16();
    QPainterPath path;
    path.setFillRule(m_state.winding ? Qt::WindingFill : Qt::OddEvenFill);
    QList<QPolygonF> all;
    for (int count : counts) {
        QPolygonF points;
        if (!readPoints(p, count, points) || !chargeEdges(points))
            return false;
        if (points.size() < 2)
            continue;
        // All polygons go into one path, because the fill rule has to see them together: with the
        // odd-even rule, a polygon inside another leaves a hole.
        path.addPolygon(points);
        path.closeSubpath();
        all.append(std::move(points));
    }
    if (!chargeRaster(all, true, m_state.brush.style != BrushSpec::Null))
        return false;
    paintPath(path, true, true);
    return m_reason.isEmpty();
}

// Draws TextOut and ExtTextOut, which differ only in how their parameters are laid out. After
// reading, both work out the text's advance and cell from the font or, while measuring, from an
// estimate. The current position is moved before the measuring pass returns, so both passes keep
// it up.
bool Playback::drawText(Params &p, bool extended)
{
    DcState &s = m_state;
    qint16 x = 0, y = 0, length = 0;
    quint16 options = 0;
    QRectF box; // ExtTextOut's rectangle, logical units
    QByteArray bytes;
    QList<qreal> dx;
    if (extended) {
        y = p.i16();
        x = p.i16();
        length = p.i16();
        options = p.u16();
        // The box is in the record only when one of these two options is set.
        if (options & (kEtoOpaque | kEtoClipped)) {
            const qint16 l = p.i16(), t = p.i16(), r = p.i16(), b = p.i16();
            box = QRectF(QPointF(l, t), QPointF(r, b));
        }
        if (p.overrun())
            return true;
        if (length < 0 || length > p.remaining())
            return fail(QStringLiteral("a text of %1 bytes does not fit in its record").arg(length));
        bytes = p.bytes(length);
        // Text is padded to an even number of bytes: after 5 bytes one more is passed over, if the
        // record still has it.
        p.skip(qMin<qsizetype>(length & 1, p.remaining()));
        const int step = (options & kEtoPdy) ? 4 : 2;
        // Advances are used only when there is one for each byte: 5 bytes need 10 more, or 20 when
        // they come in pairs, of which the second number is read past.
        if (length > 0 && p.remaining() >= qsizetype(length) * step) {
            dx.reserve(length);
            for (int i = 0; i < length; ++i) {
                dx.append(p.i16());
                if (step == 4)
                    p.i16();
            }
        }
    } else {
        length = p.i16();
        if (p.overrun())
            return true;
        if (length < 0 || length > p.remaining())
            return fail(QStringLiteral("a text of %1 bytes does not fit in its record").arg(length));
        bytes = p.bytes(length);
        // The padding is skipped only if the 4 bytes of the position still fit behind it; a 5-byte
        // text with just 4 bytes left is taken as unpadded.
        if (p.remaining() >= 4 + (length & 1))
            p.skip(length & 1);
        y = p.i16();
        x = p.i16();
        if (p.overrun())
            return true;
    }
    // Characters placed one by one cost more than a run laid out at once.
    if (!charge(qint64(length) * (dx.isEmpty() ? 8 : 32) + 1))
        return false;

    const Mapping m = mapping();
    const bool updateCp = s.textAlign & UpdateCp;
    const QPointF at = m(updateCp ? s.position : QPointF(x, y));
    const QRectF boxOnTarget =
        box.isNull() ? QRectF() : m.rect(box.left(), box.top(), box.right(), box.bottom());
    // Comes before the return for glyph numbers, so their background box is still filled.
    if (options & kEtoOpaque)
        fillWith(boxOnTarget, s.backgroundColor);
    if (!m_reason.isEmpty())
        return false;
    if (options & kEtoGlyphIndex)
        return true; // glyph numbers of a font we do not have
    if (isMultiByteCharset(s.font.charset))
        dx.clear(); // its advances are per byte, not per character
    const QString text = decodeText(bytes, s.font.charset);

    // A height of 0 stands for 12 logical units. The sign is dropped here and looked at again
    // below.
    const qreal em = (s.font.height == 0 ? 12 : qAbs(s.font.height)) * qAbs(m.sy);
    const qreal pixels = qBound<qreal>(1, em, kMaxFontPixels);
    qreal advance = 0;
    for (qreal d : dx)
        advance += d * qAbs(m.sx);

    // Estimates that serve while measuring, when no font is opened; real metrics replace them for
    // painting.
    qreal ascent = pixels * 0.8, descent = pixels * 0.2;
    QFont font;
    if (m_painter) {
        font.setFamily(s.font.face.isEmpty() ? QStringLiteral("Sans Serif") : s.font.face);
        font.setPixelSize(qRound(pixels));
        font.setWeight(QFont::Weight(qBound(100, s.font.weight == 0 ? 400 : s.font.weight, 900)));
        font.setItalic(s.font.italic);
        font.setUnderline(s.font.underline);
        font.setStrikeOut(s.font.strikeOut);
        if (s.font.height > 0) { // the cell height: ascent and descent together
            const qreal cell = QFontMetricsF(font).height();
            // A positive height means the whole cell, so the size is corrected by what the font
            // makes of it: 20 pixels wanted and a cell of 25 give 20 * 20 / 25 = 16.
            if (cell > 0)
                font.setPixelSize(qRound(qBound<qreal>(1, pixels * pixels / cell, kMaxFontPixels)));
        }
        const QFontMetricsF metrics(font, m_painter->device());
        ascent = metrics.ascent();
        descent = metrics.descent();
        if (dx.isEmpty())
            advance = metrics.horizontalAdvance(text);
    } else if (dx.isEmpty()) {
        advance = text.size() * pixels * 0.6;
    }

    qreal left = at.x();
    switch (s.textAlign & HorizontalMask) {
    case Right:
        left -= advance;
        break;
    case Center:
        left -= advance / 2;
        break;
    default:
        break;
    }
    // Unless the alignment says otherwise, the point is the top of the cell, so the baseline lies
    // one ascent below it.
    qreal baseline = at.y() + ascent;
    if ((s.textAlign & VerticalMask) == Baseline)
        baseline = at.y();
    else if ((s.textAlign & VerticalMask) == Bottom)
        baseline = at.y() - descent;
    const QRectF cell(left, baseline - ascent, advance, ascent + descent);

    // The next text goes on where this one ends: at the right end for left-aligned text, at the
    // left end for right-aligned text, unchanged for centred text. The position is kept in logical
    // units, so it is mapped back.
    if (updateCp) {
        qreal end = at.x();
        switch (s.textAlign & HorizontalMask) {
        case Right:
            end = left;
            break;
        case Center:
            break;
        default:
            end = left + advance;
            break;
        }
        s.position = m.back(QPointF(end, at.y()));
    }

    if (!m_painter) {
        measure(cell);
        return true;
    }
    if (!chargeArea(cell))
        return false;
    applyClip();
    m_painter->save();
    // Turns the text about its own reference point. Escapement counts tenths of a degree
    // counter-clockwise and Qt turns clockwise, so 900 becomes -90.
    if (s.font.escapement != 0) {
        m_painter->translate(at);
        m_painter->rotate(-s.font.escapement / 10.0);
        m_painter->translate(-at);
    }
    // With the opaque option the box has already been filled; otherwise the background is the
    // text's cell.
    if (s.opaqueBackground && !(options & kEtoOpaque))
        m_painter->fillRect(cell, s.backgroundColor);
    // Lies within the save and restore of this method, so it ends with this text and m_clipDirty
    // need not be set.
    if ((options & kEtoClipped) && !boxOnTarget.isNull())
        m_painter->setClipRect(boxOnTarget, Qt::IntersectClip);
    m_painter->setFont(font);
    m_painter->setPen(s.textColor);
    m_painter->setBackgroundMode(Qt::TransparentMode); // the cell is filled above when opaque
    // Advances that do not match the decoded characters one to one cannot be placed, so the text
    // is drawn as one run.
    if (dx.isEmpty() || dx.size() != text.size()) {
        m_painter->drawText(QPointF(left, baseline), text);
    } else {
        qreal pen = left;
        for (qsizetype i = 0; i < text.size(); ++i) {
            // Characters more than about one text size left or right of the box are not drawn, but
            // pen still moves on. In turned text pen says nothing about the place on the target,
            // so all are drawn.
            const bool shown = s.font.escapement != 0 ||
                               (pen > m_clipRect.left() - pixels && pen < m_clipRect.right() + pixels);
            if (shown)
                m_painter->drawText(QPointF(pen, baseline), QString(text.at(i)));
            pen += dx.at(i) * qAbs(m.sx);
        }
    }
    m_painter->restore();
    return true;
}

// Reads the parameters of four kinds of bitmap record into one source and one destination
// rectangle, decodes the bitmap behind them and draws the part asked for. A record without a
// bitmap goes to patBlt. recordBytes is the length of the whole record, not just of what is left.
bool Playback::drawBitmap(Params &p, quint16 function, qsizetype recordBytes)
{
    quint32 rop = kSrcCopy;
    bool paletteIndexes = false;
    int rows = 0;
    qreal srcX = 0, srcY = 0, srcW = 0, srcH = 0;
    qreal x = 0, y = 0, w = 0, h = 0;
    // The function's high byte counts the parameter words of the form without a bitmap; 3 more
    // words are the record's size and function. A high byte of 9 makes (9 + 3) * 2 = 24 bytes.
    const bool withoutBitmap =
        (function == DibStretchBlt || function == DibBitBlt) && recordBytes == ((function >> 8) + 3) * 2;
    if (withoutBitmap) {
        // Only the raster operation and the destination count: the last four words.
        rop = p.u32();
        p.skip(p.remaining() - 8);
        h = p.i16();
        w = p.i16();
        y = p.i16();
        x = p.i16();
        return p.overrun() || patBlt(rop, x, y, w, h);
    }
    switch (function) {
    case StretchDib:
        rop = p.u32();
        paletteIndexes = p.u16() == 1;
        srcH = p.i16(), srcW = p.i16(), srcY = p.i16(), srcX = p.i16();
        h = p.i16(), w = p.i16(), y = p.i16(), x = p.i16();
        break;
    case DibStretchBlt:
        rop = p.u32();
        srcH = p.i16(), srcW = p.i16(), srcY = p.i16(), srcX = p.i16();
        h = p.i16(), w = p.i16(), y = p.i16(), x = p.i16();
        break;
    case DibBitBlt:
        rop = p.u32();
        srcY = p.i16(), srcX = p.i16();
        h = p.i16(), w = p.i16(), y = p.i16(), x = p.i16();
        // This record does not stretch, so the source is as large as the destination.
        srcW = w, srcH = h;
        break;
    default: { // SetDIBitsToDevice
        paletteIndexes = p.u16() == 1;
        const quint16 scans = p.u16(), startScan = p.u16();
        srcY = p.u16(), srcX = p.u16();
        srcH = p.u16(), srcW = p.u16();
        y = p.i16(), x = p.i16();
        w = srcW, h = srcH;
        rows = scans;
        // Source row 120 in a band that starts at row 100 is row 20 of the rows held here.
        if (startScan != 0)
            srcY = qMax<qreal>(0, srcY - startScan); // a band: its rows start at startScan
        break;
    }
    }
    if (p.overrun())
        return true;

    const qsizetype dibSize = p.remaining();
    const char *dibBytes = p.take(dibSize);
    DibLimits limits;
    // One bitmap may use no more than what is left of the allowance for the whole picture, so many
    // middling ones are held back as well as a single large one.
    limits.maxPixels = qMin(m_limits.bitmapPixels, m_limits.totalBitmapPixels - m_used.totalBitmapPixels);
    limits.paletteIndexes = paletteIndexes;
    limits.palette = m_state.palette;
    limits.rows = rows;
    limits.headerOnly = !m_painter;
    const DibImage dib = decodeDib(dibBytes, dibSize, limits);
    // An unsupported bitmap is left out and the picture goes on; a faulty one ends the run.
    if (dib.status == DibImage::Status::Unsupported)
        return true;
    if (dib.status == DibImage::Status::Error)
        return fail(QStringLiteral("the record %1 holds %2").arg(functionName(function), dib.reason));
    m_used.totalBitmapPixels += dib.pixels;
    // One step for 64 pixels: 640 x 480 pixels cost 4800.
    if (!charge(dib.pixels / 64))
        return false;

    const Mapping m = mapping();
    // The corners are mapped one by one, because their order tells below whether the picture is
    // mirrored; normalizing loses that.
    const QPointF corner0 = m(x, y), corner1 = m(x + w, y + h);
    const QRectF dest = QRectF(corner0, corner1).normalized();
    if (!m_painter) {
        measure(dest);
        return true;
    }
    if (dest.isEmpty())
        return true;
    // The source rectangle counts its rows from the bottom in a bottom-up bitmap.
    const QImage &image = dib.image;
    const qreal left = qMin(srcX, srcX + srcW), width = qAbs(srcW);
    const qreal bottom = qMin(srcY, srcY + srcH), height = qAbs(srcH);
    // In a bottom-up bitmap 100 rows high, 20 rows from row 10 start at 100 - (10 + 20) = 70 from
    // the top.
    const qreal top = dib.bottomUp ? image.height() - (bottom + height) : bottom;
    const QRect source = QRectF(left, top, width, height).toAlignedRect().intersected(image.rect());
    if (source.isEmpty() || !chargeArea(dest))
        return m_reason.isEmpty();
    // Mirrored when either the source or the destination runs backwards; when both do, the two
    // cancel out.
    const bool mirrorX = (corner1.x() < corner0.x()) != (srcW < 0);
    const bool mirrorY = (corner1.y() < corner0.y()) != (srcH < 0);
    QImage part = image.copy(source);
    if (mirrorX || mirrorY)
        part = part.mirrored(mirrorX, mirrorY);

    applyClip();
    m_painter->save();
    // Raster operations need an engine that has them. On others, and for codes not listed, the
    // bitmap is drawn as a plain copy.
    if (m_painter->paintEngine() && m_painter->paintEngine()->hasFeature(QPaintEngine::RasterOpModes)) {
        switch (rop) {
        case kSrcAnd:
            m_painter->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            break;
        case kSrcPaint:
            m_painter->setCompositionMode(QPainter::RasterOp_SourceOrDestination);
            break;
        case kSrcInvert:
            m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            break;
        case kNotSrcCopy:
            m_painter->setCompositionMode(QPainter::RasterOp_NotSource);
            break;
        default:
            break;
        }
    }
    // Stretched pixel by pixel unless the file asks for HALFTONE, as GDI does.
    m_painter->setRenderHint(QPainter::SmoothPixmapTransform, m_state.smoothStretch);
    m_painter->drawImage(dest, part);
    m_painter->restore();
    return true;
}

// Fills a rectangle by a raster operation that needs no source. x, y, w and h are logical units,
// and w and h may be negative as they come from signed words.
bool Playback::patBlt(quint32 rop, qreal x, qreal y, qreal w, qreal h)
{
    const QRectF r = mapping().rect(x, y, x + w, y + h);
    switch (rop) {
    case kPatCopy:
        fillWith(r, brush(m_state.brush));
        break;
    case kBlackness:
        fillWith(r, QColor(Qt::black));
        break;
    case kWhiteness:
        fillWith(r, QColor(Qt::white));
        break;
    default:
        break; // operations on what is already there
    }
    return m_reason.isEmpty();
}

bool Playback::paintRegion(quint16 regionIndex, const BrushSpec &spec)
{
    const GdiObject *object = objectAt(regionIndex);
    if (!object)
        return false;
    const auto *region = std::get_if<RegionSpec>(object);
    // An object of another kind paints nothing and is no error; only an index outside the table
    // is.
    if (!region)
        return true;
    if (!charge(region->rects.size()))
        return false;
    const Mapping m = mapping();
    QPainterPath path;
    // Winding, so that rectangles lying over each other do not cancel out into holes.
    path.setFillRule(Qt::WindingFill);
    // left plus width and not right(), which in QRect is one less: at left 0 and width 10, right()
    // is 9 but the edge lies at 10.
    for (const QRect &r : region->rects)
        path.addRect(m.rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()));
    if (!m_painter) {
        measure(path.boundingRect());
        return true;
    }
    const QBrush fill = brush(spec);
    if (fill.style() == Qt::NoBrush || !chargeArea(path.boundingRect()))
        return m_reason.isEmpty();
    applyClip();
    m_painter->setPen(Qt::NoPen);
    m_painter->setBrush(fill);
    m_painter->setBackgroundMode(m_state.opaqueBackground ? Qt::OpaqueMode : Qt::TransparentMode);
    m_painter->setBackground(m_state.backgroundColor);
    m_painter->drawPath(path);
    return true;
}

// Cuts the clip down to a rectangle, or cuts the rectangle out of it. The parameters are read
// before the return for measuring, so a record cut short is noticed in both passes.
bool Playback::clipRect(Params &p, bool exclude)
{
    const qint16 bottom = p.i16(), right = p.i16(), top = p.i16(), left = p.i16();
    if (p.overrun())
        return true;
    const QRectF r = mapping().rect(left, top, right, bottom);
    if (!m_painter)
        return true;
    // Kept to the picture's box, so that the whole numbers of a region hold it.
    const QRect piece = r.intersected(m_clipRect.adjusted(-1, -1, 1, 1)).toAlignedRect();
    const QRegion clip = exclude ? currentClip().subtracted(piece) : currentClip().intersected(piece);
    changeClip(clip, true);
    // Repeated cuts can split a region into many rectangles, and handling it costs more with each,
    // so the outcome is charged by their number.
    return charge(clip.rectCount());
}

// Makes a region of the table the clip, in place of the old one and not intersected with it. The
// region is mapped as the state stands now; later changes of the mapping do not move the clip.
bool Playback::selectClipRegion(quint16 index)
{
    const GdiObject *object = objectAt(index);
    if (!object)
        return false;
    const auto *region = std::get_if<RegionSpec>(object);
    if (!region) {
        if (m_painter)
            changeClip(QRegion(), false); // no region: the clip is taken away
        return true;
    }
    if (!charge(region->rects.size()) || !m_painter)
        return m_reason.isEmpty();
    const Mapping m = mapping();
    const QRectF limit = m_clipRect.adjusted(-1, -1, 1, 1);
    const auto onTarget = [&](const QRect &r) {
        return m.rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height())
            .intersected(limit)
            .toAlignedRect();
    };
    QRegion clip;
    // Adding up very many rectangles is costly, so from here their common bounds stand in, which
    // may let more be seen than the region itself would.
    if (region->rects.size() > kMaxClipRects) {
        QRect bounds;
        for (const QRect &r : region->rects)
            bounds |= r;
        clip = QRegion(onTarget(bounds));
    } else {
        for (const QRect &r : region->rects)
            clip += onTarget(r);
    }
    changeClip(clip, true);
    return charge(clip.rectCount());
}

// Reads a region stored as bands: each has a top, a bottom and a list of left and right ends. A
// band from 10 to 20 with the four ends 0, 5, 8, 12 becomes two rectangles 10 high, 5 and 4 wide.
// They stay in logical units until the region is used.
bool Playback::createRegion(Params &p)
{
    p.skip(10); // next in chain, object type, object count, region size
    const quint16 scans = p.u16();
    p.skip(2 + 8); // largest scan, bounds
    if (p.overrun())
        return true;
    RegionSpec region;
    for (int i = 0; i < scans; ++i) {
        const quint16 count = p.u16();
        const qint16 top = p.i16(), bottom = p.i16();
        // Needs room for count words of ends and the 2 bytes that repeat the count after them.
        if (p.overrun() || qint64(count) * 2 + 2 > p.remaining())
            return fail(QStringLiteral("a region's scan lines go beyond their record"));
        if (!charge(count / 2 + 1))
            return false;
        for (int j = 0; j + 1 < count; j += 2) {
            const qint16 left = p.i16(), right = p.i16();
            if (right > left && bottom > top)
                region.rects.append(QRect(QPoint(left, top), QSize(right - left, bottom - top)));
        }
        // An odd last end has no partner; it is passed over so that the next band starts at the
        // right place.
        if (count & 1)
            p.skip(2);
        p.u16(); // the count again
    }
    return createObject(std::move(region));
}

bool Playback::createPatternBrush(Params &p)
{
    const quint16 style = p.u16();
    const quint16 usage = p.u16();
    if (p.overrun())
        return true;
    Q_UNUSED(style);
    const qsizetype dibSize = p.remaining();
    DibLimits limits;
    // Pattern bitmaps draw on the same allowance as those drawn by drawBitmap.
    limits.maxPixels = qMin(m_limits.bitmapPixels, m_limits.totalBitmapPixels - m_used.totalBitmapPixels);
    limits.paletteIndexes = usage == 1;
    limits.palette = m_state.palette;
    limits.headerOnly = !m_painter;
    const DibImage dib = decodeDib(p.take(dibSize), dibSize, limits);
    if (dib.status == DibImage::Status::Error)
        return fail(
            QStringLiteral("the record %1 holds %2").arg(functionName(DibCreatePatternBrush), dib.reason));
    m_used.totalBitmapPixels += dib.pixels;
    if (!charge(dib.pixels / 64))
        return false;
    BrushSpec brush;
    // An unsupported bitmap still makes a brush, one that paints nothing, so that it takes its
    // slot and the objects after it keep their numbers.
    brush.style = dib.status == DibImage::Status::Image ? BrushSpec::Pattern : BrushSpec::Null;
    brush.pattern = dib.image;
    return createObject(std::move(brush));
}

} // namespace Wmf
