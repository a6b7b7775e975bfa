#pragma once
// The main window booted as the program boots it, for the GUI tests: a home
// folder, a context with a scripted prompt, the window's creation, its other
// windows, and the first activation followed until the engine has done what
// the activation handed it.

#include "ScriptedPrompt.h"
#include "base/AppContext.h"
#include "ui/MainWindow.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class TestProgram
{
public:
    // args: the command line's identity (customer id, store id) or none.
    explicit TestProgram(const Deployment &deploy, const QStringList &args = {});
    ~TestProgram();

    // The window's creation and its other windows; false (with a warning)
    // when the databases cannot be reached. createError: the error the
    // program then shows, empty when the window's own box was the answer.
    bool create();
    QString createError;
    // Shows the window and runs the first activation; waits for the engine.
    void activate();
    // Waits until a print under way has ended and the engine has run
    // everything posted so far (and what that posted in turn); false when
    // that has not happened within the time given.
    bool waitIdle(int ms = 120000) const;

    // The settings file of an installed store: customer, store and its folder
    // on the server; false when it cannot be written.
    bool writeSettings(const QString &customerId, const QString &storeId, const QString &country);

    // The program has been asked to end.
    bool ended() const;
    QString path(const QString &relative) const { return home.filePath(relative); }

    QTemporaryDir home;
    AppContext ctx;
    ScriptedPrompt prompt;
    std::unique_ptr<MainWindow> form;
};
