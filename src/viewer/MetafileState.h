#pragma once
// What a metafile's records change: the objects they create and the drawing
// state (selected pen, brush and font, colours, modes, the mapping from
// logical units and the clip) that SaveDC and RestoreDC keep and bring back.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QSizeF>
#include <QString>

#include <variant>

namespace Wmf {

struct PenSpec
{
    quint16 style = 0; // PS_SOLID
    int width = 0;     // logical units; 0 is one pixel
    QColor color = Qt::black;
};

struct BrushSpec
{
    enum Style : quint16 { Solid = 0, Null = 1, Hatched = 2, Pattern = 3 };
    quint16 style = Solid;
    QColor color = Qt::white;
    quint16 hatch = 0;
    QImage pattern; // Pattern: a DIB pattern brush's bitmap
};

struct FontSpec
{
    int height = 0;     // logical units: < 0 the em, > 0 the cell, 0 a default
    int escapement = 0; // tenths of a degree, counter-clockwise
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charset = 0;
    QString face;
};

struct PaletteSpec
{
    QList<QRgb> colors;
};

struct RegionSpec
{
    QList<QRect> rects; // logical units
};

using GdiObject = std::variant<std::monostate, PenSpec, BrushSpec, FontSpec, PaletteSpec, RegionSpec>;

enum MapMode { Text = 1, LoMetric, HiMetric, LoEnglish, HiEnglish, Twips, Isotropic, Anisotropic };

enum TextAlign : quint16 {
    UpdateCp = 0x0001,
    HorizontalMask = 0x0006,
    Right = 0x0002,
    Center = 0x0006,
    VerticalMask = 0x0018,
    Bottom = 0x0008,
    Baseline = 0x0018,
};

struct DcState
{
    PenSpec pen;
    BrushSpec brush;
    FontSpec font;
    QList<QRgb> palette;
    QColor textColor = Qt::black;
    QColor backgroundColor = Qt::white;
    bool opaqueBackground = true;
    bool winding = false;
    quint16 textAlign = 0;
    bool smoothStretch = false; // SetStretchBltMode HALFTONE

    int mapMode = Text;
    QPointF windowOrg;
    QSizeF windowExt{1, 1};
    bool windowExtSet = false;
    QPointF viewportOrg;
    QSizeF viewportExt{1, 1};
    bool viewportExtSet = false;

    QPointF position; // the current position, logical units

    bool clipped = false;
    QRegion clip; // target coordinates
};

// Logical units to the painter's coordinates: x * sx + dx, y * sy + dy.
struct Mapping
{
    qreal sx = 1, sy = 1, dx = 0, dy = 0;

    QPointF operator()(qreal x, qreal y) const { return {x * sx + dx, y * sy + dy}; }
    QPointF operator()(const QPointF &p) const { return (*this)(p.x(), p.y()); }
    QRectF rect(qreal left, qreal top, qreal right, qreal bottom) const
    {
        return QRectF((*this)(left, top), (*this)(right, bottom)).normalized();
    }
    QPointF back(const QPointF &p) const { return {(p.x() - dx) / sx, (p.y() - dy) / sy}; }
};

} // namespace Wmf
