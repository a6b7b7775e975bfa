#pragma once
// What the installation's fetch cycles have done, kept across runs for the
// health report (--status) and the support bundle: the last cycle (when, of
// which kind, whether it reached the server and succeeded, its counts), the
// last successful cycle, and how many cycles in a row could not reach the
// server. Every cycle (window or command line) updates it when it ends.
//
// A file of this program's own in the data folder, written atomically; a
// missing or unreadable one reads as "no cycle yet" and is rewritten by the
// next cycle.

#include <QDateTime>
#include <QString>

struct FetchRecord
{
    static constexpr const char *FileName = "LmvFetchState.json";

    QDateTime lastCycle;        // UTC; invalid: no cycle yet
    QString lastKind;           // "manual", "timer" or "installation"
    bool lastReached = false;   // the last cycle reached the server
    bool lastSucceeded = false; // ... and ended without a failed transfer or an error
    int lastFetched = 0, lastRemoved = 0, lastFailed = 0;
    QString lastFailure;   // why the last cycle failed; empty when it did not
    QDateTime lastSuccess; // UTC of the last successful cycle; invalid: none yet
    int failuresInRow = 0; // cycles in a row that could not reach the server

    static QString path(const QString &dataFolder);
    // The record in dataFolder; an empty one when there is none or it cannot be read.
    static FetchRecord load(const QString &dataFolder);
    // Writes it atomically; false and why when it cannot be written.
    bool save(const QString &dataFolder, QString *error = nullptr) const;
    // A cycle of kind ended at when.
    void add(const QDateTime &when, const QString &kind, bool reached, bool succeeded, int fetched,
             int removed, int failed, const QString &failure);
};
