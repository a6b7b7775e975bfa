/*
 * Makes PDF files for tests in two ways. Ordinary pages are painted through QPdfWriter at 72 dpi,
 * with text that depends only on the page and card numbers, so tests can rely on which page holds
 * which words. The encrypted file is put together byte by byte, with its keys, object numbers and
 * file offsets worked out here, because these must agree with each other for a reader to open it.
 * A further helper cuts an existing file short to get a damaged one.
 */
#include "TestPdf.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace TestPdf {

bool write(const QString &path, const QList<QStringList> &pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72); // painter units are PDF points
    QPainter p;
    if (!p.begin(&writer))
        return false;
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 16));
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        // A frame and a band so that a rendered page is not plain white.
        p.setPen(QPen(Qt::darkGray, 2));
        p.drawRect(30, 30, 535, 780);
        p.fillRect(30, 30, 535, 60, QColor(210, 225, 240));
        // The first baseline lies inside the band, which spans 30 to 90; further lines follow at
        // 130, 190 and so on.
        int y = 70;
        for (const QString &line : pages.at(i)) {
            p.drawText(50, y, line);
            y += 60;
        }
    }
    return p.end();
}

// Page n of 12 starts with "Sida n". The word "abc" stands twice on page 2 and once each on pages
// 5 and 12, in differing case, and "räksallad" on pages 7 and 9, so a search that ignores case
// finds four and two hits.
QList<QStringList> standardPages()
{
    QList<QStringList> pages;
    for (int n = 1; n <= 12; ++n) {
        QStringList lines{QStringLiteral("Sida %1").arg(n)};
        if (n == 2)
            lines << QStringLiteral("first abc here") << QStringLiteral("second abc there");
        if (n == 5)
            lines << QStringLiteral("big ABC word");
        if (n == 7)
            lines << QStringLiteral("färsk räksallad i dag");
        if (n == 9)
            lines << QStringLiteral("RÄKSALLAD 49 KR");
        if (n == 12)
            lines << QStringLiteral("last Abc one");
        pages << lines;
    }
    return pages;
}

namespace {

// XORs the data with a key stream, so the same call encrypts and decrypts and the length stays the
// same. The state is built anew on each call. The key must not be empty, as its size is a divisor
// below.
QByteArray rc4(const QByteArray &key, const QByteArray &data)
{
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(key.at(i % key.size()))) & 0xFF;
        std::swap(s[i], s[j]);
    }
    QByteArray out(data.size(), Qt::Uninitialized);
    for (int n = 0, i = 0, j = 0; n < data.size(); ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        out[n] = static_cast<char>(data.at(n) ^ s[(s[i] + s[j]) & 0xFF]);
    }
    return out;
}

QByteArray md5(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

// Cuts or fills to exactly 32 bytes: a 6-byte password takes the first 26 bytes of pad, and an
// empty one becomes pad itself. The explicit length is needed because pad contains zero bytes.
QByteArray padded(const QByteArray &password)
{
    static const unsigned char pad[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                          0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                          0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
    return (password + QByteArray(reinterpret_cast<const char *>(pad), 32)).left(32);
}

QByteArray hex(const QByteArray &b)
{
    return '<' + b.toHex() + '>';
}

} // namespace

bool writeEncrypted(const QString &path)
{
    // Standard security handler, revision 2.
    const QByteArray id = md5("lumivara-test");
    const qint32 perms = -4; // all permissions
    // The owner entry holds the padded user password, encrypted with a key made from the owner
    // password.
    const QByteArray owner = rc4(md5(padded("agare")).left(5), padded("hemlig"));
    // The file key is hashed from the padded user password, the owner entry, the permissions with
    // the low byte first (-4 gives FC FF FF FF) and the file id, in this order. A reader repeats
    // this with /O, /P and /ID, so the values written below must be the same ones.
    QByteArray keyInput = padded("hemlig") + owner;
    for (int i = 0; i < 4; ++i)
        keyInput.append(static_cast<char>((perms >> (8 * i)) & 0xFF));
    keyInput += id;
    const QByteArray key = md5(keyInput).left(5);
    // A reader checks a password by computing this value from it and comparing it with /U.
    const QByteArray user = rc4(key, padded(QByteArray()));
    // Each object has its own key: the file key, three bytes of object number and two of
    // generation, low byte first, hashed and cut to 5 + 5 = 10 bytes.
    auto objKey = [&](int num) {
        QByteArray k = key;
        k.append(char(num & 0xFF)).append(char((num >> 8) & 0xFF)).append(char((num >> 16) & 0xFF));
        k.append(char(0)).append(char(0));
        return md5(k).left(10);
    };
    // The 4 is the number of the stream object below; if the stream moves in the list, this has to
    // change with it.
    const QByteArray content = rc4(objKey(4), "BT /F1 24 Tf 72 720 Td (Hemlig sida) Tj ET");

    // The position in the list gives the object number, starting at 1. References such as "4 0 R",
    // and /Root and /Encrypt in the trailer, depend on this order.
    QList<QByteArray> objs;
    objs << "<< /Type /Catalog /Pages 2 0 R >>";
    objs << "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    objs << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
            "/Resources << /Font << /F1 5 0 R >> >> >>";
    objs << "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream";
    objs << "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    objs << "<< /Filter /Standard /V 1 /R 2 /O " + hex(owner) + " /U " + hex(user) + " /P " +
                QByteArray::number(perms) + " >>";

    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    for (int i = 0; i < objs.size(); ++i) {
        // Taken before the object is appended, so it is the offset of its "N 0 obj" line.
        offsets << int(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objs.at(i) + "\nendobj\n";
    }
    const int xref = int(pdf.size());
    // Object 0, the head of the free list, comes first, so six objects make seven entries.
    pdf += "xref\n0 " + QByteArray::number(objs.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes, here 10 digits and 10 more with the space before the
    // newline, because readers compute its position.
    for (int off : offsets)
        pdf += QByteArray::number(off).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objs.size() + 1) + " /Root 1 0 R /Encrypt 6 0 R /ID [" +
           hex(id) + hex(id) + "] >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";

    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(pdf) == pdf.size();
}

bool writeTruncated(const QString &from, const QString &to, double fraction)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = in.readAll();
    QFile out(to);
    // Rounded down: half of 1001 bytes is 500. Any fraction below 1 loses the end of the file,
    // where a PDF keeps its cross-reference offset.
    const QByteArray part = all.left(int(all.size() * fraction));
    return out.open(QIODevice::WriteOnly) && out.write(part) == part.size();
}

} // namespace TestPdf

