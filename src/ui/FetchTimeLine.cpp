/*
 * Keeps the latest cycle result and the next due time, and turns them into one line of text. Each
 * update stores its value and then refresh() rebuilds the whole line from the members, so the two
 * kinds of update may come in any order, and a language change needs no new data.
 */
#include "ui/FetchTimeLine.h"

#include <QEvent>

FetchTimeLine::FetchTimeLine(std::function<QDateTime()> now, QWidget *parent)
    : QLabel(parent), m_now(std::move(now))
{
    setObjectName(QStringLiteral("fetchTimeLine"));
    setTextFormat(Qt::PlainText);
    refresh();
}

void FetchTimeLine::cycleEnded(const QDateTime &when, const FetchCycle::Result &result)
{
    m_lastRun = when;
    m_last = result;
    refresh();
}

void FetchTimeLine::nextDue(const QDateTime &when)
{
    m_next = when;
    refresh();
}

void FetchTimeLine::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::LanguageChange)
        refresh();
    QLabel::changeEvent(e);
}

QString FetchTimeLine::timeText(const QDateTime &when) const
{
    // Calling an empty std::function would throw, so the system clock stands in.
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTime();
    // At 00:10, a run from 23:50 the evening before is shown with its date.
    return when.date() == now.date() ? when.toString(QStringLiteral("HH:mm"))
                                     : when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

void FetchTimeLine::refresh()
{
    QString last;
    // The first match wins: 3 fetched and 2 failed transfers show only the 2 failures.
    if (!m_last) {
        last = tr("Ingen hämtning ännu");
    } else if (!m_last->error.isEmpty()) {
        // Ended by an error (its box told which): no success, and not the
        // server's doing either.
        last = tr("Senast %1: avbröts av ett fel").arg(timeText(m_lastRun));
    } else if (!m_last->serverReached) {
        last = tr("Senast %1: servern svarade inte").arg(timeText(m_lastRun));
    } else if (m_last->failedTransfers > 0) {
        last = tr("Senast %1: %2 misslyckades").arg(timeText(m_lastRun)).arg(m_last->failedTransfers);
    } else {
        last = tr("Senast %1: %2 nya, %3 borttagna")
                   .arg(timeText(m_lastRun))
                   .arg(m_last->fetched.size())
                   .arg(m_last->removed.size());
    }
    // A default-constructed QDateTime is invalid, so this reads as manual only until nextDue()
    // brings a valid time.
    const QString next =
        m_next.isValid() ? tr("nästa %1").arg(timeText(m_next)) : tr("Endast manuell hämtning");
    setText(last + QStringLiteral(" \u00b7 ") + next);
    setAccessibleDescription(
        tr("När den senaste hämtningen av PDF filer gjordes, hur den gick och när nästa görs"));
}
