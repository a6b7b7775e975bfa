/*
 * Builds the remote paths, file names and local paths the client uses, and lists the publications
 * of a local folder. Remote paths are plain joins of their parts. Local paths go through
 * safeEntry, which answers a refused name with an empty path; the functions built on it pass that
 * emptiness on, and the listing turns it into an empty list. Listing and ordering are separate
 * steps, so that a caller can filter first and sort only what it keeps.
 */
#include "store/ServerLayout.h"

#include "base/AppState.h"
#include "base/LocalPaths.h"
#include "store/DownloadMasks.h"

#include <QFile>
#include <cstring>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#else
#include <QDirIterator>
#endif

Q_LOGGING_CATEGORY(lcLayout, "lumivara.layout")

namespace ServerLayout {

namespace {

// Only a plain entry name may be joined below the folder meant for it.
QString safeEntry(const QString &folder, const QString &name)
{
    // An empty folder may come from an earlier refusal that was already logged, so it is passed on
    // without another warning.
    if (folder.isEmpty())
        return QString();
    if (!LocalPaths::isSafeName(name)) {
        qCWarning(lcLayout) << "refused local name" << name << "below" << folder;
        return QString();
    }
    return LocalPaths::resolve(folder, name);
}

// Calls found(name) for every entry of folder that is neither a folder nor
// a symbolic link. The directory read itself tells each entry's type on the
// usual file systems, so no entry is looked up by itself as QDirIterator
// does (most of its time for a folder of 10,000 publications).
template <typename Found> void forEachFile(const QString &folder, Found found)
{
#ifdef Q_OS_UNIX
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    while (const dirent *e = ::readdir(dir)) {
        unsigned char type = e->d_type;
        // Some file systems leave the type open; only then is the entry looked up by itself.
        // Without AT_SYMLINK_NOFOLLOW a link would report its target's type and slip past the test
        // below.
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // removed meanwhile
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
        }
        // This also drops "." and "..", which readdir returns as folders.
        if (type == DT_DIR || type == DT_LNK)
            continue;
        // As QFile::decodeName: Qt takes file names on Unix as UTF-8.
        found(QString::fromUtf8(e->d_name, qsizetype(std::strlen(e->d_name))));
    }
    ::closedir(dir);
#else
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    while (it.hasNext()) {
        it.next();
        found(it.fileName());
    }
#endif
}

} // namespace

QString customerFolder(const QString &cid)
{
    return QLatin1Char('/') + cid;
}

QString countryFolder(const QString &cid, const QString &country)
{
    // The country goes in unchanged here, while storeFolder trims it: "SE " with customer 1001
    // gives "1001/SE " here and "/1001/SE/" there. The two forms are not interchangeable.
    return cid + QLatin1Char('/') + country;
}

QString countryFolder(const AppState &state)
{
    return countryFolder(state.customerId, state.country);
}

QString storeFolder(const QString &cid, const QString &country)
{
    return QLatin1Char('/') + cid + QLatin1Char('/') + DownloadMasks::trimTrailingBlanks(country) +
           QLatin1Char('/');
}

QString registerFolder(const QString &ftpPath)
{
    // No separator is added, so ftpPath must bring its own final "/", as storeFolder's result
    // does: "/1001/SE/" becomes "/1001/SE/reg".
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
    // The store comes before the customer here, p_7_1001.txt for store 7 of customer 1001; the
    // track file names have them the other way round.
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
    // Differs from trackFileName in letter case alone, which matters on a server that tells case
    // apart.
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
    return safeEntry(dataFolder, QLatin1String("Pdf_") + cid);
}

QString publicationFolder(const AppState &state)
{
    return publicationFolder(state.dataFolder, state.customerId);
}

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
    // If the register folder was refused, its empty path makes localFile return an empty path as
    // well.
    return localFile(registerFolderLocal(state), printMarkFileName(state));
}

QStringList publicationFilesAsListed(const QString &folder)
{
    QStringList out;
    if (folder.isEmpty())
        return out;
    forEachFile(folder, [&out](QString name) {
        if (name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            out.append(std::move(name));
    });
    return out;
}

// name.toUpper(), without its cost for the usual name in Latin-1. Beyond
// it, and for the one letter that upper-cases to two ("ß" to "SS"), the
// full mapping.
QString folderOrderKey(const QString &name)
{
    // The buffer starts without content. Either the loop writes all its characters, or the
    // function leaves through toUpper() and drops it.
    QString key(name.size(), Qt::Uninitialized);
    const QChar *in = name.constData();
    QChar *out = key.data();
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = in[i].unicode();
        // Upper-casing decides where "_" falls: it is 0x5F, above "B" at 0x42 but below "b" at
        // 0x62. So "ab.pdf" sorts before "a_1.pdf", which a lower-case key would reverse.
        if (c < 0x80)
            out[i] = QChar(c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c);
        else if (c < 0x100 && c != 0xdf)
            out[i] = in[i].toUpper();
        else
            return name.toUpper();
    }
    return key;
}

QStringList publicationFiles(const QString &folder)
{
    QStringList out = publicationFilesAsListed(folder);
    // Names that differ only in case share a key; inFolderOrder then compares the names
    // themselves, so the order does not depend on how the folder was read.
    inFolderOrder(out, [](const QString &name) -> const QString & { return name; });
    return out;
}

void useStoreFolderWhenMissing(AppState &state)
{
    // A path already set is kept, so calling this again changes nothing. A blank country is
    // refused because storeFolder would trim it away and give "/1001//".
    if (state.publicationPath.isEmpty() && !state.customerId.isEmpty() && !state.country.trimmed().isEmpty())
        state.publicationPath = storeFolder(state.customerId, state.country);
}

} // namespace ServerLayout
