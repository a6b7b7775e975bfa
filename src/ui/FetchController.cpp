#include "ui/FetchController.h"

#include "base/AppContext.h"
#include "base/HandlerGuard.h"
#include "ui/PublicationListView.h"
#include "viewer/PdfView.h"
#include "session/FetchCycle.h"
#include "ftp/FtpTransferService.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QTabBar>
#include <QTimer>

namespace {
constexpr int PendingPollMs = 200;
}

FetchController::FetchController(AppContext &ctx, FetchCycle &cycle, const Controls &controls,
                                 QObject *parent)
    : QObject(parent), m_ctx(ctx), m_cycle(cycle), m_c(controls)
{
    FetchCycle::Hooks h;
    h.setFetchEnabled = [this](bool on) { m_c.fetchButton->setEnabled(on); };
    h.setBusy = [this](bool on) {
        m_c.busyBar->setVisible(on);
        if (on)
            m_c.busyBar->raise();
    };
    h.currentTab = [this] { return m_c.statusTabs->currentIndex(); };
    h.rebuildList = [this](int tab) {
        if (m_c.list && m_c.list->rebuild(tab)) {
            int row = m_c.list->firstRow();
            int col = 0;
            m_c.list->openRow(row, col);
        }
    };
    m_cycle.setHooks(h);

    connect(&m_cycle, &FetchCycle::downloadProgress, this, &FetchController::showProgress);
    connect(&m_cycle.transfer(), &FtpTransferService::transferFinished, this,
            &FetchController::restoreStatus);

    m_pendingTimer = new QTimer(this);
    m_pendingTimer->setSingleShot(true);
    m_pendingTimer->setInterval(PendingPollMs);
    connect(m_pendingTimer, &QTimer::timeout, this, &FetchController::runPending);
}

bool FetchController::othersBusy() const
{
    const FtpTransferService &t = m_cycle.transfer();
    return t.isBusy() || t.queryOpen();
}

void FetchController::onFetchClicked()
{
    if (m_cycle.running() || !m_c.fetchButton->isEnabled())
        return;
    if (othersBusy()) {
        defer(Pending::Click);
        return;
    }
    HandlerGuard::run(m_ctx, [this] { m_cycle.manualFetch(); });
    if (m_tickAfterCycle) {
        m_tickAfterCycle = false;
        QTimer::singleShot(0, this, &FetchController::onTimerTick);
    }
}

void FetchController::onTimerTick()
{
    if (!m_c.fetchButton->isEnabled()) {
        // Clearing the print marks: this tick runs when the manual fetch has ended.
        if (m_cycle.phase() == FetchCycle::Phase::Clearing)
            m_tickAfterCycle = true;
        return;
    }
    if (m_c.viewer && m_c.viewer->CommandEx(PdfView::COMPDF_PageSelectionCount, 0) != 0)
        return;
    if (othersBusy()) {
        defer(Pending::Tick);
        return;
    }
    HandlerGuard::run(m_ctx, [this] { m_cycle.timerFetch(); });
}

void FetchController::startTimer()
{
    const uint32_t interval = m_ctx.state.fetchIntervalMs;
    if (interval == 0)
        return;
    // A running timer with the same interval keeps its rhythm.
    if (m_c.fetchTimer->isActive() && m_c.fetchTimer->interval() == int(interval))
        return;
    m_c.fetchTimer->setInterval(int(interval));
    m_c.fetchTimer->start();
}

void FetchController::fetchAfterInstallation()
{
    m_cycle.fetchAfterInstallation();
}

void FetchController::defer(Pending what)
{
    if (m_pending != Pending::Click)
        m_pending = what; // a manual fetch covers a tick
    m_pendingTimer->start();
}

void FetchController::runPending()
{
    if (m_pending == Pending::None)
        return;
    if (othersBusy() || m_cycle.running()) {
        m_pendingTimer->start();
        return;
    }
    const Pending what = m_pending;
    m_pending = Pending::None;
    if (what == Pending::Click)
        onFetchClicked();
    else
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
