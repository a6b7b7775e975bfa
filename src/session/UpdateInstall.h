#pragma once
// Installing a version the update check found newer. The control file's
// signature has been checked by then; here the archive it names is fetched
// from the update server, its size and SHA-256 compared with the control
// file's, and it is unpacked into a folder of its own beside the installed
// versions (see ProgramFolder for the layout):
//
//   ROOT/releases/<version>/   the new version, the archive's one top folder
//   ROOT/current               a link to the version in use, replaced with rename(2)
//
// The new version is started from ROOT/current with the run's arguments. The
// previous one stays until the new one reports that its main window is up (it
// writes the marker named in LMV_UPDATE_STARTED); a new version that ends or
// stays silent before that is stopped, the link is put back and the new
// folder removed. Anything refused leaves the installation as it was. Every
// outcome goes to the activity log and to WUPDATE.LOG in the program folder.
//
// Blocks the calling thread throughout: the window runs it on the engine.

#include "base/AppContext.h"
#include "session/UpdateCheck.h"
#include "session/UpdateControl.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class UpdateInstall
{
    Q_DECLARE_TR_FUNCTIONS(UpdateInstall)

public:
    static constexpr const char *LogName = "WUPDATE.LOG";
    static constexpr const char *MarkerVariable = "LMV_UPDATE_STARTED";
    static constexpr const char *ProgramName = "lumivara-client";

    enum class Outcome { Started, Refused, RolledBack };
    struct Result
    {
        Outcome outcome = Outcome::Refused;
        QString reason;       // for the logs
        QString release;      // the new version's folder, when started
        qint64 processId = 0; // of the new version, when started
    };

    struct Timing
    {
        int openTimeoutMs = 30000;
        int commandTimeoutMs = 120000;
        int startTimeoutMs = 120000; // for the new version to reach its main window
        int pollMs = 100;
    };

    struct Target
    {
        QString root;           // ProgramFolder::installationRoot; empty: not ours to change
        QString currentVersion; // of the running program
        QStringList arguments;  // the run's, given to the new version
    };

    // UpdateCheck::check with its outcome logged.
    static UpdateCheck::Result check(const AppContext &ctx, const QString &currentVersion,
                                     const UpdateCheck::Timing &timing);

    static Result install(const AppContext &ctx, const UpdateControl &control, const Target &target,
                          const Timing &timing);

    // The steps on their own.
    // True when the file at path has exactly size bytes and this SHA-256.
    static bool verifyFile(const QString &path, qint64 size, const QByteArray &sha256, QString *error);
    // Unpacks a .tar.gz into folder (made when missing). Refuses the whole
    // archive, with the offending name, when an entry is absolute, has a
    // ".." part, is a link leading out of folder, or is not a file, folder
    // or link; what was unpacked is then removed again.
    static bool unpack(const QString &archive, const QString &folder, QString *error);

    // A line to the activity log and to WUPDATE.LOG in the program folder.
    static void log(const AppContext &ctx, const QString &line);

    // Called by a version that has reached its main window: writes the
    // marker its installer waits for, when it was started by one.
    static void reportStarted();

    // ROOT/current's program when the running one is another (an older copy
    // started by its old path); empty otherwise.
    static QString currentProgram(const QString &executableFolder);
};
