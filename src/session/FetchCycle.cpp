/*
 * Runs a publication fetch cycle over one shared transfer service and collects what it did in a
 * single result. Each entry method sends the journal, calls begin, works through its steps and
 * calls finish whether they succeed or throw. The removal check moves no files: it leaves
 * candidate names that are settled after the downloads, once the store's groups are known.
 * Downloads gather the written files in a private list, which is reported as signals once the
 * removals are settled or an error ends the step. A download that fails is counted and the cycle
 * goes on, while an exception ends it and reaches the caller after the clean-up. The phase doubles
 * as the guard against a second cycle starting inside the first.
 */
#include "session/FetchCycle.h"

#include "base/AppContext.h"
#include "base/LocalPaths.h"
#include "db/ServiceDatabase.h"
#include "base/FtpMask.h"
#include "ftp/FtpTransferService.h"
#include "session/LastFetch.h"
#include "session/FetchRecord.h"
#include "session/PrintMarks.h"
#include "session/Tracks.h"
#include "store/DownloadMasks.h"
#include "store/PublicationTrash.h"
#include "store/RemovalEvidence.h"
#include "store/RemovalGuard.h"
#include "store/RemovalHold.h"
#include "store/ServerLayout.h"
#include "store/ServerSpellings.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

// Defined here because the header merely forward-declares FtpWrittenFile, and a list of it inside
// the class would need the full type.
struct FetchCycle::Written
{
    QList<FtpWrittenFile> files;
};

// Defaulted here, where Written is complete: the unique_ptr that owns it could not delete an
// incomplete type from the header.
FetchCycle::~FetchCycle() = default;

// The context and the transfer service are held by reference and the database and marks as plain
// pointers. None of them is owned, so they must outlive this object.
FetchCycle::FetchCycle(AppContext &ctx, FtpTransferService &transfer, ServiceDatabase *db, PrintMarks *marks,
                       QObject *parent)
    : QObject(parent), m_ctx(ctx), m_transfer(transfer), m_db(db), m_marks(marks),
      m_written(std::make_unique<Written>())
{
    connect(&m_transfer, &FtpTransferService::progress, this, &FetchCycle::onProgress);
}

QString FetchCycle::searchingText()
{
    return QCoreApplication::translate("FetchCycle", "Letar efter nya PDF filer!");
}

void FetchCycle::setPhase(Phase phase)
{
    // Setting the same phase again emits nothing. The new phase is stored before the signal, so a
    // slot that asks running() gets the new answer.
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged(int(phase));
}

// Resets what the previous cycle left, in particular m_gone: a fetch after an installation has no
// removal check to refill it, so old names would otherwise be settled again. It also leaves Idle,
// which makes running() true, for the flow without a removal check too.
void FetchCycle::begin()
{
    m_result = Result();
    m_written->files.clear();
    m_gone.clear();
    m_groups.reset();
    m_timeLimitNoted = false;
    m_silentServer.clear();
    m_clock.start();
    m_transfer.setDeadline(QDeadlineTimer(m_transfer.timing().cycleLimitMs));
    m_transfer.beginCycle();
    // Within a run that has logged on already (the track files first) the
    // cycle counts what it adds.
    m_countsAtStart = {m_transfer.counts().logons, m_transfer.counts().commands};
    // finish needs this to judge whether the server was reached when the cycle worked over a logon
    // it did not make itself.
    m_openAtStart = m_transfer.queryOpen();
    m_serverLost = false;
    setPhase(Phase::RemovalCheck);
    m_ctx.showStatus(searchingText(), true);
}

namespace {
// Turns the exception in flight into text for finish. Unknown types get a fixed text, because
// finish reads an empty one as a cycle that ran to its end.
QString errorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const LmvError &e) {
        return e.text();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("the cycle ended early");
    }
}
} // namespace

