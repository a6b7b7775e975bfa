/*
 * Checks a bitmap's header against the bytes at hand and the caller's limits, then builds a BMP
 * file in memory for QImage to read. The checks run in order, and each later one relies on the
 * fields and sizes the earlier ones let through; nothing is copied before the last has passed. On
 * the way a table of palette indexes becomes a table of colours, and a band of rows gets its own
 * row count in the header. A header-only call ends after the checks with status Image and a null
 * image.
 */
#include "viewer/MetafileBitmap.h"

#include <QtEndian>

namespace Wmf {

namespace {

constexpr qsizetype kFileHeaderSize = 14;

DibImage refused(DibImage::Status status, const QString &reason, qint64 pixels = 0)
{
    DibImage r;
    r.status = status;
    r.reason = reason;
    r.pixels = pixels;
    return r;
}

void put32(char *p, quint32 v)
{
    qToLittleEndian<quint32>(v, p);
}

} // namespace

DibImage decodeDib(const char *dib, qsizetype size, const DibLimits &limits)
{
    using S = DibImage::Status;
    if (size < 4)
        return refused(S::Error, QStringLiteral("the bitmap header is cut short"));
    const quint32 headerSize = qFromLittleEndian<quint32>(dib);
    // The 12-byte header has unsigned 16-bit sizes and no compression or colour count, so these
    // stay 0 and its rows always count as bottom up.
    const bool core = headerSize == 12;
    if (!core && headerSize != 40 && headerSize != 64 && headerSize != 108 && headerSize != 124)
        return refused(S::Unsupported, QStringLiteral("a bitmap header of %1 bytes").arg(headerSize));
    if (qsizetype(headerSize) > size)
        return refused(S::Error, QStringLiteral("the bitmap header is cut short"));

    // 64 bits hold the absolute value of the lowest 32-bit height as well as width times height.
    qint64 width, height;
    int bits;
    quint32 compression = 0, colorsUsed = 0;
    if (core) {
        width = qFromLittleEndian<quint16>(dib + 4);
        height = qFromLittleEndian<quint16>(dib + 6);
        bits = qFromLittleEndian<quint16>(dib + 10);
    } else {
        width = qFromLittleEndian<qint32>(dib + 4);
        height = qFromLittleEndian<qint32>(dib + 8);
        bits = qFromLittleEndian<quint16>(dib + 14);
        compression = qFromLittleEndian<quint32>(dib + 16);
        colorsUsed = qFromLittleEndian<quint32>(dib + 32);
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return refused(S::Error, QStringLiteral("a bitmap with %1 bits per pixel").arg(bits));
    if (width <= 0 || height == 0)
        return refused(S::Error, QStringLiteral("a bitmap of %1 x %2 pixels").arg(width).arg(height));
    const bool bottomUp = height > 0;
    const qint64 rowsInHeader = qAbs(height);
    const qint64 pixels = width * rowsInHeader;
    if (pixels > limits.maxPixels)
        return refused(S::Error,
                       QStringLiteral("a bitmap of %1 x %2 pixels is larger than the %3 pixels allowed")
                           .arg(width)
                           .arg(rowsInHeader)
                           .arg(limits.maxPixels),
                       pixels);

    const bool rle = compression == 1 || compression == 2;
    if (compression > 3)
        return refused(S::Unsupported, QStringLiteral("a bitmap compressed with method %1").arg(compression),
                       pixels);
    if ((compression == 1 && bits != 8) || (compression == 2 && bits != 4) ||
        (compression == 3 && bits != 16 && bits != 32) || (rle && !bottomUp))
        return refused(S::Error, QStringLiteral("a bitmap whose compression does not fit its pixels"),
                       pixels);

    // Up to 8 bits per pixel, a count of 0 or one too large means the full table, 16 colours at 4
    // bits. Above that the count is taken as it stands, because such a table still lies before the
    // pixels.
    qint64 colors = colorsUsed;
    if (bits <= 8) {
        if (colors == 0 || colors > (qint64(1) << bits))
            colors = qint64(1) << bits;
    }
    // A 40-byte header is followed by three 4-byte masks; the 108- and 124-byte headers hold
    // theirs inside.
    const qint64 masks = (headerSize == 40 && compression == 3) ? 12 : 0;
    const qint64 entrySize = core ? 3 : 4;
    // Indexes take 2 bytes each: 16 of them fill 32 bytes here but become 64 bytes of colours in
    // the file.
    const qint64 tableInRecord = colors * (limits.paletteIndexes ? 2 : entrySize);
    const qint64 pixelsAt = qint64(headerSize) + masks + tableInRecord;
    if (pixelsAt > size)
        return refused(S::Error, QStringLiteral("the bitmap's colour table goes beyond its record"), pixels);

    const qint64 rows = limits.rows > 0 ? qMin<qint64>(limits.rows, rowsInHeader) : rowsInHeader;
    const qint64 available = size - pixelsAt;
    // The length of run-length data cannot be told from the header, so all that is left goes to
    // the reader.
    qint64 pixelBytes = available;
    if (!rle) {
        // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
        // 16 bytes.
        const qint64 stride = ((width * bits + 31) / 32) * 4;
        pixelBytes = stride * rows;
        if (pixelBytes > available)
            return refused(S::Error,
                           QStringLiteral("the bitmap's pixels need %1 bytes, its record holds %2")
                               .arg(pixelBytes)
                               .arg(available),
                           pixels);
    }

    if (limits.headerOnly) {
        DibImage r;
        r.status = S::Image;
        r.pixels = pixels;
        r.bottomUp = bottomUp;
        return r;
    }

    // BMP file = file header + the bitmap, with the colour table in colours.
    const qint64 tableBytes = colors * entrySize;
    QByteArray bmp;
    bmp.reserve(kFileHeaderSize + pixelsAt + tableBytes + pixelBytes);
    bmp.resize(kFileHeaderSize);
    bmp.append(dib, qsizetype(headerSize + masks));
    const char *table = dib + headerSize + masks;
    if (limits.paletteIndexes) {
        for (qint64 i = 0; i < colors; ++i) {
            const quint16 index = qFromLittleEndian<quint16>(table + 2 * i);
            // An index beyond the palette gives black.
            const QRgb c = index < limits.palette.size() ? limits.palette.at(index) : qRgb(0, 0, 0);
            const char entry[4] = {char(qBlue(c)), char(qGreen(c)), char(qRed(c)), 0};
            bmp.append(entry, qsizetype(entrySize));
        }
    } else {
        bmp.append(table, qsizetype(tableBytes));
    }
    bmp.append(dib + pixelsAt, qsizetype(pixelBytes));

    // Taken after the last append, which may move the buffer.
    char *h = bmp.data();
    h[0] = 'B';
    h[1] = 'M';
    put32(h + 2, quint32(bmp.size()));
    put32(h + 6, 0);
    // Where the pixels start: 14 + 40 + 0 + 64 = 118 for 16 colours after a 40-byte header.
    put32(h + 10, quint32(kFileHeaderSize + headerSize + masks + tableBytes));
    // The copied header still tells the full height, more rows than a band holds; the sign is kept
    // because it gives the row order.
    if (rows != rowsInHeader) {
        char *header = h + kFileHeaderSize;
        if (core)
            qToLittleEndian<quint16>(quint16(rows), header + 6);
        else
            qToLittleEndian<qint32>(qint32(bottomUp ? rows : -rows), header + 8);
    }

    DibImage r;
    r.image = QImage::fromData(bmp, "BMP");
    r.pixels = pixels;
    r.bottomUp = bottomUp;
    if (r.image.isNull()) {
        r.status = S::Error;
        r.reason = QStringLiteral("the bitmap could not be read");
        return r;
    }
    // Qt's reader keeps pixel values beyond a short colour table, and drawing
    // looks them up unchecked: the table is filled up with black, which is
    // what such pixels show elsewhere.
    if (r.image.colorCount() > 0) {
        QList<QRgb> table = r.image.colorTable();
        const int entries = r.image.depth() >= 8 ? 256 : 1 << r.image.depth();
        while (table.size() < entries)
            table.append(qRgb(0, 0, 0));
        r.image.setColorTable(table);
    }
    r.status = S::Image;
    return r;
}

} // namespace Wmf
