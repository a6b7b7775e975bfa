/*
 * Finds one hit per call by walking the pages in a ring from the last hit or the start page. A
 * cheap substring test on levelled page text rules pages out first; only the others go to Qt PDF,
 * and their hits are cached by page for the query in force. The last hit is kept as page and
 * index, which is all a following search needs to go on from it. setDocument has to come before
 * setPageText and find, as it clears all of this state.
 */
#include "viewer/PdfTextFinder.h"

#include "viewer/PdfPageTexts.h"

#include <QPdfDocument>
#include <QPdfLink>
#include <QPdfSearchModel>
#include <QPdfSelection>
#include <QTimerEvent>

#include <algorithm>

namespace {

// Qt's model goes on searching every page in the background, one page per
// timer tick on the window's thread and under Qt PDF's lock, where it waits
// for the page being rendered. Only the pages asked for are searched here.
class PageSearchModel : public QPdfSearchModel
{
protected:
    void timerEvent(QTimerEvent *event) override { killTimer(event->timerId()); }
};

} // namespace

PdfTextFinder::PdfTextFinder() = default;
PdfTextFinder::~PdfTextFinder() = default;

void PdfTextFinder::setDocument(QPdfDocument *document)
{
    m_model.reset();
    m_doc = document;
    if (document) {
        m_model = std::make_unique<PageSearchModel>();
        m_model->setDocument(document);
    }
    // With the stored query empty, the next non-empty text counts as a new query, and that is what
    // hands the search string to the new model.
    m_text.clear();
    m_pageHits.clear();
    m_pageText.clear();
    m_current = PdfTextHit();
}

void PdfTextFinder::setPageText(int page, const QString &text)
{
    if (m_doc && page >= 0 && page < m_doc->pageCount())
        m_pageText.insert(page, levelled(text).toUtf8());
}

QString PdfTextFinder::levelled(const QString &text)
{
    // Runs on both the page text and the query, so the two stay comparable: "E-Mail" and "e mail"
    // both become "email", and the single fi ligature becomes the letters f and i.
    const QString folded = text.normalized(QString::NormalizationForm_KC).toCaseFolded();
    QString out;
    out.reserve(folded.size());
    for (const QChar c : folded) {
        const char16_t u = c.unicode();
        if (c.isSpace() || u == u'-' || u == 0x00AD || u == 0x2010 || u == 0x2011 || u == 0x0002)
            continue;
        out.append(c);
    }
    return out;
}

PdfTextHit PdfTextFinder::find(const QString &text, bool caseInsensitive, bool findNext, int startPage,
                               bool backwards)
{
    const int pages = m_doc && m_model ? m_doc->pageCount() : 0;
    if (text.isEmpty() || pages <= 0) {
        m_current = PdfTextHit();
        return m_current;
    }
    const bool sameQuery = text == m_text && caseInsensitive == m_caseInsensitive;
    // After a search that found nothing there is no hit to go on from, so even findNext starts at
    // startPage.
    const bool resume = findNext && sameQuery && m_current.isValid();
    if (!sameQuery) {
        m_text = text;
        m_caseInsensitive = caseInsensitive;
        m_pageHits.clear();
        // The model's own search ignores letter case; it serves that case.
        m_model->setSearchString(caseInsensitive ? text : QString());
    }

    // A query of only spaces or hyphens levels to an empty key; no page is skipped then.
    const QByteArray key = levelled(text).toUtf8();
    const int fromPage = resume ? m_current.page : qBound(0, startPage, pages - 1);
    const bool useTexts = m_texts && !key.isEmpty() && m_texts->pageCount() == pages;
    // One round through all pages, back to the start page's other hits.
    for (int step = 0; step <= pages; ++step) {
        // The start page comes up twice, at step 0 and at step == pages. With 3 pages from page 1
        // the order is 1, 2, 0, 1, or backwards 1, 0, 2, 1. When resuming, the first visit sees
        // only the hits beyond the last one and the second sees them all, so a lone hit is found
        // again. Adding pages keeps the left operand of % from going negative.
        const int page = backwards ? (fromPage - step + pages) % pages : (fromPage + step) % pages;
        if (!key.isEmpty() && !mayHold(page, key, useTexts))
            continue;
        const QList<QList<QRectF>> &hits = hitsOn(page);
        int at;
        // Stepping off either end of a page's hits gives -1 or hits.size(); the range check below
        // rejects both and the walk moves to the next page.
        if (backwards)
            at = step == 0 && resume ? m_current.index - 1 : int(hits.size()) - 1;
        else
            at = step == 0 && resume ? m_current.index + 1 : 0;
        if (at >= 0 && at < hits.size()) {
            m_current = PdfTextHit{page, at, hits.at(at)};
            return m_current;
        }
    }
    m_current = PdfTextHit();
    return m_current;
}

bool PdfTextFinder::mayHold(int page, const QByteArray &key, bool useTexts)
{
    const auto known = m_pageText.constFind(page);
    if (known != m_pageText.cend())
        return known->contains(key);
    return !useTexts || m_texts->holds(page, key) != PdfPageTexts::Holds::No;
}

const QList<QList<QRectF>> &PdfTextFinder::hitsOn(int page)
{
    // Pages without hits are cached too, so a page is searched once per query. The returned
    // reference points into the hash and holds only until the next insert or clear.
    auto it = m_pageHits.find(page);
    if (it != m_pageHits.end())
        return *it;
    QList<QList<QRectF>> hits;
    if (m_caseInsensitive) {
        const QList<QPdfLink> links = m_model->resultsOnPage(page);
        for (const QPdfLink &link : links)
            hits << joinLines(link.rectangles());
    } else {
        hits = scanCaseSensitive(page);
    }
    return *m_pageHits.insert(page, hits);
}

QList<QList<QRectF>> PdfTextFinder::scanCaseSensitive(int page) const
{
    QList<QList<QRectF>> hits;
    const QString all = m_doc->getAllText(page).text();
    // Continues behind each match, so hits do not overlap: "aa" in "aaaa" is found at 0 and 2. The
    // query must not be empty, or the position would never advance; find turns empty text away.
    for (int at = all.indexOf(m_text, 0, Qt::CaseSensitive); at >= 0;
         at = all.indexOf(m_text, at + int(m_text.size()), Qt::CaseSensitive)) {
        QList<QRectF> rects;
        const QList<QPolygonF> bounds = m_doc->getSelectionAtIndex(page, at, int(m_text.size())).bounds();
        for (const QPolygonF &poly : bounds)
            rects << poly.boundingRect();
        hits << joinLines(rects);
    }
    return hits;
}

QList<QRectF> PdfTextFinder::joinLines(const QList<QRectF> &boxes)
{
    QList<QRectF> out;
    for (const QRectF &b : boxes) {
        if (!out.isEmpty()) {
            QRectF &last = out.last();
            const double overlap = std::min(last.bottom(), b.bottom()) - std::max(last.top(), b.top());
            const double gap = b.left() - last.right();
            // Only the last box is compared, so boxes must come in reading order. Two boxes 10
            // high with tops at 100 and 102 overlap by 8, more than 5, and join if the gap is
            // under 10. With the second top at 112 the overlap is -2 and a new box starts.
            if (overlap > 0.5 * std::min(last.height(), b.height()) &&
                gap < std::max(last.height(), b.height())) {
                last = last.united(b);
                continue;
            }
        }
        out << b;
    }
    return out;
}