// Closes the cycle on the success and the error path alike: it completes the result, writes the
// record and the log line, and returns to Idle. Callers with an exception call it before
// rethrowing.
void FetchCycle::finish(const QString &error)
{
    ++m_cyclesEnded;
    // A lost server is left out of the result's error, but the record further down still gets the
    // text from the parameter.
    m_result.error = m_serverLost ? QString() : error;
    m_result.runLogons = m_transfer.cycleLogons();
    m_result.runCommands = m_transfer.cycleCommands();
    m_transfer.endCycle();
    // The limit was set on the shared service, so it is lifted here; otherwise transfers made
    // outside a cycle would still run against it.
    m_transfer.setDeadline(QDeadlineTimer(QDeadlineTimer::Forever));
    const FtpTransferService::Counts counts = m_transfer.counts();
    // The service's counters run on across cycles, so the cycle's share is a difference. With 1
    // logon and 12 commands at the start and 1 and 40 at the end, it made 0 logons and sent 28
    // commands, and counts as having reached the server if the logon was open at the start and the
    // server was neither lost nor silent.
    m_result.logons = counts.logons - m_countsAtStart.logons;
    m_result.commands = counts.commands - m_countsAtStart.commands;
    // On a logon it found open, the cycle reached the server if it got answers and kept it.
    m_result.serverReached = (m_result.logons > 0 || (m_openAtStart && m_result.commands > 0 && !m_serverLost)) &&
                             m_silentServer.isEmpty();
    FetchRecord record = FetchRecord::load(m_ctx.state.dataFolder);
    // A cycle is recorded as successful when it had neither an early end nor a failed transfer.
    // Without an error text, the last failed download supplies the reason.
    record.add(m_ctx.now(), m_kind, m_result.serverReached, error.isEmpty() && m_result.failedTransfers == 0,
               int(m_result.fetched.size()), int(m_result.removed.size()), m_result.failedTransfers,
               error.isEmpty() ? m_result.lastFailure : error);
    QString why;
    if (!record.save(m_ctx.state.dataFolder, &why))
        m_ctx.activityLog.add(
            QStringLiteral("Cannot write %1: %2").arg(FetchRecord::path(m_ctx.state.dataFolder), why));
    m_ctx.activityLog.add(QStringLiteral("Fetch cycle ended after %1 ms: %2 fetched, %3 removed, %4 failed; "
                                         "%5 logon(s), %6 FTP command(s)")
                              .arg(m_clock.elapsed())
                              .arg(m_result.fetched.size())
                              .arg(m_result.removed.size())
                              .arg(m_result.failedTransfers)
                              .arg(m_result.logons)
                              .arg(m_result.commands));
    // The result is complete and the record saved or its failure logged before this signal, so a
    // slot on phaseChanged can read result() for the cycle that just ended.
    setPhase(Phase::Idle);
    m_manual = false;
    // Also after an error: a busy indicator left running would claim work
    // that no longer goes on.
    m_ctx.showStatus(QString(), false);
}

// Reached after finish on the success path alone, since the error paths rethrow first. A cycle
// that found nothing new is recorded too, with a count of 0.
void FetchCycle::recordSuccess()
{
    // A cycle without failed downloads is the freshest state on disk.
    if (m_result.failedTransfers == 0 &&
        !LastFetch::write(m_ctx.state, {m_ctx.now(), int(m_result.fetched.size())}))
        m_ctx.activityLog.add(QStringLiteral("The time of the last successful fetch could not be recorded"));
}

// Called before begin, so the time it takes does not count against the cycle's limit. An exception
// from it leaves the flow while the phase is still Idle, with nothing for finish to undo.
void FetchCycle::sendJournal()
{
    if (m_journalSender)
        m_journalSender();
}

void FetchCycle::manualFetch()
{
    // A call during a running cycle returns without a signal or an error, and leaves that cycle's
    // result alone.
    if (running())
        return;
    sendJournal();
    begin();
    m_kind = QStringLiteral("manual");
    // settleRemovals passes this on to the guard. begin does not reset it; finish does, on both
    // paths.
    m_manual = true;
    try {
        removalCheck();
        downloadAll();
        // The button stays disabled while the marks are cleared and uploaded,
        // so that no tick starts a cycle in the middle of that upload.
        setPhase(Phase::Clearing);
        // This still belongs to the cycle: an exception here is recorded as its error and skips
        // recordSuccess, although the downloads have already been reported.
        if (m_marks)
            m_marks->clearStaleMarks();
    } catch (...) {
        finish(errorText(std::current_exception()));
        // Rethrows the original object, so a caller can still tell a FetchServerError from another
        // LmvError.
        throw;
    }
    finish();
    recordSuccess();
}

