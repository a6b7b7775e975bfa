// The window's event loop while a fetch cycle waits for a server that holds
// back every reply (the greeting included) by --stall-ms (default 30 s): the
// real main window signs store 1001 of the sandbox in against a working
// server, then its fetch button starts a cycle against the stalling one. A
// 5 ms heartbeat on the window's thread records the longest gap for
// --seconds (default 75), a click on another tab must be answered meanwhile,
// and then the window is closed and destroyed in the middle of the cycle;
// the time that takes is printed too.
//
//   bench_stall [--seconds S] [--stall-ms MS]
//
// Goal: the longest gap under 50 ms, and closing in well under the stall.

#include "../SignedInWindow.h"
#include "StallMeter.h"

#include "base/HandlerGuard.h"
#include "session/Engine.h"
#include "ui/FetchController.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

[[noreturn]] void fail(const QString &text)
{
    SignedInWindow::fail("bench_stall", text);
}

// Speaks just enough FTP to log on, each reply held back by `stallMs`.
class StallingServer : public QTcpServer
{
public:
    explicit StallingServer(int stallMs) : m_stallMs(stallMs)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                ++connections;
                later(s, "220 slow server");
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    while (s->canReadLine()) {
                        const QByteArray line = s->readLine().trimmed().toUpper();
                        ++commands;
                        if (line.startsWith("USER"))
                            later(s, "331 password");
                        else if (line.startsWith("PASS"))
                            later(s, "230 in");
                        else
                            later(s, "502 no");
                    }
                });
            }
        });
    }
    int connections = 0;
    int commands = 0;

private:
    void later(QTcpSocket *s, const QByteArray &reply)
    {
        QPointer<QTcpSocket> socket(s);
        QTimer::singleShot(m_stallMs, this, [socket, reply] {
            if (socket)
                socket->write(reply + "\r\n");
        });
    }
    int m_stallMs;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int seconds = 75;
    int stallMs = 30000;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--seconds"))
            seconds = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--stall-ms"))
            stallMs = args.at(i + 1).toInt();
        else
            fail("unknown option " + args.at(i));
    }

    SandboxFixture sandbox;
    std::unique_ptr<TestProgram> program = SignedInWindow::start("bench_stall", sandbox);

    StallingServer slow(stallMs);
    if (!slow.listen(QHostAddress::LocalHost))
        fail("cannot listen");
    program->ctx.state.ftpHost = QStringLiteral("127.0.0.1");
    program->ctx.state.ftpPort = QString::number(slow.serverPort());

    StallMeter meter;
    MainWindow *form = program->form.get();
    meter.start();
    QTest::mouseClick(form->fetchButton, Qt::LeftButton);
    if (!form->fetchController()->running())
        fail("no fetch cycle started");

    // Meanwhile the clerk changes the tab: the window answers at once.
    QElapsedTimer clicked;
    QTimer::singleShot(seconds * 1000 / 2, [&] {
        clicked.start();
        form->statusTabs->setCurrentIndex(0);
    });
    QTest::qWait(seconds * 1000);
    meter.stop();
    const qint64 longest = meter.longest();
    const bool stillRunning = form->fetchController()->running();
    const bool tabChanged = form->statusTabs->currentIndex() == 0;

    QElapsedTimer closing;
    closing.start();
    form->close();
    program.reset();
    const qint64 closeMs = closing.elapsed();

    std::printf("server holding back every reply by %d ms; watched %d s; cycle still waiting: %s\n", stallMs,
                seconds, stillRunning ? "yes" : "no");
    std::printf("server saw %d connection(s), %d command(s)\n", slow.connections, slow.commands);
    std::printf("longest event-loop stall: %lld ms (goal < 50 ms)\n", static_cast<long long>(longest));
    std::printf("tab change during the cycle: %s\n", tabChanged ? "answered" : "NOT answered");
    std::printf("closing the window in the middle of the cycle: %lld ms\n", static_cast<long long>(closeMs));
    std::printf("RESULT|Longest event-loop stall while the server holds back replies (ms)|%lld|-|< 50|%s\n",
                static_cast<long long>(longest), longest < 50 && tabChanged ? "yes" : "no");
    return longest < 50 && tabChanged ? 0 : 1;
}
