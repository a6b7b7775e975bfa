#pragma once
// The main window's side of the fetch cycle: the fetch button's click, the
// timer's tick, the timer's start at the first activation and the fetch after
// an installation. The cycle itself runs on the engine; this controller posts
// it, lends it the window's controls through queued calls (fetch button, busy
// indicator, the list rebuilt with the marks the engine fetched) and shows the
// current download's file name and percentage on the status line.
//
// Guards: a tick does nothing while the fetch button is disabled (a cycle is
// under way) or pages are selected in the viewer; a tick that arrives while a
// manual fetch clears the print marks runs once that fetch has ended. Other
// work of the engine never interleaves with a cycle: the engine runs one
// piece at a time.

#include "session/FetchCycle.h"

#include <QObject>
#include <QString>

struct AppContext;
class Engine;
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

    FetchController(AppContext &ctx, Engine &engine, const Controls &controls, QObject *parent = nullptr);

    void onFetchClicked();
    void onTimerTick();
    // The timer's timeout: one step of the interval.
    void onTimerStep();
    // The timer ticks every fetchIntervalMs ms when that is not 0 (up to
    // 71582 minutes, in steps the timer can wait).
    void startTimer();
    // Right after an installation was activated.
    void fetchAfterInstallation();
    // While a track switch runs no cycle may start: it would take the
    // identity the switch is replacing. The button stays disabled, clicks
    // and ticks do nothing; a cycle that ends meanwhile leaves it disabled.
    void setHeld(bool held);
    bool held() const { return m_held; }

    // A cycle has been posted and has not yet ended.
    bool running() const { return m_running; }

signals:
    // A cycle has ended; after an error (its box has been shown) the result is empty.
    void cycleFinished(const FetchCycle::Result &result);

private:
    enum class Kind { Manual, Timer, AfterInstallation };
    void start(Kind kind);
    void ended();
    void showProgress(const QString &fileName, int percent);
    void restoreStatus();

    AppContext &m_ctx;
    Engine &m_engine;
    Controls m_c;
    bool m_running = false;
    bool m_held = false;
    int m_stepsPerTick = 1;
    int m_stepsDone = 0;
    FetchCycle::Result m_result; // of the running cycle, once it has one
    int m_phase = int(FetchCycle::Phase::Idle);
    bool m_tickAfterCycle = false;
    bool m_showingProgress = false;
    QString m_savedText;
    QString m_progressText;
    bool m_savedBusy = false;
};
