// The working indicator runs only while it is shown, and runs back and forth
// within its track.
#include "ui/BusyBar.h"

#include <QtTest>

class TestBusyBar : public QObject
{
    Q_OBJECT

private slots:
    void runsOnlyWhileShown();
};

void TestBusyBar::runsOnlyWhileShown()
{
    QWidget window;
    window.resize(400, 60);
    auto *bar = new BusyBar(&window);
    bar->setGeometry(10, 10, 300, 17);
    QCOMPARE(bar->maximum(), 0); // a marquee to anyone asking
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Forth and back again: the block turns at the end of the track.
    int furthest = 0;
    bool cameBack = false;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            furthest = std::max(furthest, bar->position());
            cameBack = cameBack || (furthest >= 750 && bar->position() < furthest);
            return cameBack;
        }(),
        10000);
    QVERIFY(bar->position() >= 0 && furthest <= 750);

    bar->hide();
    const int stopped = bar->position();
    QTest::qWait(300); // several frames' worth: a hidden bar must not move
    QCOMPARE(bar->position(), stopped);
}

QTEST_MAIN(TestBusyBar)
#include "tst_busybar.moc"
