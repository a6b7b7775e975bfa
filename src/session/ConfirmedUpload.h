#pragma once
// The confirmed upload of a small shared file (print marks, tracks): up to
// three attempts, each confirmed by the server's size of the file equal to
// the local size taken before the first attempt.

#include <QString>
#include <QtGlobal>

class PrintMarkTransport;

namespace ConfirmedUpload {

// Sends localFile to remoteFolder + remoteName. sizePath names the file whose
// size confirms (default remoteFolder + remoteName). A missing or empty local
// file is never sent. True when the sizes agreed; errors of the query
// connection are raised (LmvError).
bool send(PrintMarkTransport &server, const QString &localFile, qint64 size, const QString &remoteFolder,
          const QString &remoteName, const QString &sizePath = QString());

} // namespace ConfirmedUpload
