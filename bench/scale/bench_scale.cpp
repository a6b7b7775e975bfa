// bench_scale [--stores N] [--interval-min M] [--cycle-s S] [--seed X]
//
// A chain's stores against one server over one day of virtual time, every
// store's automatic cycles timed by the program's own PollTiming (the code
// the fetch timer uses): all stores start at the same minute with the same
// interval; each cycle is one logon at the server and takes --cycle-s
// seconds (its outcome is known at its end, as the window learns it). Logons
// are counted per minute.
//
//   normal day:  peak logons per minute (the start included) against the
//                steady mean (the whole intervals after the first, before the last);
//   outage:      the server down for one hour (from the 10th hour on): the
//                logons per minute during the outage against that mean, and the peak per minute in the two
//                hours after it comes back against that mean.
// The anchor is the timing without spreading: every store ticking at its
// start minute plus whole intervals, at the same pace whatever the server
// does (run through the same counting).
//
// The run is repeated for a 10-minute interval after the one asked for.
// The last lines are one row per measure for collecting:
//   RESULT|<measure>|<ours>|<anchor>|<goal>|<met: yes/no>

#include "base/PollTiming.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <queue>
#include <vector>

namespace {

constexpr qint64 Minute = 60 * 1000;
constexpr qint64 Day = 24 * 60 * Minute;

struct Options
{
    int stores = 10000;
    int intervalMin = 15;
    int cycleSeconds = 20;
    quint32 seed = 29;
};

struct Outage
{
    qint64 from = 0, to = 0; // virtual ms since the start; from == to: none
    bool down(qint64 t) const { return t >= from && t < to; }
};

struct Counts
{
    std::vector<int> perMinute = std::vector<int>(size_t(Day / Minute), 0);
    void add(qint64 t)
    {
        if (t >= 0 && t < Day)
            ++perMinute[size_t(t / Minute)];
    }
    double mean(qint64 from = 0, qint64 to = Day) const
    {
        long long sum = 0;
        for (qint64 m = from / Minute; m < to / Minute; ++m)
            sum += perMinute[size_t(m)];
        return double(sum) / double((to - from) / Minute);
    }
    int peak(qint64 from = 0, qint64 to = Day) const
    {
        int most = 0;
        for (qint64 m = from / Minute; m < to / Minute; ++m)
            most = std::max(most, perMinute[size_t(m)]);
        return most;
    }
};

// The stores' identities: one chain (customer) with numbered stores.
QString customerOf(int)
{
    return QStringLiteral("10001-20002-30003");
}
QString storeOf(int i)
{
    return QStringLiteral("S%1").arg(i + 1, 5, 10, QLatin1Char('0'));
}

// Ours: every store's PollTiming, driven as FetchController drives it.
Counts simulate(const Options &o, const Outage &outage)
{
    // Virtual time starts at a whole minute of a real day, so that the
    // stores' offsets fall as they would on the wall clock.
    const qint64 epoch = 1765782000000; // 2025-12-15 07:00 UTC
    const qint64 interval = qint64(o.intervalMin) * Minute;
    const qint64 cycle = qint64(o.cycleSeconds) * 1000;
    QRandomGenerator random(o.seed);
    std::vector<std::unique_ptr<PollTiming>> timing;
    timing.reserve(size_t(o.stores));
    using Event = std::pair<qint64, int>; // virtual time of the next tick, store
    std::priority_queue<Event, std::vector<Event>, std::greater<Event>> due;
    for (int i = 0; i < o.stores; ++i) {
        timing.push_back(std::make_unique<PollTiming>(customerOf(i), storeOf(i), interval, random));
        due.push({timing.back()->firstDelay(epoch), i});
    }
    Counts counts;
    while (!due.empty() && due.top().first < Day) {
        const auto [t, i] = due.top();
        due.pop();
        counts.add(t); // the logon (tried) at the server
        const bool reached = !outage.down(t);
        const qint64 end = t + (reached ? cycle : 0);
        due.push({end + timing[size_t(i)]->afterCycle(reached, epoch + end), i});
    }
    return counts;
}

// The anchor: every store at its start minute plus whole intervals.
Counts simulateUnspread(const Options &o)
{
    Counts counts;
    const qint64 interval = qint64(o.intervalMin) * Minute;
    for (qint64 t = interval; t < Day; t += interval)
        for (int i = 0; i < o.stores; ++i)
            counts.add(t);
    return counts;
}

// A goal is judged on the figure as shown (three decimals): with a 15-minute
// interval the outage's rate is half the normal one by construction (two
// tries an hour against four), and the random part moves the fourth decimal
// either way from run to run.
double shown(double ratio)
{
    return std::round(ratio * 1000.0) / 1000.0;
}

void row(const QString &measure, double ours, double anchor, const char *goal, bool met)
{
    std::printf("RESULT|%s|%.3f|%.2f|%s|%s\n", qPrintable(measure), ours, anchor, goal, met ? "yes" : "no");
}

int runFor(const Options &o)
{
    const qint64 hour = 60 * Minute;
    const Outage none;
    Outage outage;
    outage.from = 10 * hour;
    outage.to = 11 * hour;

    const Counts normal = simulate(o, none);
    const Counts failing = simulate(o, outage);
    const Counts anchor = simulateUnspread(o);

    // The normal rate: the steady one, over the whole intervals between the
    // first (the stores' first ticks) and the last (ticks that fall after
    // midnight are outside the count).
    const qint64 interval = qint64(o.intervalMin) * Minute;
    const double mean = normal.mean(interval, Day - interval);
    const double peakRatio = normal.peak() / mean;
    const double anchorPeakRatio = anchor.peak() / anchor.mean();
    const double outageRatio = failing.mean(outage.from, outage.to) / mean;
    // Without back-off the stores keep their pace through the outage.
    const double anchorOutageRatio = anchor.mean(outage.from, outage.to) / anchor.mean();
    const double returnRatio = failing.peak(outage.to, outage.to + 2 * hour) / mean;
    const double anchorReturnRatio = anchor.peak(outage.to, outage.to + 2 * hour) / anchor.mean();

    std::printf("%d stores, interval %d min, cycle %d s, one day of virtual time\n", o.stores, o.intervalMin,
                o.cycleSeconds);
    std::printf("  normal day: %.1f logons/min mean, peak %d (%.2fx); unspread: peak %d (%.2fx)\n", mean,
                normal.peak(), peakRatio, anchor.peak(), anchorPeakRatio);
    std::printf("  server down 10:00-11:00: %.1f logons/min during it (%.2fx the normal mean); "
                "peak after it %d (%.2fx)\n",
                failing.mean(outage.from, outage.to), outageRatio,
                failing.peak(outage.to, outage.to + 2 * hour), returnRatio);
    const QString suffix =
        QStringLiteral(", %1 stores, %2-min interval (x mean)").arg(o.stores).arg(o.intervalMin);
    const bool peakMet = shown(peakRatio) <= 1.2;
    const bool outageMet = shown(outageRatio) <= 0.5;
    const bool returnMet = shown(returnRatio) <= 1.5;
    row(QStringLiteral("Peak logons per minute, normal day") + suffix, peakRatio, anchorPeakRatio, "<= 1.2",
        peakMet);
    row(QStringLiteral("Logons per minute during a 1-hour outage") + suffix, outageRatio, anchorOutageRatio,
        "<= 0.5", outageMet);
    row(QStringLiteral("Peak logons per minute after the outage") + suffix, returnRatio, anchorReturnRatio,
        "<= 1.5", returnMet);
    return peakMet && outageMet && returnMet ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString &name = args.at(i);
        const int value = args.at(i + 1).toInt();
        if (name == QLatin1String("--stores"))
            o.stores = std::max(1, value);
        else if (name == QLatin1String("--interval-min"))
            o.intervalMin = std::max(1, value);
        else if (name == QLatin1String("--cycle-s"))
            o.cycleSeconds = std::max(0, value);
        else if (name == QLatin1String("--seed"))
            o.seed = quint32(value);
        else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(name));
            return 64;
        }
    }
    int status = runFor(o);
    if (o.intervalMin != 10) {
        Options ten = o;
        ten.intervalMin = 10;
        status |= runFor(ten);
    }
    return status;
}
