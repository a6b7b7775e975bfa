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
    const QFileInfo own(executableFolder);
    if (own.isDir() && own.isWritable())
        return QDir::cleanPath(own.absoluteFilePath());
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QDir().mkpath(data);
    return QDir::cleanPath(data);
}

QString deploymentFolder(const QString &folder, const QString &executableFolder, const QString &systemFolder)
{
    const QString name = QString::fromLatin1(Deployment::fileName);
    for (const QString &candidate : {folder, executableFolder, systemFolder}) {
        if (!candidate.isEmpty() && QFileInfo(QDir(candidate).filePath(name)).isFile())
            return candidate;
    }
    return folder;
}

} // namespace ProgramFolder
