/*
 * Sorts local publications into those a server listing names, whose spelling is noted, and those
 * it leaves out. A missing, doubtful or wholly unrelated listing sets stop and yields no
 * candidates for removal.
 */
#include "store/RemovalEvidence.h"

#include <QSet>

namespace RemovalEvidence {

Result compare(const QStringList &local, const Listing &listing)
{
    Result r;
    if (local.isEmpty())
        return r;
    if (!listing.listed) {
        r.stop = QStringLiteral("no listing (%1)").arg(listing.why);
        return r;
    }
    if (!listing.doubt.isEmpty()) {
        r.stop = QStringLiteral("the listing is not complete (%1)").arg(listing.doubt);
        return r;
    }
    QSet<QString> localNames;
    for (const QString &name : local)
        localNames.insert(name.toLower());
    QSet<QString> onServer;
    for (const QString &name : listing.names) {
        onServer.insert(name.toCaseFolded());
        // If the listing holds two spellings of one local name, the later one replaces the
        // earlier.
        if (localNames.contains(name.toLower()))
            r.spelling.insert(name.toLower(), name);
    }
    for (const QString &name : local) {
        if (!onServer.contains(name.toCaseFolded()))
            r.notListed.append(name);
    }
    // With three local names, three unlisted ones stop the removal, while two are reported in
    // notListed.
    if (r.notListed.size() == local.size()) {
        // A listing of another folder, or an empty one: it says nothing of ours.
        r.stop = QStringLiteral("the listing names none of the %1 local publications").arg(local.size());
        r.notListed.clear();
    }
    return r;
}

} // namespace RemovalEvidence
