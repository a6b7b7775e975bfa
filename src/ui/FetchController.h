#pragma once
// The main window's side of the fetch cycle: the fetch button's click, the
// timer's tick, the timer's start at the first activation and the fetch after
// an installation. The cycle runs on the session; the session's phase drives
// the fetch button and the busy indicator, the list it rebuilds is shown
// here, and the current download's file name and percentage go to the
// status line.
//
// The timer's ticks come at the store's own point of the interval with a
// small random part, and further apart after cycles that could not reach the
// server (PollTiming); the activity log says when the next is due. The
// fetch button is never delayed.
//
// Guards: a tick does nothing while a cycle or a track switch is under way,
// or while pages are selected in the viewer; a tick that arrives while a
// manual fetch clears the print marks runs once that fetch has ended.
//
// Without a connection (the session Offline) the button and the tick ask
// for the service to be tried again instead (reconnectRequested); the
// window signs in and then fetches as that kind.

#include "base/PollTiming.h"
#include "session/StoreSession.h"

#include <QDateTime>
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <memory>

struct AppContext;
class PublicationListView;
class QAbstractButton;
class QLabel;
class QProgressBar;
class QTabBar;
class QTimer;
class PdfView;

class FetchController : public QObject
{
    Q_OBJECT
public:
    struct Controls
    {
        QAbstractButton *fetchButton = nullptr;
        QTimer *fetchTimer = nullptr;
        QProgressBar *busyBar = nullptr;
        QTabBar *statusTabs = nullptr;
        PdfView *viewer = nullptr;
        QLabel *statusPanel = nullptr; // panel 0 of the status bar, to restore after a download
        PublicationListView *list = nullptr;
    };

    FetchController(AppContext &ctx, StoreSession &session, const Controls &controls, QObject *parent = nullptr);

    void onFetchClicked();
    void onTimerTick();
    // The timer's timeout: one step of the interval.
    void onTimerStep();
    // The timer ticks about every fetchIntervalMs ms when that is not 0 (up
    // to 71582 minutes), at the store's own point of the interval.
    void startTimer();
    // The next tick in delayMs ms (in steps the timer can wait).
    void scheduleIn(qint64 delayMs);
    // The wait the timer was last given, in ms.
    qint64 scheduledDelayMs() const { return m_scheduledMs; }
    // Right after an installation was activated.
    void fetchAfterInstallation();


    // A cycle has been asked for and has not yet ended.
    bool running() const { return m_running; }

signals:
    // A cycle has ended; after an error (its box has been shown) the result is empty.
    void cycleFinished(const FetchCycle::Result &result);
    // The next automatic cycle is due at when.
    void nextCycleDue(const QDateTime &when);
    // Offline: the button or a tick asks for the service to be tried again.
    void reconnectRequested(StoreSession::FetchKind kind);

private:
    void start(StoreSession::FetchKind kind);
    void ended(const FetchCycle::Result &result);
    void follow(const StoreSession::Snapshot &snapshot);
    void showProgress(const QString &fileName, int percent);
    void restoreStatus();
    // The timing for the interval and identity in use (made or kept).
    PollTiming &timing();
    void logNextTry(qint64 delayMs, const QString &why);

    AppContext &m_ctx;
    StoreSession &m_session;
    Controls m_c;
    bool m_running = false;
    int m_stepsPerTick = 1;
    int m_stepsDone = 0;
    bool m_tickAfterCycle = false;
    bool m_downloading = false; // the busy indicator shows the cycle's downloads
    bool m_showingProgress = false;
    QString m_savedText;
    QString m_progressText;
    bool m_savedBusy = false;
    QRandomGenerator m_random{QRandomGenerator::securelySeeded()};
    std::unique_ptr<PollTiming> m_timing;
    QString m_timingKey; // the identity and interval m_timing was made for
    qint64 m_scheduledMs = 0;
};