// m_manual stays false here, so the guard judges the removals as those of an unattended cycle.
void FetchCycle::timerFetch()
{
    if (running())
        return;
    sendJournal();
    begin();
    m_kind = QStringLiteral("timer");
    try {
        removalCheck();
        downloadAll();
    } catch (...) {
        finish(errorText(std::current_exception()));
        throw;
    }
    finish();
    recordSuccess();
}

// With no removal check m_gone is empty, so the removals that can follow are those of publications
// the store's masks do not select. Errors pass through in their own type, since removalCheck is
// what turns them into FetchServerError.
void FetchCycle::fetchAfterInstallation()
{
    if (running())
        return;
    sendJournal();
    begin();
    m_kind = QStringLiteral("installation");
    try {
        downloadAll();
    } catch (...) {
        finish(errorText(std::current_exception()));
        throw;
    }
    finish();
    recordSuccess();
}

void FetchCycle::removalCheck()
{
    try {
        // A server that cannot be reached ends the cycle here, also when
        // there is nothing local to check; the downloads use this logon.
        m_transfer.connect();
        removeGone();
    } catch (const LmvError &e) {
        // Any LmvError from the connection or from removeGone counts as a lost server. The flag
        // must be set before the throw, because finish reads it while the exception is on its way
        // to the caller.
        m_serverLost = true;
        throw FetchServerError(e.text());
    }
}

// Despite its name it deletes nothing: it fills m_gone, and settleRemovals decides later. With no
// local publications it returns before asking for a listing.
void FetchCycle::removeGone()
{
    const AppState &s = m_ctx.state;
    const QString folder = ServerLayout::publicationFolder(s);
    const QStringList local = ServerLayout::publicationFiles(folder);
    if (local.isEmpty())
        return;
    const QString remote = ServerLayout::countryFolder(s);

    auto note = [this](const QString &text) {
        m_ctx.activityLog.add(QStringLiteral("Removal check: ") + text);
    };
    // The same listing answers the downloads' masks afterwards.
    const FtpFolderListing folderListing = m_transfer.listFolder(remote);
    RemovalEvidence::Listing listing;
    listing.listed = folderListing.listed;
    listing.why = ActivityLog::printable(folderListing.why);
    listing.doubt = folderListing.listing.doubt;
    for (const FtpListEntry &e : folderListing.listing.entries)
        listing.names.append(e.name);
    const RemovalEvidence::Result evidence = RemovalEvidence::compare(local, listing);
    // Leaving here keeps m_gone empty, so doubtful evidence cannot remove a file. The reason goes
    // to the activity log.
    if (!evidence.stop.isEmpty()) {
        note(QStringLiteral("%1: %2, nothing removed").arg(remote, evidence.stop));
        return;
    }
    ServerSpellings spellings(folder);
    // The listing's spellings are stored before the questions below, which use them to ask for a
    // file in the server's own letter case.
    for (auto it = evidence.spelling.constBegin(); it != evidence.spelling.constEnd(); ++it)
        spellings.remember(it.key(), it.value());

    // Not listed: the server must also say so for the file itself.
    for (const QString &name : evidence.notListed) {
        // A name without a recorded spelling is asked for under its local name. A local vecka.pdf
        // recorded as Vecka.PDF is asked for as Vecka.PDF.
        const QString spelled = spellings.spelling(name);
        const FtpReply reply =
            m_transfer.ask(remote, QStringLiteral("MDTM"), spelled.isEmpty() ? name : spelled);
        if (RemovalEvidence::saysGone(reply.code))
            m_gone.append(name);
    }
    QString why;
    if (!spellings.save(&why))
        note(QStringLiteral("cannot record the server's names in %1: %2").arg(folder, why));
}

QString FetchCycle::massRemovalQuestion(int count, int local)
{
    return tr("%1 av de %2 publikationerna i mappen ska tas bort: de finns inte längre på servern eller hör "
              "till en annan butik. Ta bort dem nu? De kan återställas ur papperskorgen i %3 dagar.")
        .arg(count)
        .arg(local)
        .arg(PublicationTrash::KeepDays);
}

