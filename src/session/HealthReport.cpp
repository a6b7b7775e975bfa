/*
 * Gathers the installation's state into one HealthReport and renders it as tab-separated text or
 * as JSON. collect() reads the fetch record, the publication folder, the print journal, the
 * pending marks and the disk, and derives the health value last, from the fields filled before it.
 * text() and json() only format those fields, so both forms of one report agree on the moment and
 * the verdict.
 */
#include "session/HealthReport.h"

#include "base/BuildInfo.h"
#include "base/LocalPaths.h"
#include "base/PollTiming.h"
#include "session/FetchRecord.h"
#include "session/PrintJournal.h"
#include "session/PrintMarks.h"
#include "store/PublicationList.h"
#include "store/PublicationName.h"
#include "store/ServerLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonValue>
#include <QRandomGenerator>
#include <QStorageInfo>

namespace {

// Nothing is sent from here: the marks' pending file is only read.
class NoTransport : public PrintMarkTransport
{
public:
    // The interface's pure virtual methods need bodies before PrintMarks can be constructed.
    // PrintMarks::pending() reads its file without calling the transport, so these answers are not
    // used here.
    Fetch download(const QString &, const QString &, const QString &, bool) override { return Fetch::Failed; }
    void upload(const QString &, const QString &, const QString &, bool) override {}
    qint64 remoteSize(const QString &) override { return -1; }
};

QString iso(const QDateTime &t)
{
    return t.isValid() ? t.toUTC().toString(Qt::ISODate) : QString();
}

// JSON readers get null for a missing time, where iso() alone would give an empty string.
QJsonValue isoOrNull(const QDateTime &t)
{
    return t.isValid() ? QJsonValue(iso(t)) : QJsonValue(QJsonValue::Null);
}

} // namespace

int HealthReport::pendingJournalEntries(const AppContext &ctx)
{
    // Entries are counted whether their row or only their mark still waits.
    return int(PrintJournal(ctx.state.dataFolder).read().entries.size());
}

