#pragma once
// PDFs whose pages can be told apart after printing: each page is
// recognised by the colour that fills it edge to edge, and by its text
// "Sida n" where it was printed as text rather than as a picture.

#include <QColor>
#include <QImage>
#include <QList>
#include <QSet>
#include <QSizeF>
#include <QString>

namespace PrintTestPdf {

// Pages 1..pages on A4, those in `landscape` turned.
bool write(const QString &path, int pages, const QSet<int> &landscape = {});
// The colour of page n (1..12; repeats after that).
QColor colour(int n);
// Which page (1..12) fills the middle of a rendered page; 0 when none does.
int identify(const QImage &page);
// The recognised page numbers of a PDF, in order; empty when it cannot be read.
QList<int> pagesOf(const QString &pdf);
// The page numbers read from the text of each page ("Sida n", by
// pdftotext), in order; 0 for a page without that text (a picture); empty
// when the PDF cannot be read.
QList<int> textPagesOf(const QString &pdf);
// Page sizes in points.
QList<QSizeF> pageSizes(const QString &pdf);
// Share of the page (0..1) covered horizontally and vertically by the
// coloured area of page `index` (0-based).
QSizeF coverage(const QString &pdf, int index);

} // namespace PrintTestPdf
