/*
 * Picks the unprinted publications that start soon and announces them at most once per local
 * calendar day. Each new list and each timer tick lead to check, which compares today with the day
 * last reminded of and calls remind only when they differ. That fixes the names, updates the
 * label, may show a desktop notice and emits the result. Later resizes and language changes only
 * reword those names.
 */
#include "ui/TodoReminder.h"

#include "base/AppContext.h"
#include "ui/DesktopNotice.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace {

// The day is looked at this often, so a window left open over midnight
// reminds on the new day without waiting for a list.
constexpr int CheckIntervalMs = 10 * 60 * 1000;

} // namespace

TodoReminder::TodoReminder(AppContext &ctx, QLabel *label, QWidget *window, DesktopNotice *notice,
                           QObject *parent)
    : QObject(parent), m_ctx(ctx), m_label(label), m_window(window), m_notice(notice),
      m_timer(new QTimer(this))
{
    // The timer is set up but not started; the first list starts it, since there is nothing to
    // remind of before.
    m_timer->setInterval(CheckIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &TodoReminder::check);
    if (m_label)
        m_label->installEventFilter(this);
    if (m_window)
        m_window->installEventFilter(this);
}

// A second list on the same day replaces the rows, and so what due returns, but the label keeps
// the names of that day's reminder.
void TodoReminder::take(const QVector<PublicationRow> &ahead)
{
    m_ahead = ahead;
    m_haveList = true;
    if (!m_timer->isActive())
        m_timer->start();
    check();
}

void TodoReminder::check()
{
    if (!m_haveList)
        return;
    const QDate today = m_ctx.now().toLocalTime().date();
    if (m_day == today)
        return;
    // Noted before reminding, so a slot that calls check again returns at once. Until the first
    // reminder the day is invalid and differs from any date.
    m_day = today;
    remind();
}

QStringList TodoReminder::due() const
{
    const QDate today = m_ctx.now().toLocalTime().date();
    QVector<PublicationRow> rows;
    for (const PublicationRow &row : m_ahead) {
        // Counted from today, not from the day the list was read.
        const qint64 days = today.daysTo(row.startDay);
        if (!row.printed && days >= 0 && days <= PublicationList::SoonDays && today < row.endDay)
            rows.append(row);
    }
    // The stable sort keeps the list's order among publications that start on the same day.
    std::stable_sort(rows.begin(), rows.end(), [](const PublicationRow &a, const PublicationRow &b) {
        return a.startDay < b.startDay;
    });
    QStringList names;
    for (const PublicationRow &row : rows) {
        // A name found in several rows is listed once, at its earliest start.
        if (!names.contains(row.name))
            names << row.name;
    }
    return names;
}

QString TodoReminder::noticeTitle()
{
    return tr("Att sätta upp");
}

QString TodoReminder::wholeTextFor(const QStringList &names)
{
    return tr("Startar inom %1 dagar och är ej utskrivna: %2")
        .arg(PublicationList::SoonDays)
        .arg(names.join(QStringLiteral(", ")));
}

// The signal goes out even when no names are due, so listeners also learn of an empty day.
void TodoReminder::remind()
{
    m_names = due();
    m_whole = m_names.isEmpty() ? QString() : wholeTextFor(m_names);
    retranslate();
    bool noticeShown = false;
    if (!m_names.isEmpty() && m_window && m_window->isMinimized() && m_notice)
        noticeShown = m_notice->show(noticeTitle(), m_whole);
    emit reminded(m_names, noticeShown);
}

QString TodoReminder::shownText() const
{
    return m_label ? m_label->text() : m_whole;
}

void TodoReminder::retranslate()
{
    if (!m_names.isEmpty())
        m_whole = wholeTextFor(m_names);
    if (!m_label)
        return;
    if (m_names.isEmpty()) {
        m_label->clear();
        m_label->setToolTip(QString());
        return;
    }
    // As many names as the status bar has room for, the rest counted: the
    // line is shortened, never cut off; the tool tip names them all.
    const QFontMetrics fm(m_label->font());
    // Four pixels are kept free; 600 stands in while the label has no width yet.
    const int room = m_label->width() > 0 ? m_label->width() - 4 : 600;
    QString text = m_whole;
    // Names are dropped from the end until the line fits. With A, B and C it tries all three, then
    // "A, B" and 1 more, then "A" and 2 more; if that is still too wide, or a single name is, only
    // the count is given below.
    for (int shown = int(m_names.size()) - 1; shown >= 1 && fm.horizontalAdvance(text) > room; --shown) {
        text = tr("Startar inom %1 dagar och är ej utskrivna: %2 och %3 till")
                   .arg(PublicationList::SoonDays)
                   .arg(QStringList(m_names.mid(0, shown)).join(QStringLiteral(", ")))
                   .arg(m_names.size() - shown);
    }
    if (fm.horizontalAdvance(text) > room)
        text = tr("Ej utskrivna som startar inom %1 dagar: %2")
                   .arg(PublicationList::SoonDays)
                   .arg(m_names.size());
    m_label->setText(text);
    m_label->setToolTip(m_whole);
}

// Both events are passed on to the base class, so label and window still handle them.
bool TodoReminder::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_label && event->type() == QEvent::Resize) ||
        (watched == m_window && event->type() == QEvent::LanguageChange))
        retranslate();
    return QObject::eventFilter(watched, event);
}
