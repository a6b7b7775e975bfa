#pragma once
// The store's print-mark file "p_<store>_<customer>.txt": one printed file
// name a line, ANSI code page, CR LF. The server's copy is the one that
// counts; the local copy is fetched anew by every list rebuild and clearing.
//
// A mark whose upload was not yet seen on the server is also kept in a local
// pending file next to it ("p_<store>_<customer>.pending"). Each fetch puts
// the pending marks missing from the server's copy back into the local copy,
// so the next upload carries them; a pending mark is dropped once a fetched
// server copy holds it (or its publication is gone). A failed upload thus
// loses no mark, and a mark that did land is never added twice.

#include "base/AnsiCodec.h"
#include "session/PrintMarkTransport.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QVector>

struct AppContext;

Q_DECLARE_LOGGING_CATEGORY(lcPrintMarks)

class PrintMarks
{
    Q_DECLARE_TR_FUNCTIONS(PrintMarks)

public:
    // A mark not yet seen on the server: the name and how many lines of that
    // name the local copy held right after it was appended.
    struct Pending
    {
        QString name;
        int count = 1;
        bool operator==(const Pending &o) const { return name == o.name && count == o.count; }
    };

    PrintMarks(AppContext &ctx, PrintMarkTransport &transport);

    // Paths for the identity in use at the time of the call; empty when the
    // ids cannot make a local name.
    QString fileName() const;
    QString localPath() const;
    QString pendingPath() const;

    // The list rebuild's part: shows "Kontrollerar utskriftsmarkeringar.
    // <Tabid>" while the server's copy is fetched, and returns the marks
    // (pending marks included). The local copy is replaced by the server's,
    // removed when the server has none, and kept as it was when the server
    // could not be asked: a failed fetch never loses a mark.
    QStringList fetchForList(int Tabid);
    // The marks as last fetched, without asking the server (no connection):
    // the local copy, or the one a fetch that never ended set aside, with
    // the pending marks it lacks. Writes nothing.
    QStringList lastFetched() const;

    // Appends fileName (no folder) to the local copy and to the pending marks
    // (added: the pending mark it made). Raises LmvError when the local copy
    // cannot be opened or written; false when flushing or closing failed.
    bool addMark(const QString &printed, Pending *added = nullptr);

    // Size in bytes of the local copy, 0 when missing.
    qint64 localSize() const;

    // True when the latest fetch for the identity in use brought the
    // server's copy, so the local copy holds every line of it.
    bool serverCopyFetched() const;
    // For an upload after a fetch that brought no server copy: fetches it
    // again, so the local copy becomes the server's lines plus every pending
    // mark. Still without a copy, the server is asked whether it holds one;
    // only when it holds none (or an empty one) do the pending marks alone
    // become the local copy. True when the local copy may now replace the
    // server's; false leaves the marks pending. Errors of the query
    // connection are raised.
    bool refreshBeforeUpload();

    // The confirmed upload: at most 3 attempts of sending the local copy and
    // comparing the server's size with `size`. True when confirmed. Errors
    // of the query connection are raised (the connection is closed first).
    bool upload(qint64 size);

    // Sends the pending marks of the identity in use: the server's copy
    // fetched (which settles the marks it already holds), the rest added and
    // the copy uploaded and confirmed, then fetched again so that the marks
    // it now holds leave the pending file. True when none is left pending.
    // Errors of the query connection are raised.
    bool sendPending();

    // Clears the marks of publications no longer in the publication folder
    // (status "Rensar utskriftsmarkeringar."), writes and uploads the rest;
    // when that is just what the server holds, nothing is written or sent.
    void clearStaleMarks();

    QVector<Pending> pending() const;

    // ANSI lines, CR LF or LF; a last line without line break is kept.
    static QStringList readLines(const QString &path, const AnsiCodec &codec, bool *ok = nullptr);
    // Whole-file replace through a temporary file, CR LF after every line.
    static bool writeLines(const QString &path, const QStringList &lines, const AnsiCodec &codec);

private:
    QString registerFolder() const;
    QStringList fetch(const QString &statusText);
    // The local copy is the server's as last fetched: the listing shows the
    // same size and time, and nothing was written to it since.
    bool unchangedSinceFetched(const QString &local, const QString &remoteFolder, const QString &name);
    // lines with the pending marks they lack (written to local); settles the
    // pending marks a fetched server copy holds.
    QStringList withPending(const QString &local, QStringList lines, bool fetched);
    // Where the local copy waits while the server's is fetched.
    static QString keptPath(const QString &local) { return local + QStringLiteral(".kept"); }
    void writePending(const QVector<Pending> &entries) const;
    // Adds the lines the pending marks need beyond those in `lines`.
    static bool addPending(QStringList &lines, const QVector<Pending> &waiting);

    AppContext &m_ctx;
    PrintMarkTransport &m_transport;
    QString m_fetchedCopy;     // local path whose server copy the latest fetch brought
    QStringList m_serverLines; // the lines of that server copy
    PrintMarkTransport::Fetch m_lastFetch = PrintMarkTransport::Fetch::Failed;
};