HealthReport HealthReport::collect(const AppContext &ctx)
{
    const AppState &s = ctx.state;
    HealthReport r;
    // The clock is read once, so that the tabs, the next slot and the staleness check all judge by
    // the same moment.
    const QDateTime now = ctx.now();
    r.checkedAt = now.toUTC();
    r.productName = BuildInfo::productName();
    r.version = BuildInfo::version();
    r.commit = BuildInfo::commit();
    r.customerId = s.customerId;
    r.storeId = s.storeId;
    r.settingsFile = QDir::toNativeSeparators(s.settingsFilePath);
    r.dataFolder = QDir::toNativeSeparators(s.dataFolder);
    // Whole minutes, rounded down: 90000 ms gives 1.
    r.fetchIntervalMinutes = int(s.fetchIntervalMs / 60000u);

    const FetchRecord record = FetchRecord::load(s.dataFolder);
    r.hasLastCycle = record.lastCycle.isValid();
    if (r.hasLastCycle) {
        r.lastCycle = {record.lastCycle,   record.lastKind,    record.lastReached, record.lastSucceeded,
                       record.lastFetched, record.lastRemoved, record.lastFailed,  record.lastFailure};
    }
    r.lastSuccess = record.lastSuccess;
    r.failuresInRow = record.failuresInRow;

    // Without an interval or a customer there is no slot to compute, and nextPlanned stays
    // invalid.
    if (s.fetchIntervalMs != 0 && !s.customerId.isEmpty()) {
        // The slot the window's timer aims at; its random part comes on top.
        QRandomGenerator unused(1);
        // The default identity goes before the current one, each id on its own: a default customer
        // with no default store is combined with the current store.
        const QString customer = s.defaultCustomerId.isEmpty() ? s.customerId : s.defaultCustomerId;
        const QString store = s.defaultStoreId.isEmpty() ? s.storeId : s.defaultStoreId;
        PollTiming timing(customer, store, qint64(s.fetchIntervalMs), unused);
        // The failure count has to be set before nextSlot() is asked, since it is part of the
        // state the timing works from.
        timing.setFailures(record.failuresInRow);
        const qint64 from = r.hasLastCycle ? record.lastCycle.toMSecsSinceEpoch() : now.toMSecsSinceEpoch();
        // With no cycle to count from, the search starts one interval before now, and the loop
        // below moves a slot that is already past forward.
        qint64 next = r.hasLastCycle ? timing.nextSlot(from) : timing.nextSlot(from - timing.intervalMs());
        // A window that was not running missed its slots: the next one from now on.
        while (next < now.toMSecsSinceEpoch())
            next += timing.intervalMs();
        r.nextPlanned = QDateTime::fromMSecsSinceEpoch(next, Qt::UTC);
    }

    if (!s.customerId.isEmpty()) {
        const QStringList files = ServerLayout::publicationFiles(ServerLayout::publicationFolder(s));
        // The position in this array is the tab index given to PublicationList::build: 0 upcoming,
        // 1 current, 2 ended. The two orders must stay in step.
        int *counts[] = {&r.upcoming, &r.current, &r.ended};
        for (int tab = 0; tab < 3; ++tab)
            *counts[tab] = int(
                PublicationList::build(files, s.customerId, tab, QStringLiteral("*.*"), now, {}).rows.size());
        // PrintMarks takes a context it may change, and ctx is const here, so it works on a copy.
        AppContext copy = ctx;
        NoTransport none;
        r.pendingMarks = int(PrintMarks(copy, none).pending().size());
    }
    r.pendingJournal = pendingJournalEntries(ctx);

    // An empty data folder falls back to the program folder's volume. A volume that cannot be
    // determined gives -1, which text() prints as "unknown".
    const QStorageInfo volume(s.dataFolder.isEmpty() ? ctx.programFolder : s.dataFolder);
    r.freeDiskBytes = volume.isValid() ? volume.bytesAvailable() : -1;
    // QFileInfo reports size 0 for a file that does not exist, so a missing log reads as 0 bytes.
    r.logFileBytes =
        QFileInfo(LocalPaths::resolve(ctx.programFolder, QStringLiteral("Lumi2varaLog.txt"))).size();

    // The cast comes before the doubling, so the product is formed in 64 bits.
    const qint64 twoIntervals = 2 * qint64(s.fetchIntervalMs);
    // The first match wins, so the order is part of the result. A cycle that never reached the
    // server must be caught before the test for success, or it would be reported as a failed one.
    // The age test comes last: with a 60 minute interval, a success 130 minutes old is Stale and
    // one 110 minutes old is Healthy. Without an interval twoIntervals is 0 and age is not judged.
    if (s.customerId.isEmpty() || s.storeId.isEmpty())
        r.health = NotInstalled;
    else if (!r.hasLastCycle)
        r.health = Stale;
    else if (!r.lastCycle.reachedServer)
        r.health = Unreachable;
    else if (!r.lastCycle.succeeded)
        r.health = LastFailed;
    else if (twoIntervals > 0 && r.lastSuccess.msecsTo(now) > twoIntervals)
        r.health = Stale;
    else
        r.health = Healthy;
    return r;
}

// Stale leaves the switch and shares the final return, so a value outside the enumeration also
// reads as "stale". Without a default label, compilers can still warn when a new enumerator is not
// handled.
QString HealthReport::healthName(Health health)
{
    switch (health) {
    case Healthy:
        return QStringLiteral("ok");
    case LastFailed:
        return QStringLiteral("failed");
    case NotInstalled:
        return QStringLiteral("not-installed");
    case Unreachable:
        return QStringLiteral("unreachable");
    case Stale:
        break;
    }
    return QStringLiteral("stale");
}

