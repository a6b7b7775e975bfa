#pragma once
// The text of a PDF's pages as poppler reads it, in the order the page draws
// it (the order Qt PDF searches in). One handle on one file, used from one
// thread; several may read the same file at once.

#include <QString>

#include <memory>

namespace poppler {
class document;
}

class PdfTextFile
{
public:
    PdfTextFile();
    ~PdfTextFile();
    PdfTextFile(const PdfTextFile &) = delete;
    PdfTextFile &operator=(const PdfTextFile &) = delete;

    // False when poppler cannot read the file or it is locked by a password.
    bool open(const QString &path);
    void close();
    // -1 without a readable file.
    int pageCount() const;
    // The text of a page (0-based); empty when the page cannot be read or
    // holds no letters.
    QString pageText(int page) const;

private:
    std::unique_ptr<poppler::document> m_doc;
};
