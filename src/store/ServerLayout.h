#pragma once
// Where things live on the publication server and on the local disk.
// Remote paths are relative to the folder the server shows after logon and
// use "/". Local folders are found without regard to letter case
// (LocalPaths::resolve), so "Pdf_1001", "pdf_1001" and "PDF_1001" are one.
// Ids come from settings, track files and the database: a local name built
// from them that would leave its folder is refused (empty path) and logged.

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <utility>
#include <vector>

struct AppState;

Q_DECLARE_LOGGING_CATEGORY(lcLayout)

namespace ServerLayout {

// ---- remote ----
// "/" + cid: the customer's folder (track image, country folders).
QString customerFolder(const QString &cid);
// cid + "/" + country, the country code as read from the store record.
QString countryFolder(const QString &cid, const QString &country);
QString countryFolder(const AppState &state);
// "/" + cid + "/" + country without trailing blanks + "/", the form kept in publicationPath.
QString storeFolder(const QString &cid, const QString &country);
// A run started with an identity but no stored store folder (two arguments,
// no settings file) takes the verified store's folder for this run, so that
// print marks and tracks go to the store's register folder, not to "/reg".
void useStoreFolderWhenMissing(AppState &state);
// publicationPath + "reg": the register folder as downloads name it.
QString registerFolder(const QString &ftpPath);
// publicationPath + "reg/": the register folder as uploads and size checks name it.
QString registerUploadFolder(const QString &ftpPath);
// "client_help/"
QString helpFolder();

// ---- file names ----
QString printMarkFileName(const QString &storeId, const QString &cid); // p_<sid>_<cid>.txt
QString printMarkFileName(const AppState &state);
QString trackFileName(const QString &cid, const QString &storeId);       // AddTrack_<cid>_<sid>.txt
QString trackUploadFileName(const QString &cid, const QString &storeId); // addtrack_<cid>_<sid>.txt
QString trackImageName(const QString &cid);                              // track_<cid>.wmf
QString groupListFileName(const QString &cid);                           // grouplist_<cid>.txt
QString helpDocumentName(const QString &country);                        // Lumivara_Client_<c>.pdf
QString oldStoreFileName(const QString &cid);                            // store_<cid>.txt
QString oldCustomerFileName();                                           // Kundreg.txt

// ---- local ----
// dataFolder + "Pdf_" + cid, existing entry in any letter case preferred.
QString publicationFolder(const QString &dataFolder, const QString &cid);
QString publicationFolder(const AppState &state);
// dataFolder + "reg_" + cid
QString registerFolder(const QString &dataFolder, const QString &cid);
QString registerFolderLocal(const AppState &state);
// dataFolder + "Help"
QString helpFolderLocal(const QString &dataFolder);
// programFolder + "track_" + cid + ".wmf"
QString trackImagePath(const QString &programFolder, const QString &cid);
// folder + name, resolved without regard to case; empty when the folder is
// empty or the name is not a plain entry name.
QString localFile(const QString &folder, const QString &name);
// register folder + print-mark file name.
QString printMarkPath(const AppState &state);

// The publications lying in a local folder: entries matching "*.pdf" in any
// letter case, hidden ones included; folders and symbolic links are not
// publications. Sorted as the usual Windows file system returns them
// (ascending by the upper-cased name), so every platform lists alike.
// A missing folder gives an empty list.
QStringList publicationFiles(const QString &folder);
// The same in the order the folder gives them, for a caller that keeps a few
// and puts those in that order itself (inFolderOrder).
QStringList publicationFilesAsListed(const QString &folder);
// publicationFiles' order: by this key, then by the name itself.
QString folderOrderKey(const QString &name);

// Sorts items in publicationFiles' order of their file names (nameOf gives
// an item's, as a const reference).
template <typename T, typename NameOf> void inFolderOrder(QList<T> &items, NameOf nameOf)
{
    std::vector<std::pair<QString, qsizetype>> keys; // key, index
    keys.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        keys.emplace_back(folderOrderKey(nameOf(items.at(i))), i);
    std::sort(keys.begin(), keys.end(), [&](const auto &a, const auto &b) {
        if (a.first != b.first)
            return a.first < b.first;
        return nameOf(items.at(a.second)) < nameOf(items.at(b.second));
    });
    QList<T> sorted;
    sorted.reserve(items.size());
    for (const auto &k : keys)
        sorted.append(std::move(items[k.second]));
    items = std::move(sorted);
}

} // namespace ServerLayout
