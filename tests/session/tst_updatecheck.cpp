// The update check against a real FTP server (proftpd) holding a control
// file signed with the operator's commands: a newer version is found; an
// equal or older one, a bad signature, a missing signature and an
// unreachable server are not, each with its reason.

#include "UpdateFixture.h"
#include "session/UpdateCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QtTest>

class tst_UpdateCheck : public QObject
{
    Q_OBJECT

private:
    UpdateFixture m_fx;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_fx.start(&error), qPrintable(error));
    }

    void check_data()
    {
        QTest::addColumn<QString>("published"); // empty: an empty /client
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("reason");
        const int newer = int(UpdateCheck::Outcome::Newer), current = int(UpdateCheck::Outcome::Current),
                  failed = int(UpdateCheck::Outcome::Failed);
        QTest::newRow("newer version") << "2.1.0" << 0 << newer << "version 2.1.0 is published";
        QTest::newRow("same version") << "2.0.0" << 0 << current << "publishes 2.0.0";
        QTest::newRow("older version") << "1.9" << 0 << current << "publishes 1.9";
        QTest::newRow("nothing published") << "" << 0 << current << "publishes no version";
        QTest::newRow("control file changed after signing") << "2.1.0" << 1 << failed << "does not match";
        QTest::newRow("signature missing") << "2.1.0" << 2 << failed << "not 64";
        QTest::newRow("server unreachable") << "2.1.0" << 3 << failed << "";
    }
    void check()
    {
        QFETCH(QString, published);
        QFETCH(int, fault);
        QFETCH(int, outcome);
        QFETCH(QString, reason);
        if (published.isEmpty()) {
            QDir(m_fx.client()).removeRecursively(); // an empty folder
            QVERIFY(QDir().mkpath(m_fx.client()));
        } else
            QVERIFY(m_fx.publish(published, UpdateTest::release(published)));
        const QString control = m_fx.client() + QStringLiteral("/Lumivara Client.INF");
        if (fault == 1) {
            QFile f(control);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray bytes = f.readAll().replace("Version=2.1.0", "Version=9.1.0");
            f.seek(0);
            f.write(bytes);
        } else if (fault == 2) {
            QVERIFY(QFile::remove(control + QStringLiteral(".sig")));
        }
        quint16 port = m_fx.server().port();
        if (fault == 3) {
            QTcpServer closed; // a port nobody answers on
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            port = closed.serverPort();
        }
        const AppContext ctx = m_fx.context(m_fx.path(QString()), port);
        UpdateCheck::Timing timing;
        timing.openTimeoutMs = 3000;
        const UpdateCheck::Result r = UpdateCheck::check(ctx, QStringLiteral("2.0.0"), timing);
        QVERIFY2(int(r.outcome) == outcome, qPrintable(r.reason));
        QVERIFY2(r.reason.contains(reason), qPrintable(r.reason));
        if (r.outcome == UpdateCheck::Outcome::Newer) {
            QCOMPARE(r.control.version, QStringLiteral("2.1.0"));
            QCOMPARE(r.control.size,
                     QFileInfo(m_fx.client() + QLatin1Char('/') + m_fx.archiveName(published)).size());
        }
    }
};

QTEST_GUILESS_MAIN(tst_UpdateCheck)
#include "tst_updatecheck.moc"
