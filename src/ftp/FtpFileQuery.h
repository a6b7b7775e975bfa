#pragma once
// Asking the server about one file without a data transfer: its size
// (SIZE), its time stamp (MDTM), whether it is there, and deleting it
// (DELE). The one way every part of the client asks: the transfers for the
// files they are about to replace, the callers through the transfer
// service, on the job's shared connection.

#include "ftp/FtpReply.h"

#include <QDateTime>
#include <QString>

class FtpOperationContext;

class FtpFileQuery
{
public:
    explicit FtpFileQuery(FtpOperationContext &context) : m_ctx(context) {}

    // In the session's current folder, for an operation under way; a
    // closed session means a new logon (FtpLogonFailed when it fails).
    // The time stamp, or invalid when the server gives none (a server
    // that refuses MDTM is not asked again on this connection).
    QDateTime timeHere(const QString &name);
    // The size; exists is true when the server answered with one (-1 when
    // it could not be read). Else -1 when the server says there is no such
    // file, -2 when it does not tell.
    qint64 sizeHere(const QString &name, bool *exists);

    // For callers, with a path relative to the logon folder ("//" counts as
    // "/", a leading "/" makes no difference). Each logs on when no session
    // is open, and once more when a kept one turns out closed; a failed
    // logon, a lost connection and a cancel raise FtpError.
    // One command about a file of a remote folder ("MDTM", "SIZE"), its reply.
    FtpReply ask(const QString &remoteDir, const QString &verb, const QString &name);
    // -1 when the server says there is no such file, -2 when it does not tell.
    qint64 size(const QString &path);
    // Invalid when the server gives no time stamp; its reply in *reply.
    QDateTime modified(const QString &path, FtpReply *reply = nullptr);
    // Deletes the file; a refusal raises FtpError (Refused) with the server's reply.
    void remove(const QString &path);

    // The size in a reply to SIZE: -1 for "no such file" (550), -2 for any
    // other answer that gives none.
    static qint64 sizeOf(const FtpReply &reply);
    // "a//b/c.txt" -> folder "a/b", name "c.txt".
    static void splitPath(const QString &path, QString *folder, QString *name);

private:
    FtpOperationContext &m_ctx;
};
