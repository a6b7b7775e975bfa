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

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <csignal>
#include <unistd.h>
#endif

namespace {

// An update whose new version never confirmed its start (it crashed, or
// the installer ended before it started it) is undone before anything else;
// when this program is the version undone, the one before runs instead.
void settleUpdate(char *argv[])
{
#ifdef Q_OS_LINUX
    const QString own = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (own.isEmpty())
        return;
    const QString instead = UpdateInstall::settleSwitch(QFileInfo(own).path());
    if (instead.isEmpty())
        return;
    qputenv("LMV_UPDATE_REDIRECTED", "1");
    const QByteArray path = QFile::encodeName(instead);
    ::execv(path.constData(), argv);
    qunsetenv("LMV_UPDATE_REDIRECTED");
#else
    Q_UNUSED(argv)
#endif
}

// The end of a run that showed its window: an update that started this
// version is confirmed.
void confirmUpdate()
{
    UpdateInstall::confirmSwitch(QCoreApplication::applicationDirPath());
}

#ifdef Q_OS_UNIX
// A session's end or a shutdown (SIGTERM, SIGHUP) ends the window program
// as its own menu would, through the event loop: that is a normal end.
int g_endPipe[2] = {-1, -1};
void onEndSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_endPipe[1], &byte, 1);
}
void endOnSignals(QApplication &app)
{
    if (::pipe(g_endPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_endPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}
#endif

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
    settleUpdate(argv);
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
#ifdef Q_OS_UNIX
    endOnSignals(app);
#endif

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
        // Empty: the box has been shown and answered with the program's end.
        if (!error.isEmpty())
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
    confirmUpdate();
    return rc;
}
