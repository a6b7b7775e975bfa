#pragma once
// The guard against removing many publications on one cycle's word: what a
// cycle does with the removals it found, given what an earlier cycle held.

#include "store/RemovalHold.h"

#include <QtGlobal>

namespace RemovalGuard {

// More removals than this in one cycle are held, whatever the folder holds.
constexpr int MassRemoval = 20;
// A timer cycle confirms a hold only this long after it was made, at least.
constexpr qint64 MinWaitMs = 60 * 1000;

enum class Verdict {
    Remove, // remove found's names now
    Hold,   // remove nothing; record is the hold to keep
    Ask     // a person decides: yes removes, no keeps record with declined set
};

struct Situation
{
    int localCount = 0;  // publications in the folder
    RemovalHold found;   // what this cycle would remove (since = now)
    RemovalHold held;    // what an earlier cycle held, or empty
    bool manual = false; // a manual fetch (the button, --sync)
    bool canAsk = false; // someone can answer a question now
    qint64 fetchIntervalMs = 0;
};

struct Decision
{
    Verdict verdict = Verdict::Remove;
    RemovalHold record;     // the hold to keep afterwards (empty: none)
    bool mass = false;      // more than half, or more than MassRemoval
    bool confirmed = false; // a later cycle found the same
};

Decision decide(const Situation &s);

} // namespace RemovalGuard
