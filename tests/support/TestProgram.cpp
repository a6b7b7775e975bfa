/*
 * Boots the main window for a GUI test. The constructor prepares what the whole process shares
 * (settings folder, message handler, guard) before the window is built, because building it may
 * already use them. Then create() must succeed before activate() shows the window and waits for
 * the engine. The context, prompt and home folder belong to this object and serve the window
 * throughout.
 */
#include "TestProgram.h"

#include "TestFiles.h"
#include "ThreadWarnings.h"

#include "base/HandlerGuard.h"
#include "session/Engine.h"
#include "ui/PdfPrinter.h"
#include "ui/PrintCommands.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The user's settings (language, window layout) of this test process: a
// folder of its own, never the user's who runs the tests, shared by the
// windows the process starts one after another.
void isolateUserSettings()
{
    static QTemporaryDir folder;
    static bool done = false;
    // QSettings::setPath() does not affect QSettings objects that already exist, so this has to
    // run before the first window.
    if (!done && folder.isValid()) {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
        done = true;
    }
}

} // namespace

TestProgram::TestProgram(const Deployment &deploy, const QStringList &args)
{
    isolateUserSettings();
    ThreadWarnings::failOnThem();
    HandlerGuard::reset();
    ctx.programFolder = home.path();
    ctx.deploy = deploy;
    ctx.prompt = &prompt;
    form = std::make_unique<MainWindow>(ctx);
    form->setArguments(args);
}

// Members are destroyed in reverse order of declaration, so the window goes before the prompt, the
// context and the home folder.
TestProgram::~TestProgram() = default;

bool TestProgram::create()
{
    createError.clear();
    if (!form->create(&createError)) {
        if (!createError.isEmpty())
            qWarning("%s", qPrintable(createError));
        return false;
    }
    form->createWindows({});
    return true;
}

void TestProgram::activate()
{
    form->show();
    form->onActivated();
    if (!ended())
        waitIdle();
}

bool TestProgram::waitIdle(int ms) const
{
    return QTest::qWaitFor(
        [this] {
            // printing() may be null, which counts as not printing.
            const bool printing = form->printing() && form->printing()->printer().isPrinting();
            return !printing && !form->engine()->busy();
        },
        ms);
}

bool TestProgram::writeSettings(const QString &customerId, const QString &storeId, const QString &country)
{
    return TestFiles::write(home.filePath(QStringLiteral("Lumivara_Store.ini")),
                            QStringLiteral("[main]\r\nCid=%1\r\nStoreId=%2\r\nFtpPath_Text=/%1/%3/\r\n")
                                .arg(customerId, storeId, country)
                                .toLatin1());
}

bool TestProgram::ended() const
{
    return HandlerGuard::ending();
}
