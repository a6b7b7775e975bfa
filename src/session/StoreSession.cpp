/*
 * Turns the window's requests into pieces of work for the engine and brings what they find back
 * into the window's state and the published snapshot. A request reads the phase on the window's
 * thread and hands it to the work by value with its arguments; the work uses the engine's
 * SessionCore, and the reply updates m_snapshot. Work that settles the identity returns a copy of
 * AppState, which take writes to the window and uses to point the text index at the right folder.
 * The phase keeps requests apart: fetch starts from Idle, reconnect from Offline, and a switch
 * holds Switching until switchEnded.
 */
#include "session/StoreSession.h"

#include "base/LocalPaths.h"
#include "db/DatabaseError.h"
#include "db/Descriptions.h"
#include "db/ServiceDatabase.h"
#include "db/Verification.h"
#include "ftp/FtpTransferService.h"
#include "session/DescriptionCopies.h"
#include "session/Engine.h"
#include "session/HelpDocuments.h"
#include "session/PrintMarks.h"
#include "session/PrintMemory.h"
#include "session/PrintRecorder.h"
#include "session/TrackDownloads.h"
#include "session/TrackEdits.h"
#include "store/ServerLayout.h"

#include <QFileInfo>
#include <QMetaObject>

namespace {

// The identity and store details a sign-in establishes; the rest of the
// state (settings, flags) is the window's and stays as it is.
void takeIdentity(AppState &to, const AppState &from)
{
    // The fields are copied one by one so that the window's settings and flags survive. An
    // identity or store field added to AppState needs a line here too, or a sign-in on the engine
    // leaves the window with the old value.
    to.customerId = from.customerId;
    to.storeId = from.storeId;
    to.publicationPath = from.publicationPath;
    to.defaultCustomerId = from.defaultCustomerId;
    to.defaultStoreId = from.defaultStoreId;
    to.defaultPublicationPath = from.defaultPublicationPath;
    to.storeName = from.storeName;
    to.storeCity = from.storeCity;
    to.storeEmail = from.storeEmail;
    to.storeSort1 = from.storeSort1;
    to.storeSort2 = from.storeSort2;
    to.country = from.country;
    to.sortName1 = from.sortName1;
    to.sortName2 = from.sortName2;
    to.acceptedStorePassword = from.acceptedStorePassword;
}

// What verifyStore hands from the engine's thread to the window's. The state is a copy, so the
// reply can read it while the engine goes on working with core.ctx.
struct SignedIn
{
    AppState state;
    SignIn::Result result;
};

// The store check of the identity in use and, once passed, its data folders.
SignedIn verifyStore(SessionCore &core)
{
    SignIn signIn(core.ctx, core.database());
    SignedIn r;
    r.result = signIn.verify();
    // The id that was checked goes with the answer, whether the check passed or not.
    r.result.storeId = core.ctx.state.storeId;
    // Folders only for ids the database has accepted; then the prints the
    // journal kept while the service was out of reach.
    if (r.result.storeActive) {
        signIn.makeDataFolders();
        core.sendJournal();
    }
    // Copied last, so that whatever the check and the steps after it changed in the state reaches
    // the window.
    r.state = core.ctx.state;
    return r;
}

} // namespace

// Refuses by throwing inside the posted work, so that being offline takes the same way out as any
// other error: error box, no done, then finally. A plain return here would leave the caller
// waiting for its finally.
template <typename Work, typename Done>
void StoreSession::postNeedingService(Work work, Done done, std::function<void()> finally)
{
    // Read now, on the window's thread that owns the snapshot, and captured by value. A request
    // made while Offline is therefore still refused if the phase changes before its turn comes.
    const bool offline = m_snapshot.phase == Phase::Offline;
    m_engine->post(
        [offline, work = std::move(work)](SessionCore &core) mutable {
            if (offline)
                throw LmvError(unreachableText());
            return work(core);
        },
        std::move(done), std::move(finally));
}

QString StoreSession::unreachableText()
{
    return tr("Ingen anslutning till tjänsten. Det här går att göra när tjänsten svarar igen.");
}