// Works in a fixed order: purge old trash, find the files the masks do not select, add those gone
// from the server, let the guard decide, then move files to the trash. It relies on downloadGroups
// having set m_groups and on m_gone from the removal check.
void FetchCycle::settleRemovals()
{
    const AppState &s = m_ctx.state;
    const QString folder = ServerLayout::publicationFolder(s);
    const QDateTime now = m_ctx.now();
    const PublicationTrash trash(s.dataFolder, s.customerId);
    const QStringList purged = trash.purge(now);
    if (!purged.isEmpty())
        m_ctx.activityLog.add(
            QStringLiteral("Trash: %1 publication(s) removed more than %2 days ago deleted: %3")
                .arg(purged.size())
                .arg(PublicationTrash::KeepDays)
                .arg(purged.join(QStringLiteral(", "))));
    auto note = [this](const QString &text) { m_ctx.activityLog.add(QStringLiteral("Removal: ") + text); };

    // Read afresh after the downloads, so files fetched in this cycle are part of the count and
    // are matched against the masks too.
    const QStringList local = ServerLayout::publicationFiles(folder);
    RemovalHold found;
    found.storeId = s.storeId;
    found.since = now.toUTC();
    // Without the group names, publications that belong to a group would look unselected, so the
    // masks are not applied at all until the groups have been read.
    if (m_groups) {
        QStringList masks = DownloadMasks::storeMasks(s);
        masks += DownloadMasks::groupMasks(*m_groups, s.country);
        for (const QString &name : local) {
            const bool selected = std::any_of(
                masks.begin(), masks.end(), [&name](const QString &m) { return FtpMask::matches(m, name); });
            if (!selected)
                found.notSelected.insert(name);
        }
        QStringList sharing;
        if (!found.notSelected.isEmpty()) {
            // Stores that keep their publications in this folder too (the same
            // customer): their files are theirs, whatever this store's masks say.
            if (s.defaultCustomerId == s.customerId && !s.defaultStoreId.isEmpty() &&
                s.defaultStoreId != s.storeId)
                sharing << s.defaultStoreId;
            try {
                for (const QString &entry : Tracks::load(m_ctx).entries) {
                    const TrackLine line = TrackLine::parse(entry);
                    if (line.customerId == s.customerId && line.storeId != s.storeId &&
                        !sharing.contains(line.storeId))
                        sharing << line.storeId;
                }
            } catch (const LmvError &e) {
                // An unreadable track file may name other stores. The text makes the list
                // non-empty, so the unselected files are kept, and the log line below shows why.
                sharing << QStringLiteral("(the track file cannot be read: %1)").arg(e.text());
            }
        }
        if (!found.notSelected.isEmpty() && !sharing.isEmpty()) {
            note(
                QStringLiteral("%1 publication(s) that no mask of store %2 selects are kept: the folder also "
                               "serves store(s) %3")
                    .arg(found.notSelected.size())
                    .arg(s.storeId, sharing.join(QStringLiteral(", "))));
            found.notSelected.clear();
        }
    }
    // Must follow the clearing above. A file both unselected and gone counts once, as unselected;
    // in a shared folder, where the unselected set was emptied, it still goes as gone.
    for (const QString &name : qAsConst(m_gone)) {
        if (local.contains(name) && !found.notSelected.contains(name))
            found.gone.insert(name);
    }

    RemovalHold held = RemovalHold::load(folder);
    auto keepHold = [&](const RemovalHold &hold) {
        QString why;
        if (!hold.save(folder, &why))
            note(QStringLiteral("cannot record the publications held back in %1: %2").arg(folder, why));
    };
    const int count = found.names().size();
    // Nothing to remove also ends an earlier hold, so the same names found again later start a new
    // waiting time.
    if (count == 0) {
        if (!held.isEmpty())
            keepHold(RemovalHold());
        return;
    }
    RemovalGuard::Situation situation;
    situation.localCount = int(local.size());
    situation.found = found;
    situation.held = held;
    situation.manual = m_manual;
    // The Ask branch below uses the prompt without testing it, so the guard may answer Ask only
    // when this is true.
    situation.canAsk = m_ctx.prompt && m_ctx.prompt->canAsk();
    situation.fetchIntervalMs = s.fetchIntervalMs;
    const RemovalGuard::Decision d = RemovalGuard::decide(situation);
    const QString what = QStringLiteral("%1 of the %2 local publications would go (%3 not on the server, "
                                        "%4 not selected by the store's masks)")
                             .arg(count)
                             .arg(local.size())
                             .arg(found.gone.size())
                             .arg(found.notSelected.size());
    switch (d.verdict) {
    case RemovalGuard::Verdict::Ask:
        // A refusal is stored together with the names, so that later cycles can see that the user
        // chose to keep them.
        if (!m_ctx.prompt->confirmWarning(massRemovalQuestion(count, int(local.size())), false)) {
            RemovalHold kept = d.record;
            kept.declined = true;
            keepHold(kept);
            note(what + QStringLiteral("; kept, as the user chose"));
            return;
        }
        note(what + QStringLiteral("; removed, as the user confirmed"));
        break;
    case RemovalGuard::Verdict::Hold:
        keepHold(d.record);
        note(what + (d.record.declined ? QStringLiteral("; kept, as the user chose; nothing removed")
                                       : QStringLiteral("; nothing removed in this cycle: they go when a "
                                                        "later cycle (a fetch interval on, or a manual "
                                                        "fetch) finds the same")));
        return;
    case RemovalGuard::Verdict::Remove:
        if (d.confirmed)
            note(what + QStringLiteral("; the same as a cycle found at %1, so they go now")
                            .arg(held.since.toString(Qt::ISODate)));
        break;
    }
    // The hold is dropped before the files are moved. A file that cannot be moved is therefore
    // judged anew by the next cycle.
    keepHold(RemovalHold());
    for (const QString &name : local) {
        const bool gone = found.gone.contains(name);
        if (!gone && !found.notSelected.contains(name))
            continue;
        QString why;
        // A file that cannot be put in the trash stays where it is, is not counted as removed and
        // does not stop the others.
        if (!trash.put(folder, name, now, &why)) {
            note(QStringLiteral("%1 kept: %2").arg(name, why));
            continue;
        }
        m_ctx.activityLog.add(
            gone ? QStringLiteral("Removed %1: no longer on the server (kept in %2 for %3 days)")
                       .arg(name, trash.folder())
                       .arg(PublicationTrash::KeepDays)
                 : QStringLiteral("Removed %1: not a publication of store %2 (kept in %3 for "
                                  "%4 days)")
                       .arg(name, s.storeId, trash.folder())
                       .arg(PublicationTrash::KeepDays));
        m_result.removed.append(name);
        emit fileRemoved(name);
    }
}

