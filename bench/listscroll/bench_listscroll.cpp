// The publication list at scale in the real main window (offscreen): store
// 1001 of the sandbox signs in, --publications (default 10,000) current
// publications are laid into its publication folder, and the "Aktuella" tab
// is rebuilt and then scrolled through as a clerk would: wheel steps of three
// rows, page by page to the end, jumps to the top, the end and the middle.
// A 5 ms heartbeat on the window's thread records the longest gap while the
// tab is shown (the rows put into the grid) and while it is scrolled.
//
//   bench_listscroll [--publications N]
//
// Goal: no gap over 16 ms (one frame) while scrolling. The gap while the tab
// is shown (all rows put into the grid in one go) is printed beside it, without a goal.

#include "../SignedInWindow.h"
#include "StallMeter.h"

#include "store/PublicationList.h"
#include "store/ServerLayout.h"
#include "ui/MainWindow.h"
#include "ui/PublicationListView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

[[noreturn]] void fail(const QString &text)
{
    SignedInWindow::fail("bench_listscroll", text);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int count = 10000;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--publications"))
            count = args.at(i + 1).toInt();
        else
            fail("unknown option " + args.at(i));
    }

    SandboxFixture sandbox;
    std::unique_ptr<TestProgram> program = SignedInWindow::start("bench_listscroll", sandbox);
    if (!program->waitIdle())
        fail("the first activation did not end");
    MainWindow *form = program->form.get();
    form->resize(1280, 900);

    // Current publications of this customer, each running for a few weeks around today.
    const QString folder = ServerLayout::publicationFolder(program->ctx.state);
    const QDate today = program->ctx.now().toLocalTime().date();
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        const QDate start = today.addDays(-1 - i % 20);
        const QDate end = today.addDays(2 + i % 30);
        const QString name =
            QStringLiteral("!_!_!_0046_Kampanj %1 vecka %2_%3_%4_%5_standard_.pdf")
                .arg(i, 5, 10, QLatin1Char('0'))
                .arg(i % 52 + 1)
                .arg(start.toString(QStringLiteral("yyyyMMdd")), end.toString(QStringLiteral("yyyyMMdd")),
                     program->ctx.state.customerId);
        QFile f(folder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::WriteOnly))
            fail("cannot write " + f.fileName());
    }

    QTableWidget *grid = form->publicationGrid;
    StallMeter meter;
    meter.start();

    // Showing the tab: the rebuild is read off the window's thread, the rows
    // are put into the grid on it.
    QElapsedTimer shown;
    shown.start();
    form->publicationList()->rebuild(PublicationList::Aktuella);
    if (!QTest::qWaitFor([&] { return grid->rowCount() >= count + 1; }, 120000))
        fail(QStringLiteral("the tab shows %1 rows, not %2").arg(grid->rowCount() - 1).arg(count));
    QTest::qWait(100); // the first paint of the new rows
    const qint64 showMs = shown.elapsed();
    const qint64 showStall = meter.longest();

    // Scrolling: every step is one event of its own, as wheel turns and key
    // presses are, so that the heartbeat runs between them.
    QScrollBar *bar = grid->verticalScrollBar();
    std::vector<std::function<void()>> steps;
    for (int i = 0; i < 200; ++i)
        steps.push_back([bar] { bar->setValue(bar->value() + 3); }); // wheel
    for (int i = 0; i < 200; ++i)
        steps.push_back([grid] { QTest::keyClick(grid, Qt::Key_PageDown); });
    steps.push_back([grid] { QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier); });
    for (int i = 0; i < 100; ++i)
        steps.push_back([bar] { bar->setValue(bar->value() - 3); });
    steps.push_back([bar] { bar->setValue(bar->minimum()); });
    steps.push_back([bar] { bar->setValue(bar->maximum() / 2); });
    steps.push_back([bar] { bar->setValue(bar->maximum()); });
    for (int i = 0; i < 200; ++i)
        steps.push_back([bar] { bar->setValue(bar->value() - bar->pageStep()); });
    size_t next = 0;
    bool done = false;
    std::function<void()> step = [&] {
        if (next >= steps.size()) {
            done = true;
            return;
        }
        steps[next++]();
        QTimer::singleShot(10, &app, step);
    };
    QTest::qWait(50);
    meter.reset();
    QElapsedTimer scrolling;
    scrolling.start();
    QTimer::singleShot(0, &app, step);
    if (!QTest::qWaitFor([&] { return done; }, 300000))
        fail("scrolling did not end");
    QTest::qWait(50); // the last paint
    const qint64 scrollStall = meter.longest();
    const qint64 scrollMs = scrolling.elapsed();
    meter.stop();

    std::printf("publications in the tab: %d; grid rows %d\n", count, grid->rowCount() - 1);
    std::printf("showing the tab: %lld ms until painted, longest event-loop stall %lld ms\n",
                static_cast<long long>(showMs), static_cast<long long>(showStall));
    std::printf("scrolling: %zu steps in %lld ms, longest event-loop stall %lld ms (goal < 16)\n",
                steps.size(), static_cast<long long>(scrollMs), static_cast<long long>(scrollStall));
    std::printf("RESULT|Longest event-loop stall scrolling %d rows of the list (ms)|%lld|-|< 16|%s\n", count,
                static_cast<long long>(scrollStall), scrollStall < 16 ? "yes" : "no");
    form->close();
    program.reset();
    return scrollStall < 16 ? 0 : 1;
}
