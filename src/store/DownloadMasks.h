#pragma once
// The file name masks a store fetches its publications with, built from the
// store's own values. Masks and names are compared in lower case by the
// transfer; "*" and "?" are wildcards, everything else stands for itself.

#include <QString>
#include <QStringList>

struct AppState;

namespace DownloadMasks {

// Masks 1 to 5, in the order they are fetched:
//   1 "!_" s1 "_" s2 "_" c "_*_.pdf"     first and second sort value
//   2 "!_!_" s2 "_" c "_*_.pdf"          second sort value
//   3 "!_" s1 "_!_" c "_*_.pdf"          first sort value
//   4 "!_!_!_" c "_*_.pdf"               every store of the country
//   5 sid "_!_!_" c "_*_.pdf"            this store alone
// s1, s2 in lower case; c the country code without trailing blanks; sid as held.
QStringList storeMasks(const QString &sort1, const QString &sort2, const QString &country,
                       const QString &storeId);
QStringList storeMasks(const AppState &state);

// g "_*_" k "_*_.pdf": the group name in lower case, the country code as held
// (trailing blanks kept).
QString groupMask(const QString &group, const QString &country);
QStringList groupMasks(const QStringList &groups, const QString &country);

// The country code with trailing blanks (and control characters) removed.
QString trimTrailingBlanks(const QString &text);

} // namespace DownloadMasks
