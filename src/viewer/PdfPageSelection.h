#pragma once
// The pages the user has marked in the viewer, with the usual rules for a
// click: a plain click marks that page alone (or unmarks it when it was the
// only one marked), Ctrl adds or removes one page, Shift marks the run from
// the last clicked page.

#include <QList>
#include <QString>
#include <QVector>
#include <Qt>

class PdfPageSelection
{
public:
    // Empties the selection for a document of pageCount pages.
    void reset(int pageCount);
    // Applies a click on page (0-based). multi false allows one page only.
    // Returns true when the selection changed.
    bool click(int page, Qt::KeyboardModifiers modifiers, bool multi);
    // Returns true when something was selected.
    bool clear();

    // Marks exactly these pages (0-based); the rest are unmarked. Pages
    // outside the document are ignored. True when the selection changed.
    bool select(const QList<int> &pages);

    int count() const { return m_count; }
    bool isSelected(int page) const { return page >= 0 && page < m_marks.size() && m_marks.at(page); }
    QList<int> pages() const;

    // Pages as people type them: "2,5-7", "2; 5 - 7", "7-5", "9-" (to the
    // end). 0-based, each page once, in page order.
    enum class RangeError { None, Empty, NotPages, OutsideDocument };
    static QList<int> parseRanges(const QString &text, int pageCount, RangeError *error);
    // The reverse: {1, 4, 5, 6} -> "2, 5-7".
    static QString rangesText(QList<int> pages);

private:
    void set(int page, bool on);

    QVector<bool> m_marks;
    int m_count = 0;
    int m_anchor = -1;
};
