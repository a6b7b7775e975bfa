// The sign-in's clock check against the harness database: the computer's
// clock (a fake one, set off by the row's minutes) compared with the
// server's; more than five minutes either way gives the status line's
// warning and an activity-log line, less gives neither. The server's time is
// read in its UTC form, so a session time zone of its own changes nothing.

#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "base/AppContext.h"
#include "base/Clock.h"
#include "base/SettingsFile.h"
#include "base/StatusLine.h"
#include "session/SessionCore.h"
#include "session/SignIn.h"
#include "store/ServerLayout.h"

#include <QTemporaryDir>
#include <QtTest>

class tst_ClockCheck : public QObject
{
    Q_OBJECT

    TestDatabase m_tdb;

private slots:
    void initTestCase()
    {
        QVERIFY2(m_tdb.create(QStringLiteral("clockcheck")), qPrintable(m_tdb.errorString()));
        QVERIFY2(m_tdb.loadSeed(), qPrintable(m_tdb.errorString()));
    }

    void cleanup() { m_tdb.exec(TestDatabase::Store, QStringLiteral("SET GLOBAL time_zone = SYSTEM")); }

    void warning_data()
    {
        QTest::addColumn<int>("offsetSeconds");  // the computer's clock minus the true time
        QTest::addColumn<QString>("serverZone"); // the server's time zone for new sessions
        QTest::addColumn<bool>("warned");
        QTest::newRow("in step") << 0 << QString() << false;
        QTest::newRow("4 min ahead") << 4 * 60 << QString() << false;
        QTest::newRow("4 min behind") << -4 * 60 << QString() << false;
        QTest::newRow("7 min ahead") << 7 * 60 << QString() << true;
        QTest::newRow("2 hours behind") << -2 * 3600 << QString() << true;
        QTest::newRow("in step, server in another zone") << 0 << "+05:00" << false;
        QTest::newRow("7 min ahead, server in another zone") << 7 * 60 << "-03:00" << true;
    }
    void warning()
    {
        QFETCH(int, offsetSeconds);
        QFETCH(QString, serverZone);
        QFETCH(bool, warned);
        if (!serverZone.isEmpty())
            QVERIFY(m_tdb.exec(TestDatabase::Store,
                               QStringLiteral("SET GLOBAL time_zone = '%1'").arg(serverZone)));

        QTemporaryDir home;
        NullStatusLine status;
        ScriptedPrompt prompt;
        SessionCore core(AppContext(), &status, &prompt);
        AppContext &ctx = core.ctx;
        FixedClock clock(QDateTime::currentDateTime().addSecs(offsetSeconds));
        ctx.clock = &clock;
        ctx.programFolder = home.path();
        ctx.deploy = m_tdb.deployment();
        SettingsFile::applyDefaults(ctx);
        ctx.state.customerId = QStringLiteral("10001-20002-30003");
        ctx.state.storeId = QStringLiteral("1001");
        ctx.state.publicationPath = ServerLayout::storeFolder(ctx.state.customerId, QStringLiteral("0046"));
        const SessionCore::Opened opened = core.open();
        QVERIFY2(opened.ok, qPrintable(opened.object + QLatin1String(": ") + opened.driverText));

        const SignIn::Result r = core.verify();
        QVERIFY(r.storeActive);
        // The test's own steps take seconds, not minutes.
        QVERIFY2(qAbs(r.clockDifferenceSeconds - offsetSeconds) < 60,
                 qPrintable(QString::number(r.clockDifferenceSeconds)));
        QCOMPARE(!r.clockWarning.isEmpty(), warned);
        bool logged = false;
        for (const QString &line : ctx.activityLog.lines())
            logged = logged || line.startsWith(QLatin1String("Clock check: this computer's clock is"));
        QCOMPARE(logged, warned);
        if (warned)
            QCOMPARE(r.clockWarning, SignIn::clockWarningText(r.clockDifferenceSeconds));
    }
};

QTEST_GUILESS_MAIN(tst_ClockCheck)
#include "tst_clockcheck.moc"
