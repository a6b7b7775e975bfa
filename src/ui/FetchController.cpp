#include "ui/FetchController.h"

#include "base/AppContext.h"
#include "ui/PublicationListView.h"
#include "viewer/PdfView.h"

#include <QAbstractButton>
#include <QDateTime>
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

PollTiming &FetchController::timing()
{
    const AppState &s = m_ctx.state;
    // The installation's own identity: a track switch keeps the store's rhythm.
    const QString customer = s.defaultCustomerId.isEmpty() ? s.customerId : s.defaultCustomerId;
    const QString store = s.defaultStoreId.isEmpty() ? s.storeId : s.defaultStoreId;
    const QString key =
        customer + QLatin1Char('\0') + store + QLatin1Char('\0') + QString::number(s.fetchIntervalMs);
    if (!m_timing || key != m_timingKey) {
        m_timing = std::make_unique<PollTiming>(customer, store, qint64(s.fetchIntervalMs), m_random);
        m_timingKey = key;
    }
    return *m_timing;
}

void FetchController::logNextTry(qint64 delayMs, const QString &why)
{
    const QDateTime due = m_ctx.now().addMSecs(delayMs);
    m_ctx.activityLog.add(QStringLiteral("Next automatic fetch due %1 (in %2 s)%3")
                              .arg(due.toString(Qt::ISODate))
                              .arg((delayMs + 999) / 1000)
                              .arg(why));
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
    if (m_ctx.state.fetchIntervalMs != 0 && m_c.fetchTimer->isActive()) {
        // Every cycle's outcome, a manual one's too, sets the pace of the next automatic one.
        PollTiming &t = timing();
        const qint64 delay = t.afterCycle(result.serverReached, m_ctx.now().toMSecsSinceEpoch());
        scheduleIn(delay);
        logNextTry(delay, result.serverReached
                              ? QString()
                              : QStringLiteral(": the server could not be reached (%1 time(s) in a row), "
                                               "waiting %2 interval(s)")
                                    .arg(t.failures())
                                    .arg(t.intervalsToWait()));
    }
    if (m_tickAfterCycle) {
        m_tickAfterCycle = false;
        QTimer::singleShot(0, this, &FetchController::onTimerTick);
    }
    emit cycleFinished(result);
}

void FetchController::startTimer()
{
    if (m_ctx.state.fetchIntervalMs == 0)
        return;
    // A running timer of the same identity and interval keeps its rhythm.
    const QString before = m_timingKey;
    PollTiming &t = timing();
    if (m_c.fetchTimer->isActive() && m_timingKey == before)
        return;
    const qint64 delay = t.firstDelay(m_ctx.now().toMSecsSinceEpoch());
    scheduleIn(delay);
    logNextTry(delay, QString());
}

void FetchController::scheduleIn(qint64 delayMs)
{
    // A timer waits at most INT_MAX ms (about 24.8 days); a longer wait runs
    // in equal steps, and the last step is the tick.
    delayMs = qMax<qint64>(delayMs, 1);
    const qint64 steps = (delayMs + INT_MAX - 1) / INT_MAX;
    m_stepsPerTick = int(steps);
    m_stepsDone = 0;
    m_scheduledMs = delayMs;
    emit nextCycleDue(m_ctx.now().addMSecs(delayMs));
    m_c.fetchTimer->setInterval(int(delayMs / steps));
    m_c.fetchTimer->start();
}

void FetchController::onTimerStep()
{
    if (++m_stepsDone < m_stepsPerTick)
        return;
    // The next tick at the store's next point, whether this one fetches or
    // not; the cycle's end sets it afresh from its outcome.
    if (m_ctx.state.fetchIntervalMs != 0)
        scheduleIn(timing().nextDelay(m_ctx.now().toMSecsSinceEpoch()));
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
