#include "base/PollTiming.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QtEndian>

PollTiming::PollTiming(const QString &customerId, const QString &storeId, qint64 intervalMs,
                       QRandomGenerator &random)
    : m_intervalMs(qMax<qint64>(intervalMs, 1)), m_offsetMs(offsetFor(customerId, storeId, m_intervalMs)),
      m_random(random)
{
}

qint64 PollTiming::offsetFor(const QString &customerId, const QString &storeId, qint64 intervalMs)
{
    if (intervalMs <= 1)
        return 0;
    // qHash is seeded per process; a cryptographic hash is the same everywhere.
    // The separator keeps ("AB", "C") and ("A", "BC") apart.
    const QByteArray key = customerId.toUtf8() + '\0' + storeId.toUtf8();
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
    const quint64 value = qFromBigEndian<quint64>(digest.constData());
    return qint64(value % quint64(intervalMs));
}

int PollTiming::intervalsToWait() const
{
    int intervals = 1;
    for (int i = 0; i < m_failures && intervals < MaxBackOffIntervals; ++i)
        intervals *= 2;
    return qMin(intervals, MaxBackOffIntervals);
}

qint64 PollTiming::slotAfter(qint64 earliestMs) const
{
    // The first instant t > earliestMs with t = offset (mod interval).
    qint64 phase = (earliestMs - m_offsetMs) % m_intervalMs;
    if (phase < 0)
        phase += m_intervalMs;
    return earliestMs - phase + m_intervalMs;
}

qint64 PollTiming::jitter()
{
    const qint64 most = m_intervalMs / JitterDivisor;
    return most > 0 ? qint64(m_random.bounded(quint64(most) + 1)) : 0;
}

qint64 PollTiming::firstDelay(qint64 nowMs)
{
    return slotAfter(nowMs) - nowMs + jitter();
}

qint64 PollTiming::nextSlot(qint64 nowMs) const
{
    // Half an interval keeps a timer that fires a little early (or a cycle
    // that ends just before its slot) from polling twice in one slot.
    return slotAfter(nowMs + (intervalsToWait() - 1) * m_intervalMs + m_intervalMs / 2);
}

qint64 PollTiming::nextDelay(qint64 nowMs)
{
    return nextSlot(nowMs) - nowMs + jitter();
}

qint64 PollTiming::afterCycle(bool reached, qint64 nowMs)
{
    if (reached)
        m_failures = 0;
    else if (m_failures < 30)
        ++m_failures;
    return nextDelay(nowMs);
}
