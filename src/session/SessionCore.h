#pragma once
// The store's session as one object graph: a copy of the run's context and
// the FTP service, print-mark transport, print marks, fetch cycle, the
// publication list and, opened on first use, the service databases and the
// print recorder. The window's engine holds one on its thread; the command
// line holds one on its own; the tests build theirs the same way. Whoever
// holds it uses it from one thread only.
//
// Its header names the FTP and database types without their definitions, so
// that the window and the command line, which may not see those layers, can
// hold it; the session's own code and the tests include what they use.

#include "base/AppContext.h"
#include "session/SignIn.h"
#include "session/Tracks.h"
#include "store/PublicationList.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class FetchCycle;
class FtpPrintMarkTransport;
class FtpTransferService;
class PrintMarks;
class PrintRecorder;
class ServiceDatabase;

class SessionCore
{
public:
    // from: the run's context (deployment, folders, code page, activity log,
    // clock and state), copied on the caller's thread. status and prompt
    // reach the person from the thread the session is used on.
    SessionCore(const AppContext &from, StatusLine *status, UserPrompt *prompt);
    ~SessionCore();
    SessionCore(const SessionCore &) = delete;
    SessionCore &operator=(const SessionCore &) = delete;

    AppContext ctx;

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;

public:
    FtpTransferService &transfer;
    FtpPrintMarkTransport &files;
    PrintMarks &marks;
    FetchCycle &cycle;
    PublicationList &list;

    // The connections to the service databases, opened on first use; raises
    // DatabaseError when they cannot be opened.
    ServiceDatabase &database();
    PrintRecorder &recorder();
    // Sends the print journal and the pending print marks (the first
    // contact of a fetch cycle or a sign-in); what is left waits for the
    // next. Never raises for a server that cannot be reached.
    struct JournalSent
    {
        int waiting = 0; // entries before
        int sent = 0;    // print records that reached the database
        int left = 0;    // entries still waiting
        int unreadable = 0;
        QString failure; // why entries were left
    };
    JournalSent sendJournal();
    // Opens the databases now; the driver's words when they cannot be.
    struct Opened
    {
        bool ok = true;
        QString object;     // the connection or query that failed
        QString driverText; // the driver's error text
    };
    Opened open();
    // The start-up loads of the databases (stores, sort names, ...), the
    // progress reported between from and to.
    void checkStartupObjects(const std::function<void(int)> &progress = {});
    // Closes the databases (the window closing).
    void closeDatabases();

    // Tab tab's publications, filtered by kind, with the print marks of the
    // identity in use: fetched from the server first, or as last fetched
    // when there is no connection.
    enum class Marks { Fetched, AsLastFetched };
    PublicationList::Result listing(int tab, const QString &kindFilter, Marks marks = Marks::Fetched);

    // The store check of the identity in use (SignIn::verify).
    SignIn::Result verify(SignIn::Identity identity = SignIn::Identity::Own);
    // The switch to the track in ctx.state (Tracks::signIn).
    Tracks::Switch signInTrack();
    // The first activation's FTP work (track files, the list's print marks,
    // the help documents, the first fetch) on one logon: from begin to end,
    // or to the end of the next fetch cycle. A scope left open longer than
    // ActivationMs is closed before the next begins or a fetch cycle starts,
    // so that no cycle reads a listing older than that.
    void beginActivation();
    void endActivation();
    bool inActivation() const { return m_activation.isValid(); }
    static constexpr int ActivationMs = 30000;
    // Every transfer that ends failed or aborted, with the server's reply.
    void onFailedTransfer(std::function<void(const QString &reply)> failed);
    // An error raised by the session that says the databases could not be
    // reached or answered (as opposed to a refusal or a transfer's failure).
    static bool isDatabaseError(const std::exception &error);

private:
    QElapsedTimer m_activation; // running while the activation's logon is kept
    void endStaleActivation();
};
