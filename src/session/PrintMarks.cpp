/*
 * Keeps the store's list of printed publications in step between a local register file and the
 * server's copy. A print is appended to the local file and also noted in a pending file, where it
 * stays until a fetched server copy is seen to hold it. fetch() is the centre: it obtains the
 * server's copy, merges the pending marks into it and drops the settled ones. It also sets
 * m_lastFetch, m_fetchedCopy and m_serverLines, which the sending and clearing methods rely on, so
 * these call it first. Sending means fetch, merge, upload, then fetch again to confirm.
 */
#include "session/PrintMarks.h"

#include "base/AppContext.h"
#include "base/LmvError.h"
#include "base/LocalPaths.h"
#include "session/ConfirmedUpload.h"
#include "session/PrintMarkTransport.h"
#include "store/ServerLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>

Q_LOGGING_CATEGORY(lcPrintMarks, "lumivara.printmarks")

namespace {

// Counts exact matches, case included. A publication printed several times has several equal
// lines, so the number matters and not just the presence.
int countOf(const QStringList &lines, const QString &name)
{
    int n = 0;
    for (const QString &l : lines)
        n += (l == name);
    return n;
}

// Refuses all control characters below 0x20, not only CR and LF; a tab is refused too.
bool hasLineBreak(const QString &s)
{
    for (QChar c : s) {
        if (c.unicode() < 0x20)
            return true;
    }
    return false;
}

} // namespace

PrintMarks::PrintMarks(AppContext &ctx, PrintMarkTransport &transport) : m_ctx(ctx), m_transport(transport) {}

QString PrintMarks::fileName() const
{
    return ServerLayout::printMarkFileName(m_ctx.state);
}

QString PrintMarks::registerFolder() const
{
    return ServerLayout::registerFolderLocal(m_ctx.state);
}

QString PrintMarks::localPath() const
{
    return ServerLayout::localFile(registerFolder(), fileName());
}

// Store and customer are both in the name, so marks of different identities do not mix in one
// pending file.
QString PrintMarks::pendingPath() const
{
    const QString name = QLatin1String("p_") + m_ctx.state.storeId + QLatin1Char('_') +
                         m_ctx.state.customerId + QLatin1String(".pending");
    return ServerLayout::localFile(registerFolder(), name);
}