// The window's context is held by reference and must outlive the session. The engine's signals are
// passed on as the session's own, so the window needs no connection to the engine.
StoreSession::StoreSession(AppContext &window, QObject *parent)
    : QObject(parent), m_window(window), m_search(std::make_unique<SearchService>()),
      m_engine(std::make_unique<Engine>(window))
{
    // Qt can carry these types in a queued signal between threads only when they are registered.
    qRegisterMetaType<StoreSession::Snapshot>();
    qRegisterMetaType<StoreSession::Listing>();
    qRegisterMetaType<StoreSession::PrintHistory>();
    qRegisterMetaType<FetchCycle::Result>();
    Engine *e = m_engine.get();
    connect(e, &Engine::busyChanged, this, &StoreSession::busyChanged);
    connect(e, &Engine::fileFetched, this, &StoreSession::fileFetched);
    connect(e, &Engine::fileRemoved, this, &StoreSession::fileRemoved);
    connect(e, &Engine::transferFailed, this, &StoreSession::transferFailed);
    connect(e, &Engine::downloadProgress, this, &StoreSession::downloadProgress);
    connect(e, &Engine::transferEnded, this, &StoreSession::transferEnded);
    connect(e, &Engine::note, this, &StoreSession::note);
    connect(e, &Engine::cyclePhase, this, &StoreSession::setCyclePhase);
    // What the fetch cycle brings or takes away is indexed or forgotten.
    connect(this, &StoreSession::fileFetched, this, [this](const QString &name) {
        // The folder is empty until take has run for the first time; there is then no index to
        // update and nothing to join the name to. Publications already on disk are picked up by
        // follow in take.
        if (!m_searchFolder.isEmpty())
            m_search->fileChanged(LocalPaths::join(m_searchFolder, name));
    });
    connect(this, &StoreSession::fileRemoved, this, [this](const QString &name) {
        if (!m_searchFolder.isEmpty())
            m_search->fileRemoved(LocalPaths::join(m_searchFolder, name));
    });
    // The engine's status line is the window's.
    connect(e, &Engine::statusText, this,
            [this](const QString &text, bool busy) { m_window.showStatus(text, busy); });
}

// Defined here because the header only declares Engine, and unique_ptr needs the full type to
// delete it. m_engine is the last member declared and so the first destroyed: the snapshot, the
// search service and the folder name still exist while the engine ends. Keep it last.
StoreSession::~StoreSession() = default;

bool StoreSession::busy() const
{
    return m_engine->busy();
}

// Does nothing, not even emit, when the phase is already the one asked for. Callers that changed
// other snapshot fields therefore emit changed themselves.
void StoreSession::setPhase(Phase phase)
{
    if (m_snapshot.phase == phase)
        return;
    m_snapshot.phase = phase;
    // A cycle phase has meaning only while Fetching; without this the snapshot would go on showing
    // the last step of a cycle that is over.
    if (phase != Phase::Fetching)
        m_snapshot.cyclePhase = FetchCycle::Phase::Idle;
    emit changed(m_snapshot);
}

void StoreSession::setCyclePhase(int phase)
{
    // A cycle's phases after its reply has come belong to no cycle the window waits for.
    if (m_snapshot.phase != Phase::Fetching)
        return;
    // The engine's signal carries the phase as an int, and the cast does not check it: the number
    // must be a value of FetchCycle::Phase.
    m_snapshot.cyclePhase = FetchCycle::Phase(phase);
    emit changed(m_snapshot);
}

// Makes a signed-in state the one in use: the window's state first, then the snapshot, then the
// index. It emits nothing; the caller does so once the phase is right as well.
void StoreSession::take(const AppState &signedIn, const SignIn::Result &result)
{
    // Must come before the index part, which reads the new customer from m_window.state. The data
    // folder is not among the copied fields, so it is the window's own setting that counts there.
    takeIdentity(m_window.state, signedIn);
    m_snapshot.customerId = signedIn.customerId;
    m_snapshot.storeId = signedIn.storeId;
    m_snapshot.storeName = signedIn.storeName;
    m_snapshot.storeCity = signedIn.storeCity;
    m_snapshot.country = signedIn.country;
    m_snapshot.kinds = result.kinds;
    // The index follows the publications of the identity now in use.
    if (!m_window.state.dataFolder.isEmpty() && !m_window.state.customerId.isEmpty()) {
        // With no data folder or customer id this is skipped, and the index and m_searchFolder
        // stay as they were.
        m_search->open(textIndexFile(m_window.state.dataFolder));
        m_searchFolder = ServerLayout::publicationFolder(m_window.state);
        m_search->follow(m_searchFolder);
    }
}

