#pragma once
// The line below the list on the fetch cycles: when the last one ran and how
// it went, and when the next automatic one is due ("Senast 10:20: 3 nya,
// 0 borttagna · nästa 10:50"). Told by the fetch
// controller; it follows a switch of language.

#include "session/FetchCycle.h"

#include <QDateTime>
#include <QLabel>
#include <functional>
#include <optional>

class FetchTimeLine : public QLabel
{
    Q_OBJECT
public:
    // now: the time of day, for showing today's times without the date.
    FetchTimeLine(std::function<QDateTime()> now, QWidget *parent = nullptr);

    void cycleEnded(const QDateTime &when, const FetchCycle::Result &result);
    // The next automatic cycle; invalid: none is due (manual fetching only).
    void nextDue(const QDateTime &when);

protected:
    void changeEvent(QEvent *e) override;

private:
    void refresh();
    QString timeText(const QDateTime &when) const;

    std::function<QDateTime()> m_now;
    QDateTime m_lastRun;
    std::optional<FetchCycle::Result> m_last;
    QDateTime m_next;
};
