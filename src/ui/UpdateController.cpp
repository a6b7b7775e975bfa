#include "ui/UpdateController.h"

#include "base/AppContext.h"
#include "base/BuildInfo.h"
#include "base/HandlerGuard.h"
#include "session/Engine.h"
#include "session/EngineSide.h"

#include <QCoreApplication>

UpdateController::UpdateController(AppContext &ctx, Engine &engine, const QString &installationRoot,
                                   QObject *parent)
    : QObject(parent), m_ctx(ctx), m_engine(engine), m_root(installationRoot)
{
    currentVersion = BuildInfo::version();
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
    m_engine.post([timing = startTiming, version = currentVersion](
                      EngineSide &side) { return UpdateInstall::check(side.ctx, version, timing); },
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
    if (m_busy)
        return;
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
    m_engine.post([timing = menuTiming, version = currentVersion](
                      EngineSide &side) { return UpdateInstall::check(side.ctx, version, timing); },
                  [this](const UpdateCheck::Result &r) {
                      if (r.outcome != UpdateCheck::Outcome::Newer) {
                          // Also when the server cannot be reached; the log says which.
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
    m_engine.post([control, target, timing = installTiming](
                      EngineSide &side) { return UpdateInstall::install(side.ctx, control, target, timing); },
                  [this](const UpdateInstall::Result &r) {
                      m_outcome = r.outcome;
                      // The person was told of the new version: also that it did not come.
                      if (r.outcome != UpdateInstall::Outcome::Started)
                          m_ctx.prompt->message(
                              tr("Den nya versionen kunde inte installeras; version %1 används som förut. "
                                 "Orsaken står i WUPDATE.LOG.")
                                  .arg(currentVersion));
                  },
                  [this] {
                      m_installing = false;
                      checkEnded();
                  });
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