QString StoreSession::textIndexFile(const QString &dataFolder)
{
    return LocalPaths::join(dataFolder, QStringLiteral("TextIndex.sqlite"));
}

// Runs on the caller's thread with the window's own status and prompt, not on the engine. The
// connection set is kept only when it opened, for checkAtStart to use; after a failure m_startUp
// is null again and a new call starts from nothing.
SessionCore::Opened StoreSession::openAtStart()
{
    m_startUp = std::make_unique<SessionCore>(m_window, m_window.status, m_window.prompt);
    const SessionCore::Opened opened = m_startUp->open();
    if (!opened.ok)
        m_startUp.reset();
    return opened;
}

void StoreSession::checkAtStart(const std::function<void(int)> &progress)
{
    // Also works without an earlier openAtStart, or after a previous check has used up the
    // connections: it then opens a new set, and a failure is raised instead of returned.
    if (!m_startUp) {
        const SessionCore::Opened opened = openAtStart();
        if (!opened.ok)
            throw DatabaseError::unreachable(opened.object, opened.driverText);
    }
    // Moved into a local so that the start-up connections close when this function ends, also when
    // checkStartupObjects throws.
    std::unique_ptr<SessionCore> core = std::move(m_startUp);
    // The settings have been read since the connections opened.
    core->ctx.state = m_window.state;
    core->checkStartupObjects(progress);
}

// Builds the snapshot from the settings and the disk alone. take is not called, so this does not
// open the text index.
void StoreSession::startOffline()
{
    // Drops a connection set that opened but was never used by checkAtStart; after a failed
    // openAtStart it is already null.
    m_startUp.reset();
    m_snapshot.customerId = m_window.state.customerId;
    m_snapshot.storeId = m_window.state.storeId;
    m_snapshot.offlineSince = m_window.now();
    m_snapshot.lastSuccessfulFetch = LastFetch::read(m_window.state);
    // The kind filter from the publications on disk: the database's names wait for the sign-in.
    m_snapshot.kinds = PublicationList::kindsIn(
        ServerLayout::publicationFiles(ServerLayout::publicationFolder(m_window.state)),
        m_window.state.customerId);
    // Set directly and not through setPhase, so that one changed carries the whole snapshot, also
    // when the phase was Offline before.
    m_snapshot.phase = Phase::Offline;
    m_snapshot.cyclePhase = FetchCycle::Phase::Idle;
    emit changed(m_snapshot);
}

void StoreSession::reconnect(Reply<Reconnect> done, std::function<void()> finally)
{
    // Outside Offline there is nothing to reconnect: finally runs at once, before this function
    // returns, and done is not called. A second call during an attempt ends here too, since the
    // first has set SigningIn.
    if (m_snapshot.phase != Phase::Offline) {
        if (finally)
            finally();
        return;
    }
    setPhase(Phase::SigningIn);
    struct Tried
    {
        Reconnect reconnect;
        AppState state;
    };
    QPointer<StoreSession> self(this);
    // Shared by the reply and the finally handler, which is how the latter can tell an answered
    // attempt from one ended by an error.
    auto answered = std::make_shared<bool>(false);
    m_engine->post(
        [](SessionCore &core) {
            Tried r;
            const SessionCore::Opened opened = core.open();
            // Unreachable databases are an ordinary answer here, not an exception: reached stays
            // false, the reason goes back as object, colon and driver text, and done is called.
            if (!opened.ok) {
                r.reconnect.driverText = opened.object + QStringLiteral(": ") + opened.driverText;
                return r;
            }
            // As at start: the start-up loads, then the store check.
            core.checkStartupObjects();
            const SignedIn signedIn = verifyStore(core);
            r.reconnect.reached = true;
            r.reconnect.signIn = signedIn.result;
            r.state = signedIn.state;
            return r;
        },
        [this, answered, done = std::move(done)](const Tried &r) {
            *answered = true;
            // Both outcomes of the store check count as reached. A check that did not pass ends in
            // NotSignedIn, not Offline, because the service did answer.
            if (r.reconnect.reached) {
                take(r.state, r.reconnect.signIn);
                m_snapshot.offlineSince = QDateTime();
                setPhase(r.reconnect.signIn.storeActive ? Phase::Idle : Phase::NotSignedIn);
            } else {
                setPhase(Phase::Offline);
            }
            emit changed(m_snapshot);
            done(r.reconnect);
        },
        [self, answered, finally = std::move(finally)] {
            // An error after the databases answered (its box has been shown):
            // still without a session, so still offline; the next try starts afresh.
            if (self && !*answered && self->m_snapshot.phase == Phase::SigningIn)
                self->setPhase(Phase::Offline);
            if (finally)
                finally();
        });
}

