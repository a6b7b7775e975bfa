#pragma once
// The listing of a remote folder on an open session, the one way every part
// of the client lists: MLSD when the server offers MLST (LIST when MLSD
// proves not implemented), the data decompressed when the session is in
// MODE Z, at most 64 MB, each line decoded as the session decodes names.

#include "ftp/FtpListing.h"
#include "ftp/FtpReply.h"

#include <QList>
#include <QString>
#include <functional>

class FtpSession;

class FtpListCommand
{
public:
    // Which refusals of MLSD make the listing try LIST instead.
    enum class Fallback {
        NotImplemented, // 500, 501, 502, 504: a missing folder stays missing
        AnyRefusal,     // any permanent error
        None            // MLSD only (a named folder: LIST would list a missing one as empty)
    };

    struct Result
    {
        bool listed = false;         // the server sent the listing and confirmed it
        bool refusedAtStart = false; // not listed: the command itself was refused
        FtpReply reply;              // the last reply of the server
        QList<FtpListEntry> entries;
        int unreadLines = 0;   // lines that name no entry (a "total" header aside)
        bool cutShort = false; // the data ended without a line end

        // Why the entries cannot be taken as the whole folder, or empty when they can.
        QString doubt() const;
    };

    // path: the command's argument, empty for the session's current folder.
    // rawLine gets every decoded line before it is parsed. Lost connections,
    // broken compressed data and oversized listings raise FtpError.
    static Result run(FtpSession &session, const QString &path, bool modeZ, Fallback fallback,
                      const std::function<void(const QString &)> &rawLine = {});
};
