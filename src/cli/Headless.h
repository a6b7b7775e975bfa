#pragma once
// The command-line modes for scheduled tasks and diagnosis. They run without
// a window or a display, with the same classes as the window:
//
//   lumivara-client --sync [CID STOREID] [--track CID,STOREID | --all-tracks]
//       signs in as the first activation does, runs one manual fetch cycle,
//       prints "fetched<TAB>name" / "removed<TAB>name" per file, the logons
//       and FTP commands of the run so far ("server<TAB>logons N<TAB>
//       commands M"; the whole run is one logon) and a summary.
//       --track: for that track of the installation's track file, as a switch
//       in the window makes it; --all-tracks: the installation's own track
//       first, then the tracks of the file (each CID,STOREID once, at most
//       MaxTracksPerRun of them), a summary naming each ("summary<TAB>
//       CID,STOREID<TAB>..."), the exit code the worst of them.
//   lumivara-client --list [upcoming|current|ended] [--todo] [--kind K] [--track CID,STOREID]
//       the rows the tab shows: name, start, end, printed (yes/no), file name,
//       changed since printed (yes/no), starts in days, ends in days.
//       --todo: only what needs doing (PublicationRow::needsDoing), of the
//       upcoming and current tabs unless a tab is named.
//       Before anything else it sends the print journal (prints saved while
//       the service could not be reached): "journal<TAB>sent N<TAB>left M".
//   lumivara-client --journal
//       the print records that wait to be sent, one a line, oldest first.
//   lumivara-client --search WORDS...
//       file<TAB>page<TAB>context for every page of the local publications
//       that holds the words (the text index brought up to date first).
//   lumivara-client --status [--json]
//       the installation's health from what lies on the disk (HealthReport);
//       the exit code is its health. --support-bundle FILE writes the help
//       desk's zip (SupportBundle). Neither asks a server or writes the log.
//   lumivara-client --explain FILE
//       the name's nine fields, the mask that selects it (or why none does),
//       whether it is listed for the customer, the track it belongs to and
//       the tab it is in today.
//
// Each takes --home DIR (handled by main), writes the activity log as the
// window does and never writes the settings file. A store password is asked
// on the terminal; without one the store is refused.

#include <QString>
#include <QStringList>
#include <cstdio>

class Clock;

namespace Headless {

enum ExitCode {
    Ok = 0,
    TransferFailed = 1, // some transfer failed, or another error ended the run
    Refused = 2,        // no installation, store inactive or unknown, store password refused
    Unreachable = 3,    // the database or the publication server cannot be reached at all
    NothingFound = 4,   // --search: no local publication holds the words
    Usage = 64
};

// --all-tracks fetches at most this many tracks of the track file in one run
// (the installation's own track not counted); the rest are named in the log.
// Each costs a database sign-in and a logon, so a track file of thousands of
// lines cannot make one run log on thousands of times.
constexpr int MaxTracksPerRun = 50;

// The command line's usage, the window's start included.
QString usage();

// The command line read before any application object exists (so that a
// wrong one is said without a display): --home and its folder taken off,
// --version and --help found, whether one of the modes is asked. The window's
// arguments are checked here too (the identity, Qt's own options); a mode's
// are checked by run().
struct CommandLine
{
    QString home;         // the folder of --home; empty when not given
    QStringList rest;     // the other arguments, in order
    bool version = false; // --version
    bool help = false;    // --help or -h
    bool mode = false;    // one of the modes (--sync, --list, --status, ...)
    QStringList identity; // the window's arguments other than options: CID STOREID for this run
    QString error;        // a usage error (exit Usage); empty when none
};
CommandLine readCommandLine(const QStringList &args);

// Says a usage error on err with the usage; returns Usage.
int usageError(const QString &error, FILE *err = stderr);

// Runs the mode named in args (program name and --home already taken off)
// with programFolder as the program folder. Needs a QCoreApplication.
// The deployment file is looked for in programFolder, then in executableFolder
// and the system's folder (ProgramFolder::deploymentFolder). clock: the
// time the run works with (tests); the system's when null.
int run(const QStringList &args, const QString &programFolder, const QString &executableFolder = QString(),
        FILE *out = stdout, FILE *err = stderr, const Clock *clock = nullptr);

} // namespace Headless
