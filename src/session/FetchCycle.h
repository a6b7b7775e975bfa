#pragma once
// The publication fetch cycle: the removal check (removeGone), the downloads of
// the store's masks and groups (downloadAll, downloadGroups), the list rebuild
// and, after a manual fetch, the clearing of stale print marks. It runs the
// same for the window (fetch button, timer, after an installation) and for
// the headless sync; the list it leaves behind it hands over through Hooks,
// and its phase (phaseChanged) tells the rest.
//
// The removal check finds the local publications that have left the server:
// one listing of the country folder (names compared without regard to case)
// picks the candidates, and each is confirmed by MDTM answering 550 for the
// name as the server spelled it when it was downloaded (ServerSpellings). A
// refused, incomplete or unreadable listing, or one that names none of the
// local publications, removes nothing; a server without MDTM or any other
// answer keeps the file; a dropped connection ends the cycle. After the
// downloads, publications that none of the store's masks selects (another
// store's, left by a run as that store) join them.
//
// Removed publications go to the trash (PublicationTrash), never straight to
// nothing. When more than half of the local publications, or more than
// RemovalGuard::MassRemoval of them, would go in one cycle, that cycle removes none: the
// names are held (RemovalHold) and go only when a later cycle finds the same,
// at least one fetch interval later or at a manual fetch. A manual fetch
// where a person can answer asks instead; "no" keeps them until a person
// says yes or the set changes.
//
// The whole cycle, its clearing of print marks included, goes over one FTP
// logon, and each remote folder is listed once (FtpTransferService's cycle);
// the cycle's last activity-log line counts its logons and commands.
//
// A cycle has a time limit (FtpTransferService::Timing::cycleLimitMs): a
// transfer still running then stops, the remaining downloads are skipped,
// and the cycle ends with the reason as its last failure. So does a server
// that stopped answering: after a download that ended in time-outs the rest
// of the cycle's downloads are skipped (the next cycle tries again).

#include "base/LmvError.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

struct AppContext;
struct FtpWrittenFile;
class FtpTransferService;
class PrintMarks;
class ServiceDatabase;
struct FtpProgress;

// The query connection could not be opened or broke: the server cannot be reached.
class FetchServerError : public LmvError
{
public:
    using LmvError::LmvError;
};

class FetchCycle : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        std::function<int()> currentTab;      // the tab shown when the downloads start
        std::function<void(int)> rebuildList; // the downloads have ended: the list of that tab afresh
    };
    // Reads the store's group names; by default from the store database.
    using GroupLoader = std::function<QStringList()>;

    enum class Phase { Idle, RemovalCheck, Downloads, Clearing };

    // db and marks may be null where a caller has none (no groups query, no clearing).
    FetchCycle(AppContext &ctx, FtpTransferService &transfer, ServiceDatabase *db, PrintMarks *marks,
               QObject *parent = nullptr);
    ~FetchCycle() override;

    void setHooks(const Hooks &hooks) { m_hooks = hooks; }
    void setGroupLoader(const GroupLoader &loader) { m_groupLoader = loader; }
    // Runs at the start of every cycle, before its first transfer: the
    // print records and marks saved while the service was out of reach.
    void setJournalSender(const std::function<void()> &send) { m_journalSender = send; }

    // The three situations. Errors end them (LmvError; FetchServerError when
    // the query connection fails) after the status line, the busy indicator
    // and the fetch button have been restored.
    void manualFetch();            // "Hämta PDF": removal check, downloads, rebuild, clearing
    void timerFetch();             // a timer tick: the same without clearing
    void fetchAfterInstallation(); // downloads and rebuild only

    // The steps, as the flows above use them.
    void removalCheck(); // removeGone; a server that cannot be reached throws FetchServerError
    void removeGone();
    void downloadAll();
    // Removes what the cycle found gone or not the store's, within the guard.
    void settleRemovals();
    bool downloadGroups();
    // The store's group names, in the order the query returns them.
    QStringList storeGroups();

    bool running() const { return m_phase != Phase::Idle; }
    Phase phase() const { return m_phase; }
    // What the last (or running) cycle did.
    struct Result
    {
        QStringList fetched;        // publication files new or replaced, sorted without regard to case
        QStringList removed;        // deleted by the removal check
        int failedTransfers = 0;    // downloads that ended "Failed" or "Aborted"
        QString lastFailure;        // the reason the last failed download gave
        int logons = 0;             // FTP logons of the cycle
        int commands = 0;           // FTP commands the cycle sent (on a logon it found open too)
        bool serverReached = false; // logged on, and the server kept answering
        // What ended the cycle early, other than a server that could not be
        // reached (serverReached tells that); empty when it ran to its end.
        QString error;
        // Logons and commands of the run the cycle ended, itself included:
        // from the outermost scope of one logon (a command-line run, the
        // first activation) or the cycle's own start.
        int runLogons = 0;
        int runCommands = 0;
    };
    const Result &result() const { return m_result; }
    // How many cycles have ended, by an error too: tells whether result()
    // is of a cycle that began after a given moment.
    int cyclesEnded() const { return m_cyclesEnded; }
    int failedTransfers() const { return m_result.failedTransfers; }

    // "Letar efter nya PDF filer!"
    static QString searchingText();
    // The question a manual fetch asks before many removals.
    static QString massRemovalQuestion(int count, int local);

signals:
    void fileFetched(const QString &fileName); // new or replaced in the publication folder
    void fileRemoved(const QString &fileName); // deleted by the removal check
    void transferFailed(const QString &result);
    // The current file of a download and how much of it has arrived.
    void downloadProgress(const QString &fileName, int percent);
    void phaseChanged(int phase); // a Phase

private:
    void setPhase(Phase phase);
    void sendJournal();
    void begin();
    // error: what ended the cycle early; empty when it ran to its end.
    void finish(const QString &error = QString());
    QString m_kind; // of the running cycle, for its record
    // The cycle ended without an error: recorded when no download failed (LastFetch).
    void recordSuccess();
    void download(const QString &mask, const QString &localDir, const QString &remoteDir);
    void reportFetched();
    void onProgress(const FtpProgress &progress);

    AppContext &m_ctx;
    FtpTransferService &m_transfer;
    ServiceDatabase *m_db;
    PrintMarks *m_marks;
    Hooks m_hooks;
    GroupLoader m_groupLoader;
    std::function<void()> m_journalSender;
    Phase m_phase = Phase::Idle;
    // A manual fetch: it keeps the button disabled until its end, and may ask before many removals.
    bool m_manual = false;
    int m_cyclesEnded = 0;
    Result m_result;
    struct Written;
    std::unique_ptr<Written> m_written;  // files the downloads wrote, not yet reported
    QStringList m_gone;                  // local publications the server says are gone
    std::optional<QStringList> m_groups; // the store's groups, once the downloads have read them
    bool m_timeLimitNoted = false;
    QString m_silentServer; // why the server stopped answering in this cycle
    QElapsedTimer m_clock;
    struct Counts
    {
        int logons = 0;
        int commands = 0;
    };
    Counts m_countsAtStart;
    bool m_openAtStart = false;
    bool m_serverLost = false; // the removal check could not reach the server
};
Q_DECLARE_METATYPE(FetchCycle::Result)
