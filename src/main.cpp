// Program entry: options, splash, main window and the other windows, then
// the event loop.

#include "base/AppContext.h"
#include "base/BuildInfo.h"
#include "base/HandlerGuard.h"
#include "base/Languages.h"
#include "base/ProgramFolder.h"
#include "cli/Headless.h"
#include "session/UpdateInstall.h"
#include "ui/Application.h"
#include "ui/GuiPrompt.h"
#include "ui/MainWindow.h"
#include "ui/SplashScreen.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace {

// A copy of an older version started by its old path (a desktop entry made
// before an update, a scheduled task) runs the installation's current one instead.
void runCurrentVersion(char *argv[])
{
#ifdef Q_OS_LINUX
    if (qEnvironmentVariableIsSet("LMV_UPDATE_REDIRECTED"))
        return;
    const QString own = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QString current = UpdateInstall::currentProgram(QFileInfo(own).path());
    if (own.isEmpty() || current.isEmpty())
        return;
    qputenv("LMV_UPDATE_REDIRECTED", "1");
    const QByteArray path = QFile::encodeName(current);
    ::execv(path.constData(), argv);
    qunsetenv("LMV_UPDATE_REDIRECTED"); // not started: this one runs
#else
    Q_UNUSED(argv)
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    runCurrentVersion(argv);
    // Read before any application object: a wrong command line is said
    // without a display.
    QStringList given;
    for (int i = 1; i < argc; ++i)
        given << QString::fromLocal8Bit(argv[i]);
    const Headless::CommandLine command = Headless::readCommandLine(given);
    if (!command.error.isEmpty())
        return Headless::usageError(command.error);
    if (command.version) {
        std::printf("%s\n", qPrintable(BuildInfo::versionLine()));
        return 0;
    }
    if (command.help) {
        std::printf("%s", qPrintable(Headless::usage()));
        return 0;
    }
    // Scheduled tasks and diagnosis: no window, so no display is needed.
    if (command.mode) {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("LMV Publish Admin"));
        // The system locale's language, as the window has it without the language menu.
        Languages::switchTo(Languages::forLocale(QLocale::system()));
        return Headless::run(command.rest,
                             ProgramFolder::choose(QCoreApplication::applicationDirPath(), command.home),
                             QCoreApplication::applicationDirPath());
    }

    QApplication app(argc, argv);
    Application::setUp();

    const QString home = command.home;

    AppContext ctx;
    ctx.programFolder = ProgramFolder::choose(QApplication::applicationDirPath(), home);
    ctx.deploy = Deployment::load(
        ProgramFolder::deploymentFolder(ctx.programFolder, QApplication::applicationDirPath()));
    ctx.codec = AnsiCodec(ctx.deploy.codePage);
    GuiPrompt prompt;
    ctx.prompt = &prompt;
    if (!ctx.deploy.error.isEmpty()) {
        prompt.error(ctx.deploy.error);
        return 1;
    }
    Clock clock;
    ctx.clock = &clock;

    auto *splash = new SplashScreen(ctx.deploy.productUrl, &prompt);
    splash->show();
    splash->repaint();
    QApplication::processEvents();
    auto progress = [splash](int p) { splash->setProgress(p); };

    progress(1);
    MainWindow form(ctx, progress);
    form.setArguments(command.identity);
    QString error;
    if (!form.create(&error)) {
        delete splash;
        prompt.error(error);
        return 1;
    }
    form.createWindows(progress);
    splash->hide();
    delete splash;

    form.show();
    form.activateWindow();
    // An update that started this version waits for this before it lets the
    // version before go.
    UpdateInstall::reportStarted();
    const int rc = HandlerGuard::ending() ? 0 : app.exec();
    return rc;
}