// The phase leaves SigningIn in the reply whatever the check found. If the finally handler still
// sees SigningIn, no reply has run, so the work ended in an error and the session goes back to
// NotSignedIn.
void StoreSession::signIn(Reply<SignIn::Result> done, std::function<void()> finally)
{
    setPhase(Phase::SigningIn);
    QPointer<StoreSession> self(this);
    m_engine->post([](SessionCore &core) { return verifyStore(core); },
                   [this, done = std::move(done)](const SignedIn &r) {
                       // The state is taken before the phase changes, so that the changed emitted
                       // by setPhase already shows the new identity.
                       take(r.state, r.result);
                       setPhase(r.result.storeActive ? Phase::Idle : Phase::NotSignedIn);
                       emit changed(m_snapshot);
                       done(r.result);
                   },
                   [self, finally = std::move(finally)] {
                       if (self && self->m_snapshot.phase == Phase::SigningIn)
                           self->setPhase(Phase::NotSignedIn);
                       if (finally)
                           finally();
                   });
}

void StoreSession::fetchTrackFiles(Reply<Tracks::Selector> done)
{
    postNeedingService(
        [](SessionCore &core) {
            // Must come before the download, so that the download goes over the activation's
            // logon. The selector's entries are loaded last, when the new files are on disk.
            core.beginActivation();
            TrackDownloads::fetch(core.ctx, core.transfer);
            return Tracks::load(core.ctx);
        },
        std::move(done));
}

void StoreSession::loadTracks(Reply<Tracks::Selector> done)
{
    // Posted directly and not through postNeedingService, so the entries can be loaded while
    // Offline as well.
    m_engine->post([](SessionCore &core) { return Tracks::load(core.ctx); }, std::move(done));
}

// The return value says whether the request was accepted, not whether the switch succeeded. After
// a reply the phase is still Switching, also when the store was refused; the caller ends it with
// switchEnded.
bool StoreSession::switchTrack(const AppState &next, Reply<SignIn::Result> done,
                               std::function<void()> finally)
{
    if (m_snapshot.phase == Phase::Switching)
        return false;
    if (m_snapshot.phase == Phase::Offline) {
        // The track's store check needs the service: refused at once, the identity stays.
        postNeedingService([](SessionCore &) { return true; }, [](bool) {}, std::move(finally));
        return true;
    }
    // A running cycle ends first: the engine runs one piece at a time.
    setPhase(Phase::Switching);
    QPointer<StoreSession> self(this);
    auto answered = std::make_shared<bool>(false);
    m_engine->post(
        [next](SessionCore &core) {
            // The engine works on its own state, so the window keeps the old identity until the
            // reply takes the new one.
            core.ctx.state = next;
            Tracks::Switch r = Tracks::signIn(core.ctx, core.database(), core.transfer);
            r.signIn.storeId = next.storeId;
            return r;
        },
        [this, answered, done = std::move(done)](const Tracks::Switch &r) {
            *answered = true;
            // Unlike signIn, which takes the state in either case: a refused track must leave the
            // identity in use untouched.
            if (r.signIn.storeActive)
                take(r.state, r.signIn);
            emit changed(m_snapshot);
            done(r.signIn);
        },
        [self, answered, finally = std::move(finally)] {
            // An error ended the switch: the identity in use stays.
            if (self && !*answered)
                self->switchEnded();
            if (finally)
                finally();
        });
    return true;
}

// Does nothing in any other phase, so a late or repeated call cannot end a fetch or take the
// session out of Offline.
void StoreSession::switchEnded()
{
    if (m_snapshot.phase == Phase::Switching)
        setPhase(Phase::Idle);
}

