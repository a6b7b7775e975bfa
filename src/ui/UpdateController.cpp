#include "ui/UpdateController.h"

#include "base/AppContext.h"
#include "base/BuildInfo.h"
#include "base/HandlerGuard.h"
#include "session/StoreSession.h"

#include <QCoreApplication>
#include <QThread>

UpdateController::UpdateController(AppContext &ctx, StoreSession &session, const QString &installationRoot,
                                   QObject *parent)
    : QObject(parent), m_ctx(ctx), m_session(session), m_root(installationRoot)
{
    currentVersion = BuildInfo::version();
}

UpdateController::~UpdateController()
{
    // The wait ends by its own deadline; its answer then finds no controller.
    if (m_waiter) {
        m_waiter->disconnect(this);
        m_waiter->wait();
    }
}

void UpdateController::checkAtStart()
{
    // Nothing to ask without an update server, and a package's program is
    // updated by the package manager.
    if (m_busy)
        return;
    if (m_ctx.deploy.updateHost.trimmed().isEmpty() || m_root.isEmpty()) {
        emit finished(UpdateInstall::Outcome::Refused);
        return;
    }
    if (m_ctx.deploy.updateConnectPrompt &&
        !m_ctx.prompt->confirm(tr("Vill du söka efter en ny version av Lumivara Client?"), true)) {
        UpdateInstall::log(m_ctx, QStringLiteral("check at start-up declined"));
        emit finished(UpdateInstall::Outcome::Refused);
        return;
    }
    m_busy = true;
    m_session.checkForUpdate(currentVersion, startTiming,
                  [this](const UpdateCheck::Result &r) {
                      // Nothing newer: nothing to say (the log has the reason).
                      if (r.outcome != UpdateCheck::Outcome::Newer)
                          return;
                      m_ctx.prompt->message(tr("En ny version av Lumivara Client finns att hämta."));
                      install(r.control);
                  },
                  [this] { checkEnded(); });
}

void UpdateController::checkFromMenu()
{
    // A click while a check or an installation runs is answered, not lost.
    if (m_installing) {
        m_ctx.prompt->message(tr("Den nya versionen av Lumivara installeras redan."));
        return;
    }
    if (m_busy) {
        m_ctx.prompt->message(tr("Lumivara söker redan efter en ny version."));
        return;
    }
    if (m_root.isEmpty()) {
        if (buildFolder) {
            UpdateInstall::log(m_ctx,
                               QStringLiteral("a program run from its build folder does not update itself"));
            m_ctx.prompt->message(
                tr("Den här kopian av Lumivara körs från sin byggkatalog och uppdateras inte."));
        } else {
            UpdateInstall::log(
                m_ctx, QStringLiteral("this installation is updated by the system's package manager"));
            m_ctx.prompt->message(tr("Lumivara uppdateras med systemets pakethanterare."));
        }
        emit finished(UpdateInstall::Outcome::Refused);
        return;
    }
    m_busy = true;
    m_session.checkForUpdate(
        currentVersion, menuTiming,
        [this](const UpdateCheck::Result &r) {
            if (r.outcome == UpdateCheck::Outcome::Failed) {
                m_ctx.prompt->message(tr("Det gick inte att söka efter en ny version av Lumivara: %1")
                                          .arg(UpdateCheck::problemText(r.problem)));
                return;
            }
            if (r.outcome != UpdateCheck::Outcome::Newer) {
                m_ctx.prompt->message(tr("Senaste versionen av Lumivara är redan installerad."));
                return;
            }
            m_ctx.prompt->message(tr("En ny version av Lumivara finns att hämta."));
            install(r.control);
        },
        [this] { checkEnded(); });
}

void UpdateController::install(const UpdateControl &control)
{
    UpdateInstall::Target target;
    target.root = m_root;
    target.currentVersion = currentVersion;
    target.arguments = QCoreApplication::arguments().mid(1);
    m_installing = true;
    m_session.startUpdate(
        control, target, installTiming,
        [this](const StoreSession::UpdateStarted &started) {
            if (started.result.outcome == UpdateInstall::Outcome::Started)
                awaitWindow(started.launch);
            else
                installEnded(started.result);
        },
        [this] {
            // The work raised: nothing was started.
            if (!m_waiting && m_installing)
                installEnded({});
        });
}

void UpdateController::awaitWindow(const UpdateInstall::Launch &launch)
{
    // The new version may take its time to show its window: the wait has a
    // thread of its own, so the engine serves the window meanwhile.
    m_waiting = true;
    AppContext ctx = m_ctx;
    ctx.prompt = nullptr;
    ctx.status = nullptr;
    m_waiter = QThread::create([this, ctx, launch, timing = installTiming] {
        const UpdateInstall::Result r = UpdateInstall::awaitStart(ctx, launch, timing);
        QMetaObject::invokeMethod(
            this,
            [this, r] {
                m_waiting = false;
                installEnded(r);
            },
            Qt::QueuedConnection);
    });
    connect(m_waiter, &QThread::finished, m_waiter, &QObject::deleteLater);
    m_waiter->start();
}

void UpdateController::installEnded(const UpdateInstall::Result &r)
{
    m_outcome = r.outcome;
    // The person was told of the new version: also that it did not come.
    if (r.outcome != UpdateInstall::Outcome::Started)
        m_ctx.prompt->message(tr("Den nya versionen kunde inte installeras; version %1 används som förut. "
                                 "Orsaken står i WUPDATE.LOG.")
                                  .arg(currentVersion));
    m_installing = false;
    checkEnded();
}

void UpdateController::checkEnded()
{
    // The check's piece has ended; an installation it started ends later.
    if (m_installing)
        return;
    m_busy = false;
    const UpdateInstall::Outcome outcome = m_outcome;
    m_outcome = UpdateInstall::Outcome::Refused;
    emit finished(outcome);
    // The new version has its window up: this one makes way.
    if (outcome == UpdateInstall::Outcome::Started)
        HandlerGuard::requestEnd(0);
}
