#pragma once
// The query connection: a second, plain FTP connection for listings and for
// commands without a data channel (size, time stamp, delete). It runs on the
// calling thread and blocks it for the length of one command at most. Errors of connecting,
// logging on and of commands are thrown as LmvError with the server's or the
// network's text.

#include "ftp/FtpListing.h"
#include "ftp/FtpReply.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class FtpSession;

class FtpQueryConnection
{
public:
    FtpQueryConnection();
    ~FtpQueryConnection();

    QString Host;
    QString Username;
    QString Password;
    QString Port; // number or service name; empty for 21
    bool SendHost = false;
    int commandTimeoutMs = 600000;
    int openTimeoutMs = 30000;       // connect, logon, the listing's data connection
    std::function<bool()> cancelled; // polled while waiting; a cancel ends the command with an error

    bool Connected() const;
    void Connect();    // connects and logs on; throws LmvError
    void Disconnect(); // never throws

    // SIZE (after TYPE I): the size, or -1 when the server gives none
    // (no such file, command not supported). Throws on connection errors.
    qint64 Size(const QString &path);
    // MDTM in local time; 30 December 1899 0:00 when the server answers with
    // anything but a time stamp. Throws on connection errors.
    QDateTime FileDate(const QString &path);
    // DELE; throws when the server refuses.
    void Delete(const QString &path);
    // The entries of a remote folder (MLSD when offered, else LIST; stream
    // mode). False when the server refuses the listing (its reply in
    // lastReply()); throws on connection errors.
    bool List(const QString &folder, QList<FtpListEntry> *entries);

    // The last reply, so that a caller can tell "no such file" (550) from
    // "command not supported" (500/502) after FileDate or Size.
    FtpReply lastReply() const { return m_lastReply; }

    // "//" counts as "/": remote paths are sent with single separators.
    static QString cleanPath(const QString &path);
    static QDateTime noDate();

private:
    FtpReply run(const QString &command);

    std::unique_ptr<FtpSession> m_session;
    FtpReply m_lastReply;
};