namespace TestPdf {

bool writeLeaflet(const QString &path, int pages)
{
    static const char *const items[] = {"Kaffe 500 g", "Färsk lax",   "Jordgubbar",  "Smör 500 g", "Ost 1 kg",
                                        "Bröd",        "Äpplen 1 kg", "Mjölk 1,5 l", "Pasta",      "Tomater"};
    static const QColor bands[] = {QColor(196, 32, 48), QColor(24, 110, 60), QColor(20, 80, 160),
                                   QColor(230, 130, 0)};
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    QPainter p;
    if (!p.begin(&writer))
        return false;
    const QString family = QStringLiteral("DejaVu Sans");
    for (int n = 1; n <= pages; ++n) {
        if (n > 1)
            writer.newPage();
        // The colours repeat after four pages, so page 5 looks like page 1.
        const QColor band = bands[(n - 1) % 4];
        p.fillRect(0, 0, 595, 120, band);
        p.setPen(Qt::white);
        p.setFont(QFont(family, 34, QFont::Bold));
        p.drawText(40, 70, QStringLiteral("Veckans erbjudanden"));
        p.setFont(QFont(family, 16));
        p.drawText(40, 102, QStringLiteral("Vecka %1 – gäller så långt lagret räcker").arg(n));
        for (int k = 0; k < 6; ++k) {
            // Two columns and three rows, filled row by row: card 3 lands at x = 40 + 265 = 305, y
            // = 150 + 190 = 340.
            const int x = 40 + (k % 2) * 265, y = 150 + (k / 2) * 190;
            p.fillRect(x, y, 250, 170, QColor(245, 245, 240));
            p.fillRect(x, y, 250, 8, band);
            p.setPen(QColor(40, 40, 40));
            p.setFont(QFont(family, 17, QFont::Bold));
            // The third card on page 3 is the only place with this word, as items does not contain
            // it; a leaflet of fewer than three pages has none.
            const bool shrimp = n == 3 && k == 2;
            p.drawText(x + 14, y + 44,
                       shrimp ? QStringLiteral("Räksallad") : QString::fromUtf8(items[(n * 3 + k) % 10]));
            p.setFont(QFont(family, 11));
            p.drawText(x + 14, y + 70,
                       shrimp ? QStringLiteral("Hemgjord räksallad, 200 g")
                              : QStringLiteral("Ord. pris %1 kr").arg(19 + 7 * k + n));
            p.setPen(band);
            p.setFont(QFont(family, 40, QFont::Bold));
            // Stays below the regular price by 9 + 2k: the first card on page 1 shows 11 against
            // 20.
            p.drawText(x + 14, y + 140, QStringLiteral("%1:-").arg(10 + 5 * k + n));
        }
        p.setPen(QColor(90, 90, 90));
        p.setFont(QFont(family, 10));
        p.drawText(40, 800, QStringLiteral("Lumivara – sida %1 av %2").arg(n).arg(pages));
    }
    return p.end();
}

} // namespace TestPdf
