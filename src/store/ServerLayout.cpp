/*
 * Builds the remote paths, file names and local paths used for a customer, a store and a country,
 * and lists the publications in a local folder. Remote paths and file names are plain
 * concatenation with no checks. Local paths pass through safeEntry, which joins a name to its
 * folder or returns an empty string, so callers must treat an empty path as a refusal. The
 * overloads that take an AppState only pick out its fields and forward them.
 */
#include "store/ServerLayout.h"

#include "base/AppState.h"
#include "base/LocalPaths.h"
#include "store/DownloadMasks.h"

#include <QDirIterator>
#include <algorithm>
#include <vector>

Q_LOGGING_CATEGORY(lcLayout, "lumivara.layout")

namespace ServerLayout {

namespace {

// Only a plain entry name may be joined below the folder meant for it.
QString safeEntry(const QString &folder, const QString &name)
{
    // An empty folder is refused without a log line; only a bad name is logged.
    if (folder.isEmpty())
        return QString();
    if (!LocalPaths::isSafeName(name)) {
        qCWarning(lcLayout) << "refused local name" << name << "below" << folder;
        return QString();
    }
    return LocalPaths::resolve(folder, name);
}

} // namespace

QString customerFolder(const QString &cid)
{
    return QLatin1Char('/') + cid;
}

QString countryFolder(const QString &cid, const QString &country)
{
    // There is no leading "/" here, unlike customerFolder and storeFolder, and the country is used
    // untrimmed.
    return cid + QLatin1Char('/') + country;
}

QString countryFolder(const AppState &state)
{
    return countryFolder(state.customerId, state.country);
}

QString storeFolder(const QString &cid, const QString &country)
{
    // Customer "1001" and country "XX" give "/1001/XX/". The final "/" matters, because the
    // register folder functions append to this path directly.
    return QLatin1Char('/') + cid + QLatin1Char('/') + DownloadMasks::trimTrailingBlanks(country) +
           QLatin1Char('/');
}

QString registerFolder(const QString &ftpPath)
{
    // No separator is added, so ftpPath must end in "/": "/1001/XX/" gives "/1001/XX/reg". An
    // empty ftpPath gives just "reg".
    return ftpPath + QLatin1String("reg");
}

QString registerUploadFolder(const QString &ftpPath)
{
    return ftpPath + QLatin1String("reg/");
}

QString helpFolder()
{
    return QStringLiteral("client_help/");
}

QString printMarkFileName(const QString &storeId, const QString &cid)
{
    // The store id comes first here, while the track file names put the customer id first.
    return QLatin1String("p_") + storeId + QLatin1Char('_') + cid + QLatin1String(".txt");
}

QString printMarkFileName(const AppState &state)
{
    return printMarkFileName(state.storeId, state.customerId);
}

QString trackFileName(const QString &cid, const QString &storeId)
{
    return QLatin1String("AddTrack_") + cid + QLatin1Char('_') + storeId + QLatin1String(".txt");
}

QString trackUploadFileName(const QString &cid, const QString &storeId)
{
    // Differs from trackFileName only in letter case, so the two cannot be swapped on a server
    // that tells case apart.
    return QLatin1String("addtrack_") + cid + QLatin1Char('_') + storeId + QLatin1String(".txt");
}

QString trackImageName(const QString &cid)
{
    return QLatin1String("track_") + cid + QLatin1String(".wmf");
}

QString groupListFileName(const QString &cid)
{
    return QLatin1String("grouplist_") + cid + QLatin1String(".txt");
}

QString helpDocumentName(const QString &country)
{
    return QLatin1String("Lumivara_Client_") + country + QLatin1String(".pdf");
}

QString oldStoreFileName(const QString &cid)
{
    return QLatin1String("store_") + cid + QLatin1String(".txt");
}

QString oldCustomerFileName()
{
    return QStringLiteral("Kundreg.txt");
}

QString publicationFolder(const QString &dataFolder, const QString &cid)
{
    // The check covers the whole name, prefix included, so a customer id that would make it unsafe
    // gives an empty path.
    return safeEntry(dataFolder, QLatin1String("Pdf_") + cid);
}

QString publicationFolder(const AppState &state)
{
    return publicationFolder(state.dataFolder, state.customerId);
}

// Only the second argument separates this local folder from the remote registerFolder that takes a
// single path.
QString registerFolder(const QString &dataFolder, const QString &cid)
{
    return safeEntry(dataFolder, QLatin1String("reg_") + cid);
}

QString registerFolderLocal(const AppState &state)
{
    return registerFolder(state.dataFolder, state.customerId);
}

QString helpFolderLocal(const QString &dataFolder)
{
    return safeEntry(dataFolder, QStringLiteral("Help"));
}

QString trackImagePath(const QString &programFolder, const QString &cid)
{
    return safeEntry(programFolder, trackImageName(cid));
}

QString localFile(const QString &folder, const QString &name)
{
    return safeEntry(folder, name);
}

QString printMarkPath(const AppState &state)
{
    // If the register folder was refused, its empty path makes localFile return an empty path too,
    // so no file name without a folder comes out.
    return localFile(registerFolderLocal(state), printMarkFileName(state));
}

QStringList publicationFiles(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    // The suffix is tested here rather than by a name filter: a third of the time.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    // The upper-cased key is made once per name instead of at every comparison of the sort.
    std::vector<std::pair<QString, QString>> keyed; // upper-cased name, name
    while (it.hasNext()) {
        it.next();
        QString name = it.fileName();
        // Moving name in the same call as toUpper works because emplace_back takes both by
        // reference: the upper-cased copy exists before name is moved from.
        if (name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            keyed.emplace_back(name.toUpper(), std::move(name));
    }
    // Pairs compare by key and then by name, so "A.pdf" and "a.pdf", which share a key, still have
    // a fixed order.
    std::sort(keyed.begin(), keyed.end());
    QStringList out;
    out.reserve(int(keyed.size()));
    for (auto &k : keyed)
        out.append(std::move(k.second));
    return out;
}

void useStoreFolderWhenMissing(AppState &state)
{
    // A path that is already set is never replaced. Both ids are needed, as a blank one would
    // leave an empty part in the path.
    if (state.publicationPath.isEmpty() && !state.customerId.isEmpty() && !state.country.trimmed().isEmpty())
        state.publicationPath = storeFolder(state.customerId, state.country);
}

} // namespace ServerLayout
