#pragma once
// Text search through a document, one hit at a time in reading order: the
// first hit from a starting page, then each next one, wrapping past the last
// hit to the first. Pages are searched only as far as needed, and a page
// whose text is known (setPageText, or read by PdfPageTexts) and cannot hold
// the text is skipped without asking the PDF library. Qt PDF is asked only
// about a page that may hold the text, for the hits and their boxes.

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>

#include <memory>

class PdfPageTexts;
class QPdfDocument;
class QPdfSearchModel;

struct PdfTextHit
{
    int page = -1;       // 0-based
    int index = -1;      // hit number on that page
    QList<QRectF> rects; // PDF points, origin at the page's top left
    bool isValid() const { return page >= 0; }
};

class PdfTextFinder
{
public:
    PdfTextFinder();
    ~PdfTextFinder();

    // The document to search, or nullptr; forgets the query and the last hit.
    // Call with nullptr before the document is destroyed.
    void setDocument(QPdfDocument *document);
    // findNext continues after the last hit when the query is unchanged;
    // otherwise the search starts at the top of startPage. backwards goes
    // the other way: to the hit before the last one, or, anew, to the last
    // hit on startPage or before it, wrapping past the first hit to the
    // last. An invalid hit means the text is nowhere in the document.
    PdfTextHit find(const QString &text, bool caseInsensitive, bool findNext, int startPage,
                    bool backwards = false);
    const PdfTextHit &current() const { return m_current; }

    // Where the texts of the document's pages are read, or nullptr; it must
    // be open on the same file as the document. Texts of a file with another
    // page count are not used.
    void setPageTexts(PdfPageTexts *texts) { m_texts = texts; }
    // The text of a page, known beforehand, for skipping pages; it counts
    // before the text read by PdfPageTexts.
    void setPageText(int page, const QString &text);
    // Letter case, compatibility forms (ligatures), white space and hyphens
    // levelled, so that whatever the library would match is a substring.
    static QString levelled(const QString &text);

    // Joins the boxes of neighbouring characters on one line into one box.
    static QList<QRectF> joinLines(const QList<QRectF> &boxes);

private:
    // False only when the page's text is known and lacks the levelled key.
    bool mayHold(int page, const QByteArray &key, bool useTexts);
    const QList<QList<QRectF>> &hitsOn(int page);
    QList<QList<QRectF>> scanCaseSensitive(int page) const;

    QPdfDocument *m_doc = nullptr;
    PdfPageTexts *m_texts = nullptr;
    // Made for each document: it keeps searching in the background and must
    // never outlive the document it points at.
    std::unique_ptr<QPdfSearchModel> m_model;
    QString m_text;
    bool m_caseInsensitive = true;
    QHash<int, QList<QList<QRectF>>> m_pageHits;
    QHash<int, QByteArray> m_pageText; // levelled, UTF-8
    PdfTextHit m_current;
};
