#pragma once
// The installation's state at a glance, for a chain's monitoring and the
// help desk (--status, --status --json, the support bundle): identity,
// version, the last fetch cycle and the last successful one, the next
// planned automatic cycle, publications per tab, marks and journal entries
// not yet on the server, free disk space and the activity log's size.
//
// Read from what lies on the disk only (settings, data folder, the fetch
// record, the log file): it needs neither the database nor the server.

#include "base/AppContext.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

class HealthReport
{
public:
    // The exit codes of --status, each named by "health" in the JSON form.
    enum Health {
        Healthy = 0, // "ok": the last cycle succeeded within two intervals
        LastFailed =
            1, // "failed": the last cycle reached the server, but a transfer failed or an error ended it
        NotInstalled = 2, // "not-installed": the settings name no customer and store
        Unreachable = 3,  // "unreachable": the last cycle could not reach the server
        Stale = 4,        // "stale": no cycle yet, or the last success is older than two intervals
    };
    static constexpr int SchemaVersion = 1;

    struct Cycle
    {
        QDateTime time; // UTC
        QString kind;   // "manual", "timer", "installation"
        bool reachedServer = false;
        bool succeeded = false;
        int fetched = 0, removed = 0, failedTransfers = 0;
        QString failure;
    };

    QDateTime checkedAt; // UTC
    QString productName, version, commit;
    QString customerId, storeId;
    QString settingsFile, dataFolder;
    int fetchIntervalMinutes = 0;
    bool hasLastCycle = false;
    Cycle lastCycle;
    QDateTime lastSuccess; // UTC; invalid: none
    int failuresInRow = 0;
    QDateTime nextPlanned; // UTC; invalid: no timer
    int upcoming = 0, current = 0, ended = 0;
    int pendingMarks = 0;
    int pendingJournal = 0;
    qint64 freeDiskBytes = -1; // -1: unknown
    qint64 logFileBytes = 0;
    Health health = Stale;

    // ctx: the settings read (SettingsFile) and the clock to judge by.
    static HealthReport collect(const AppContext &ctx);

    // Print records kept locally and not yet sent: the print journal's
    // entries (PrintJournal, "print-journal.txt" in the data folder). The
    // one place that counts them; 0 until the journal is part of this build.
    static int pendingJournalEntries(const AppContext &ctx);

    static QString healthName(Health health);
    // One "name<TAB>value" line per item.
    QString text() const;
    // One object; the schema is in the README.
    QJsonObject json() const;
};
