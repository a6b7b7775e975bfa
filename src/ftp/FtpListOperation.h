#pragma once
// Listing a remote folder for a job: in MODE Z where the server offers it,
// remembered within a cycle (the first listing of a folder answers every
// later job that reads it), and read again after a dropped connection.

#include "ftp/FtpConnection.h"
#include "ftp/FtpJobTypes.h"

#include <QString>

class FtpOperationContext;

class FtpListOperation
{
public:
    explicit FtpListOperation(FtpOperationContext &context) : m_ctx(context) {}

    // The listing of rel (relative to the logon folder), remembered or read
    // now; a dropped connection is opened again up to repeats times. Errors
    // raise FtpError, a failed logon FtpLogonFailed.
    FtpConnection::Listing folder(const QString &rel, int repeats);

    // For a caller that weighs the listing: a refusal is a value (listed
    // false, with the reason); a lost connection, a failed logon, a cancel
    // and local errors raise FtpError.
    FtpFolderListing list(const QString &remoteDir);

private:
    // rel read now: named in the listing command where the session can name
    // it (no CWD), else after changing to it.
    FtpConnection::Listing listNow(const QString &rel);
    // A folder the listing command can name: no blank, wildcard or option sign.
    static bool nameable(const QString &rel);

    FtpOperationContext &m_ctx;
};