// done is called from the finally handler and so comes after a failed cycle too, with what is
// known of it. It is not called when fetch returns false.
bool StoreSession::fetch(FetchKind kind, int tab, const QString &kindFilter, Reply<FetchCycle::Result> done)
{
    // Only Idle lets a cycle start, so a fetch is also refused before the sign-in and while
    // Offline.
    if (m_snapshot.phase != Phase::Idle)
        return false;
    setPhase(Phase::Fetching);
    QPointer<StoreSession> self(this);
    auto result = std::make_shared<std::optional<FetchCycle::Result>>();
    // A cycle ended by an error gives no value; what it did up to the error
    // is kept here on the engine's thread and read once it has answered.
    auto ended = std::make_shared<FetchCycle::Result>();
    m_engine->post(
        [kind, tab, kindFilter, self, ended](SessionCore &core) {
            FetchCycle::Hooks hooks;
            // The tab is fixed when the fetch is asked for; the cycle does not look at the window
            // from the engine's thread.
            hooks.currentTab = [tab] { return tab; };
            hooks.rebuildList = [&core, kindFilter, self](int t) {
                Listing listing;
                listing.tab = t;
                listing.list = core.listing(t, kindFilter);
                // The hook runs on the engine's thread, so the list is sent as a queued call and
                // listRebuilt is emitted on the session's thread. The listing is captured by value
                // because the hook's own is gone by then.
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, listing] {
                        if (self)
                            emit self->listRebuilt(listing);
                    },
                    Qt::QueuedConnection);
            };
            core.cycle.setHooks(hooks);
            // Tells whether result() belongs to this cycle. If the count was 3 and is 4 when an
            // error arrives, this cycle got as far as ending and its result is used. If it is
            // still 3, result() would describe an earlier cycle, so an error text is set instead.
            const int endedBefore = core.cycle.cyclesEnded();
            try {
                switch (kind) {
                case FetchKind::Manual:
                    core.cycle.manualFetch();
                    break;
                case FetchKind::Timer:
                    core.cycle.timerFetch();
                    break;
                case FetchKind::AfterInstallation:
                    core.cycle.fetchAfterInstallation();
                    break;
                }
            } catch (...) {
                // The hooks refer to this call's core and arguments, so they are removed on both
                // ways out, here and after a normal end.
                core.cycle.setHooks({});
                if (core.cycle.cyclesEnded() > endedBefore)
                    *ended = core.cycle.result();
                else
                    ended->error = QStringLiteral("the cycle could not begin");
                // Rethrown so that the engine still shows the error; the copy in ended is only for
                // the finally handler.
                throw;
            }
            core.cycle.setHooks({});
            return core.cycle.result();
        },
        [result](const FetchCycle::Result &r) { *result = r; },
        [self, result, ended, done = std::move(done)] {
            if (!self)
                return;
            // After an error (its box has been shown): what the cycle did up to it.
            const FetchCycle::Result last = result->value_or(*ended);
            // Stored before the phase changes, so that the changed emitted by setPhase carries the
            // new result. If a switch has taken over the phase meanwhile, it is kept and changed
            // is emitted without it.
            self->m_snapshot.lastCycle = last;
            if (self->m_snapshot.phase == Phase::Fetching)
                self->setPhase(Phase::Idle);
            else
                emit self->changed(self->m_snapshot);
            done(last);
        });
    return true;
}

void StoreSession::listFor(int tab, const QString &kindFilter, Reply<Listing> done,
                           std::function<void()> finally)
{
    // Chosen here because the phase belongs to the window's thread. The list itself can be had in
    // either case, so the request is not refused while Offline.
    const SessionCore::Marks marks =
        m_snapshot.phase == Phase::Offline ? SessionCore::Marks::AsLastFetched : SessionCore::Marks::Fetched;
    m_engine->post(
        [tab, kindFilter, marks](SessionCore &core) {
            Listing listing;
            listing.tab = tab;
            listing.list = core.listing(tab, kindFilter, marks);
            return listing;
        },
        std::move(done), std::move(finally));
}

void StoreSession::recordPrint(const PrintRecord &print, const QString &kindFilter, Reply<PrintRecorded> done)
{
    const SessionCore::Marks marks =
        m_snapshot.phase == Phase::Offline ? SessionCore::Marks::AsLastFetched : SessionCore::Marks::Fetched;
    m_engine->post(
        [print, kindFilter, marks](SessionCore &core) {
            // Remembered on this computer first, so that an error from the recorder does not lose
            // it. The list is read last and so includes the mark just made; it is for print.tab,
            // the tab the print began on.
            PrintMemory(core.ctx).remember(print);
            PrintRecorded r;
            r.outcome = core.recorder().record(print);
            r.listing.tab = print.tab;
            r.listing.list = core.listing(print.tab, kindFilter, marks);
            return r;
        },
        std::move(done));
}

