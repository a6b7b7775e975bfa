// The line below the list on the fetch cycles: the last one's time and
// outcome, the next one's time, in the interface language.

#include "base/Languages.h"
#include "ui/FetchTimeLine.h"

#include <QApplication>
#include <QtTest>

namespace {

// Both the clock handed to the line and the end time of each cycle, so the expected texts hold
// whatever day the test runs.
const QDateTime kNow(QDate(2026, 3, 14), QTime(10, 20));

// Names count from 0: cycle(true, 3, 1, 0) lists p_0.pdf to p_2.pdf and old_0.pdf. The error stays
// unset; rows that need one add it to the result themselves.
FetchCycle::Result cycle(bool reached, int fetched, int removed, int failed)
{
    FetchCycle::Result r;
    r.serverReached = reached;
    for (int i = 0; i < fetched; ++i)
        r.fetched << QStringLiteral("p_%1.pdf").arg(i);
    for (int i = 0; i < removed; ++i)
        r.removed << QStringLiteral("old_%1.pdf").arg(i);
    r.failedTransfers = failed;
    return r;
}

} // namespace

class tst_FetchTimeLine : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each data row and test, so a check that fails while English is on does not leave
    // later tests in English.
    void cleanup() { Languages::switchTo(QStringLiteral("Swedish")); }

    void text_data()
    {
        QTest::addColumn<bool>("ran");
        QTest::addColumn<FetchCycle::Result>("result");
        QTest::addColumn<QDateTime>("next");
        QTest::addColumn<QString>("text");
        const QDateTime next = kNow.addSecs(30 * 60);
        QTest::newRow("none yet, manual only") << false << FetchCycle::Result() << QDateTime()
                                               << "Ingen hämtning ännu · Endast manuell hämtning";
        QTest::newRow("none yet, timer")
            << false << FetchCycle::Result() << next << "Ingen hämtning ännu · nästa 10:50";
        QTest::newRow("fetched and removed")
            << true << cycle(true, 3, 1, 0) << next << "Senast 10:20: 3 nya, 1 borttagna · nästa 10:50";
        QTest::newRow("server not reached: no success")
            << true << cycle(false, 0, 0, 0) << kNow.addSecs(2 * 3600)
            << "Senast 10:20: servern svarade inte · nästa 12:20";
        // Two files did arrive, yet the text gives only the failures: they take precedence over
        // the counts.
        QTest::newRow("failed downloads: no success")
            << true << cycle(true, 2, 0, 2) << next << "Senast 10:20: 2 misslyckades · nästa 10:50";
        FetchCycle::Result endedAfterFetching = cycle(true, 2, 0, 0);
        endedAfterFetching.error = QStringLiteral("Kan inte skriva filen: p_1001_1.txt");
        QTest::newRow("error after reaching the server: no success")
            << true << endedAfterFetching << next << "Senast 10:20: avbröts av ett fel · nästa 10:50";
        // The server was not reached here either, but the text must name the error, so an error
        // has to win over the unreached server.
        FetchCycle::Result localError = cycle(false, 0, 0, 0);
        localError.error = QStringLiteral("No database connection.");
        QTest::newRow("local error: not the server's")
            << true << localError << next << "Senast 10:20: avbröts av ett fel · nästa 10:50";
        // A day on is 10:20 again, the same clock time as now; only the date tells the two apart.
        QTest::newRow("next tomorrow: with its date")
            << true << cycle(true, 0, 0, 0) << kNow.addDays(1)
            << "Senast 10:20: 0 nya, 0 borttagna · nästa 2026-03-15 10:20";
    }
    void text()
    {
        QFETCH(bool, ran);
        QFETCH(FetchCycle::Result, result);
        QFETCH(QDateTime, next);
        QFETCH(QString, text);
        FetchTimeLine line([] { return kNow; });
        // Rows that never ran leave cycleEnded uncalled, and their empty result goes unused. An
        // invalid next time stands for manual fetching only.
        if (ran)
            line.cycleEnded(kNow, result);
        line.nextDue(next);
        QCOMPARE(line.text(), text);
    }

    // A switch of language shows it again in the new one, and back.
    void followsLanguage()
    {
        FetchTimeLine line([] { return kNow; });
        line.cycleEnded(kNow, cycle(true, 3, 0, 0));
        line.nextDue(kNow.addSecs(600));
        // Nothing is passed to the line again after the switch, so it must rebuild its text from
        // the cycle and due time it kept, before switchTo returns to the test.
        QVERIFY(Languages::switchTo(QStringLiteral("English")));
        QCOMPARE(line.text(), QStringLiteral("Last 10:20: 3 new, 0 removed · next 10:30"));
        QVERIFY(Languages::switchTo(QStringLiteral("Swedish")));
        QCOMPARE(line.text(), QStringLiteral("Senast 10:20: 3 nya, 0 borttagna · nästa 10:30"));
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    tst_FetchTimeLine t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_fetchtimeline.moc"
