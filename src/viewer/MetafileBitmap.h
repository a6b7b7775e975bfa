#pragma once
// Bitmaps inside a metafile: a device-independent bitmap (header, colour
// table, pixels) is given a BMP file header in memory and read by Qt's own
// BMP reader. Only the header is looked at here, to refuse what does not fit
// its record or is larger than the caller allows.

#include <QImage>
#include <QList>
#include <QString>

namespace Wmf {

struct DibImage
{
    enum class Status { Image, Unsupported, Error };
    Status status = Status::Error;
    QImage image;         // top row first, as Qt reads it
    bool bottomUp = true; // the bitmap's rows were stored bottom row first
    qint64 pixels = 0;    // width x height from the header, also when refused
    QString reason;
};

struct DibLimits
{
    qint64 maxPixels = 0; // of this bitmap
    // A colour table of palette indexes (DIB_PAL_COLORS) is looked up in it.
    bool paletteIndexes = false;
    QList<QRgb> palette;
    // > 0: the pixels hold only this many rows (a band of SetDIBitsToDevice).
    int rows = 0;
    // Only check the header against the record and the limit; no image.
    bool headerOnly = false;
};

// dib points at the bitmap's header; size is what the record holds from there.
DibImage decodeDib(const char *dib, qsizetype size, const DibLimits &limits);

} // namespace Wmf
