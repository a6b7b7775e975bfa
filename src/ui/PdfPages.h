#pragma once
// Copies pages of a PDF into a new PDF as they are (text and vectors kept),
// with qpdf where the build has it.

#include <QList>
#include <QString>

namespace PdfPages {

// True when this build can copy pages.
bool available();
// Writes the pages (0-based, in this order) of `source` to `target`; false
// with *error set when it cannot, and then no target is left.
bool copy(const QString &source, const QList<int> &pages, const QString &target, QString *error);

} // namespace PdfPages
