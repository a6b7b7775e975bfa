// The fetch timer's timing: every store's own point of the interval (the
// same on every machine and run, spread over the interval, within it), the
// random part within a tenth of the interval, and the back-off after cycles
// that could not reach the server.

#include "base/PollTiming.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {
constexpr qint64 Minute = 60 * 1000;
// A whole quarter hour of the wall clock (2025-12-15 07:00 UTC).
constexpr qint64 Epoch = 1765782000000;

// The instant of the store's slot at or after t.
qint64 slotAtOrAfter(const PollTiming &t, qint64 at)
{
    qint64 phase = (at - t.offsetMs()) % t.intervalMs();
    if (phase < 0)
        phase += t.intervalMs();
    return phase == 0 ? at : at - phase + t.intervalMs();
}
} // namespace

class tst_PollTiming : public QObject
{
    Q_OBJECT

private slots:
    void offsetIsStable_data()
    {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("store");
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<qint64>("offset");
        // The same numbers on every machine and in every run: a hash seeded
        // per process would give others each time.
        QTest::newRow("store 1001") << "10001-20002-30003"
                                    << "1001" << 15 * Minute << qint64(629260);
        QTest::newRow("store 1002") << "10001-20002-30003"
                                    << "1002" << 15 * Minute << qint64(561980);
        QTest::newRow("ids not run together") << "A"
                                              << "BC" << 60 * Minute << qint64(2268059);
        QTest::newRow("no interval") << "A"
                                     << "BC" << qint64(0) << qint64(0);
    }
    void offsetIsStable()
    {
        QFETCH(QString, customer);
        QFETCH(QString, store);
        QFETCH(qint64, interval);
        QFETCH(qint64, offset);
        QCOMPARE(PollTiming::offsetFor(customer, store, interval), offset);
        // "AB"+"C" is another store than "A"+"BC".
        if (customer == QLatin1String("A"))
            QVERIFY(PollTiming::offsetFor(QStringLiteral("AB"), QStringLiteral("C"), interval) != offset ||
                    interval == 0);
    }

    // 10,000 stores of one chain: every tenth of the interval holds about a
    // tenth of them, and every offset lies inside the interval.
    void offsetsSpreadWithinInterval_data()
    {
        QTest::addColumn<qint64>("interval");
        QTest::newRow("15 min") << 15 * Minute;
        QTest::newRow("60 min") << 60 * Minute;
        QTest::newRow("1 min") << 1 * Minute;
    }
    void offsetsSpreadWithinInterval()
    {
        QFETCH(qint64, interval);
        const int stores = 10000;
        const int buckets = 10;
        QVector<int> count(buckets, 0);
        for (int i = 0; i < stores; ++i) {
            const qint64 o =
                PollTiming::offsetFor(QStringLiteral("10001-20002-30003"),
                                      QStringLiteral("S%1").arg(i, 5, 10, QLatin1Char('0')), interval);
            QVERIFY(o >= 0 && o < interval);
            ++count[int(o * buckets / interval)];
        }
        const double mean = double(stores) / buckets;
        for (int c : count) {
            QVERIFY2(c <= 1.2 * mean && c >= 0.8 * mean,
                     qPrintable(QStringLiteral("%1 of mean %2").arg(c).arg(mean)));
        }
    }

    // Every wait ends at the store's slot plus at most a tenth of the
    // interval, the first one within one interval and a bit from the start.
    void delaysAreBounded_data()
    {
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<qint64>("start"); // after the epoch
        QTest::newRow("15 min, on a whole minute") << 15 * Minute << qint64(0);
        QTest::newRow("15 min, odd start") << 15 * Minute << qint64(7 * Minute + 1234);
        QTest::newRow("71582 min (longest)") << 71582 * Minute << qint64(3 * Minute);
        QTest::newRow("1 min") << 1 * Minute << qint64(59999);
    }
    void delaysAreBounded()
    {
        QFETCH(qint64, interval);
        QFETCH(qint64, start);
        QRandomGenerator random(7);
        qint64 biggestJitter = 0;
        for (int store = 0; store < 50; ++store) {
            PollTiming t(QStringLiteral("10001-20002-30003"), QString::number(1000 + store), interval,
                         random);
            qint64 now = Epoch + start;
            const qint64 first = t.firstDelay(now);
            const qint64 slot = slotAtOrAfter(t, now + 1);
            QVERIFY(first >= slot - now);
            QVERIFY(first <= slot - now + interval / PollTiming::JitterDivisor);
            QVERIFY(first > 0 && first <= interval + interval / PollTiming::JitterDivisor);
            // Ten ticks in a row: each one slot later, never two in one slot.
            now += first;
            qint64 lastSlot = slot;
            for (int tick = 0; tick < 10; ++tick) {
                const qint64 wait = t.afterCycle(true, now);
                const qint64 next = slotAtOrAfter(t, now + interval / 2);
                QCOMPARE(next, lastSlot + interval);
                QVERIFY(now + wait >= next);
                biggestJitter = qMax(biggestJitter, now + wait - next);
                QVERIFY(now + wait - next <= interval / PollTiming::JitterDivisor);
                lastSlot = next;
                now += wait;
            }
        }
        // The random part is used, not left out.
        QVERIFY(biggestJitter > 0);
    }

    // Back-off: each outcome in turn (F: could not reach the server, R:
    // reached it) and the intervals the next automatic cycle waits after it.
    void backOffSequence_data()
    {
        QTest::addColumn<QString>("outcomes");
        QTest::addColumn<QList<int>>("waits");
        QTest::newRow("normal") << "RRR" << QList<int>{1, 1, 1};
        QTest::newRow("doubling up to four") << "FFFFF" << QList<int>{2, 4, 4, 4, 4};
        QTest::newRow("back to normal after one reached") << "FFFRF" << QList<int>{2, 4, 4, 1, 2};
        QTest::newRow("a single failure") << "RFRR" << QList<int>{1, 2, 1, 1};
    }
    void backOffSequence()
    {
        QFETCH(QString, outcomes);
        QFETCH(QList<int>, waits);
        const qint64 interval = 15 * Minute;
        QRandomGenerator random(3);
        PollTiming t(QStringLiteral("10001-20002-30003"), QStringLiteral("1001"), interval, random);
        // Each cycle ends 20 s after its slot.
        qint64 slot = slotAtOrAfter(t, Epoch);
        for (int i = 0; i < outcomes.size(); ++i) {
            const qint64 end = slot + 20000;
            const qint64 wait = t.afterCycle(outcomes.at(i) == QLatin1Char('R'), end);
            QCOMPARE(t.intervalsToWait(), waits.at(i));
            const qint64 expected = slot + waits.at(i) * interval;
            QVERIFY2(end + wait >= expected && end + wait <= expected + interval / PollTiming::JitterDivisor,
                     qPrintable(QStringLiteral("cycle %1: waited %2 ms").arg(i).arg(wait)));
            slot = expected;
        }
    }
};

QTEST_GUILESS_MAIN(tst_PollTiming)
#include "tst_polltiming.moc"