// Accepts CRLF, a lone LF and a lone CR as line ends. Empty lines are kept, and a last line
// without an end still counts. An unopenable file gives an empty list, which only ok tells apart
// from an empty file.
QStringList PrintMarks::readLines(const QString &path, const AnsiCodec &codec, bool *ok)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return {};
    }
    const QString text = codec.decode(f.readAll());
    if (ok)
        *ok = f.error() == QFileDevice::NoError;
    QStringList lines;
    int start = 0;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            // Takes CRLF as one line end; otherwise "a\r\nb" would give an empty line between "a"
            // and "b".
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// Each line, the last included, ends in CRLF, so that addMark() can append a name without joining
// it to the one before. QSaveFile leaves the old file in place until commit(), which also returns
// false when an earlier write failed.
bool PrintMarks::writeLines(const QString &path, const QStringList &lines, const AnsiCodec &codec)
{
    QByteArray bytes;
    for (const QString &l : lines) {
        bytes += codec.encode(l);
        bytes += "\r\n";
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(bytes);
    return f.commit();
}

// A row is a count, a tab and the name in UTF-8, such as "2<TAB>name". Rows without a tab, with a
// count below 1 or with no name are passed over, and a missing file means nothing is pending.
QVector<PrintMarks::Pending> PrintMarks::pending() const
{
    QVector<Pending> out;
    const QString path = pendingPath();
    if (path.isEmpty())
        return out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QList<QByteArray> rows = f.readAll().split('\n');
    for (QByteArray row : rows) {
        if (row.endsWith('\r'))
            row.chop(1);
        const int tab = row.indexOf('\t');
        if (tab <= 0)
            continue;
        bool okNum = false;
        const int count = row.left(tab).toInt(&okNum);
        const QString name = QString::fromUtf8(row.mid(tab + 1));
        if (!okNum || count < 1 || name.isEmpty())
            continue;
        out.append({name, count});
    }
    return out;
}

void PrintMarks::writePending(const QVector<Pending> &entries) const
{
    const QString path = pendingPath();
    if (path.isEmpty())
        return;
    // No entries is stored as no file, the state pending() reads as an empty list.
    if (entries.isEmpty()) {
        if (QFileInfo::exists(path) && !QFile::remove(path))
            qCWarning(lcPrintMarks) << "cannot remove" << path;
        return;
    }
    QByteArray bytes;
    for (const Pending &p : entries)
        bytes += QByteArray::number(p.count) + '\t' + p.name.toUtf8() + "\r\n";
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        qCWarning(lcPrintMarks) << "cannot write pending print marks" << path << f.errorString();
}

// Returns the marks to show, pending ones included, whatever the server answered. Only a copy that
// came from the server, or is proved equal to it by the listing, may settle pending marks or be
// taken as a base for an upload.
QStringList PrintMarks::fetch(const QString &statusText)
{
    const QString regFolder = registerFolder();
    const QString name = fileName();
    QString local = ServerLayout::localFile(regFolder, name);
    if (local.isEmpty())
        return {};
    const QString remoteFolder = ServerLayout::registerFolder(m_ctx.state.publicationPath);
    const QString kept = keptPath(local);
    m_ctx.showStatus(statusText, true);
    const bool unchanged = unchangedSinceFetched(local, remoteFolder, name);
    if (unchanged) {
        m_ctx.showStatus(QString(), false);
        // Still the server's copy, as fetched, and nothing added here since:
        // no download needed to know what it holds.
        m_lastFetch = PrintMarkTransport::Fetch::Fetched;
        m_fetchedCopy = local;
        m_serverLines = readLines(local, m_ctx.codec);
        return withPending(local, m_serverLines, true);
    }
    // The local copy steps aside, so that what the server holds is fetched
    // whole; it comes back when the server cannot be asked. One left by a
    // run that ended in between is the best copy there is.
    if (QFileInfo::exists(local)) {
        // QFile::rename() does not overwrite, so an older set-aside copy has to go first. This
        // happens only while a local file exists to replace it.
        QFile::remove(kept);
        if (!QFile::rename(local, kept))
            qCWarning(lcPrintMarks) << "cannot set aside" << local; // the download replaces it when it can
    }

    m_lastFetch = m_transport.download(name, regFolder, remoteFolder, false);
    m_ctx.showStatus(QString(), false);

    local = ServerLayout::localFile(regFolder, name); // the download may have made it in lower case
    const bool fetched = m_lastFetch == PrintMarkTransport::Fetch::Fetched && QFileInfo::exists(local);
    // In both cases the server has answered, and the copy set aside is out of date even when the
    // answer is that there is no file.
    if (fetched || m_lastFetch == PrintMarkTransport::Fetch::NotOnServer) {
        QFile::remove(kept);
    } else if (QFileInfo::exists(kept)) {
        // Whatever the failed download left is removed first, because the rename would not replace
        // it.
        QFile::remove(local);
        if (QFile::rename(kept, local))
            m_ctx.activityLog.add(QStringLiteral("The print marks could not be fetched from the server; the "
                                                 "local copy of %1 is kept as it was")
                                      .arg(name));
        else
            qCWarning(lcPrintMarks) << "cannot put back" << local;
    }

    // Cleared before the outcomes part, so that the lines of an earlier fetch are not taken for
    // the server's present ones.
    m_serverLines.clear();
    if (!QFileInfo::exists(local)) {
        m_fetchedCopy.clear();
        const QVector<Pending> waiting = pending();
        // No copy to add to: the pending marks still show as printed.
        QStringList marks;
        for (const Pending &p : waiting)
            marks.append(p.name);
        return marks;
    }
    // An empty path makes serverCopyFetched() false, which keeps an old local copy from being sent
    // as if it were based on the server's.
    m_fetchedCopy = fetched ? local : QString();
    const QStringList lines = readLines(local, m_ctx.codec);
    if (fetched)
        m_serverLines = lines;
    return withPending(local, lines, fetched);
}

bool PrintMarks::unchangedSinceFetched(const QString &local, const QString &remoteFolder, const QString &name)
{
    const QFileInfo lf(local);
    // An empty local copy is not compared; it goes through a real download.
    if (!lf.isFile() || lf.size() <= 0)
        return false;
    // A download gives the copy the server's time; adding a mark here, or
    // the pending marks, gives it another.
    return m_transport.listed(remoteFolder, name).describes(lf);
}

QStringList PrintMarks::withPending(const QString &local, QStringList lines, bool fetched)
{
    const QVector<Pending> waiting = pending();
    if (waiting.isEmpty())
        return lines;

    // The lines as fetched are kept apart from the merged ones. Settling against the merged list
    // would find each pending mark present and drop it before the server had it.
    const QStringList server = lines;
    const bool added = addPending(lines, waiting);
    if (added && !writeLines(local, lines, m_ctx.codec))
        qCWarning(lcPrintMarks) << "cannot add pending print marks to" << local;
    if (!fetched)
        return lines; // not the server's copy: nothing it holds is known

    // Marks the server's copy already holds are settled.
    QVector<Pending> still;
    // The count is the number of equal lines expected: a pending mark with count 2 stays while the
    // server holds the name once, and is settled when it holds it twice.
    for (const Pending &p : waiting) {
        if (countOf(server, p.name) < p.count)
            still.append(p);
    }
    if (still.size() != waiting.size())
        writePending(still);
    return lines;
}

// A pending count is a total to reach, not a number to add, so merging again adds nothing. With
// one line "A" in the copy and pending counts 2 and 3 for "A", the larger wins and two lines are
// appended.
bool PrintMarks::addPending(QStringList &lines, const QVector<Pending> &waiting)
{
    const QStringList before = lines;
    QHash<QString, int> wanted; // name -> lines the local copy held after the latest print
    // QHash has no dependable order; this list makes the lines be appended in the order of the
    // prints.
    QStringList order;
    for (const Pending &p : waiting) {
        auto it = wanted.find(p.name);
        if (it == wanted.end()) {
            wanted.insert(p.name, p.count);
            order.append(p.name);
        } else if (p.count > *it) {
            *it = p.count;
        }
    }
    bool added = false;
    for (const QString &n : order) {
        for (int have = countOf(before, n); have < wanted.value(n); ++have) {
            lines.append(n);
            added = true;
        }
    }
    return added;
}

QStringList PrintMarks::fetchForList(int Tabid)
{
    return fetch(tr("Kontrollerar utskriftsmarkeringar.") + QLatin1Char(' ') + QString::number(Tabid));
}

// Answers from the disk alone: no server call and no file written. The set-aside copy serves when
// a fetch ended before putting it back.
QStringList PrintMarks::lastFetched() const
{
    const QString local = ServerLayout::localFile(registerFolder(), fileName());
    if (local.isEmpty())
        return {};
    const QString copy = QFileInfo::exists(local) ? local : keptPath(local);
    QStringList lines = QFileInfo::exists(copy) ? readLines(copy, m_ctx.codec) : QStringList();
    addPending(lines, pending());
    return lines;
}

// Returns false for an unusable name or when the flush reports an error, and raises LmvError when
// the local file cannot be opened or fully written. The pending entry is written after the local
// line, so a failed append leaves no pending mark.
bool PrintMarks::addMark(const QString &printed, Pending *added)
{
    // One name a line: a name that would split into several lines is no mark.
    if (printed.isEmpty() || hasLineBreak(printed)) {
        qCWarning(lcPrintMarks) << "not a file name for a print mark:" << printed;
        return false;
    }
    const QString regFolder = registerFolder();
    const QString local = ServerLayout::localFile(regFolder, fileName());
    if (local.isEmpty())
        throw LmvError(tr("Kan inte skriva filen: %1").arg(fileName()));

    if (!QFileInfo::exists(local) && QFileInfo::exists(keptPath(local)))
        QFile::rename(keptPath(local), local); // set aside by a fetch that never ended
    const QByteArray bytes = m_ctx.codec.encode(printed);
    // The codec may not be able to hold each character of the name. Counting and the pending entry
    // use the form that reads back, or the mark would not match its own line later.
    const QString asStored = m_ctx.codec.decode(bytes); // the name as it reads back from the file
    // Counted before the append: with two equal lines already in the file, this print is number 3.
    const int count = countOf(readLines(local, m_ctx.codec), asStored) + 1;

    QFile f(local);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        throw LmvError(tr("Kan inte skriva filen: %1").arg(QDir::toNativeSeparators(local)) +
                       QLatin1Char('\n') + f.errorString());
    if (f.write(bytes + "\r\n") != bytes.size() + 2)
        throw LmvError(tr("Kan inte skriva filen: %1").arg(QDir::toNativeSeparators(local)) +
                       QLatin1Char('\n') + f.errorString());
    const bool flushed = f.flush();
    f.close();
    const bool ok = flushed && f.error() == QFileDevice::NoError;

    // Noted even when the flush above failed, so the mark can still be merged into a later copy.
    QVector<Pending> waiting = pending();
    waiting.append({asStored, count});
    writePending(waiting);
    if (added)
        *added = {asStored, count};
    return ok;
}

qint64 PrintMarks::localSize() const
{
    const QString local = localPath();
    if (local.isEmpty())
        return 0;
    QFileInfo fi(local);
    return fi.exists() ? fi.size() : 0;
}

// The path is worked out afresh and compared, so a copy fetched for one store or customer does not
// count after the identity in the state has changed.
bool PrintMarks::serverCopyFetched() const
{
    const QString local = localPath();
    return !local.isEmpty() && local == m_fetchedCopy && QFileInfo::exists(local);
}

// True means the local file is ready to upload: either the server's copy with the pending marks
// merged in, or a new file made from the pending marks alone.
bool PrintMarks::refreshBeforeUpload()
{
    if (localPath().isEmpty())
        return false;
    fetch(tr("Kontrollerar utskriftsmarkeringar."));
    if (serverCopyFetched())
        return true;

    // Still no copy: a server that holds marks must not get a shorter file.
    const QString remote = ServerLayout::registerUploadFolder(m_ctx.state.publicationPath) + fileName();
    const qint64 remoteSize = m_transport.remoteSize(remote);
    // Only -1 (no such file) and 0 (an empty one) show that there are no marks to lose. Any other
    // answer, including -2 for "cannot tell", leaves the marks pending.
    if (remoteSize != -1 && remoteSize != 0) {
        qCWarning(lcPrintMarks) << "server copy of" << fileName() << "not fetched; marks stay pending";
        return false;
    }

    QStringList lines;
    addPending(lines, pending());
    if (lines.isEmpty())
        return false;
    const QString local = localPath();
    if (!writeLines(local, lines, m_ctx.codec))
        throw LmvError(tr("Kan inte skriva filen: %1").arg(QDir::toNativeSeparators(local)));
    return true;
}

bool PrintMarks::upload(qint64 size)
{
    const QString name = fileName();
    const QString local = localPath();
    if (local.isEmpty() || !QFileInfo::exists(local) || size <= 0)
        return false; // nothing to send: the server keeps its copy
    // Sent only when its lines differ from the server's copy: a server copy
    // changed a moment ago must not look current by its time stamp.
    if (ConfirmedUpload::send(m_transport, local, size,
                              ServerLayout::registerUploadFolder(m_ctx.state.publicationPath), name,
                              QString(), true))
        return true;
    qCWarning(lcPrintMarks) << "upload of" << name << "not confirmed";
    return false;
}

// True means nothing is left pending, including when there was nothing to begin with.
bool PrintMarks::sendPending()
{
    if (pending().isEmpty())
        return true;
    // The fetch inside refreshBeforeUpload() may settle the marks by itself; then no upload is
    // needed and the answer is already true.
    if (!refreshBeforeUpload() || pending().isEmpty())
        return pending().isEmpty();
    if (!upload(localSize()))
        return false;
    // upload() does not touch the pending file. Fetching the copy back is what settles the marks,
    // by finding them in what the server now holds.
    fetch(tr("Kontrollerar utskriftsmarkeringar."));
    return serverCopyFetched() && pending().isEmpty();
}

void PrintMarks::clearStaleMarks()
{
    const QStringList marks = fetch(tr("Rensar utskriftsmarkeringar."));
    const QString local = localPath();
    if (local.isEmpty())
        return;
    if (m_lastFetch == PrintMarkTransport::Fetch::Failed) {
        // Without the server's copy there is nothing to clear it from; the
        // local copy and the pending marks wait for the next manual fetch.
        m_ctx.activityLog.add(
            QStringLiteral("Print marks not cleared: the server's copy could not be fetched"));
        return;
    }
    const bool haveServerCopy = serverCopyFetched();

    QStringList surviving;
    QVector<Pending> waiting;
    bool failed = false;
    QString failure;
    try {
        const QStringList files =
            ServerLayout::publicationFiles(ServerLayout::publicationFolder(m_ctx.state));
        // Names are matched exactly, case included, against the publications on disk.
        const QSet<QString> present(files.begin(), files.end());
        if (haveServerCopy) {
            for (const QString &m : marks) {
                if (present.contains(m))
                    surviving.append(m);
            }
        }
        // A pending mark of a publication that is gone has nothing left to mark.
        const QVector<Pending> before = pending();
        for (const Pending &p : before) {
            if (present.contains(p.name))
                waiting.append(p);
        }
        if (waiting.size() != before.size())
            writePending(waiting);
    } catch (const LmvError &e) {
        failed = true;
        failure = e.text();
    }

    // The server's copy as it stands, with nothing cleared and nothing
    // added: sending it back would change nothing.
    const bool unchanged = haveServerCopy && !failed && surviving == m_serverLines &&
                           readLines(local, m_ctx.codec) == m_serverLines;
    if (!unchanged) {
        if (!writeLines(local, surviving, m_ctx.codec))
            throw LmvError(tr("Kan inte skriva filen: %1").arg(QDir::toNativeSeparators(local)));
        // The result is not needed here: pending marks leave their file only when a later fetch
        // finds them on the server.
        upload(localSize());
    }
    if (failed)
        throw LmvError(failure);
}
