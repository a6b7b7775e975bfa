#pragma once
// When the fetch timer's automatic cycles run. A chain runs thousands of
// stores against one server, so no two stores should poll at the same minute
// and a failing server should not be tried at full pace by all of them:
//
// - every store polls at its own point within the interval (its slot),
//   derived from its identity, the same point every day for an interval that
//   divides a day; plus a small random part, at most a tenth of the interval;
// - after a cycle that could not reach the server, the next waits two, then
//   four intervals (and stays at four), still at the store's own slot;
//   after a cycle that reached it, the normal interval again.
//
// The interval itself stays what the settings say. Pure arithmetic over
// milliseconds since the epoch (UTC), so the window's timer, the command line
// and the chain simulation all use this one piece.

#include <QString>
#include <QtGlobal>

class QRandomGenerator;

class PollTiming
{
public:
    // The longest wait, in intervals, after cycles that failed one after another.
    static constexpr int MaxBackOffIntervals = 4;
    // The random part is at most intervalMs / JitterDivisor.
    static constexpr int JitterDivisor = 10;

    // random: the source of the random part; it must outlive this object.
    PollTiming(const QString &customerId, const QString &storeId, qint64 intervalMs,
               QRandomGenerator &random);

    // The store's fixed point within the interval, in [0, intervalMs): from a
    // hash of the identity that is the same on every machine and every run.
    static qint64 offsetFor(const QString &customerId, const QString &storeId, qint64 intervalMs);

    qint64 intervalMs() const { return m_intervalMs; }
    qint64 offsetMs() const { return m_offsetMs; }
    // Cycles that could not reach the server, one after another.
    int failures() const { return m_failures; }
    // Taken over from an earlier run (the health report's view).
    void setFailures(int failures) { m_failures = qMax(0, failures); }
    // How many intervals the next automatic cycle waits at least (1, 2 or 4).
    int intervalsToWait() const;
    // The store's slot the next automatic cycle after nowMs goes to (at least
    // half an interval away, the back-off as it stands), without the random
    // part: the cycle runs at most intervalMs / JitterDivisor after it.
    qint64 nextSlot(qint64 nowMs) const;

    // The wait from nowMs to the first automatic cycle: the store's next slot
    // and the random part.
    qint64 firstDelay(qint64 nowMs);
    // A cycle (automatic or not) ended at nowMs; reached: it reached the
    // server. The wait to the next automatic cycle.
    qint64 afterCycle(bool reached, qint64 nowMs);
    // The wait from nowMs to the next automatic cycle when the last one did
    // not run (skipped) or its outcome is not known yet: the next slot at
    // least half an interval away, with the back-off as it stands.
    qint64 nextDelay(qint64 nowMs);

private:
    qint64 slotAfter(qint64 earliestMs) const;
    qint64 jitter();

    qint64 m_intervalMs;
    qint64 m_offsetMs;
    QRandomGenerator &m_random;
    int m_failures = 0;
};
