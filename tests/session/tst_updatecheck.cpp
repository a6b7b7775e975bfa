// The update check against a real FTP server (proftpd) holding a control
// file signed with the operator's commands: a newer version is found; an
// equal or older one, a bad signature, a missing signature, an unreachable
// server and a control file beyond its size limit are not, each with its
// reason in WUPDATE.LOG and the activity log.

#include "UpdateFixture.h"
#include "session/UpdateCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QtTest>

using Problem = UpdateCheck::Problem;
Q_DECLARE_METATYPE(UpdateCheck::Problem)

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
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<Problem>("problem");
        QTest::addColumn<QString>("reason");
        const int newer = int(UpdateCheck::Outcome::Newer), current = int(UpdateCheck::Outcome::Current),
                  failed = int(UpdateCheck::Outcome::Failed);
        QTest::newRow("newer version") << "2.1.0"
                                       << "" << newer << Problem::None << "version 2.1.0 is published";
        QTest::newRow("same version") << "2.0.0"
                                      << "" << current << Problem::None << "publishes 2.0.0";
        QTest::newRow("older version") << "1.9"
                                       << "" << current << Problem::None << "publishes 1.9";
        QTest::newRow("nothing published") << ""
                                           << "" << current << Problem::None << "publishes no version";
        QTest::newRow("control file changed after signing")
            << "2.1.0"
            << "changed" << failed << Problem::Refused << "does not match";
        QTest::newRow("signature missing") << "2.1.0"
                                           << "unsigned" << failed << Problem::Refused << "not 64";
        QTest::newRow("no update key") << "2.1.0"
                                       << "nokey" << failed << Problem::NoKey << "no update key";
        QTest::newRow("server unreachable") << "2.1.0"
                                            << "unreachable" << failed << Problem::Unreachable << "";
        // Listed with its size: not fetched at all.
        QTest::newRow("control file over the limit")
            << "2.1.0"
            << "large" << failed << Problem::TooLarge << "larger than 65536 bytes";
        // A server that lists no size and sends without end: stopped at the limit.
        QTest::newRow("endless control file, no size listed")
            << "2.1.0"
            << "endless" << failed << Problem::TooLarge << "larger than 65536 bytes";
    }
    void check()
    {
        QFETCH(QString, published);
        QFETCH(QString, fault);
        QFETCH(int, outcome);
        QFETCH(Problem, problem);
        QFETCH(QString, reason);
        if (published.isEmpty()) {
            QDir(m_fx.client()).removeRecursively(); // an empty folder
            QVERIFY(QDir().mkpath(m_fx.client()));
        } else
            QVERIFY(m_fx.publish(published, UpdateTest::release(published)));
        const QString control = m_fx.client() + QStringLiteral("/Lumivara Client.INF");
        if (fault == QLatin1String("changed")) {
            QFile f(control);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray bytes = f.readAll().replace("Version=2.1.0", "Version=9.1.0");
            f.seek(0);
            f.write(bytes);
        } else if (fault == QLatin1String("unsigned")) {
            QVERIFY(QFile::remove(control + QStringLiteral(".sig")));
        } else if (fault == QLatin1String("large")) {
            QFile f(control);
            QVERIFY(f.open(QIODevice::Append));
            QVERIFY(f.write(QByteArray(4 * UpdateControl::MaxFileSize, ';')) > 0);
        }
        quint16 port = m_fx.server().port();
        QTcpServer closed; // a port nobody answers on
        std::unique_ptr<FtpTestServer> endless;
        const QString sent = m_fx.path(QStringLiteral("sent.log"));
        QFile::remove(sent);
        if (fault == QLatin1String("unreachable")) {
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            port = closed.serverPort();
        } else if (fault == QLatin1String("endless")) {
            // The same folder and account, from a server that sends 64 MB for every file.
            endless = std::make_unique<FtpTestServer>(FtpTestServer::Pyftpdlib);
            endless->setRootFolder(m_fx.server().rootPath());
            endless->setCredentials(m_fx.server().user(), m_fx.server().password());
            FtpTestServer::Faults faults;
            faults.retrBytes = 64 * 1024 * 1024;
            faults.listing = QStringLiteral("nosize");
            faults.commandLog = sent;
            endless->setFaults(faults);
            QVERIFY2(endless->start(), qPrintable(endless->errorString()));
            port = endless->port();
        }
        AppContext ctx = m_fx.context(m_fx.path(QString()), port);
        if (fault == QLatin1String("nokey"))
            ctx.deploy.updatePublicKey.clear();
        UpdateCheck::Timing timing;
        timing.openTimeoutMs = 3000;
        const UpdateCheck::Result r = UpdateInstall::check(ctx, QStringLiteral("2.0.0"), timing);
        QVERIFY2(int(r.outcome) == outcome, qPrintable(r.reason));
        QCOMPARE(r.problem, problem);
        QVERIFY2(r.reason.contains(reason), qPrintable(r.reason));
        QVERIFY(UpdateTest::lastLine(m_fx.path(QStringLiteral("WUPDATE.LOG"))).contains(r.reason));
        QVERIFY(ctx.activityLog.lines().last().contains(r.reason));
        if (r.outcome == UpdateCheck::Outcome::Newer) {
            QCOMPARE(r.control.version, QStringLiteral("2.1.0"));
            QCOMPARE(r.control.size,
                     QFileInfo(m_fx.client() + QLatin1Char('/') + m_fx.archiveName(published)).size());
        }
        if (endless) {
            // The transfer was cut short: what the server got out is what the
            // socket buffers held, far from the whole.
            auto sentBytes = [&sent]() -> qint64 {
                QFile log(sent);
                if (!log.open(QIODevice::ReadOnly))
                    return -1;
                const QByteArray lines = log.readAll();
                const int at = lines.indexOf("SENT ");
                const int end = lines.indexOf('\n', at);
                return at < 0 || end < 0 ? -1 : lines.mid(at + 5, end - at - 5).toLongLong();
            };
            QTRY_VERIFY(sentBytes() >= 0);
            const qint64 bytes = sentBytes();
            QVERIFY2(bytes < 32 * 1024 * 1024, qPrintable(QString::number(bytes)));
        }
    }
};

QTEST_GUILESS_MAIN(tst_UpdateCheck)
#include "tst_updatecheck.moc"
