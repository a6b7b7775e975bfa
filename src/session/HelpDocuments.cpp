/*
 * Fetches the help document for the store's country and finds the help to open for the interface
 * language, on the disk or online. makeFolder() provides a folder, fetch() downloads into the
 * folder it is given, and localDocument() later looks the document up. fetch() names the file by
 * the stored country, localDocument() by the language code, so the two meet when these are equal.
 */
#include "session/HelpDocuments.h"

#include "base/AppContext.h"
#include "base/LmvError.h"
#include "base/LocalPaths.h"
#include "ftp/FtpTransferService.h"
#include "store/ServerLayout.h"

#include <QFileInfo>
#include <QUrl>

QString HelpDocuments::languageCode(const QString &languageName)
{
    return languageName == QLatin1String("Swedish") ? QStringLiteral("0046") : QStringLiteral("0044");
}

QString HelpDocuments::makeFolder(const AppState &state)
{
    const QString folder = LocalPaths::ensureFolder(state.dataFolder, QStringLiteral("Help"));
    if (folder.isEmpty())
        throw LmvError(tr("Kan inte skapa katalog:") +
                       LocalPaths::join(state.dataFolder, QStringLiteral("Help")));
    return folder;
}

void HelpDocuments::fetch(AppContext &ctx, FtpTransferService &transfer, const QString &folder)
{
    const QString name = ServerLayout::helpDocumentName(ctx.state.country);
    if (!LocalPaths::isSafeName(name))
        return; // a country that cannot name a local file
    transfer.download(name, folder, ServerLayout::helpFolder(), false);
}

QString HelpDocuments::localDocument(const AppState &state, const QString &languageName)
{
    const QString folder = ServerLayout::helpFolderLocal(state.dataFolder);
    if (folder.isEmpty())
        return {};
    const QString file =
        ServerLayout::localFile(folder, ServerLayout::helpDocumentName(languageCode(languageName)));
    // A folder that happens to bear the document's name does not count as a document.
    return !file.isEmpty() && QFileInfo(file).isFile() ? file : QString();
}

QString HelpDocuments::onlineAddress(const AppState &state, const QString &languageName,
                                     const QString &fallback)
{
    if (state.helpUrlPath.isEmpty() || state.helpUrlFile.isEmpty())
        return fallback;
    // With the path "help", the file ".html" and Swedish the result is "help_0046.html".
    return state.helpUrlPath + QLatin1Char('_') + languageCode(languageName) + state.helpUrlFile;
}

bool HelpDocuments::mayOpen(const QString &address)
{
    // Strict parsing makes a malformed address invalid, where the tolerant mode would try to mend
    // it.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}