void FetchCycle::downloadAll()
{
    const Phase outer = m_phase;
    setPhase(Phase::Downloads);
    // Read before the downloads, so the rebuild concerns the tab shown at the start even if the
    // user has changed it since. Without a hook it is tab 1.
    const int tab = m_hooks.currentTab ? m_hooks.currentTab() : 1;

    const AppState &s = m_ctx.state;
    const QString localDir = ServerLayout::publicationFolder(s);
    const QString remoteDir = ServerLayout::countryFolder(s);
    auto end = [&] {
        // Inside a flow the phase stays at Downloads until the flow changes it, so running() has
        // no gap through which another cycle could start.
        if (outer == Phase::Idle)
            setPhase(Phase::Idle); // called on its own, outside a flow
    };
    try {
        for (const QString &mask : DownloadMasks::storeMasks(s))
            download(mask, localDir, remoteDir);
        downloadGroups();
        settleRemovals();
        reportFetched();
        if (m_hooks.rebuildList)
            m_hooks.rebuildList(tab);
    } catch (...) {
        // Files that arrived before the error are on disk and are still reported. If the report
        // above had already run, the list is empty and no name is announced twice. The list
        // rebuild is not repeated here.
        reportFetched();
        end();
        throw;
    }
    end();
}

// A failed group query arrives as an exception, before m_groups is set, and so also keeps
// settleRemovals from running. A failed download does not change the return value; it shows in the
// result.
bool FetchCycle::downloadGroups()
{
    const QStringList groups = storeGroups();
    const AppState &s = m_ctx.state;
    const QString localDir = ServerLayout::publicationFolder(s);
    const QString remoteDir = ServerLayout::countryFolder(s);
    m_groups = groups;
    for (const QString &group : groups)
        download(DownloadMasks::groupMask(group, s.country), localDir, remoteDir);
    return true;
}

