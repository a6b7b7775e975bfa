/*
 * Builds a new PDF out of chosen pages of another by moving page objects through qpdf, so nothing
 * is rendered. A build without qpdf has the same two functions, but there available() answers
 * false and copy() only reports an error, so callers ask first and keep another way to print.
 */
#include "ui/PdfPages.h"

#include <QFile>

#ifdef LMV_HAVE_QPDF
// Plain shared pointers from qpdf, without its transition helpers.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <stdexcept>
#include <string>
#include <vector>
#endif

namespace PdfPages {

#ifdef LMV_HAVE_QPDF

bool available()
{
    return true;
}

bool copy(const QString &source, const QList<int> &pages, const QString &target, QString *error)
{
    try {
        QPDF in;
        in.setSuppressWarnings(true);
        in.processFile(QFile::encodeName(source).constData());
        const std::vector<QPDFPageObjectHelper> all = QPDFPageDocumentHelper(in).getAllPages();
        QPDF out;
        out.emptyPDF();
        QPDFPageDocumentHelper outPages(out);
        for (int page : pages) {
            // A negative index is caught before the cast, which would turn it into a huge number.
            // The message counts from 1: index 12 of a 12-page file gives "no page 13".
            if (page < 0 || size_t(page) >= all.size())
                throw std::runtime_error("no page " + std::to_string(page + 1));
            outPages.addPage(all.at(size_t(page)), false);
        }
        // The source is read while writing: it stays open until then.
        QPDFWriter writer(out, QFile::encodeName(target).constData());
        writer.write();
        return true;
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
    }
    // Reached only after an exception, when the writer may already have begun the target.
    QFile::remove(target);
    return false;
}

#else

bool available()
{
    return false;
}

bool copy(const QString &, const QList<int> &, const QString &, QString *error)
{
    if (error)
        *error = QStringLiteral("qpdf is not available");
    return false;
}

#endif

} // namespace PdfPages
