/*
 * Assembles metafile bytes in memory, well formed or deliberately not. The drawing methods end in
 * record(), which works out the size field from the body, while rawRecord() lets the caller state
 * one; both append to the same buffer. They return the writer, so calls chain, and their order is
 * the order of the records and so of the object slots that select() refers to. Arguments are cut
 * to 16 bits without a check, which is how a test gets a point count of -5 into a file.
 */
#pragma once
// A small Windows Metafile writer for the player's tests: records are added
// one by one with their parameters as 16-bit words in file order, and
// bytes() puts the headers in front.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QtEndian>

#include <initializer_list>

class WmfWriter
{
public:
    // The object count is written to the header as given, not counted from the records, so a test
    // can declare a table too small for its brushes.
    explicit WmfWriter(int objects = 8) : m_objects(objects) {}

    // Parameters given as words, then raw bytes (padded to a whole word).
    WmfWriter &record(quint16 function, std::initializer_list<int> words, QByteArray raw = {})
    {
        QByteArray body;
        for (int w : words)
            appendWord(body, quint16(w));
        body += raw;
        if (body.size() % 2)
            body.append('\0');
        QByteArray rec;
        // The size counts 16-bit words and includes its own two words and the function word:
        // rectangle() has 8 bytes of body, so 3 + 4 = 7. The padding above must come first, or an
        // odd byte would be lost in the division.
        appendLong(rec, quint32(3 + body.size() / 2));
        appendWord(rec, function);
        m_records += rec + body;
        return *this;
    }
    // A record whose size field says sizeWords whatever it holds.
    WmfWriter &rawRecord(quint32 sizeWords, quint16 function, const QByteArray &body = {})
    {
        // The body is not padded here; an odd length would shift the records that follow by a
        // byte.
        QByteArray rec;
        appendLong(rec, sizeWords);
        appendWord(rec, function);
        m_records += rec + body;
        return *this;
    }

    // The format stores parameters last first, so y goes before x and bottom before left.
    WmfWriter &windowOrg(int x, int y) { return record(0x020B, {y, x}); }
    WmfWriter &windowExt(int w, int h) { return record(0x020C, {h, w}); }
    WmfWriter &viewportOrg(int x, int y) { return record(0x020D, {y, x}); }
    WmfWriter &viewportExt(int w, int h) { return record(0x020E, {h, w}); }
    WmfWriter &mapMode(int mode) { return record(0x0103, {mode}); }
    WmfWriter &bkMode(int mode) { return record(0x0102, {mode}); }
    WmfWriter &bkColor(const QColor &c) { return record(0x0201, {}, colorRef(c)); }
    WmfWriter &textColor(const QColor &c) { return record(0x0209, {}, colorRef(c)); }
    WmfWriter &textAlign(int align) { return record(0x012E, {align}); }
    WmfWriter &polyFillMode(int mode) { return record(0x0106, {mode}); }
    WmfWriter &pen(int style, int width, const QColor &c)
    {
        return record(0x02FA, {style, width, 0}, colorRef(c));
    }
    WmfWriter &nullPen() { return pen(5, 0, Qt::black); }
    WmfWriter &brush(const QColor &c, int style = 0, int hatch = 0)
    {
        QByteArray raw;
        appendWord(raw, quint16(style));
        raw += colorRef(c);
        appendWord(raw, quint16(hatch));
        return record(0x02FC, {}, raw);
    }
    WmfWriter &font(int height, int charset = 0, const QByteArray &face = "DejaVu Sans")
    {
        QByteArray raw;
        // Five words, three style bytes, the charset, four more bytes and a 32-byte name make 50
        // bytes. A longer face name is cut to keep that size.
        for (int w : {height, 0, 0, 0, 400})
            appendWord(raw, quint16(w));
        raw += QByteArray::fromRawData("\0\0\0", 3);
        raw.append(char(charset));
        raw += QByteArray(4, '\0');
        raw += face.leftJustified(32, '\0', true);
        return record(0x02FB, {}, raw);
    }
    WmfWriter &select(int index) { return record(0x012D, {index}); }
    WmfWriter &remove(int index) { return record(0x01F0, {index}); }
    WmfWriter &save() { return record(0x001E, {}); }
    WmfWriter &restore(int n = -1) { return record(0x0127, {n}); }
    WmfWriter &rectangle(int l, int t, int r, int b) { return record(0x041B, {b, r, t, l}); }
    WmfWriter &ellipse(int l, int t, int r, int b) { return record(0x0418, {b, r, t, l}); }
    WmfWriter &moveTo(int x, int y) { return record(0x0214, {y, x}); }
    WmfWriter &lineTo(int x, int y) { return record(0x0213, {y, x}); }
    WmfWriter &polygon(const QList<QPoint> &points, quint16 function = 0x0324)
    {
        QByteArray raw;
        appendWord(raw, quint16(points.size()));
        raw += pointBytes(points);
        return record(function, {}, raw);
    }
    WmfWriter &polyPolygon(const QList<QList<QPoint>> &polygons)
    {
        QByteArray raw;
        appendWord(raw, quint16(polygons.size()));
        // The point counts of all polygons come before the first point.
        for (const auto &p : polygons)
            appendWord(raw, quint16(p.size()));
        for (const auto &p : polygons)
            raw += pointBytes(p);
        return record(0x0538, {}, raw);
    }
    WmfWriter &textOut(int x, int y, const QByteArray &text)
    {
        // The count is the unpadded length although the text fills whole words: "abc" has count 3
        // and takes 4 bytes, followed by y and x.
        QByteArray raw = text;
        if (raw.size() % 2)
            raw.append('\0');
        for (int w : {y, x})
            appendWord(raw, quint16(w));
        return record(0x0521, {int(text.size())}, raw);
    }
    WmfWriter &stretchDib(int x, int y, int w, int h, const QByteArray &dib, quint32 rop = 0x00CC0020)
    {
        // The source rectangle is the whole bitmap, read from its own header, so dib needs at
        // least 12 bytes. Widening before qAbs() keeps a height of -2147483648 from overflowing.
        const int width = qFromLittleEndian<qint32>(dib.constData() + 4);
        const qint64 height = qAbs(qint64(qFromLittleEndian<qint32>(dib.constData() + 8)));
        QByteArray raw;
        appendLong(raw, rop);
        for (qint64 v : {qint64(0), height, qint64(width), qint64(0), qint64(0), qint64(h), qint64(w),
                         qint64(y), qint64(x)})
            appendWord(raw, quint16(v));
        return record(0x0F43, {}, raw + dib);
    }

