#pragma once
// The store's session as the window sees it: one object that owns the
// identity in use and the verified store's details, the engine (its thread,
// its FTP service, database connections, print marks, fetch cycle and print
// recorder: SessionCore) and the session's phase. The window asks it by one
// method per request; each answers on the window's thread through the reply
// it was given, after the session has taken what the request changed in the
// state. The window and its controllers read the state as the session
// publishes it (changed), and never write the identity themselves.
//
// A fetch and a track switch never interleave: a switch waits for the
// running fetch (the engine runs one piece at a time), and a fetch asked for
// while a switch runs is refused (false) and left to the next tick or click.
//
// An error of a request's work goes to the window's error box (the engine's
// handler edge); its reply is not called then, and `finally`, where a method
// takes one, is.
//
// Without a connection (Phase::Offline: the databases could not be reached
// at start, and the window went on with what is on disk) the lists come from
// the publication folder with the print marks as last fetched, and a request
// that needs the service ends at once with unreachableText() in the error
// box instead of waiting for time-outs. reconnect() tries the service again.

#include "base/AppContext.h"
#include "base/SetupFields.h"
#include "search/SearchService.h"
#include "session/FetchCycle.h"
#include "session/PrintMemory.h"
#include "session/LastFetch.h"
#include "session/PrintRecord.h"
#include "session/SessionCore.h"
#include "session/SignIn.h"
#include "session/Tracks.h"
#include "session/UpdateCheck.h"
#include "session/UpdateInstall.h"
#include "store/PublicationList.h"

#include <QObject>
#include <QDateTime>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class Engine;

class StoreSession : public QObject
{
    Q_OBJECT
public:
    enum class Phase {
        NotSignedIn, // before the first activation's store check has passed
        SigningIn,   // the first activation's store check
        Idle,        // signed in, nothing under way that excludes a fetch
        Fetching,    // a fetch cycle
        Switching,   // a track switch, from the pick until its list is shown
        Offline,     // no connection to the service: local data only, until reconnect() signs in
    };
    enum class FetchKind { Manual, Timer, AfterInstallation };

    // What the session publishes when it changes.
    struct Snapshot
    {
        Phase phase = Phase::NotSignedIn;
        FetchCycle::Phase cyclePhase = FetchCycle::Phase::Idle; // while Fetching
        QString customerId, storeId;                            // the identity in use
        QString storeName, storeCity, country;                  // the verified store
        QStringList kinds;                                      // the customer's kind names
        std::optional<FetchCycle::Result> lastCycle;           // of the last cycle that ended
        QDateTime offlineSince;                                 // when contact was lost (while Offline)
        std::optional<LastFetch> lastSuccessfulFetch;           // as recorded on disk, read when going offline
    };

    // A tab's list: the publications and their printed marks, read on the engine.
    struct Listing
    {
        int tab = 0;
        PublicationList::Result list;
    };

    // What the installation dialog's checks found.
    struct InstallationCheck
    {
        bool passed = false;
        SetupFields fields; // the labels as the check left them
    };
    struct TrackCheck
    {
        enum class Outcome { CustomerRefused, StoreRefused, Passed };
        Outcome outcome = Outcome::CustomerRefused;
        TrackAccount account;
    };
    // A changed track file written and sent.
    struct TrackFilePublished
    {
        bool written = false; // the local file was written
        bool sent = false;    // the server's copy is known to be the local one (or gone)
        QString error;        // why it could not be written
    };
    struct UpdateStarted
    {
        UpdateInstall::Result result;
        UpdateInstall::Launch launch;
    };

    // What this store printed of a publication: the rows of the print table
    // and what the store remembers of the file at each print.
    struct PrintHistory
    {
        struct Print
        {
            QDateTime printedAt;
            QString pages; // the pages as recorded (the count for the whole document)
            bool wholeDocument = true;
            int printedPages = 0;
            int totalPages = 0;
        };
        QVector<Print> prints;                  // from the print table, oldest first
        QVector<PrintMemory::Print> remembered; // from the local memory, oldest first
        bool changedSincePrinted = false;       // the file differs from the one last printed
        QDateTime changedAt;                    // the current file's time stamp, when it does
        bool isEmpty() const { return prints.isEmpty() && remembered.isEmpty(); }
    };

    template <typename T> using Reply = std::function<void(const T &)>;

    // window: the window's context; the session writes its identity and
    // store details, the window reads them.
    explicit StoreSession(AppContext &window, QObject *parent = nullptr);
    // Refuses the questions a request waits for and ends the engine.
    ~StoreSession() override;

    const Snapshot &snapshot() const { return m_snapshot; }
    // Work has been asked for and its reply not yet given.
    bool busy() const;
    // For probes of the tests: the engine itself.
    Engine &engine() { return *m_engine; }

    // The text index of the local publications: it follows the publication
    // folder of the identity in use from the sign-in on (the files already
    // there, then each one fetched or removed); the window asks it directly,
    // its answers come on the window's thread.
    SearchService &textSearch() { return *m_search; }
    // The publication folder the index follows; empty before the sign-in.
    QString searchFolder() const { return m_searchFolder; }
    // The index file in a data folder.
    static QString textIndexFile(const QString &dataFolder);

    // Start-up, before the window shows: the databases opened and their
    // start-up loads, on a connection set of their own that goes afterwards
    // (the engine opens its own on first use).
    SessionCore::Opened openAtStart();
    void checkAtStart(const std::function<void(int)> &progress);
    // The databases could not be reached at start and the window goes on
    // from local data: the session takes the identity of the settings and
    // goes Offline.
    void startOffline();
    // While Offline: the service tried again. When the databases answer, the
    // start-up loads and the store check run as at start (a refused store
    // password ends the program there) and the session leaves Offline;
    // otherwise it stays Offline and reached is false. Errors after the
    // databases answered go to the error box as for signIn.
    struct Reconnect
    {
        bool reached = false;
        QString driverText;    // why the databases could not be reached
        SignIn::Result signIn; // when reached
    };
    void reconnect(Reply<Reconnect> done, std::function<void()> finally = {});
    // "Ingen anslutning till tjänsten. ..."
    static QString unreachableText();