void StoreSession::description(const QString &fileName, Reply<QString> done)
{
    // Without a connection the local copy, if any: no box for every row the clerk opens.
    const bool offline = m_snapshot.phase == Phase::Offline;
    m_engine->post(
        [fileName, offline](SessionCore &core) {
            if (offline)
                return DescriptionCopies::read(core.ctx.state, fileName);
            const QString text = Descriptions(core.ctx, core.database()).loadDescription(fileName);
            // Each description read from the database renews the local copy that is shown while
            // Offline. Failing to keep one is only logged, since the text itself was read and is
            // still returned.
            if (!DescriptionCopies::keep(core.ctx.state, fileName, text))
                core.ctx.activityLog.add(
                    QStringLiteral("No local copy could be kept of the description of %1").arg(fileName));
            return text;
        },
        std::move(done));
}

void StoreSession::printHistory(const QString &fileName, const QString &name, Reply<PrintHistory> done)
{
    // Without the service, and when the database fails on the way, the
    // history is what this computer remembers: it adds to the description,
    // and a row click must not end in an error box for it.
    const bool offline = m_snapshot.phase == Phase::Offline;
    m_engine->post(
        [fileName, name, offline](SessionCore &core) {
            PrintHistory h;
            const AppState &s = core.ctx.state;
            if (!offline) {
                try {
                    for (const PrintRow &row : core.database().storePrints(s.customerId, s.storeId, name))
                        h.prints.append(
                            {row.printDate, row.pages, row.wholeDocument, row.printedPages, row.totalPages});
                } catch (const DatabaseError &e) {
                    // Only a DatabaseError is absorbed, with a line in the activity log; the reply
                    // then goes out with what is remembered locally.
                    core.ctx.activityLog.add(
                        QStringLiteral("Print history of %1 not read from the database: %2")
                            .arg(name, e.text()));
                }
            }
            // The local memory is looked up by the file name, while the database is asked by the
            // listed name, hence the two parameters.
            h.remembered = PrintMemory(core.ctx).load().value(fileName);
            const QString path = ServerLayout::localFile(ServerLayout::publicationFolder(s), fileName);
            // The emptiness test must come first, as constLast() may not be called on an empty
            // list. The list is oldest first, so the last entry is the latest print, the one the
            // file on disk is compared with.
            if (!h.remembered.isEmpty() && !path.isEmpty() &&
                PrintMemory::changedSince(h.remembered.constLast(), path)) {
                h.changedSincePrinted = true;
                h.changedAt = QFileInfo(path).lastModified();
            }
            return h;
        },
        std::move(done));
}

void StoreSession::fetchHelpDocuments(const QString &folder, bool fetchFollows)
{
    postNeedingService(
        [folder, fetchFollows](SessionCore &core) {
            HelpDocuments::fetch(core.ctx, core.transfer, folder);
            // With fetchFollows the logon is left open for the cycle that comes next; without it
            // nobody else would end it.
            if (!fetchFollows)
                core.endActivation();
            return true;
        },
        [](bool) {});
}

void StoreSession::checkCustomer(const SetupFields &fields, Reply<InstallationCheck> done,
                                 std::function<void()> finally)
{
    postNeedingService(
        [fields](SessionCore &core) {
            InstallationCheck r;
            r.fields = fields;
            // The check works on the copy in r, so the reply carries the fields as the check left
            // them and the caller's own are unchanged.
            r.passed = Verification(core.ctx, core.database()).checkCustomer(r.fields);
            return r;
        },
        std::move(done), std::move(finally));
}

void StoreSession::checkStore(const SetupFields &fields, Reply<InstallationCheck> done,
                              std::function<void()> finally)
{
    // The reply needs the engine's state besides the answer, because the check fills in store
    // details there that take must copy to the window.
    struct Checked
    {
        InstallationCheck check;
        AppState state;
    };
    postNeedingService(
        [fields](SessionCore &core) {
            Checked r;
            r.check.fields = fields;
            r.check.passed = Verification(core.ctx, core.database()).checkStore(true, &r.check.fields);
            r.state = core.ctx.state;
            return r;
        },
        [this, done = std::move(done)](const Checked &r) {
            // A passed check has read the store's details.
            if (r.check.passed) {
                // The empty result clears the snapshot's kinds; they are filled again by a
                // sign-in. After a refused check nothing is taken and the window's identity stays.
                take(r.state, {});
                emit changed(m_snapshot);
            }
            done(r.check);
        },
        std::move(finally));
}

