#include "ui/FetchController.h"

#include "base/AppContext.h"
#include "ui/PublicationListView.h"
#include "viewer/PdfView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QTabBar>
#include <QTimer>

#include <climits>

FetchController::FetchController(AppContext &ctx, StoreSession &session, const Controls &controls, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_session(session), m_c(controls)
{
    connect(&m_session, &StoreSession::downloadProgress, this, &FetchController::showProgress);
    connect(&m_session, &StoreSession::transferEnded, this, &FetchController::restoreStatus);
    connect(&m_session, &StoreSession::changed, this, &FetchController::follow);
    connect(&m_session, &StoreSession::listRebuilt, this, [this](const StoreSession::Listing &listing) {
        if (m_c.list && m_c.list->show(listing))
            m_c.list->openRow(m_c.list->firstRow());
    });
    follow(m_session.snapshot());
}

void FetchController::follow(const StoreSession::Snapshot &snapshot)
{
    m_c.fetchButton->setEnabled(snapshot.phase == StoreSession::Phase::Idle ||
                                snapshot.phase == StoreSession::Phase::Offline);
    // The downloads show the busy indicator; the status texts of the other
    // steps bring their own.
    const bool now = snapshot.phase == StoreSession::Phase::Fetching &&
                     snapshot.cyclePhase == FetchCycle::Phase::Downloads;
    if (now != m_downloading) {
        m_downloading = now;
        m_c.busyBar->setVisible(now);
        if (now)
            m_c.busyBar->raise();
    }
}

void FetchController::onFetchClicked()
{
    if (m_session.snapshot().phase == StoreSession::Phase::Offline) {
        emit reconnectRequested(StoreSession::FetchKind::Manual);
        return;
    }
    start(StoreSession::FetchKind::Manual);
}

void FetchController::onTimerTick()
{
    const StoreSession::Snapshot &s = m_session.snapshot();
    if (s.phase == StoreSession::Phase::Fetching) {
        // Clearing the print marks: this tick runs when the manual fetch has ended.
        if (s.cyclePhase == FetchCycle::Phase::Clearing)
            m_tickAfterCycle = true;
        return;
    }
    if (s.phase == StoreSession::Phase::Offline) {
        emit reconnectRequested(StoreSession::FetchKind::Timer);
        return;
    }
    if (s.phase != StoreSession::Phase::Idle)
        return; // the next tick tries again
    if (m_c.viewer && m_c.viewer->selectedPageCount() != 0)
        return;
    start(StoreSession::FetchKind::Timer);
}

void FetchController::fetchAfterInstallation()
{
    start(StoreSession::FetchKind::AfterInstallation);
}

void FetchController::start(StoreSession::FetchKind kind)
{
    const int tab = m_c.statusTabs->currentIndex();
    const QString kindFilter = m_c.list ? m_c.list->kindFilter() : QString();
    if (m_session.fetch(kind, tab, kindFilter, [this](const FetchCycle::Result &r) { ended(r); }))
        m_running = true;
}

void FetchController::ended(const FetchCycle::Result &result)
{
    m_running = false;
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
