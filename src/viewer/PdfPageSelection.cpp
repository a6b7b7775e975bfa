/*
 * Keeps one bool per page, with a running count and an anchor, the page a Shift click extends
 * from. Every change to the marks either refills the vector and zeroes the count in the same step
 * or goes through set, so the count stays equal to the number of true marks. click and select
 * compare with a copy taken beforehand to report a real change. The two static functions translate
 * between typed 1-based text and 0-based page lists and touch no selection.
 */
#include "viewer/PdfPageSelection.h"

#include <QRegularExpression>

#include <algorithm>

void PdfPageSelection::reset(int pageCount)
{
    m_marks = QVector<bool>(std::max(0, pageCount), false);
    m_count = 0;
    m_anchor = -1;
}

bool PdfPageSelection::click(int page, Qt::KeyboardModifiers modifiers, bool multi)
{
    if (page < 0 || page >= m_marks.size())
        return false;
    const QVector<bool> before = m_marks;
    // With multi false both modifiers are dropped, so the click takes the plain branch and at most
    // one page stays marked.
    const bool ctrl = multi && modifiers.testFlag(Qt::ControlModifier);
    const bool shift = multi && modifiers.testFlag(Qt::ShiftModifier);

    // The anchor is not moved here: after a click on page 4, Shift on 7 marks 4 to 7, and Shift on
    // 2 then marks 2 to 4.
    if (shift && m_anchor >= 0) {
        // Shift extends from the anchor; with Ctrl too, the run is added.
        if (!ctrl) {
            std::fill(m_marks.begin(), m_marks.end(), false);
            m_count = 0;
        }
        const int lo = std::min(m_anchor, page), hi = std::max(m_anchor, page);
        for (int p = lo; p <= hi; ++p)
            set(p, true);
    } else if (ctrl) {
        set(page, !m_marks.at(page));
        m_anchor = page;
    } else {
        // Must be read before the fill wipes the marks.
        const bool onlyThis = m_count == 1 && m_marks.at(page);
        std::fill(m_marks.begin(), m_marks.end(), false);
        m_count = 0;
        if (!onlyThis)
            set(page, true);
        m_anchor = page;
    }
    return m_marks != before;
}

bool PdfPageSelection::clear()
{
    // Dropped even when nothing is marked, since a click that unmarks the last page leaves its
    // anchor behind.
    m_anchor = -1;
    if (m_count == 0)
        return false;
    std::fill(m_marks.begin(), m_marks.end(), false);
    m_count = 0;
    return true;
}

QList<int> PdfPageSelection::pages() const
{
    QList<int> out;
    for (int p = 0; p < m_marks.size(); ++p) {
        if (m_marks.at(p))
            out << p;
    }
    return out;
}

void PdfPageSelection::set(int page, bool on)
{
    // Keeps the count right when a run crosses pages already marked or a list names a page twice.
    if (m_marks.at(page) == on)
        return;
    m_marks[page] = on;
    m_count += on ? 1 : -1;
}

bool PdfPageSelection::select(const QList<int> &pages)
{
    const QVector<bool> before = m_marks;
    std::fill(m_marks.begin(), m_marks.end(), false);
    m_count = 0;
    for (int p : pages) {
        if (p >= 0 && p < m_marks.size())
            set(p, true);
    }
    m_anchor = pages.isEmpty() ? -1 : pages.constLast();
    return m_marks != before;
}

QList<int> PdfPageSelection::parseRanges(const QString &text, int pageCount, RangeError *error)
{
    auto failed = [error](RangeError why) {
        if (error)
            *error = why;
        return QList<int>();
    };
    // A run is "N", "N-M" or "N-"; runs are parted by commas, semicolons or
    // blanks. Dashes as word processors type them count as hyphens.
    static const QRegularExpression run(QStringLiteral("^(\\d+)(?:\\s*-\\s*(\\d*))?$"));
    QString t = text;
    t.replace(QChar(0x2013), QLatin1Char('-')).replace(QChar(0x2014), QLatin1Char('-'));
    // Must come before the split at blanks, or "5 - 7" would fall into three parts and the lone
    // hyphen would match no run.
    t.replace(QRegularExpression(QStringLiteral("\\s*-\\s*")), QStringLiteral("-"));
    const QStringList parts = t.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return failed(RangeError::Empty);
    QVector<bool> marked(std::max(0, pageCount), false);
    bool outside = false;
    for (const QString &part : parts) {
        const QRegularExpressionMatch m = run.match(part);
        if (!m.hasMatch())
            return failed(RangeError::NotPages);
        bool ok = false;
        qlonglong from = m.captured(1).toLongLong(&ok);
        if (!ok)
            return failed(RangeError::NotPages);
        qlonglong to = from;
        if (m.capturedLength(2) > 0) {
            to = m.captured(2).toLongLong(&ok);
            if (!ok)
                return failed(RangeError::NotPages);
        } else if (m.captured(0).contains(QLatin1Char('-'))) {
            to = pageCount;
        }
        // "9-" in a document of 6 pages gives 9 to 6, is swapped to 6 to 9 and so counts as
        // outside.
        if (from > to)
            std::swap(from, to);
        if (from < 1 || to > pageCount) {
            // Parsing goes on, so that a malformed part further along is reported as NotPages
            // rather than OutsideDocument.
            outside = true;
            continue;
        }
        for (qlonglong p = from; p <= to; ++p)
            marked[int(p - 1)] = true;
    }
    if (outside)
        return failed(RangeError::OutsideDocument);
    QList<int> out;
    for (int p = 0; p < marked.size(); ++p) {
        if (marked.at(p))
            out << p;
    }
    if (error)
        *error = RangeError::None;
    return out;
}

QString PdfPageSelection::rangesText(QList<int> pages)
{
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    QStringList runs;
    for (qsizetype i = 0; i < pages.size();) {
        qsizetype j = i;
        while (j + 1 < pages.size() && pages.at(j + 1) == pages.at(j) + 1)
            ++j;
        runs << (j > i ? QStringLiteral("%1-%2").arg(pages.at(i) + 1).arg(pages.at(j) + 1)
                       : QString::number(pages.at(i) + 1));
        i = j + 1;
    }
    return runs.join(QLatin1String(", "));
}