    // The first activation: the store check of the identity in use and,
    // once passed, the data folders (SignIn) and the print journal sent.
    void signIn(Reply<SignIn::Result> done, std::function<void()> finally = {});
    // The first activation's track image and track file, then the selector's
    // entries. The activation's FTP work from here on (the list's print
    // marks, the help documents, the first fetch) goes over this logon
    // (SessionCore::beginActivation).
    void fetchTrackFiles(Reply<Tracks::Selector> done);
    // The selector's entries afresh (after a track was added or removed).
    void loadTracks(Reply<Tracks::Selector> done);
    // Signs the run in as next's track. done(result) once the session has
    // taken the new identity; finally() in every case. False when a switch
    // is under way already.
    bool switchTrack(const AppState &next, Reply<SignIn::Result> done, std::function<void()> finally);
    // The switch's list is shown: the session is idle again.
    void switchEnded();

    // A fetch cycle; the list it rebuilds comes by listRebuilt. False (and
    // nothing done) while a switch or another cycle runs.
    bool fetch(FetchKind kind, int tab, const QString &kindFilter, Reply<FetchCycle::Result> done);
    // Tab tab's list with the print marks of the identity in use (as last
    // fetched while Offline).
    void listFor(int tab, const QString &kindFilter, Reply<Listing> done, std::function<void()> finally = {});
    // What became of a print's record, and the list of the tab it began on.
    struct PrintRecorded
    {
        PrintOutcome outcome;
        Listing listing;
    };
    // Records a print (mark, print row, upload of the marks; the row saved in
    // the print journal when the database does not take it); then the list
    // of the tab it began on.
    void recordPrint(const PrintRecord &print, const QString &kindFilter, Reply<PrintRecorded> done);
    // A publication's description from the print table (its local copy
    // while Offline; empty when there is none).
    void description(const QString &fileName, Reply<QString> done);
    // What this store printed of publication fileName (listed as name).
    void printHistory(const QString &fileName, const QString &name, Reply<PrintHistory> done);
    // The help documents into folder. fetchFollows: a fetch cycle is posted
    // next and ends the activation's logon; otherwise it ends here.
    void fetchHelpDocuments(const QString &folder, bool fetchFollows = false);

    // The installation dialog: the customer and its password, then (after
    // the window has written the identity into the settings) the store.
    void checkCustomer(const SetupFields &fields, Reply<InstallationCheck> done, std::function<void()> finally);
    void checkStore(const SetupFields &fields, Reply<InstallationCheck> done, std::function<void()> finally);
    // Marks the store of the identity in use as installed.
    void markInstalled(Reply<bool> done, std::function<void()> finally);

    // The add-track dialog's check of another customer's store.
    void checkTrack(const TrackAccount &account, const QString &wrongPasswordText, Reply<TrackCheck> done,
                    std::function<void()> finally);
    // A track added to the local track file: the file sent, the new track's
    // image and group list fetched.
    void sendAddedTrack(const QString &localFile, const QString &remoteFolder, const QString &remoteName,
                        const QString &customerId, const QString &groupFolder, std::function<void()> finally);
    // The standard track's track file from the server into localFolder.
    void downloadTrackFile(const QString &name, const QString &localFolder, const QString &remoteFolder,
                           std::function<void()> finally);
    // The track file written with lines and published (replaced, or deleted
    // when no line is left).
    void publishTrackFile(const QString &localFile, const QStringList &lines, const QString &remoteFolder,
                          const QString &name, Reply<TrackFilePublished> done);

    // A newer version on the update server.
    void checkForUpdate(const QString &version, const UpdateCheck::Timing &timing,
                        Reply<UpdateCheck::Result> done, std::function<void()> finally);
    void startUpdate(const UpdateControl &control, const UpdateInstall::Target &target,
                     const UpdateInstall::Timing &timing, Reply<UpdateStarted> done, std::function<void()> finally);

    // Stops the running transfer or query.
    void cancel();
    // The window closes: the engine's database connections too.
    void closeDatabases();

signals:
    void changed(const StoreSession::Snapshot &snapshot);
    void busyChanged(bool busy);
    // A fetch cycle's list, for the tab it was shown when its downloads started.
    void listRebuilt(const StoreSession::Listing &listing);
    void fileFetched(const QString &fileName);
    void fileRemoved(const QString &fileName);
    void transferFailed(const QString &result);
    void downloadProgress(const QString &fileName, int percent);
    void transferEnded();
    void note(const QString &text);

private:
    // Runs work on the engine, or, while Offline, ends at once with
    // unreachableText() in the error box (done not called, finally called).
    template <typename Work, typename Done>
    void postNeedingService(Work work, Done done, std::function<void()> finally = {});
    void setPhase(Phase phase);
    void setCyclePhase(int phase);
    void take(const AppState &signedIn, const SignIn::Result &result);

    AppContext &m_window;
    Snapshot m_snapshot;
    std::unique_ptr<SessionCore> m_startUp; // the start-up's connections, until the start-up loads end
    std::unique_ptr<SearchService> m_search;
    QString m_searchFolder;
    std::unique_ptr<Engine> m_engine;
};
Q_DECLARE_METATYPE(StoreSession::Snapshot)
Q_DECLARE_METATYPE(StoreSession::Listing)
Q_DECLARE_METATYPE(StoreSession::PrintHistory)
