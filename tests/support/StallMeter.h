#pragma once
// The longest stall of the event loop of the thread it lives on (the
// window's, in the benchmarks): a timer ticks every few milliseconds, and
// whatever a tick comes later than that is time the loop could not answer.
//
//   StallMeter meter;
//   meter.start();
//   ... meter.reset(); do something; wait for its result ...
//   printf("%lld ms", meter.longest());

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

class StallMeter : public QObject
{
public:
    explicit StallMeter(int intervalMs = 5) : m_interval(intervalMs)
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(intervalMs);
        connect(&m_tick, &QTimer::timeout, this, [this] {
            m_longest = std::max(m_longest, m_sinceTick.restart() - m_interval);
        });
    }

    void start()
    {
        reset();
        m_tick.start();
    }
    void stop()
    {
        m_longest = longest();
        m_tick.stop();
    }
    // Forgets what was measured so far; measures from now.
    void reset()
    {
        m_longest = 0;
        m_sinceTick.start();
    }
    // The longest stall since start() or reset(), in ms, up to now: a stall
    // still going on counts as far as it has come.
    qint64 longest() const
    {
        const qint64 open = m_tick.isActive() ? m_sinceTick.elapsed() - m_interval : 0;
        return std::max<qint64>({m_longest, open, 0});
    }

private:
    int m_interval;
    QTimer m_tick;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};
