#pragma once
// Whether the deployment's update server publishes a newer version: its
// control file "/client/Lumivara Client.INF" and the signature beside it are
// fetched with our FTP client, the signature is checked with the
// deployment's key, and only then is the version compared. Nothing is
// installed here.

#include "session/UpdateControl.h"

#include "base/AppContext.h"

#include <QCoreApplication>
#include <QString>

struct Deployment;
class FtpTransferService;

class UpdateCheck
{
    Q_DECLARE_TR_FUNCTIONS(UpdateCheck)

public:
    static constexpr const char *Folder = "/client";
    static constexpr const char *ControlName = "Lumivara Client.INF";
    static constexpr const char *SignatureName = "Lumivara Client.INF.sig";

    enum class Outcome { Newer, Current, Failed };
    // Why a check failed, for the person who asked.
    enum class Problem {
        None,
        NoServer,     // the deployment names no update server
        NoKey,        // the deployment's update key is missing or unreadable
        Unreachable,  // the update server cannot be reached or refused the logon or transfer
        TooLarge,     // the control file or its signature is larger than allowed
        Refused,      // the signature does not verify, or the control file is malformed
        LocalFailure, // no temporary folder, an unreadable download, an unknown own version
    };
    struct Result
    {
        Outcome outcome = Outcome::Failed;
        Problem problem = Problem::None; // of a failed check
        QString reason;                  // why Current or Failed, for the logs
        UpdateControl control;           // of a newer version
    };
    // The reason of a failed check in the interface language.
    static QString problemText(Problem problem);

    // Waits of the check; the start-up check keeps them short.
    struct Timing
    {
        int openTimeoutMs = 10000;
        int commandTimeoutMs = 30000;
    };

    static Result check(const AppContext &ctx, const QString &currentVersion, const Timing &timing);

    // ctx with the update server's account in place of the publication
    // server's, and no status line: what the update's transfers use.
    static AppContext serverContext(const AppContext &ctx);
    // The waits of a transfer from the update server; no pause between logon attempts.
    static void setWaits(FtpTransferService &transfer, int openTimeoutMs, int commandTimeoutMs);

    // The deployment's update key (PEM or DER bytes); empty with the reason
    // when there is none or it cannot be read.
    static QByteArray publicKey(const Deployment &deploy, QString *error);
};
