/*
 * Forms the masks by joining the store's values with fixed separators and one shared tail; the
 * AppState overload and groupMasks only hand their values on to the functions that do the joining.
 */
#include "store/DownloadMasks.h"

#include "base/AppState.h"

namespace DownloadMasks {

namespace {
const QLatin1String kTail("_*_.pdf");
}

QString trimTrailingBlanks(const QString &text)
{
    int n = text.size();
    // Everything up to 0x20 counts as blank, tabs included; text of nothing else ends up empty.
    while (n > 0 && text.at(n - 1).unicode() <= 0x20)
        --n;
    return text.left(n);
}

QStringList storeMasks(const QString &sort1, const QString &sort2, const QString &country,
                       const QString &storeId)
{
    const QString s1 = sort1.toLower();
    const QString s2 = sort2.toLower();
    const QString c = trimTrailingBlanks(country);
    const QLatin1String u("_");
    // With "A", "B1", "SE " and "77" the first mask is "!_a_b1_SE_*_.pdf" and the last
    // "77_!_!_SE_*_.pdf".
    return {
        QLatin1String("!_") + s1 + u + s2 + u + c + kTail,
        QLatin1String("!_!_") + s2 + u + c + kTail,
        QLatin1String("!_") + s1 + u + QLatin1String("!") + u + c + kTail,
        QLatin1String("!_!_!_") + c + kTail,
        storeId + QLatin1String("_!_!") + u + c + kTail,
    };
}

QStringList storeMasks(const AppState &state)
{
    return storeMasks(state.storeSort1, state.storeSort2, state.country, state.storeId);
}

QString groupMask(const QString &group, const QString &country)
{
    return group.toLower() + QLatin1String("_*_") + country + kTail;
}

QStringList groupMasks(const QStringList &groups, const QString &country)
{
    QStringList out;
    out.reserve(groups.size());
    for (const QString &g : groups)
        out.append(groupMask(g, country));
    return out;
}

} // namespace DownloadMasks