void StoreSession::markInstalled(Reply<bool> done, std::function<void()> finally)
{
    postNeedingService(
        [](SessionCore &core) { return Verification(core.ctx, core.database()).markStoreInstalled(); },
        std::move(done), std::move(finally));
}

void StoreSession::checkTrack(const TrackAccount &account, const QString &wrongPasswordText,
                              Reply<TrackCheck> done, std::function<void()> finally)
{
    postNeedingService(
        [account, wrongPasswordText](SessionCore &core) {
            TrackCheck r;
            r.account = account;
            // Translated by hand so that the header need not know Verification. A new outcome
            // there needs a case here, or the answer keeps its default, CustomerRefused.
            switch (Verification(core.ctx, core.database()).checkTrack(r.account, wrongPasswordText)) {
            case Verification::TrackCheck::CustomerRefused:
                r.outcome = TrackCheck::Outcome::CustomerRefused;
                break;
            case Verification::TrackCheck::StoreRefused:
                r.outcome = TrackCheck::Outcome::StoreRefused;
                break;
            case Verification::TrackCheck::Passed:
                r.outcome = TrackCheck::Outcome::Passed;
                break;
            }
            return r;
        },
        std::move(done), std::move(finally));
}

void StoreSession::sendAddedTrack(const QString &localFile, const QString &remoteFolder,
                                  const QString &remoteName, const QString &customerId,
                                  const QString &groupFolder, std::function<void()> finally)
{
    postNeedingService(
        [=](SessionCore &core) {
            TrackEdits::sendAdded(core, localFile, remoteFolder, remoteName, customerId, groupFolder);
            // The value says nothing and the empty reply ignores it. The caller learns of the end
            // through finally, which also runs after an error.
            return true;
        },
        [](bool) {}, std::move(finally));
}

void StoreSession::downloadTrackFile(const QString &name, const QString &localFolder,
                                     const QString &remoteFolder, std::function<void()> finally)
{
    postNeedingService(
        [=](SessionCore &core) {
            core.transfer.download(name, localFolder, remoteFolder, false);
            return true;
        },
        [](bool) {}, std::move(finally));
}

void StoreSession::publishTrackFile(const QString &localFile, const QStringList &lines,
                                    const QString &remoteFolder, const QString &name,
                                    Reply<TrackFilePublished> done)
{
    postNeedingService(
        [=](SessionCore &core) {
            TrackFilePublished r;
            // A failure here is part of the answer and goes back as text instead of to the error
            // box. written is filled through a pointer and so keeps its value when publish throws:
            // a file written but not sent gives written true, sent false and an error. The refusal
            // while Offline is thrown before this block, so it still goes to the error box and
            // done is not called.
            try {
                r.sent = TrackEdits::publish(core, localFile, lines, remoteFolder, name, &r.written);
            } catch (const LmvError &e) {
                r.error = e.text();
            }
            return r;
        },
        std::move(done));
}

void StoreSession::checkForUpdate(const QString &version, const UpdateCheck::Timing &timing,
                                  Reply<UpdateCheck::Result> done, std::function<void()> finally)
{
    // Does not depend on the phase, so an update can be looked for while Offline too; startUpdate
    // is posted the same way.
    m_engine->post(
        [version, timing](SessionCore &core) { return UpdateInstall::check(core.ctx, version, timing); },
        std::move(done), std::move(finally));
}

void StoreSession::startUpdate(const UpdateControl &control, const UpdateInstall::Target &target,
                               const UpdateInstall::Timing &timing, Reply<UpdateStarted> done,
                               std::function<void()> finally)
{
    m_engine->post(
        [control, target, timing](SessionCore &core) {
            UpdateStarted started;
            started.result = UpdateInstall::start(core.ctx, control, target, timing, &started.launch);
            return started;
        },
        std::move(done), std::move(finally));
}

// Called directly and not posted: the engine runs one piece at a time, so a posted cancel would
// wait behind the very work it is to stop.
void StoreSession::cancel()
{
    m_engine->cancel();
}

void StoreSession::closeDatabases()
{
    // Posted, because the connections belong to the engine's thread; it takes its turn after the
    // work that is running.
    m_engine->post([](SessionCore &core) { core.closeDatabases(); });
}
