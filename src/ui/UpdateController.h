#pragma once
// The window's side of updates: the silent check while the window is created
// and the menu's "Uppdatering". The check and the installation run on the
// engine, except the wait for a started new version's window, which has a
// thread of its own; the window only asks and tells through the prompt
// seam. A version that has been installed and started ends this program.

#include "session/UpdateCheck.h"
#include "session/UpdateInstall.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

class StoreSession;
struct AppContext;

class UpdateController : public QObject
{
    Q_OBJECT
public:
    // installationRoot: ProgramFolder::installationRoot of the program's
    // folder; empty for an installation the package manager updates.
    UpdateController(AppContext &ctx, StoreSession &session, const QString &installationRoot,
                     QObject *parent = nullptr);
    ~UpdateController() override;

    // While the window is created: says nothing unless a newer version is
    // found (then it is installed); asks first when the deployment says so.
    void checkAtStart();
    // "Uppdatering": the newer version is installed, else the person hears
    // that the latest one is installed, or why the check failed; a click
    // while a check or an installation runs hears that it runs.
    void checkFromMenu();

    // Waits of the start-up check (short) and of the menu's; tests shorten them.
    UpdateCheck::Timing startTiming{3000, 5000};
    UpdateCheck::Timing menuTiming;
    UpdateInstall::Timing installTiming;
    QString currentVersion; // BuildInfo::version() unless a test says otherwise
    // The program runs from the folder it was built in (and is not updated).
    bool buildFolder = false;

    bool busy() const { return m_busy; }

signals:
    // A check and what followed it have ended (tests).
    void finished(UpdateInstall::Outcome outcome);

private:
    void install(const UpdateControl &control);
    void awaitWindow(const UpdateInstall::Launch &launch);
    void installEnded(const UpdateInstall::Result &result);
    // After each piece: the end of the whole unless an installation follows.
    void checkEnded();

    AppContext &m_ctx;
    StoreSession &m_session;
    QString m_root;
    bool m_busy = false;
    bool m_installing = false;
    bool m_waiting = false;
    QPointer<QThread> m_waiter;
    UpdateInstall::Outcome m_outcome = UpdateInstall::Outcome::Refused;
};
