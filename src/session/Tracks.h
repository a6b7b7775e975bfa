#pragma once
// The tracks of an installation as the window and the command line use them:
// the selector's entries (the lines of the standard track's local track file
// and the standard entry last) and the switch of the run's identity to a
// picked entry. The switch's sign-in is the installation's own (SignIn), run
// for the track's customer and store; a track's data folders are made only
// when it is picked and its store has passed that check, so a track file of
// thousands of lines makes no folders at all.

#include "base/AppState.h"
#include "session/SignIn.h"
#include "store/TrackFile.h"

#include <QCoreApplication>
#include <QStringList>

struct AppContext;
class FtpTransferService;
class ServiceDatabase;

class Tracks
{
    Q_DECLARE_TR_FUNCTIONS(Tracks)

public:
    struct Selector
    {
        bool present = false; // the local track file exists
        QStringList entries;  // whole lines, the standard entry last; empty when !present
        int skippedLines = 0; // lines too long to be a track
        QString error;        // why the file could not be read (entries: the standard one only)
    };

    // The standard track's local track file (register folder of the
    // installation's own customer), its lines in order and the standard
    // entry after them. A line naming the standard track itself is left out:
    // the standard entry stands for it. Reads a file of up to 16 MB: run it
    // off the window's thread.
    static Selector load(const AppContext &ctx);

    // customer id + ";" + "Standard Spår" + ";" + store id, of the installation's own ids.
    static QString standardEntry(const AppState &state);

    // True when both ids of the line can name local files (logged otherwise).
    static bool usable(const AppContext &ctx, const TrackLine &line);

    // The identity of the entry: with both ids present and usable, customer
    // and store id are taken and the publication path rebuilt with the
    // country code of the path in use; else nothing changes (false).
    static bool pick(const AppContext &ctx, AppState &state, const TrackLine &line);

    struct Switch
    {
        AppState state;        // the run's state after the switch
        SignIn::Result signIn; // the track customer's loads and the store check
    };
    // On the engine: the loads and the store check (no settings written, the
    // installation's own identity kept); once the store has passed, its data
    // folders, made when missing ("Kan inte skapa katalog:" raises LmvError),
    // and its track image afresh. Ids the database has not accepted reach
    // neither the disk nor the server. Database failures raise
    // DatabaseError; a refused store password ends the program.
    static Switch signIn(AppContext &ctx, ServiceDatabase &db, FtpTransferService &transfer);

    // Removes the store file of earlier installations from the register
    // folder of the customer in use.
    static void removeOldStoreFile(const AppState &state);
};
