/*
 * Turns the raw bytes of a metafile into a checked header and then a run of records. readHeader()
 * has to come first, because the firstRecord and end it fills in are where RecordReader starts and
 * stops. Each successful next() hands out a Record whose Params is a cursor over that record's
 * bytes in place, so the byte array must outlive both the reader and its records. The format gives
 * sizes in 16-bit words; they are doubled into 64-bit byte counts before being compared with what
 * is there.
 */
#include "viewer/MetafileRecords.h"

#include <QtEndian>

namespace Wmf {

namespace {

constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
constexpr qsizetype kPlaceableSize = 22;
constexpr qsizetype kHeaderSize = 18;
// A 32-bit size in words, which counts this header too, then the 16-bit function number.
constexpr qsizetype kRecordHeaderSize = 6;

// Checks no bounds, so the caller must know that two bytes are there; p may be unaligned.
quint16 le16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}

quint32 le32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

} // namespace

HeaderResult readHeader(const QByteArray &bytes)
{
    HeaderResult r;
    const char *d = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype pos = 0;

    if (size >= 4 && le32(d) == kPlaceableKey) {
        if (size < kPlaceableSize + kHeaderSize) {
            r.reason = QStringLiteral("the file ends inside the metafile header");
            return r;
        }
        const qint16 left = qint16(le16(d + 6)), top = qint16(le16(d + 8));
        const qint16 right = qint16(le16(d + 10)), bottom = qint16(le16(d + 12));
        r.header.placeable = true;
        // The corners may come in either order: left 100 and right -50 give a box starting at -50
        // and 150 wide. A QSize is used because QRect built from two corner points would count the
        // far edge as inside and come out one unit larger.
        r.header.bounds = QRect(QPoint(qMin(left, right), qMin(top, bottom)),
                                QSize(qAbs(int(right) - int(left)), qAbs(int(bottom) - int(top))));
        r.header.unitsPerInch = le16(d + 14);
        pos = kPlaceableSize;
    }

    // With too few bytes for a standard header the fields read as 0, so standard becomes false and
    // a short file ends in one of the two failures below without a read past its end.
    const bool fits = size - pos >= kHeaderSize;
    const quint16 type = fits ? le16(d + pos) : 0;
    const quint16 headerWords = fits ? le16(d + pos + 2) : 0;
    const quint16 version = fits ? le16(d + pos + 4) : 0;
    const bool standard = (type == 1 || type == 2) && headerWords == 9;
    // The placeable key already marks the bytes as a metafile, so a bad standard header after it
    // counts as damage and not as another kind of file. The version is tested only when that key
    // is absent.
    if (!r.header.placeable && (!standard || (version != 0x0100 && version != 0x0300))) {
        r.notMetafile = true;
        r.reason = QStringLiteral("the file is not a Windows Metafile");
        return r;
    }
    if (!standard) {
        r.reason = QStringLiteral("the metafile header after the placeable header is not valid");
        return r;
    }

    // Widened before doubling, as the largest 32-bit word count, 4294967295, makes 8589934590
    // bytes.
    quint64 sizeBytes = quint64(le32(d + pos + 6)) * 2;
    const quint64 available = quint64(size - pos);
    // Some writers count the placeable header in the size as well.
    if (r.header.placeable && sizeBytes == available + kPlaceableSize)
        sizeBytes = available;
    // Exactly 9 words, 18 bytes, passes: that is a header with no records after it.
    if (sizeBytes < quint64(kHeaderSize)) {
        r.reason = QStringLiteral("the metafile header gives a size smaller than the header");
        return r;
    }
    // A size smaller than the data is accepted, and the bytes beyond it are then never walked.
    if (sizeBytes > available) {
        r.reason = QStringLiteral("the metafile header gives a size of %1 bytes, but the file has %2 after "
                                  "its header")
                       .arg(sizeBytes)
                       .arg(available);
        return r;
    }
    r.header.objectCount = le16(d + pos + 10);
    r.header.firstRecord = pos + kHeaderSize;
    r.header.end = pos + qsizetype(sizeBytes);
    r.ok = true;
    return r;
}

// A 0 may be a real value or a failed read; overrun() tells them apart, and may be asked once
// after a whole group of reads.
quint16 Params::u16()
{
    const char *p = take(2);
    return p ? le16(p) : 0;
}

quint32 Params::u32()
{
    const char *p = take(4);
    return p ? le32(p) : 0;
}

quint8 Params::u8()
{
    const char *p = take(1);
    return p ? quint8(*p) : 0;
}

// Makes a deep copy, so unlike the pointer from take() the result does not depend on the file's
// bytes staying alive.
QByteArray Params::bytes(qsizetype n)
{
    const char *p = take(n);
    return p ? QByteArray(p, n) : QByteArray();
}

// All reads of parameters pass through here. A failed read moves the position to the end, so that
// later reads fail as well and do not pick up stray bytes: with 3 bytes left, u32() gives 0 and a
// u8() after it gives 0 too.
const char *Params::take(qsizetype n)
{
    // Compared with the remainder because m_pos + n could overflow for a huge n.
    if (n < 0 || n > m_size - m_pos) {
        m_overrun = true;
        m_pos = m_size;
        return nullptr;
    }
    const char *p = m_data + m_pos;
    m_pos += n;
    return p;
}

// The header must come from a successful readHeader() on these same bytes, since next() checks
// against its end and not against the array's size.
RecordReader::RecordReader(const QByteArray &bytes, const Header &header)
    : m_bytes(bytes), m_pos(header.firstRecord), m_end(header.end)
{
}

