/*
 * Decides whether removals found in a cycle go ahead, wait for a later cycle or are put to a
 * person.
 */
#include "store/RemovalGuard.h"

namespace RemovalGuard {

Decision decide(const Situation &s)
{
    Decision d;
    const int count = s.found.names().size();
    if (count == 0)
        return d; // nothing to remove, and no hold left
    // Of 10 local publications, 5 removals pass (10 > 10 is false) and 6 are held; of 100, 21 are
    // held by the second test.
    d.mass = count * 2 > s.localCount || count > MassRemoval;
    if (!d.mass)
        return d;
    const bool same = s.held.sameAs(s.found);
    d.record = s.found;
    if (same) {
        // Keeping the first time lets the wait add up over cycles instead of starting again.
        d.record.since = s.held.since;
        d.record.declined = s.held.declined;
    }
    if (s.manual && s.canAsk) {
        d.record.declined = false;
        d.verdict = Verdict::Ask;
        return d;
    }
    const qint64 waitMs = qMax<qint64>(s.fetchIntervalMs, MinWaitMs);
    if (same && !s.held.declined && (s.manual || s.held.since.msecsTo(s.found.since) >= waitMs)) {
        d.confirmed = true;
        d.record = RemovalHold();
        return d;
    }
    d.verdict = Verdict::Hold;
    return d;
}

} // namespace RemovalGuard
