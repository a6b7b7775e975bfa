#pragma once
// The byte level of a Windows Metafile: the placeable and standard headers,
// the record sequence and a bounded reader of one record's parameters. Every
// read is checked against the bytes there are; nothing here draws.

#include <QByteArray>
#include <QRect>
#include <QString>

namespace Wmf {

// Record functions the player acts on.
enum Function : quint16 {
    Eof = 0x0000,
    SaveDC = 0x001E,
    RealizePalette = 0x0035,
    CreatePalette = 0x00F7,
    SetBkMode = 0x0102,
    SetMapMode = 0x0103,
    SetPolyFillMode = 0x0106,
    SetStretchBltMode = 0x0107,
    RestoreDC = 0x0127,
    PaintRegion = 0x012B,
    SelectClipRegion = 0x012C,
    SelectObject = 0x012D,
    SetTextAlign = 0x012E,
    DibCreatePatternBrush = 0x0142,
    DeleteObject = 0x01F0,
    SetBkColor = 0x0201,
    SetTextColor = 0x0209,
    SetWindowOrg = 0x020B,
    SetWindowExt = 0x020C,
    SetViewportOrg = 0x020D,
    SetViewportExt = 0x020E,
    OffsetWindowOrg = 0x020F,
    OffsetViewportOrg = 0x0211,
    LineTo = 0x0213,
    MoveTo = 0x0214,
    OffsetClipRgn = 0x0220,
    FillRegion = 0x0228,
    SelectPalette = 0x0234,
    CreatePenIndirect = 0x02FA,
    CreateFontIndirect = 0x02FB,
    CreateBrushIndirect = 0x02FC,
    Polygon = 0x0324,
    Polyline = 0x0325,
    ScaleWindowExt = 0x0410,
    ScaleViewportExt = 0x0412,
    ExcludeClipRect = 0x0415,
    IntersectClipRect = 0x0416,
    Ellipse = 0x0418,
    Rectangle = 0x041B,
    SetPixel = 0x041F,
    FrameRegion = 0x0429,
    TextOut = 0x0521,
    PolyPolygon = 0x0538,
    RoundRect = 0x061C,
    PatBlt = 0x061D,
    CreateRegion = 0x06FF,
    Arc = 0x0817,
    Pie = 0x081A,
    Chord = 0x0830,
    DibBitBlt = 0x0940,
    ExtTextOut = 0x0A32,
    DibStretchBlt = 0x0B41,
    SetDIBitsToDevice = 0x0D33,
    StretchDib = 0x0F43,
};

// The two headers. A placeable header gives the picture's box and its units
// per inch; every metafile has the standard header after it.
struct Header
{
    bool placeable = false;
    QRect bounds;         // placeable only: the box in logical units, normalised
    int unitsPerInch = 0; // placeable only
    int objectCount = 0;  // size of the object table
    qsizetype firstRecord = 0;
    qsizetype end = 0; // end of the records the header announces
};

struct HeaderResult
{
    bool ok = false;
    bool notMetafile = false; // the bytes do not begin as a metafile at all
    QString reason;
    Header header;
};

HeaderResult readHeader(const QByteArray &bytes);

// The parameters of one record, read front to back. Reading past the end
// gives zeros and marks the reader as overrun, which the player reports.
class Params
{
public:
    Params() = default;
    Params(const char *data, qsizetype size) : m_data(data), m_size(size) {}

    quint16 u16();
    qint16 i16() { return qint16(u16()); }
    quint32 u32();
    quint8 u8();
    // n bytes as they are; empty (and overrun) when fewer remain.
    QByteArray bytes(qsizetype n);
    // A pointer to the next n bytes, skipping them; null (and overrun) when fewer remain.
    const char *take(qsizetype n);
    void skip(qsizetype n) { take(n); }
    qsizetype remaining() const { return m_size - m_pos; }
    qsizetype position() const { return m_pos; }
    bool overrun() const { return m_overrun; }

private:
    const char *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_pos = 0;
    bool m_overrun = false;
};

struct Record
{
    quint16 function = 0;
    qsizetype offset = 0; // of the record in the file
    Params params;
};

// Walks the records between the header and its announced end.
class RecordReader
{
public:
    enum class Step { Record, End, Error };

    RecordReader(const QByteArray &bytes, const Header &header);
    // The next record; End at the end-of-file record or the end of the data,
    // Error with reason() for a record whose size does not fit.
    Step next(Record &record);
    QString reason() const { return m_reason; }

private:
    const QByteArray &m_bytes;
    qsizetype m_pos;
    qsizetype m_end;
    QString m_reason;
};

// "Rectangle (0x041B)": record names for reasons in the log.
QString functionName(quint16 function);

} // namespace Wmf