RecordReader::Step RecordReader::next(Record &record)
{
    // A missing end-of-file record is tolerated: fewer than six bytes left simply end the walk.
    if (m_end - m_pos < kRecordHeaderSize)
        return Step::End;
    const char *p = m_bytes.constData() + m_pos;
    const quint64 sizeBytes = quint64(le32(p)) * 2;
    const quint16 function = le16(p + 4);
    // Tested before the size, so an end record with a wrong size still ends the walk.
    if (function == Eof)
        return Step::End;
    // A size of 0 would otherwise leave m_pos where it is and the walk would never finish.
    if (sizeBytes < quint64(kRecordHeaderSize)) {
        m_reason =
            QStringLiteral("the record at byte %1 gives a size smaller than its own header").arg(m_pos);
        return Step::Error;
    }
    // The remainder is at least 6 here, so the conversion to unsigned cannot wrap.
    if (sizeBytes > quint64(m_end - m_pos)) {
        m_reason =
            QStringLiteral("the record %1 at byte %2 gives a size of %3 bytes, beyond the end of the file")
                .arg(functionName(function))
                .arg(m_pos)
                .arg(sizeBytes);
        return Step::Error;
    }
    record.function = function;
    record.offset = m_pos;
    // A record of 7 words is 14 bytes and leaves 8 for parameters; one of 3 words leaves none.
    record.params = Params(p + kRecordHeaderSize, qsizetype(sizeBytes) - kRecordHeaderSize);
    // Moved only on success, so calling again after End or Error gives the same answer.
    m_pos += qsizetype(sizeBytes);
    return Step::Record;
}

// Functions without a case below, such as OffsetClipRgn, are shown by their number alone.
QString functionName(quint16 function)
{
    const char *name = nullptr;
    switch (function) {
    case SaveDC:
        name = "SaveDC";
        break;
    case CreatePalette:
        name = "CreatePalette";
        break;
    case SetBkMode:
        name = "SetBkMode";
        break;
    case SetMapMode:
        name = "SetMapMode";
        break;
    case SetPolyFillMode:
        name = "SetPolyFillMode";
        break;
    case SetStretchBltMode:
        name = "SetStretchBltMode";
        break;
    case RestoreDC:
        name = "RestoreDC";
        break;
    case PaintRegion:
        name = "PaintRegion";
        break;
    case SelectClipRegion:
        name = "SelectClipRegion";
        break;
    case SelectObject:
        name = "SelectObject";
        break;
    case SetTextAlign:
        name = "SetTextAlign";
        break;
    case DibCreatePatternBrush:
        name = "DIBCreatePatternBrush";
        break;
    case DeleteObject:
        name = "DeleteObject";
        break;
    case SetBkColor:
        name = "SetBkColor";
        break;
    case SetTextColor:
        name = "SetTextColor";
        break;
    case SetWindowOrg:
        name = "SetWindowOrg";
        break;
    case SetWindowExt:
        name = "SetWindowExt";
        break;
    case SetViewportOrg:
        name = "SetViewportOrg";
        break;
    case SetViewportExt:
        name = "SetViewportExt";
        break;
    case LineTo:
        name = "LineTo";
        break;
    case MoveTo:
        name = "MoveTo";
        break;
    case FillRegion:
        name = "FillRegion";
        break;
    case SelectPalette:
        name = "SelectPalette";
        break;
    case CreatePenIndirect:
        name = "CreatePenIndirect";
        break;
    case CreateFontIndirect:
        name = "CreateFontIndirect";
        break;
    case CreateBrushIndirect:
        name = "CreateBrushIndirect";
        break;
    case Polygon:
        name = "Polygon";
        break;
    case Polyline:
        name = "Polyline";
        break;
    case ExcludeClipRect:
        name = "ExcludeClipRect";
        break;
    case IntersectClipRect:
        name = "IntersectClipRect";
        break;
    case Ellipse:
        name = "Ellipse";
        break;
    case Rectangle:
        name = "Rectangle";
        break;
    case SetPixel:
        name = "SetPixel";
        break;
    case FrameRegion:
        name = "FrameRegion";
        break;
    case TextOut:
        name = "TextOut";
        break;
    case PolyPolygon:
        name = "PolyPolygon";
        break;
    case RoundRect:
        name = "RoundRect";
        break;
    case PatBlt:
        name = "PatBlt";
        break;
    case CreateRegion:
        name = "CreateRegion";
        break;
    case Arc:
        name = "Arc";
        break;
    case Pie:
        name = "Pie";
        break;
    case Chord:
        name = "Chord";
        break;
    case DibBitBlt:
        name = "DIBBitBlt";
        break;
    case ExtTextOut:
        name = "ExtTextOut";
        break;
    case DibStretchBlt:
        name = "DIBStretchBlt";
        break;
    case SetDIBitsToDevice:
        name = "SetDIBitsToDevice";
        break;
    case StretchDib:
        name = "StretchDIB";
        break;
    default:
        break;
    }
    // toUpper() also changes the prefix, which is then put back: 0x041b becomes 0X041B, then
    // 0x041B.
    const QString hex = QStringLiteral("0x%1")
                            .arg(function, 4, 16, QLatin1Char('0'))
                            .toUpper()
                            .replace(QLatin1String("0X"), QLatin1String("0x"));
    return name ? QStringLiteral("%1 (%2)").arg(QLatin1String(name), hex) : hex;
}

} // namespace Wmf
