#include "session/FetchCycle.h"

#include "base/AppContext.h"
#include "base/LocalPaths.h"
#include "db/ServiceDatabase.h"
#include "ftp/FtpTransferService.h"
#include "session/PrintMarks.h"
#include "store/DownloadMasks.h"
#include "store/ServerLayout.h"
#include "store/ServerSpellings.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>

FetchCycle::FetchCycle(AppContext &ctx, FtpTransferService &transfer, ServiceDatabase *db, PrintMarks *marks,
                       QObject *parent)
    : QObject(parent), m_ctx(ctx), m_transfer(transfer), m_db(db), m_marks(marks)
{
    connect(&m_transfer, &FtpTransferService::progress, this, &FetchCycle::onProgress);
}

QString FetchCycle::searchingText()
{
    return QCoreApplication::translate("FetchCycle", "Letar efter nya PDF filer!");
}

void FetchCycle::setPhase(Phase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged(int(phase));
}

void FetchCycle::begin()
{
    m_result = Result();
    m_written.clear();
    m_timeLimitNoted = false;
    m_silentServer.clear();
    m_clock.start();
    m_transfer.setDeadline(QDeadlineTimer(m_transfer.timing().cycleLimitMs));
    m_transfer.beginCycle();
    setPhase(Phase::RemovalCheck);
    m_ctx.showStatus(searchingText(), true);
}

void FetchCycle::finish()
{
    m_transfer.endCycle();
    m_transfer.setDeadline(QDeadlineTimer(QDeadlineTimer::Forever));
    m_result.logons = m_transfer.cycleLogons();
    m_result.commands = m_transfer.cycleCommands();
    m_ctx.activityLog.add(QStringLiteral("Fetch cycle ended after %1 ms: %2 fetched, %3 removed, %4 failed; "
                                         "%5 logon(s), %6 FTP command(s)")
                              .arg(m_clock.elapsed())
                              .arg(m_result.fetched.size())
                              .arg(m_result.removed.size())
                              .arg(m_result.failedTransfers)
                              .arg(m_result.logons)
                              .arg(m_result.commands));
    setPhase(Phase::Idle);
    m_holdButton = false;
    if (m_hooks.setFetchEnabled)
        m_hooks.setFetchEnabled(true);
    if (m_hooks.setBusy)
        m_hooks.setBusy(false);
    // Also after an error: a busy indicator left running would claim work
    // that no longer goes on.
    m_ctx.showStatus(QString(), false);
}

