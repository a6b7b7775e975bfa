// The campaign timeline's cost on the window's thread: the panel as the
// window holds it (618 px wide, below the list), given 200 upcoming and
// current publications again and again (as every list rebuild gives them),
// scrolled through, resized and repainted, while a 5 ms heartbeat on the
// same thread records the longest gap.
//
//   bench_timeline [--publications N] [--rounds R]
//
// Goal: no gap over 16 ms (one frame) with 200 publications.

#include "StallMeter.h"
#include "store/PublicationList.h"
#include "ui/CampaignTimeline.h"
#include "ui/TimelinePanel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

QVector<PublicationRow> publications(int count, const QDate &today)
{
    QVector<PublicationRow> rows;
    for (int i = 0; i < count; ++i) {
        PublicationRow r;
        r.name = QStringLiteral("Kampanj %1 vecka %2").arg(i).arg(i % 52 + 1);
        // Every one runs within the four weeks, so every one is drawn.
        r.startDay = today.addDays(i % 27 - 2);
        r.endDay = r.startDay.addDays(3 + i % 25);
        r.start = r.startDay.toString(QStringLiteral("yyyy/MM/dd"));
        r.end = r.endDay.toString(QStringLiteral("yyyy/MM/dd"));
        r.fileName = QStringLiteral("!_!_!_0046_kampanj%1_%2_%3_1001_standard_.pdf")
                         .arg(i)
                         .arg(r.startDay.toString(QStringLiteral("yyyyMMdd")),
                              r.endDay.toString(QStringLiteral("yyyyMMdd")));
        r.printed = i % 3 != 0;
        r.changedSincePrinted = i % 7 == 0 && r.printed;
        r.tabs = r.startDay > today ? 1u << PublicationList::Kommande : 1u << PublicationList::Aktuella;
        rows.append(r);
    }
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int count = 200;
    int rounds = 40;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--publications"))
            count = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--rounds"))
            rounds = args.at(i + 1).toInt();
    }
    const QDate today(2024, 3, 15);
    const QVector<PublicationRow> rows = publications(count, today);

    TimelinePanel panel;
    panel.resize(618, 180);
    panel.show();
    auto *scroll = panel.findChild<QScrollArea *>();
    StallMeter meter;
    meter.start();

    // Each step is one event of its own, so the heartbeat runs between them.
    int round = 0;
    qint64 longestSet = 0;
    std::function<void()> step = [&] {
        if (round >= rounds) {
            app.quit();
            return;
        }
        QElapsedTimer t;
        t.start();
        panel.timeline()->setRows(rows, today);
        longestSet = std::max(longestSet, t.elapsed());
        QScrollBar *bar = scroll->verticalScrollBar();
        bar->setValue(round % 2 ? bar->maximum() : bar->maximum() / 2);
        panel.resize(round % 2 ? 618 : 600, 180 + round % 3 * 40);
        ++round;
        QTimer::singleShot(20, &app, step);
    };
    QTimer::singleShot(100, &app, [&] {
        meter.reset();
        step();
    });
    app.exec();
    meter.stop();
    if (panel.timeline()->rows().size() != count) {
        std::fprintf(stderr, "bench_timeline: %d of %d publications drawn\n",
                     int(panel.timeline()->rows().size()), count);
        return 1;
    }
    const qint64 longest = meter.longest();
    std::printf(
        "timeline: %d publications, %d rounds; longest setRows %lld ms; longest event-loop gap %lld ms\n",
        count, rounds, longestSet, longest);
    std::printf("RESULT|Longest event-loop stall drawing the timeline, %d publications (ms)|%lld|-|< 16|%s\n",
                count, longest, longest < 16 ? "yes" : "no");
    return longest < 16 ? 0 : 1;
}
