#pragma once
// The folder of the per-installation files: the settings file, the log file,
// the track images and, usually, the deployment file. It is the program's own
// folder where that can be written (an unpacked archive, a build); an
// installed package's folder cannot be, so each user's data folder
// (QStandardPaths::AppLocalDataLocation) takes its place. --home DIR wins.

#include <QString>

namespace ProgramFolder {

// Where the deployment file of a package is looked for last.
inline const char *systemDeploymentFolder()
{
    return "/etc/lumivara-client";
}

// The folder for this run; made when it is the user's data folder.
QString choose(const QString &executableFolder, const QString &home);

// The folder whose Lumivara_Deploy.ini the run reads: folder when it holds
// one, else the executable's folder, else the system's; folder when none does.
QString deploymentFolder(const QString &folder, const QString &executableFolder,
                         const QString &systemFolder = QString::fromLatin1(systemDeploymentFolder()));

} // namespace ProgramFolder