QString HealthReport::text() const
{
    QStringList lines;
    auto add = [&](const char *name, const QString &value) {
        lines << QString::fromLatin1(name) + QLatin1Char('\t') + value;
    };
    // A missing time is spelled out as "none", so the line never ends in an empty value.
    auto when = [](const QDateTime &t) { return t.isValid() ? iso(t) : QStringLiteral("none"); };
    add("health", healthName(health) + QStringLiteral(" (exit %1)").arg(int(health)));
    add("checked", iso(checkedAt));
    add("program",
        productName + QLatin1Char(' ') + version + QStringLiteral(" (commit ") + commit + QLatin1Char(')'));
    add("customer", customerId);
    add("store", storeId);
    add("settings file", settingsFile);
    add("data folder", dataFolder);
    add("fetch interval", fetchIntervalMinutes == 0 ? QStringLiteral("none (on demand only)")
                                                    : QStringLiteral("%1 min").arg(fetchIntervalMinutes));
    if (hasLastCycle) {
        // The first arg() call fills %1 to %3 with the three strings; the chained calls then take
        // the lowest marker left, so the counts must follow in the order fetched, removed, failed
        // transfers.
        add("last cycle", QStringLiteral("%1 %2: %3, fetched %4, removed %5, failed transfers %6")
                              .arg(iso(lastCycle.time), lastCycle.kind,
                                   !lastCycle.reachedServer ? QStringLiteral("server not reached")
                                   : lastCycle.succeeded    ? QStringLiteral("succeeded")
                                                            : QStringLiteral("failed"))
                              .arg(lastCycle.fetched)
                              .arg(lastCycle.removed)
                              .arg(lastCycle.failedTransfers));
        // This line appears only when there is a failure text, so the number of lines varies
        // between reports.
        if (!lastCycle.failure.isEmpty())
            add("last failure", lastCycle.failure);
    } else {
        add("last cycle", QStringLiteral("none"));
    }
    add("last success", when(lastSuccess));
    add("failures in a row", QString::number(failuresInRow));
    add("next planned fetch", when(nextPlanned));
    add("publications",
        QStringLiteral("upcoming %1, current %2, ended %3").arg(upcoming).arg(current).arg(ended));
    add("pending marks", QString::number(pendingMarks));
    add("pending journal", QString::number(pendingJournal));
    add("free disk",
        freeDiskBytes < 0 ? QStringLiteral("unknown") : QStringLiteral("%1 bytes").arg(freeDiskBytes));
    add("log file", QStringLiteral("%1 bytes").arg(logFileBytes));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The top-level keys are present in every report. What is not there is null (lastCycle,
// lastSuccess, nextPlannedFetch), so a reader need not test for missing keys.
QJsonObject HealthReport::json() const
{
    QJsonObject o;
    o.insert(QLatin1String("schema"), SchemaVersion);
    o.insert(QLatin1String("health"), healthName(health));
    o.insert(QLatin1String("exitCode"), int(health));
    o.insert(QLatin1String("checkedAt"), iso(checkedAt));
    o.insert(QLatin1String("program"), QJsonObject{{QLatin1String("name"), productName},
                                                   {QLatin1String("version"), version},
                                                   {QLatin1String("commit"), commit}});
    o.insert(QLatin1String("identity"),
             QJsonObject{{QLatin1String("customerId"), customerId}, {QLatin1String("storeId"), storeId}});
    o.insert(QLatin1String("settingsFile"), settingsFile);
    o.insert(QLatin1String("dataFolder"), dataFolder);
    o.insert(QLatin1String("fetchIntervalMinutes"), fetchIntervalMinutes);
    if (hasLastCycle) {
        o.insert(QLatin1String("lastCycle"),
                 QJsonObject{{QLatin1String("time"), iso(lastCycle.time)},
                             {QLatin1String("kind"), lastCycle.kind},
                             {QLatin1String("reachedServer"), lastCycle.reachedServer},
                             {QLatin1String("succeeded"), lastCycle.succeeded},
                             {QLatin1String("fetched"), lastCycle.fetched},
                             {QLatin1String("removed"), lastCycle.removed},
                             {QLatin1String("failedTransfers"), lastCycle.failedTransfers},
                             {QLatin1String("failure"), lastCycle.failure}});
    } else {
        o.insert(QLatin1String("lastCycle"), QJsonValue(QJsonValue::Null));
    }
    o.insert(QLatin1String("lastSuccess"), isoOrNull(lastSuccess));
    o.insert(QLatin1String("failuresInRow"), failuresInRow);
    o.insert(QLatin1String("nextPlannedFetch"), isoOrNull(nextPlanned));
    o.insert(QLatin1String("publications"), QJsonObject{{QLatin1String("upcoming"), upcoming},
                                                        {QLatin1String("current"), current},
                                                        {QLatin1String("ended"), ended}});
    o.insert(QLatin1String("pendingMarks"), pendingMarks);
    o.insert(QLatin1String("pendingJournal"), pendingJournal);
    // JSON numbers are doubles, which hold byte counts exactly up to 2^53. Unknown disk space
    // stays -1 here, where the text form has a word for it.
    o.insert(QLatin1String("freeDiskBytes"), double(freeDiskBytes));
    o.insert(QLatin1String("logFileBytes"), double(logFileBytes));
    return o;
}
