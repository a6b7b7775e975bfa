#include "session/FetchCycle.h"

#include "base/AppContext.h"
#include "base/LocalPaths.h"
#include "db/ServiceDatabase.h"
#include "ftp/FtpQueryConnection.h"
#include "ftp/FtpTransferService.h"
#include "session/PrintMarks.h"
#include "store/DownloadMasks.h"
#include "store/ServerLayout.h"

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
    setPhase(Phase::RemovalCheck);
    m_ctx.showStatus(searchingText(), true);
}

void FetchCycle::finish()
{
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
        FtpTransferService::QueryScope query(m_transfer);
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
    FtpQueryConnection &ftp = m_transfer.FTP;

    QList<FtpListEntry> listing;
    if (!ftp.List(remote, &listing)) {
        m_ctx.activityLog.add(QStringLiteral("Removal check: no listing of %1 (%2), nothing removed")
                                  .arg(remote, ftp.lastReply().text()));
        return;
    }
    QSet<QString> onServer;
    for (const FtpListEntry &e : listing)
        onServer.insert(e.name.toCaseFolded());

    for (const QString &name : local) {
        if (onServer.contains(name.toCaseFolded()))
            continue;
        // Not listed: the server must also say so for the file itself.
        ftp.FileDate(remote + QLatin1Char('/') + name);
        if (ftp.lastReply().code != 550)
            continue;
        const QString path = LocalPaths::join(folder, name);
        if (QFileInfo(path).isFile() && QFile::remove(path)) {
            m_ctx.activityLog.add(QStringLiteral("Removed %1: no longer on the server").arg(name));
            m_result.removed.append(name);
            emit fileRemoved(name);
        }
    }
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
    const FtpJobResult r = m_transfer.download(mask, localDir, remoteDir, false);
    m_written.append(r.written);
    if (r.failed()) {
        ++m_result.failedTransfers;
        m_result.lastFailure = r.response;
        emit transferFailed(taskResultName(r.result));
    }
}

void FetchCycle::reportFetched()
{
    QStringList names;
    for (const QString &path : qAsConst(m_written)) {
        const QString name = QFileInfo(path).fileName();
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
