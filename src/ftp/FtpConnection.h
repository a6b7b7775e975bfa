#pragma once
// The control connection the transfer jobs of one service share. Outside a
// fetch cycle every job logs on and off by itself. During a cycle (keep) a
// job leaves the connection open for the next, so the downloads of all the
// cycle's masks and groups and the removal check go over one logon, and the
// first listing of each remote folder answers every later job that reads
// that folder. A connection that dropped is opened again by the next job
// that needs it. A query scope (hold) keeps the session open the same way
// for the queries it makes.

#include "ftp/FtpListing.h"
#include "ftp/FtpServerFacts.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class FtpSession;

class FtpConnection
{
public:
    FtpConnection();
    ~FtpConnection();
    FtpConnection(const FtpConnection &) = delete;
    FtpConnection &operator=(const FtpConnection &) = delete;

    // A listing of a remote folder as a job read it.
    struct Listing
    {
        QList<FtpListEntry> entries;
        // Why it cannot be taken as the whole folder (cut short, lines that
        // could not be read), or empty when it can.
        QString doubt;
    };

    FtpSession *session() const { return m_session.get(); }
    bool isOpen() const;
    // A session that has just logged on; the previous one is closed first.
    void adopt(std::unique_ptr<FtpSession> session);
    // QUIT (polite) or a plain close; never throws.
    void close(bool polite);

    // The folder the session is in, relative to the logon folder; none when not known.
    const std::optional<QString> &folder() const { return m_folder; }
    void setFolder(const QString &rel) { m_folder = rel; }

    // What the server answered before on this connection or in this cycle.
    bool modeZ = false; // the session is in MODE Z
    bool modeZRefused = false;
    bool mdtmRefused = false;
    bool restRefused = false;

    // A cycle starts (keep: jobs leave the session open, listings are
    // remembered) or ends (the session is closed politely and the listings
    // forgotten). Cycles nest: a cycle begun within another (a fetch cycle
    // within a run that fetched the track files first) shares its logon and
    // listings, and only the outermost end closes. Returns the depth.
    int beginCycle();
    void endCycle();
    bool inCycle() const { return m_cycles > 0; }
    int cycleDepth() const { return m_cycles; }

    // What the server told about itself on an earlier logon (FtpServerFacts):
    // a connection made again, within the cycle or in a later one, sends
    // neither FEAT nor a refused OPTS UTF8 ON again; what belongs to the
    // connection itself (TYPE, the folder, MODE Z) is asked afresh.
    const std::optional<FtpServerFacts> &serverFacts() const { return m_facts; }
    void setServerFacts(const std::optional<FtpServerFacts> &facts) { m_facts = facts; }
    // A query scope keeps the session open between its queries, outside a
    // cycle too (listings are remembered only within a cycle). When the last
    // hold ends, the session is closed politely unless a cycle keeps it.
    void hold() { ++m_holds; }
    void unhold();
    // Jobs leave the session open for the next.
    bool keep() const { return m_cycles > 0 || m_holds > 0; }

    // The remembered listing of a folder, only within a cycle.
    const Listing *listing(const QString &rel) const;
    void remember(const QString &rel, const Listing &listing);
    void forget(const QString &rel);
    void forgetListings();
    // True the first time a job of the cycle reports the doubt of rel's
    // listing (always outside a cycle): one unreadable listing is one
    // failure, not one for every mask that reads it.
    bool firstReportOfDoubt(const QString &rel);

    // Logons and commands since the connection was made, closed sessions
    // included: a caller takes the difference over what it counts.
    int logons() const { return m_logons; }
    int commands() const;

private:
    std::unique_ptr<FtpSession> m_session;
    std::optional<QString> m_folder;
    QHash<QString, Listing> m_listings;
    QSet<QString> m_doubtsReported;
    std::optional<FtpServerFacts> m_facts;
    int m_cycles = 0;
    int m_holds = 0;
    int m_logons = 0;
    int m_closedCommands = 0;
};
