/*
 * Draws publications as horizontal bars on a day grid that starts at the date given to setRows and
 * spans Days days. setRows filters and sorts the rows into m_rows; from then on a row's index
 * there fixes its vertical slot, and barRect turns that index and the row's dates into a
 * rectangle. Painting, clicks and tooltips all go through barRect, so what is drawn and what
 * reacts to the mouse agree.
 */
#include "ui/CampaignTimeline.h"

#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

CampaignTimeline::CampaignTimeline(QWidget *parent) : QWidget(parent)
{
    // Qt no longer clears the background before painting, so paintEvent has to fill the whole
    // dirty rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CampaignTimeline::setRows(const QVector<PublicationRow> &rows, const QDate &today)
{
    m_today = today;
    // Only what runs within the four weeks takes a line.
    m_rows.clear();
    const QDate last = today.addDays(Days);
    for (const PublicationRow &row : rows) {
        // Both ends are exclusive: with today 1 June, last is 29 June, so a row ending on 1 June
        // or starting on 29 June is dropped, while one starting on 28 June stays.
        if (row.startDay < last && row.endDay > today)
            m_rows.append(row);
    }
    // Upcoming and current in the order they start, so the picture reads top down.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const PublicationRow &a, const PublicationRow &b) {
        // The sort is stable, so rows with the same start day keep the order they were given in.
        return a.startDay < b.startDay;
    });
    // sizeHint grows with the number of rows, so the layout has to ask for it again.
    updateGeometry();
    update();
}

CampaignTimeline::State CampaignTimeline::stateOf(const PublicationRow &row)
{
    if (!row.printed)
        return State::NotPrinted;
    return row.changedSincePrinted ? State::ChangedSincePrinted : State::Printed;
}

QColor CampaignTimeline::colourOf(State state)
{
    switch (state) {
    case State::NotPrinted:
        return QColor(0x3b, 0x78, 0xd8); // blue: to be printed
    case State::Printed:
        return QColor(0x6f, 0xa8, 0x6f); // the list's green
    case State::ChangedSincePrinted:
        return QColor(0xe6, 0x8a, 0x00); // orange: print again
    }
    return Qt::gray;
}

QSize CampaignTimeline::sizeHint() const
{
    // With 3 rows the height is 22 + 3 * 22 + 4 = 92, and the width 28 * 20 + 8 = 568, which gives
    // each day 20 pixels.
    return QSize(Days * 20 + left() * 2, ScaleHeight + int(m_rows.size()) * (BarHeight + RowGap) + RowGap);
}

QSize CampaignTimeline::minimumSizeHint() const
{
    return QSize(Days * 8, ScaleHeight + BarHeight + RowGap * 2);
}

int CampaignTimeline::dayWidth() const
{
    // Whole pixels only: a width of 300 gives 292 / 28 = 10, and the 12 pixels left over stay
    // empty on the right. At least 1 keeps bars from vanishing in a very narrow widget.
    return qMax(1, (width() - left() * 2) / Days);
}

QRect CampaignTimeline::barRect(int index) const
{
    if (index < 0 || index >= m_rows.size() || !m_today.isValid())
        return {};
    const PublicationRow &row = m_rows.at(index);
    // A publication runs from its start day's midnight to its end day's.
    const qint64 from = qMax<qint64>(0, m_today.daysTo(row.startDay));
    // Both ends are clipped to the grid: a row that began 3 days ago and ends in 5 runs from 0 to
    // 5, five day widths.
    const qint64 to = qMin<qint64>(Days, m_today.daysTo(row.endDay));
    // A row that starts and ends on the same day can pass setRows and still has no length, so it
    // keeps its slot but gets no bar.
    if (to <= from)
        return {};
    const int w = dayWidth();
    const int y = ScaleHeight + index * (BarHeight + RowGap) + RowGap;
    return QRect(left() + int(from) * w, y, int(to - from) * w, BarHeight);
}

int CampaignTimeline::rowAt(const QPoint &point) const
{
    // A slot is the gap plus the bar below it: slot 0 covers y 22 to 43, its bar 26 to 43. A point
    // in the gap finds an index here and is turned down by barRect below.
    const int index = (point.y() - ScaleHeight) / (BarHeight + RowGap);
    // The test on y itself is needed because division rounds towards zero: y = 10 gives -12 / 22 =
    // 0, which would pass for the first row.
    if (point.y() < ScaleHeight || index < 0 || index >= m_rows.size())
        return -1;
    return barRect(index).contains(point) ? index : -1;
}