QStringList FetchCycle::storeGroups()
{
    // A loader takes precedence over the database. With neither, the error ends the cycle after
    // the store's own masks have been downloaded.
    if (m_groupLoader)
        return m_groupLoader();
    if (!m_db)
        throw LmvError(QStringLiteral("No database connection."));
    return m_db->storeGroups(m_ctx.state.customerId, m_ctx.state.storeId);
}

void FetchCycle::download(const QString &mask, const QString &localDir, const QString &remoteDir)
{
    if (m_transfer.deadlinePassed()) {
        // The limit is counted and announced once per cycle. If it has passed with five masks
        // left, the first adds one failed transfer, one log line and one signal, and the other
        // four return quietly.
        if (!m_timeLimitNoted) {
            m_timeLimitNoted = true;
            m_ctx.activityLog.add(m_transfer.deadlineText());
            ++m_result.failedTransfers;
            m_result.lastFailure = m_transfer.deadlineText();
            emit transferFailed(taskResultName(TaskResAbort));
        }
        return;
    }
    // The download that met the silence has already been counted as failed, so the skipped ones
    // add nothing.
    if (!m_silentServer.isEmpty())
        return;
    const FtpJobResult r = m_transfer.download(mask, localDir, remoteDir, false);
    // Taken over before the failure check: a mask can match several files, and those written
    // before a failure must still be reported.
    m_written->files.append(r.written);
    if (!r.written.isEmpty()) {
        // The folder the files went to: a missing one is made in lower case.
        const QString folder = QFileInfo(r.written.first().localPath).absolutePath();
        ServerSpellings spellings(folder);
        for (const FtpWrittenFile &f : r.written)
            spellings.remember(QFileInfo(f.localPath).fileName(), f.remoteName);
        QString why;
        if (!spellings.save(&why))
            m_ctx.activityLog.add(
                QStringLiteral("Cannot record the server's names in %1: %2").arg(folder, why));
    }
    if (r.failed()) {
        ++m_result.failedTransfers;
        m_result.lastFailure = r.response;
        // A time-out after the cycle's limit is put down to the limit, not to a silent server.
        if (r.serverSilent && !m_transfer.deadlinePassed()) {
            m_silentServer = r.response;
            m_result.lastFailure = QStringLiteral("The server stopped answering (%1); the rest of this "
                                                  "cycle's downloads were skipped")
                                       .arg(r.response);
            m_ctx.activityLog.add(m_result.lastFailure);
        }
        if (m_transfer.deadlinePassed()) {
            // Marks the limit as told, so the next mask does not count it again: a transfer cut
            // off by the limit gives one failure, not two.
            m_timeLimitNoted = true;
            m_ctx.activityLog.add(m_transfer.deadlineText());
            m_result.lastFailure = m_transfer.deadlineText();
        }
        emit transferFailed(taskResultName(r.result));
    }
}

// Announces each written PDF once, even if two masks fetched it, sorted without regard to case:
// B.pdf and a.pdf are reported as a.pdf, B.pdf. Other file types are dropped. The list is emptied
// before the signals go out, so a second call has nothing to report.
void FetchCycle::reportFetched()
{
    QStringList names;
    for (const FtpWrittenFile &file : qAsConst(m_written->files)) {
        const QString name = QFileInfo(file.localPath).fileName();
        if (name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) && !names.contains(name))
            names.append(name);
    }
    m_written->files.clear();
    names.sort(Qt::CaseInsensitive);
    for (const QString &name : qAsConst(names)) {
        m_result.fetched.append(name);
        emit fileFetched(name);
    }
}

void FetchCycle::onProgress(const FtpProgress &progress)
{
    // The service also reports transfers made outside a cycle, which are ignored here, as are
    // reports without a file size or name.
    if (!running() || progress.fileBytes <= 0 || progress.sourceName.isEmpty())
        return;
    // Passes on the part after the last slash: SE/vecka.pdf becomes vecka.pdf, and a name without
    // a slash stays whole.
    emit downloadProgress(progress.sourceName.section(QLatin1Char('/'), -1), progress.filePercent);
}
