#include "ui/FetchController.h"

#include "base/AppContext.h"
#include "session/Engine.h"
#include "session/EngineSide.h"
#include "ui/PublicationListView.h"
#include "viewer/PdfView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QTabBar>
#include <QTimer>

#include <climits>

FetchController::FetchController(AppContext &ctx, Engine &engine, const Controls &controls, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_engine(engine), m_c(controls)
{
    qRegisterMetaType<FetchCycle::Result>();
    connect(&m_engine, &Engine::downloadProgress, this, &FetchController::showProgress);
    connect(&m_engine, &Engine::transferEnded, this, &FetchController::restoreStatus);
    connect(&m_engine, &Engine::cyclePhase, this, [this](int phase) { m_phase = phase; });
}

void FetchController::onFetchClicked()
{
    if (m_running || m_held || !m_c.fetchButton->isEnabled())
        return;
    start(Kind::Manual);
}

void FetchController::onTimerTick()
{
    if (m_held)
        return; // the next tick tries again
    if (!m_c.fetchButton->isEnabled()) {
        // Clearing the print marks: this tick runs when the manual fetch has ended.
        if (m_running && m_phase == int(FetchCycle::Phase::Clearing))
            m_tickAfterCycle = true;
        return;
    }
    if (m_c.viewer && m_c.viewer->selectedPageCount() != 0)
        return;
    if (m_running)
        return;
    start(Kind::Timer);
}

void FetchController::fetchAfterInstallation()
{
    start(Kind::AfterInstallation);
}

void FetchController::start(Kind kind)
{
    m_running = true;
    // The window's controls are the window's: the engine asks for changes.
    auto onWindow = [this](auto f) { QMetaObject::invokeMethod(this, f, Qt::QueuedConnection); };
    FetchCycle::Hooks hooks;
    hooks.setFetchEnabled = [this, onWindow](bool on) {
        onWindow([this, on] { m_c.fetchButton->setEnabled(on && !m_held); });
    };
    hooks.setBusy = [this, onWindow](bool on) {
        onWindow([this, on] {
            m_c.busyBar->setVisible(on);
            if (on)
                m_c.busyBar->raise();
        });
    };
    const int tab = m_c.statusTabs->currentIndex();
    hooks.currentTab = [tab] { return tab; };
    m_c.fetchButton->setEnabled(false);
    m_engine.post(
        [kind, hooks, onWindow, this](EngineSide &side) {
            FetchCycle &cycle = side.cycle;
            FetchCycle::Hooks h = hooks;
            h.rebuildList = [&side, onWindow, this](int t) {
                const QStringList marks = side.marks.fetchForList(t);
                onWindow([this, t, marks] {
                    if (m_c.list && m_c.list->show(t, marks))
                        m_c.list->openRow(m_c.list->firstRow());
                });
            };
            cycle.setHooks(h);
            switch (kind) {
            case Kind::Manual:
                cycle.manualFetch();
                break;
            case Kind::Timer:
                cycle.timerFetch();
                break;
            case Kind::AfterInstallation:
                cycle.fetchAfterInstallation();
                break;
            }
            return cycle.result();
        },
        [this](const FetchCycle::Result &result) { m_result = result; }, [this] { ended(); });
}

void FetchController::setHeld(bool held)
{
    m_held = held;
    m_c.fetchButton->setEnabled(!held && !m_running);
}

void FetchController::ended()
{
    const FetchCycle::Result result = m_result;
    m_result = FetchCycle::Result();
    m_running = false;
    m_phase = int(FetchCycle::Phase::Idle);
    // The cycle has restored the button; an error that ended it early too.
    m_c.fetchButton->setEnabled(!m_held);
    if (m_tickAfterCycle) {
        m_tickAfterCycle = false;
        QTimer::singleShot(0, this, &FetchController::onTimerTick);
    }
    emit cycleFinished(result);
}

void FetchController::startTimer()
{
    const quint64 interval = m_ctx.state.fetchIntervalMs;
    if (interval == 0)
        return;
    // A timer waits at most INT_MAX ms (about 24.8 days); a longer interval
    // runs in equal steps, and every last step of an interval is its tick.
    const int steps = int((interval + INT_MAX - 1) / INT_MAX);
    const int step = int(interval / quint64(steps));
    // A running timer with the same interval keeps its rhythm.
    if (m_c.fetchTimer->isActive() && m_c.fetchTimer->interval() == step && m_stepsPerTick == steps)
        return;
    m_stepsPerTick = steps;
    m_stepsDone = 0;
    m_c.fetchTimer->setInterval(step);
    m_c.fetchTimer->start();
}

void FetchController::onTimerStep()
{
    if (++m_stepsDone < m_stepsPerTick)
        return;
    m_stepsDone = 0;
    onTimerTick();
}

void FetchController::showProgress(const QString &fileName, int percent)
{
    if (!m_showingProgress) {
        m_savedText = m_c.statusPanel ? m_c.statusPanel->text() : QString();
        m_savedBusy = m_c.busyBar->isVisible();
        m_showingProgress = true;
    }
    m_progressText = tr("Hämtar %1 %2%").arg(fileName).arg(percent);
    m_ctx.showStatus(m_progressText, true);
}

void FetchController::restoreStatus()
{
    if (!m_showingProgress)
        return;
    m_showingProgress = false;
    // Someone else may have written the status line meanwhile; theirs stays.
    if (!m_c.statusPanel || m_c.statusPanel->text() == m_progressText)
        m_ctx.showStatus(m_savedText, m_savedBusy);
}