    // A 24-bit bottom-up DIB of the image.
    static QByteArray dib(const QImage &image)
    {
        const QImage img = image.convertToFormat(QImage::Format_RGB32);
        QByteArray d = infoHeader(img.width(), img.height(), 24);
        // Rows are padded to 4 bytes: 2 pixels are 48 bits, (48 + 31) / 32 = 2, so 8 bytes for 6
        // of colour.
        const int stride = ((img.width() * 24 + 31) / 32) * 4;
        for (int y = img.height() - 1; y >= 0; --y) {
            QByteArray row;
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = img.pixel(x, y);
                row.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
            }
            d += row.leftJustified(stride, '\0');
        }
        return d;
    }
    static QByteArray infoHeader(qint32 width, qint32 height, int bits, quint32 compression = 0)
    {
        QByteArray h;
        appendLong(h, 40);
        appendLong(h, quint32(width));
        appendLong(h, quint32(height));
        appendWord(h, 1);
        appendWord(h, quint16(bits));
        appendLong(h, compression);
        // These fill the header up to its 40 bytes; the number of colours used is at offset 32.
        h += QByteArray(20, '\0');
        return h;
    }
    static QByteArray colorRef(const QColor &c)
    {
        QByteArray b;
        b.append(char(c.red())).append(char(c.green())).append(char(c.blue())).append('\0');
        return b;
    }
    static void appendWord(QByteArray &b, quint16 v)
    {
        char w[2];
        qToLittleEndian(v, w);
        b.append(w, 2);
    }
    static void appendLong(QByteArray &b, quint32 v)
    {
        char w[4];
        qToLittleEndian(v, w);
        b.append(w, 4);
    }

    // A plain metafile, or a placeable one with the box and units per inch.
    QByteArray bytes(const QRect &placeable = QRect(), int unitsPerInch = 96) const
    {
        // Working on a copy keeps the end record out of m_records, so bytes() can be called again
        // with another box.
        QByteArray records = m_records;
        appendLong(records, 3);
        appendWord(records, 0); // end of file
        QByteArray out;
        if (!placeable.isNull()) {
            QByteArray p;
            appendLong(p, 0x9AC6CDD7);
            // QRect::right() is left + width - 1; adding 1 gives the exclusive edge, 2880 for a
            // width of 2880.
            for (int w : {0, placeable.left(), placeable.top(), placeable.right() + 1, placeable.bottom() + 1,
                          unitsPerInch})
                appendWord(p, quint16(w));
            appendLong(p, 0);
            // The checksum is the XOR of the ten words before it.
            quint16 sum = 0;
            for (int i = 0; i < p.size(); i += 2)
                sum ^= qFromLittleEndian<quint16>(p.constData() + i);
            appendWord(p, sum);
            out += p;
        }
        for (int w : {1, 9, 0x0300})
            appendWord(out, quint16(w));
        // The size covers the 9-word header and the records, not the 22 bytes of the placeable
        // header.
        appendLong(out, quint32(9 + records.size() / 2));
        appendWord(out, quint16(m_objects));
        appendLong(out, 0);
        appendWord(out, 0);
        return out + records;
    }

private:
    static QByteArray pointBytes(const QList<QPoint> &points)
    {
        QByteArray raw;
        for (const QPoint &p : points) {
            appendWord(raw, quint16(p.x()));
            appendWord(raw, quint16(p.y()));
        }
        return raw;
    }

    int m_objects;
    QByteArray m_records;
};
