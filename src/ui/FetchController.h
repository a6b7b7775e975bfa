#pragma once
// The main window's side of the fetch cycle: the fetch button's click
// (onFetchClicked), the timer's tick (Timer1Timer), the timer's start at
// the first activation and the fetch after an installation. It lends the
// cycle the window's controls and shows the current download's file name and
// percentage on the status line while it runs.
//
// Guards: a tick does nothing while the fetch button is disabled (a cycle is
// under way) or pages are selected in the viewer; a tick that arrives while a
// manual fetch clears the print marks runs once that fetch has ended. While
// another part of the program transfers or holds the query connection, a
// click or tick waits until it is done, so no two exchanges interleave.

#include <QObject>
#include <QString>

struct AppContext;
class FetchCycle;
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

    FetchController(AppContext &ctx, FetchCycle &cycle, const Controls &controls, QObject *parent = nullptr);

    void onFetchClicked();
    void onTimerTick();
    // Step 19 of the first activation: the timer runs every fetchIntervalMs ms when that is not 0.
    void startTimer();
    // Step 21: right after an installation was activated.
    void fetchAfterInstallation();

    FetchCycle &cycle() const { return m_cycle; }

private:
    enum class Pending { None, Click, Tick };
    bool othersBusy() const;
    void defer(Pending what);
    void runPending();
    void showProgress(const QString &fileName, int percent);
    void restoreStatus();

    AppContext &m_ctx;
    FetchCycle &m_cycle;
    Controls m_c;
    Pending m_pending = Pending::None;
    QTimer *m_pendingTimer = nullptr;
    bool m_tickAfterCycle = false;
    bool m_showingProgress = false;
    QString m_savedText;
    QString m_progressText;
    bool m_savedBusy = false;
};