void FetchCycle::manualFetch()
{
    if (running())
        return;
    begin();
    m_holdButton = true;
    try {
        removalCheck();
        downloadAll();
        // The button stays disabled while the marks are cleared and uploaded,
        // so that no tick starts a cycle in the middle of that upload.
        setPhase(Phase::Clearing);
        if (m_marks)
            m_marks->clearStaleMarks();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void FetchCycle::timerFetch()
{
    if (running())
        return;
    begin();
    try {
        removalCheck();
        downloadAll();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void FetchCycle::fetchAfterInstallation()
{
    if (running())
        return;
    begin();
    try {
        downloadAll();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void FetchCycle::removalCheck()
{
    try {
        // A server that cannot be reached ends the cycle here, also when
        // there is nothing local to check; the downloads use this logon.
        m_transfer.connect();
        removeGone();
    } catch (const LmvError &e) {
        throw FetchServerError(e.text());
    }
}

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
    if (!folderListing.listed) {
        note(QStringLiteral("no listing of %1 (%2), nothing removed")
                 .arg(remote, ActivityLog::printable(folderListing.why)));
        return;
    }
    if (!folderListing.listing.doubt.isEmpty()) {
        note(QStringLiteral("the listing of %1 is not complete (%2), nothing removed")
                 .arg(remote, folderListing.listing.doubt));
        return;
    }
    const QList<FtpListEntry> &listing = folderListing.listing.entries;
    ServerSpellings spellings(folder);
    QSet<QString> localNames;
    for (const QString &name : local)
        localNames.insert(name.toLower());
    QSet<QString> onServer;
    for (const FtpListEntry &e : listing) {
        onServer.insert(e.name.toCaseFolded());
        if (localNames.contains(e.name.toLower()))
            spellings.remember(e.name.toLower(), e.name);
    }
    QStringList missing;
    for (const QString &name : local) {
        if (!onServer.contains(name.toCaseFolded()))
            missing.append(name);
    }
    if (missing.size() == local.size()) {
        note(QStringLiteral("the listing of %1 names none of the %2 local publications, nothing removed")
                 .arg(remote)
                 .arg(local.size()));
        return;
    }

    // Not listed: the server must also say so for the file itself.
    QStringList confirmed; // by the server's own spelling
    QStringList guessed;   // by the local (lower-case) name only
    for (const QString &name : qAsConst(missing)) {
        const QString spelled = spellings.spelling(name);
        if (m_transfer.ask(remote, QStringLiteral("MDTM"), spelled.isEmpty() ? name : spelled).code != 550)
            continue;
        (spelled.isEmpty() ? guessed : confirmed).append(name);
    }
    QStringList remove = confirmed;
    if ((confirmed.size() + guessed.size()) * 2 > local.size() && !guessed.isEmpty()) {
        note(QStringLiteral("%1 of the %2 local publications are not on the server, more than half; "
                            "kept %3 whose server name is not known")
                 .arg(confirmed.size() + guessed.size())
                 .arg(local.size())
                 .arg(guessed.size()));
    } else {
        remove += guessed;
    }
    for (const QString &name : qAsConst(local)) {
        if (!remove.contains(name))
            continue;
        const QString path = LocalPaths::join(folder, name);
        if (QFileInfo(path).isFile() && QFile::remove(path)) {
            m_ctx.activityLog.add(QStringLiteral("Removed %1: no longer on the server").arg(name));
            m_result.removed.append(name);
            emit fileRemoved(name);
        }
    }
    QString why;
    if (!spellings.save(&why))
        note(QStringLiteral("cannot record the server's names in %1: %2").arg(folder, why));
}

void FetchCycle::downloadAll()
{
    const Phase outer = m_phase;
    setPhase(Phase::Downloads);
    if (m_hooks.setBusy)
        m_hooks.setBusy(true);
    const int tab = m_hooks.currentTab ? m_hooks.currentTab() : 1;
    if (m_hooks.setFetchEnabled)
        m_hooks.setFetchEnabled(false);

    const AppState &s = m_ctx.state;
    const QString localDir = ServerLayout::publicationFolder(s);
    const QString remoteDir = ServerLayout::countryFolder(s);
    auto end = [&] {
        if (m_hooks.setFetchEnabled && !m_holdButton)
            m_hooks.setFetchEnabled(true);
        if (m_hooks.setBusy)
            m_hooks.setBusy(false);
        if (outer == Phase::Idle)
            setPhase(Phase::Idle); // called on its own, outside a flow
    };
    try {
        for (const QString &mask : DownloadMasks::storeMasks(s))
            download(mask, localDir, remoteDir);
        downloadGroups();
        reportFetched();
        if (m_hooks.rebuildList)
            m_hooks.rebuildList(tab);
    } catch (...) {
        reportFetched();
        end();
        throw;
    }
    end();
}

bool FetchCycle::downloadGroups()
{
    const QStringList groups = storeGroups();
    const AppState &s = m_ctx.state;
    const QString localDir = ServerLayout::publicationFolder(s);
    const QString remoteDir = ServerLayout::countryFolder(s);
    for (const QString &group : groups)
        download(DownloadMasks::groupMask(group, s.country), localDir, remoteDir);
    return true;
}

QStringList FetchCycle::storeGroups()
{
    if (m_groupLoader)
        return m_groupLoader();
    if (!m_db)
        throw LmvError(QStringLiteral("No database connection."));
    return m_db->storeGroups(m_ctx.state.customerId, m_ctx.state.storeId);
}

void FetchCycle::download(const QString &mask, const QString &localDir, const QString &remoteDir)
{
    if (m_transfer.deadlinePassed()) {
        if (!m_timeLimitNoted) {
            m_timeLimitNoted = true;
            m_ctx.activityLog.add(m_transfer.deadlineText());
            ++m_result.failedTransfers;
            m_result.lastFailure = m_transfer.deadlineText();
            emit transferFailed(taskResultName(TaskResAbort));
        }
        return;
    }
    if (!m_silentServer.isEmpty())
        return;
    const FtpJobResult r = m_transfer.download(mask, localDir, remoteDir, false);
    m_written.append(r.written);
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
        if (r.serverSilent && !m_transfer.deadlinePassed()) {
            m_silentServer = r.response;
            m_result.lastFailure = QStringLiteral("The server stopped answering (%1); the rest of this "
                                                  "cycle's downloads were skipped")
                                       .arg(r.response);
            m_ctx.activityLog.add(m_result.lastFailure);
        }
        if (m_transfer.deadlinePassed()) {
            m_timeLimitNoted = true;
            m_ctx.activityLog.add(m_transfer.deadlineText());
            m_result.lastFailure = m_transfer.deadlineText();
        }
        emit transferFailed(taskResultName(r.result));
    }
}

void FetchCycle::reportFetched()
{
    QStringList names;
    for (const FtpWrittenFile &file : qAsConst(m_written)) {
        const QString name = QFileInfo(file.localPath).fileName();
        if (name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) && !names.contains(name))
            names.append(name);
    }
    m_written.clear();
    names.sort(Qt::CaseInsensitive);
    for (const QString &name : qAsConst(names)) {
        m_result.fetched.append(name);
        emit fileFetched(name);
    }
}

void FetchCycle::onProgress(const TCopyProgress &progress)
{
    if (!running() || progress.CurFileBytes <= 0 || progress.CurSrcName.isEmpty())
        return;
    emit downloadProgress(progress.CurSrcName.section(QLatin1Char('/'), -1), progress.CurDonePercent);
}