void CampaignTimeline::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect dirty = event->rect();
    p.fillRect(dirty, palette().base());
    const int w = dayWidth();
    const QLocale locale;

    // The scale: a tick a day, the date every week, today marked.
    p.setPen(palette().color(QPalette::Mid));
    for (int d = 0; d <= Days; ++d) {
        const int x = left() + d * w;
        if (x < dirty.left() - w || x > dirty.right() + w)
            continue;
        const bool week = d % 7 == 0;
        p.drawLine(x, ScaleHeight - (week ? 8 : 4), x, week ? height() : ScaleHeight);
        if (week && d < Days) {
            p.setPen(palette().color(QPalette::Text));
            p.drawText(QRect(x + 2, 0, 7 * w - 2, ScaleHeight - 8), Qt::AlignLeft | Qt::AlignVCenter,
                       locale.toString(m_today.addDays(d), QStringLiteral("d MMM")));
            p.setPen(palette().color(QPalette::Mid));
        }
    }
    // Column 0 is today, so the mark stands in the middle of the first column.
    const int todayX = left() + w / 2;
    p.setPen(QPen(QColor(0xc0, 0x20, 0x20), 2));
    p.drawLine(todayX, ScaleHeight - 6, todayX, height()); // below the dates, which stay readable

    // Only the rows in the dirty band are drawn.
    const int first = qMax(0, (dirty.top() - ScaleHeight) / (BarHeight + RowGap) - 1);
    // One row of slack on each side makes up for the rounding. Without rows this is -1 and the
    // loop does not run.
    const int last = qMin(int(m_rows.size()) - 1, (dirty.bottom() - ScaleHeight) / (BarHeight + RowGap) + 1);
    QFont small = font();
    small.setPixelSize(12);
    p.setFont(small);
    for (int i = first; i <= last; ++i) {
        const QRect bar = barRect(i);
        if (bar.isEmpty())
            continue;
        const PublicationRow &row = m_rows.at(i);
        const QColor colour = colourOf(stateOf(row));
        p.setPen(colour.darker(130));
        p.setBrush(colour);
        // The outline is drawn one pixel beyond the rectangle on the right and at the bottom; the
        // shrinking keeps it inside barRect.
        p.drawRoundedRect(bar.adjusted(0, 0, -1, -1), 3, 3);
        p.setPen(Qt::white);
        // The name inside the bar, or after it when the bar is too short for it.
        const QString name = row.name;
        const int textWidth = p.fontMetrics().horizontalAdvance(name) + 8;
        if (textWidth <= bar.width()) {
            p.drawText(bar.adjusted(4, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, name);
        } else {
            p.setPen(palette().color(QPalette::Text));
            QRect after(bar.right() + 4, bar.top(), width() - bar.right() - 6, bar.height());
            // With too little room on the right, the name's box moves to the left of the bar and
            // ends 4 pixels before it.
            if (after.width() < textWidth)
                after = QRect(bar.left() - textWidth, bar.top(), textWidth - 4, bar.height());
            p.drawText(after, Qt::AlignLeft | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(name, Qt::ElideRight, after.width()));
        }
    }
}

void CampaignTimeline::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const int i = rowAt(event->position().toPoint());
        if (i >= 0) {
            const PublicationRow &row = m_rows.at(i);
            // A row that is in both tabs opens in Aktuella.
            const int tab = (row.tabs & (1u << PublicationList::Aktuella)) ? PublicationList::Aktuella
                                                                           : PublicationList::Kommande;
            emit publicationClicked(row.fileName, tab);
            return;
        }
    }
    QWidget::mouseReleaseEvent(event);
}

QString CampaignTimeline::tipOf(const PublicationRow &row) const
{
    QString state;
    switch (stateOf(row)) {
    case State::NotPrinted:
        state = tr("Ej utskriven av denna butik");
        break;
    case State::Printed:
        state = tr("Utskriven av denna butik");
        break;
    case State::ChangedSincePrinted:
        state = tr("Ändrad sedan utskrift");
        break;
    }
    return row.name + QStringLiteral(": ") + row.start + QStringLiteral(" – ") + row.end + QLatin1Char('\n') +
           state;
}

bool CampaignTimeline::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int i = rowAt(help->pos());
        if (i >= 0)
            QToolTip::showText(help->globalPos(), tipOf(m_rows.at(i)), this, barRect(i));
        else
            QToolTip::hideText();
        // The event counts as handled off the bars too, where it takes down a tip still showing.
        return true;
    }
    return QWidget::event(event);
}

void CampaignTimeline::changeEvent(QEvent *event)
{
    // The week dates are formatted anew at each paint, so a repaint is all that a new language or
    // locale needs.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange)
        update();
    QWidget::changeEvent(event);
}
