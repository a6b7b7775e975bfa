#pragma once
// Small PDFs made on the fly for the viewer tests: real text (so search has
// something to find), one A4 page per entry.

#include <QList>
#include <QString>
#include <QStringList>

namespace TestPdf {

// One page per entry, each line of text written below the previous one.
bool write(const QString &path, const QList<QStringList> &pages);

// Twelve pages, "Sida n" on each. "abc" twice on page 2, "ABC" on page 5,
// "Abc" on page 12; "räksallad" on page 7 and "RÄKSALLAD" on page 9.
QList<QStringList> standardPages();

// One page, protected with the user password "hemlig" (RC4, 40 bit).
bool writeEncrypted(const QString &path);

// The first bytes of a file, as if its download had broken off.
bool writeTruncated(const QString &from, const QString &to, double fraction);

} // namespace TestPdf

namespace TestPdf {

// A few pages that look like a store's campaign leaflet: a coloured title
// band, offer boxes with prices and running text. Page n (1-based) carries
// "Vecka n"; "räksallad" is on page 3 only.
bool writeLeaflet(const QString &path, int pages);

} // namespace TestPdf
