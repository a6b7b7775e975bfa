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
// The new version is started from ROOT/current with the run's arguments.
// Before the link changes, the switch is recorded in ROOT/.update-switch
// (written atomically): the new release, the link's text before, and which
// runs hold it. The switch stays unconfirmed until the new version has run
// to its normal end once (confirmSwitch); every start looks at it first
// (settleSwitch), and a start that finds the new version's run gone without
// confirming (it crashed, or never started), or the installer gone before it
// started one, puts the link back and removes the new release: the version
// before is kept until then. A new version that ends or stays silent before
// its main window appears (it writes the marker named in LMV_UPDATE_STARTED)
// is stopped and undone by the installer at once. Anything refused leaves the
// installation as it was. Every outcome goes to the activity log and to
// WUPDATE.LOG in the program folder.
//
// install blocks the calling thread throughout; the window runs start on
// the engine and awaitStart, the wait for the new window, on a thread of its
// own, so the engine goes on meanwhile.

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
    static constexpr const char *SwitchRecordName = ".update-switch";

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

    // A new version started and not yet seen to reach its window.
    struct Launch
    {
        QString root;
        QString version;        // the new one
        QString currentVersion; // the one before
        QString release;        // the new one's folder, relative to root ("releases/2.1.0")
        QString previous;       // ROOT/current's text before; empty: there was no link
        QString marker;
        qint64 processId = 0;
    };

    // start, then awaitStart.
    static Result install(const AppContext &ctx, const UpdateControl &control, const Target &target,
                          const Timing &timing);
    // Fetches, checks and unpacks the new version, records and makes the
    // switch, and starts it: Started with *launch filled, or Refused or
    // RolledBack with the reason.
    static Result start(const AppContext &ctx, const UpdateControl &control, const Target &target,
                        const Timing &timing, Launch *launch);
    // Waits for the started version's main window (blocking, polling): Started
    // once it is up, RolledBack when it ends or stays silent.
    static Result awaitStart(const AppContext &ctx, const Launch &launch, const Timing &timing);

    // At every start, before anything else: an unconfirmed switch whose new
    // version's run is gone (or never came) is undone. Returns the program
    // this start must run instead (the version before), when the running
    // one was the version undone; empty otherwise. *reason says what was
    // done, when anything was.
    static QString settleSwitch(const QString &executableFolder, QString *reason = nullptr);
    // At the normal end of a run of the new version that showed its main
    // window: the switch is confirmed and the version before removed. True
    // when this run confirmed it.
    static bool confirmSwitch(const QString &executableFolder);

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

private:
    static Result rollBack(const AppContext &ctx, const Launch &launch, const QString &why);
};
