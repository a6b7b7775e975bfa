// The update check against a real FTP server (proftpd) holding a control
// file signed with the operator's commands: a newer version is found; an
// equal or older one, a bad signature, a missing signature and an
// unreachable server are not, each with its reason.

#include "FtpTestServer.h"
#include "base/AppContext.h"
#include "session/UpdateCheck.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

class tst_UpdateCheck : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<FtpTestServer> m_ftp;

    QString tool(const char *name) const
    {
        return qEnvironmentVariable("LMV_SOURCE_DIR") + QStringLiteral("/tools/") + QLatin1String(name);
    }
    QString client() const { return m_ftp->rootPath() + QStringLiteral("/client"); }
    // Publishes version as the operator does, signed with keys/.
    bool publish(const QString &version)
    {
        QDir(client()).removeRecursively();
        const QString archive = m_dir.filePath(QStringLiteral("lumivara-client-%1.tar.gz").arg(version));
        QFile a(archive);
        if (!a.open(QIODevice::WriteOnly) || a.write(QByteArray(4096, 'v')) != 4096)
            return false;
        a.close();
        return QProcess::execute(QStringLiteral("bash"),
                                 {tool("sign-update.sh"), archive, version,
                                  m_dir.filePath(QStringLiteral("keys/lumivara-update-private.pem")),
                                  client()}) == 0;
    }
    AppContext context(quint16 port) const
    {
        AppContext ctx;
        ctx.deploy.updateHost = m_ftp->host();
        ctx.deploy.updatePort = QString::number(port);
        ctx.deploy.updateUsername = m_ftp->user();
        ctx.deploy.updatePassword = m_ftp->password();
        ctx.deploy.folder = m_dir.filePath(QStringLiteral("keys"));
        ctx.deploy.updatePublicKey = QStringLiteral("lumivara-update.pem");
        ctx.programFolder = m_dir.path();
        ctx.state.ftpNoHost = true;
        return ctx;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QCOMPARE(QProcess::execute(QStringLiteral("bash"),
                                   {tool("update-key.sh"), m_dir.filePath(QStringLiteral("keys"))}),
                 0);
        m_ftp = std::make_unique<FtpTestServer>(FtpTestServer::Proftpd);
        QVERIFY2(m_ftp->start(), qPrintable(m_ftp->errorString()));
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
            QDir(client()).removeRecursively(); // an empty folder
            QVERIFY(QDir().mkpath(client()));
        } else
            QVERIFY(publish(published));
        const QString control = client() + QStringLiteral("/Lumivara Client.INF");
        if (fault == 1) {
            QFile f(control);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray bytes = f.readAll().replace("Version=2.1.0", "Version=9.1.0");
            f.seek(0);
            f.write(bytes);
        } else if (fault == 2) {
            QVERIFY(QFile::remove(control + QStringLiteral(".sig")));
        }
        quint16 port = m_ftp->port();
        if (fault == 3) {
            QTcpServer closed; // a port nobody answers on
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            port = closed.serverPort();
        }
        const AppContext ctx = context(port);
        UpdateCheck::Timing timing;
        timing.openTimeoutMs = 3000;
        const UpdateCheck::Result r = UpdateCheck::check(ctx, QStringLiteral("2.0.0"), timing);
        QVERIFY2(int(r.outcome) == outcome, qPrintable(r.reason));
        QVERIFY2(r.reason.contains(reason), qPrintable(r.reason));
        if (r.outcome == UpdateCheck::Outcome::Newer) {
            QCOMPARE(r.control.version, QStringLiteral("2.1.0"));
            QCOMPARE(r.control.size, 4096);
        }
    }
};

QTEST_GUILESS_MAIN(tst_UpdateCheck)
#include "tst_updatecheck.moc"
