#pragma once
// The folder of the per-installation files: the settings file, the log file,
// the track images and, usually, the deployment file. It is the program's own
// folder where that can be written (an unpacked archive, a build); an
// installed package's folder cannot be, so each user's data folder
// (QStandardPaths::AppLocalDataLocation) takes its place. --home DIR wins.
//
// An installation that updates itself keeps each version in a folder of its
// own and the per-installation files above them, in its root:
//
//   ROOT/                       Lumivara_Store.ini, Lumivara_Deploy.ini, logs, track images
//   ROOT/current -> releases/2.1.0
//   ROOT/releases/2.1.0/bin/lumivara-client
//
// A program run from ROOT/releases/<version>/bin has ROOT as its folder.

#include <QString>

namespace ProgramFolder {

// Where the deployment file of a package is looked for last.
inline const char *systemDeploymentFolder()
{
    return "/etc/lumivara-client";
}

inline const char *releasesFolderName()
{
    return "releases";
}
inline const char *currentLinkName()
{
    return "current";
}

// The folder for this run; made when it is the user's data folder.
QString choose(const QString &executableFolder, const QString &home);

// ROOT when executableFolder is ROOT/releases/<version>/bin, else empty.
QString releaseRoot(const QString &executableFolder);

// Where versions are installed by the program itself: the release root, or
// the executable's folder when the program can write it; empty for an
// installation it must not change (a package's, anything under /usr, a
// build folder).
QString installationRoot(const QString &executableFolder);

// A folder the program was built in (CMake's cache beside it): a developer's
// program, which an update must not turn into an installation.
bool isBuildFolder(const QString &executableFolder);

// The folder whose Lumivara_Deploy.ini the run reads: folder when it holds
// one, else the executable's folder, else the system's; folder when none does.
QString deploymentFolder(const QString &folder, const QString &executableFolder,
                         const QString &systemFolder = QString::fromLatin1(systemDeploymentFolder()));

} // namespace ProgramFolder
