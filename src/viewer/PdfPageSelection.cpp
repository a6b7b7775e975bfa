#include "viewer/PdfPageSelection.h"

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
    const bool ctrl = multi && modifiers.testFlag(Qt::ControlModifier);
    const bool shift = multi && modifiers.testFlag(Qt::ShiftModifier);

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
    if (m_marks.at(page) == on)
        return;
    m_marks[page] = on;
    m_count += on ? 1 : -1;
}
