#pragma once
// The tracks of an installation as the window and the command line use them:
// the selector's entries (the lines of the standard track's local track file
// and the standard entry last), the data folders of every track, and the
// switch of the run's identity to a picked entry. The switch's sign-in is the
// installation's own (SignIn), run for the track's customer and store.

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
    };

    // The standard track's local track file (register folder of the
    // installation's own customer), its lines in order and the standard
    // entry after them. A line naming the standard track itself is left out:
    // the standard entry stands for it. A file that cannot be read raises
    // LmvError.
    static Selector load(const AppContext &ctx);

    // customer id + ";" + "Standard Spår" + ";" + store id, of the installation's own ids.
    static QString standardEntry(const AppState &state);

    // The register and publication folders of every entry with a customer id,
    // made when missing. An id that cannot name a plain folder is refused and
    // logged; a folder that cannot be made raises LmvError ("Kan inte skapa katalog:").
    static void makeFolders(AppContext &ctx, const QStringList &entries);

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
    // On the engine: the track image of the state's customer afresh, the
    // loads and the store check (no settings written, the installation's
    // own identity kept). Database failures raise DatabaseError; a refused
    // store password ends the program.
    static Switch signIn(AppContext &ctx, ServiceDatabase &db, FtpTransferService &transfer);

    // Removes the store file of earlier installations from the register
    // folder of the customer in use.
    static void removeOldStoreFile(const AppState &state);
};
