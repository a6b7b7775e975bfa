// The first activation's track downloads against a real server: the track
// image is replaced only by one that arrived, and goes only when the server
// lists the customer's folder without it; a server that cannot be reached
// or a folder it cannot list keeps it.

#include "FtpTestEnv.h"
#include "TestFiles.h"
#include "session/TrackDownloads.h"
#include "store/ServerLayout.h"

#include <QtTest>

namespace {

const QString kCid = QStringLiteral("1001");

} // namespace

class tst_TrackDownloads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void image_data()
    {
        QTest::addColumn<QString>("server"); // "down", "image", "no image", "no folder"
        QTest::addColumn<QByteArray>("kept");
        QTest::newRow("server down") << QStringLiteral("down") << QByteArray("old image");
        QTest::newRow("customer folder missing") << QStringLiteral("no folder") << QByteArray("old image");
        QTest::newRow("image on the server") << QStringLiteral("image") << QByteArray("new image");
        QTest::newRow("no image on the server") << QStringLiteral("no image") << QByteArray("<missing>");
    }
    void image()
    {
        QFETCH(QString, server);
        QFETCH(QByteArray, kept);
        FtpTestServer ftp(FtpTestServer::Proftpd);
        QVERIFY2(ftp.start(), qPrintable(ftp.errorString()));
        if (server == QLatin1String("image"))
            QVERIFY(putServerFile(ftp, kCid + QStringLiteral("/track_1001.wmf"), "new image",
                                  QDateTime::currentDateTimeUtc().addDays(-30)));
        if (server == QLatin1String("no image"))
            QVERIFY(putServerFile(ftp, kCid + QStringLiteral("/other.txt"), "x"));

        FtpTestEnv env;
        env.useServer(ftp);
        if (server == QLatin1String("down"))
            env.ctx.state.ftpPort = QStringLiteral("1"); // nothing listens there
        env.ctx.programFolder = env.local.path();
        env.ctx.state.customerId = kCid;
        env.ctx.state.storeId = QStringLiteral("12");
        env.ctx.state.publicationPath = ServerLayout::storeFolder(kCid, QStringLiteral("0046"));
        env.ctx.state.dataFolder = env.local.path();
        const QString image = ServerLayout::trackImagePath(env.ctx.programFolder, kCid);
        // The local image is newer than the server's: it is replaced all the same.
        WRITE_FILE(image, "old image", QDateTime::currentDateTimeUtc());

        TrackDownloads::fetch(env.ctx, env.service);

        QCOMPARE(TestFiles::read(image), kept);
        // Nothing is left of the download beside the image.
        QCOMPARE(TestFiles::entries(env.local.path()).filter(QStringLiteral(".track")), QStringList());
    }
};

QTEST_GUILESS_MAIN(tst_TrackDownloads)
#include "tst_trackdownloads.moc"
