#pragma once
// The confirmed upload of a small shared file (print marks, tracks): up to
// three attempts, each confirmed by the server's size of the file equal to
// the local size taken before the first attempt; and the name the server
// already holds the file under, so that a new copy replaces the old one.

#include <QString>
#include <QStringList>
#include <QtGlobal>

class FtpTransferService;
class PrintMarkTransport;

namespace ConfirmedUpload {

// Sends localFile to remoteFolder + remoteName. sizePath names the file whose
// size confirms (default remoteFolder + remoteName). A missing or empty local
// file is never sent. True when the sizes agreed; errors of the size query
// are raised (LmvError).
// replace: sent whatever the time stamps say (the caller knows the copies differ).
bool send(PrintMarkTransport &server, const QString &localFile, qint64 size, const QString &remoteFolder,
          const QString &remoteName, const QString &sizePath = QString(), bool replace = false);

// The names under which the server's folder holds name, letter case aside
// (name itself first when listed). A server that tells names apart by case
// may hold the file in another spelling than the one sent, and the copy
// left beside a new one would come back at the next download. False when
// the server would not list the folder; errors of the connection are
// raised (LmvError).
bool serverSpellings(FtpTransferService &server, const QString &remoteFolder, const QString &name,
                     QStringList *spellings);

} // namespace ConfirmedUpload
