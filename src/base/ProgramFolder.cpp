/*
 * Works out, from the executable's folder and the file system, where a run keeps its files, where
 * versions may be installed and where the deployment file lies. Both the choice of folder and the
 * installation root consult releaseRoot before they consider the executable's own folder.
 */
#include "base/ProgramFolder.h"

#include "base/Deployment.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ProgramFolder {

QString choose(const QString &executableFolder, const QString &home)
{
    if (!home.isEmpty())
        return QDir::cleanPath(QFileInfo(home).absoluteFilePath());
    const QString root = releaseRoot(executableFolder);
    if (!root.isEmpty() && QFileInfo(root).isWritable())
        return root;
    const QFileInfo own(executableFolder);
    if (own.isDir() && own.isWritable())
        return QDir::cleanPath(own.absoluteFilePath());
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(data);
    return QDir::cleanPath(data);
}

QString releaseRoot(const QString &executableFolder)
{
    // Cleaning drops a trailing slash, which would make fileName() empty. For
    // /opt/x/releases/2.1.0/bin the two steps up give /opt/x/releases, and the result is /opt/x;
    // the version's name is not checked.
    const QString bin = QDir::cleanPath(QFileInfo(executableFolder).absoluteFilePath());
    const QFileInfo binInfo(bin);
    const QFileInfo release(binInfo.path());
    const QFileInfo releases(release.path());
    if (binInfo.fileName() != QLatin1String("bin") ||
        releases.fileName() != QLatin1String(releasesFolderName()))
        return {};
    return QDir::cleanPath(releases.path());
}

QString installationRoot(const QString &executableFolder)
{
    QString root = releaseRoot(executableFolder);
    if (root.isEmpty())
        root = QDir::cleanPath(QFileInfo(executableFolder).absoluteFilePath());
    const QFileInfo info(root);
    if (isBuildFolder(executableFolder))
        return {};
    // The slash in "/usr/" keeps a folder such as /usrdata from counting as part of /usr.
    if (root == QLatin1String("/usr") || root.startsWith(QLatin1String("/usr/")) || !info.isDir() ||
        !info.isWritable())
        return {};
    return root;
}

bool isBuildFolder(const QString &executableFolder)
{
    return QFileInfo(QDir(executableFolder).filePath(QStringLiteral("CMakeCache.txt"))).isFile();
}

QString deploymentFolder(const QString &folder, const QString &executableFolder, const QString &systemFolder)
{
    const QString name = QString::fromLatin1(Deployment::fileName);
    for (const QString &candidate : {folder, executableFolder, systemFolder}) {
        // An empty candidate is skipped, since QDir takes an empty path as the current directory.
        if (!candidate.isEmpty() && QFileInfo(QDir(candidate).filePath(name)).isFile())
            return candidate;
    }
    return folder;
}

} // namespace ProgramFolder
