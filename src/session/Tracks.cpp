/*
 * Lists the tracks that can be chosen and moves the run's identity to one of them. load() reads
 * the list, pick() changes only the ids and the path in the state it is given, and signIn() then
 * checks the identity held in ctx.state against the database before anything is made or fetched
 * for it. The list is found through the default ids, which pick() leaves alone, so it stays the
 * same whichever track is in use.
 */
#include "session/Tracks.h"

#include "base/AppContext.h"
#include "base/Fields.h"
#include "base/LmvError.h"
#include "base/LocalPaths.h"
#include "session/TrackDownloads.h"
#include "store/ServerLayout.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTracks, "lumivara.tracks.selector")

namespace {

QString trackFilePath(const AppState &s)
{
    const QString folder = ServerLayout::registerFolder(s.dataFolder, s.defaultCustomerId);
    if (folder.isEmpty())
        return {};
    return ServerLayout::localFile(folder,
                                   ServerLayout::trackFileName(s.defaultCustomerId, s.defaultStoreId));
}

void refuse(const AppContext &ctx, const QString &what)
{
    qCWarning(lcTracks, "%s", qPrintable(what));
    ActivityLog log = ctx.activityLog; // copies share one log
    log.add(ActivityLog::printable(what));
}

} // namespace

Tracks::Selector Tracks::load(const AppContext &ctx)
{
    const AppState &s = ctx.state;
    Selector r;
    const QString path = trackFilePath(s);
    // No register folder gives an empty selector, the same result as a file that does not exist.
    if (path.isEmpty())
        return r;
    TrackFile file;
    QString error;
    // present is set although the read failed, so that the error and the standard entry reach the
    // caller.
    if (!TrackFile::read(path, ctx.codec, &file, &error)) {
        // The standard track stays within reach.
        r.present = true;
        r.error = tr("Kan inte läsa filen: %1").arg(QDir::toNativeSeparators(path)) + QLatin1Char('\n') + error;
        r.entries.append(standardEntry(s));
        return r;
    }
    if (!file.exists)
        return r;
    r.present = true;
    r.skippedLines = file.skippedLines;
    for (const QString &line : file.trackLines()) {
        // Parsed for the comparison only; the entry keeps the line as it stands in the file. Both
        // ids must match exactly, so another store of the same customer stays in the list.
        const TrackLine t = TrackLine::parse(line);
        if (t.customerId == s.defaultCustomerId && t.storeId == s.defaultStoreId)
            continue; // the standard entry below stands for it
        r.entries.append(line);
    }
    r.entries.append(standardEntry(s));
    return r;
}

QString Tracks::standardEntry(const AppState &state)
{
    return TrackLine{state.defaultCustomerId, tr("Standard Spår"), state.defaultStoreId}.text();
}

// An empty store id passes here, but an empty customer id is left to isSafeName(). A refusal is
// logged with the whole line.
bool Tracks::usable(const AppContext &ctx, const TrackLine &line)
{
    // Both ids become parts of local names (the folders, the print-mark and
    // track files, the track image) and of folders on the server.
    const bool ok = LocalPaths::isSafeName(line.customerId) &&
                    (line.storeId.isEmpty() || LocalPaths::isSafeName(line.storeId));
    if (!ok)
        refuse(ctx, QStringLiteral("Track \"%1\" refused: its ids cannot name a local folder or file")
                        .arg(line.text()));
    return ok;
}

bool Tracks::pick(const AppContext &ctx, AppState &state, const TrackLine &line)
{
    // Empty ids are turned down before usable() is called, so they leave nothing in the log.
    if (line.customerId.isEmpty() || line.storeId.isEmpty() || !usable(ctx, line))
        return false;
    // The path reads "/" + customer id + "/" + country + "/": its third field
    // is the country code, kept for the track.
    QString rest = state.publicationPath;
    // With "/1234/SE/" the first call takes the empty field before the leading slash, the second
    // "1234" and the third "SE". For customer 5678 the path becomes "/5678/SE/".
    takeField(rest, QStringLiteral("/"));
    takeField(rest, QStringLiteral("/"));
    const QString country = takeField(rest, QStringLiteral("/"));
    state.storeId = line.storeId;
    state.customerId = line.customerId;
    state.publicationPath =
        QLatin1Char('/') + state.customerId + QLatin1Char('/') + country + QLatin1Char('/');
    return true;
}

Tracks::Switch Tracks::signIn(AppContext &ctx, ServiceDatabase &db, FtpTransferService &transfer)
{
    Switch r;
    // Must come first: the folders and the image are made only for a store that verify() reports
    // as active.
    r.signIn = SignIn(ctx, db).verify(SignIn::Identity::Track);
    if (r.signIn.storeActive) {
        SignIn::makeDataFolders(ctx.state.dataFolder, ctx.state.customerId);
        TrackDownloads::fetchImage(ctx, transfer, ctx.state.customerId);
    }
    // Copied last, so that the caller gets the state as the sign-in left it.
    r.state = ctx.state;
    return r;
}

void Tracks::removeOldStoreFile(const AppState &state)
{
    const QString folder = ServerLayout::registerFolderLocal(state);
    if (folder.isEmpty())
        return;
    const QString file = ServerLayout::localFile(folder, ServerLayout::oldStoreFileName(state.customerId));
    if (!file.isEmpty() && QFile::exists(file))
        QFile::remove(file);
}
