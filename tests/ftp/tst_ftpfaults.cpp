// The transfer client against a scripted server that misbehaves in ways real
// servers do not: unsafe names, garbage, a foreign PASV address, a compressed
// stream cut short, more data than listed. None of it may write outside the
// target folder, leave a partial file, crash or hang.

#include "FakeFtpServer.h"
#include "FtpTestEnv.h"

#include <QEventLoop>
#include <QThread>
#include <QtTest>

#include <memory>

class TestFtpFaults : public QObject
{
    Q_OBJECT
private slots:
    void unsafeRemoteNames();
    void garbage_data();
    void garbage();
    void pasvAddressIgnored();
    void modeZ_data();
    void modeZ();
    void moreDataThanListed_data();
    void moreDataThanListed();
    void silentServer_data();
    void silentServer();
    void errorReplyWhileDataOpen();
    void abortLeavesNoReplyBehind_data();
    void abortLeavesNoReplyBehind();
    void noRoomOnDisk();
    void utf8NamesWithoutFeature();
    void cycleTimeLimit();

private:
    static QByteArray mlsd(const QString &name, qint64 size)
    {
        return "type=file;size=" + QByteArray::number(size) + ";modify=20240101000000; " + name.toUtf8() +
               "\r\n";
    }
    // The scripted server answers on this thread: the transfer runs on
    // another, as the engine runs it, while this one serves.
    static void download(FtpTestEnv &env, const QString &mask, const QString &localDir,
                         const QString &remoteDir, bool subDirs)
    {
        QEventLoop done;
        std::unique_ptr<QThread> worker(
            QThread::create([&] { env.service.download(mask, localDir, remoteDir, subDirs); }));
        QObject::connect(worker.get(), &QThread::finished, &done, &QEventLoop::quit);
        worker->start();
        done.exec();
        worker->wait();
    }
    static void point(FtpTestEnv &env, const FakeFtpServer &server)
    {
        env.ctx.state.ftpHost = "127.0.0.1";
        env.ctx.state.ftpPort = QString::number(server.port());
        env.ctx.state.ftpUsername = "u";
        env.ctx.state.ftpPassword = "p";
        env.setCommandTimeout(2000);
    }
};

void TestFtpFaults::unsafeRemoteNames()
{
    FakeFtpServer server;
    const QStringList evil = {"../evil.pdf", "sub/evil.pdf", "..\\evil.pdf",
                              "C:evil.pdf",  "a\tb.pdf",     "a\rb.pdf"};
    for (const QString &n : evil) {
        server.listing += mlsd(n, 4);
        server.files.insert(n, "evil");
    }
    server.listing += "type=dir;modify=20240101000000; ..\r\n";
    server.listing += "garbage line without facts\r\n";
    server.listing += mlsd("ok.pdf", 2);
    server.files.insert("ok.pdf", "ok");
    QVERIFY(server.start());

    FtpTestEnv env;
    point(env, server);
    const QString target = env.localPath("deep/in");
    download(env, "*.*", target, "/", true);
    // What could be read is fetched; the line that could not makes the download a failure.
    COMPARE_RESULT(env, "Failed");
    QCOMPARE(TestFiles::entries(target), QStringList({"ok.pdf"}));
    QCOMPARE(TestFiles::entries(env.localPath("deep")), QStringList({"in"}));
    QCOMPARE(TestFiles::entries(env.local.path()), QStringList({"deep"}));
    QCOMPARE(env.notesStartingWith("Skipped unsafe remote name"), evil.size() + 1);
    QCOMPARE(server.commands.filter("RETR"), QStringList({"RETR ok.pdf"}));
    // A server's control characters reach the log escaped, one entry one line.
    const QStringList logged = env.notes + env.ctx.activityLog.lines();
    for (const QString &line : logged) {
        const bool control =
            std::any_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 0x20; });
        QVERIFY2(!control, qPrintable(line));
    }
    QCOMPARE(env.notes.filter("Skipped unsafe remote name: \"a\\rb.pdf\"").size(), 1);
}

void TestFtpFaults::garbage_data()
{
    QTest::addColumn<QByteArray>("greeting");
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("why");
    QTest::newRow("greeting") << QByteArray("HELLO I am not FTP") << "" << QByteArray()
                              << "Garbled server answer";
    QTest::newRow("binary greeting") << QByteArray("\x01\x02\xff\xfe", 4) << "" << QByteArray()
                                     << "Garbled server answer";
    QTest::newRow("reply to TYPE") << QByteArray("220 ok") << "TYPE" << QByteArray("ZZZ what")
                                   << "Garbled server answer";
    QTest::newRow("endless line") << QByteArray("220 ok") << "FEAT" << QByteArray(20000, 'x') << "too long";
    QTest::newRow("unreadable EPSV") << QByteArray("220 ok") << "EPSV" << QByteArray("229 no port here")
                                     << "Unreadable EPSV answer";
}

void TestFtpFaults::garbage()
{
    QFETCH(QByteArray, greeting);
    QFETCH(QString, verb);
    QFETCH(QByteArray, reply);
    QFETCH(QString, why);
    FakeFtpServer server;
    server.greeting = greeting;
    if (!verb.isEmpty())
        server.replies.insert(verb, reply);
    server.listing = mlsd("a.pdf", 1);
    server.files.insert("a.pdf", "a");
    QVERIFY(server.start());
    FtpTestEnv env;
    point(env, server);
    download(env, "*.pdf", env.localPath("g"), "x", false);
    COMPARE_RESULT(env, "Failed");
    QVERIFY(env.notes.filter(why).size() >= 1);
    QCOMPARE(env.progListCount("FTP Completed"), 1);
    QVERIFY(TestFiles::entries(env.localPath("g")).isEmpty());
}

void TestFtpFaults::pasvAddressIgnored()
{
    FakeFtpServer server;
    server.epsv = false; // PASV names 10.255.255.1; only the control address may be used
    server.listing = mlsd("p.pdf", 4);
    server.files.insert("p.pdf", "pasv");
    QVERIFY(server.start());
    FtpTestEnv env;
    point(env, server);
    download(env, "p.pdf", env.localPath("p"), "", false);
    COMPARE_RESULT(env, "OK New");
    QCOMPARE(TestFiles::read(env.localPath("p/p.pdf")), QByteArray("pasv"));
    QCOMPARE(server.commands.filter("EPSV").size(), 1); // refused once, not asked again
    QCOMPARE(server.commands.filter("PASV").size(), 2); // listing and file
}

void TestFtpFaults::modeZ_data()
{
    QTest::addColumn<int>("cut");
    QTest::addColumn<QString>("result");
    QTest::newRow("whole stream") << 0 << "OK New";
    QTest::newRow("stream without its end, 226 all the same") << 4 << "Failed";
}

void TestFtpFaults::modeZ()
{
    QFETCH(int, cut);
    QFETCH(QString, result);
    FakeFtpServer server;
    server.modeZ = true;
    server.cutCompressed = cut;
    QByteArray text;
    while (text.size() < 40000)
        text += "compressible line of a publication\n";
    server.listing = mlsd("z.pdf", text.size());
    server.files.insert("z.pdf", text);
    QVERIFY(server.start());
    FtpTestEnv env;
    point(env, server);
    download(env, "z.pdf", env.localPath("z"), "", false);
    COMPARE_RESULT(env, result);
    QVERIFY(server.commands.contains("MODE Z"));
    if (cut == 0) {
        QVERIFY(TestFiles::read(env.localPath("z/z.pdf")) == text);
    } else {
        QCOMPARE(env.notesStartingWith("Retrying z.pdf"), 3);
        QVERIFY(env.notes.filter("Compressed data ended before the end of its stream").size() >= 1);
        QVERIFY(TestFiles::entries(env.localPath("z")).isEmpty());
    }
}

void TestFtpFaults::moreDataThanListed_data()
{
    QTest::addColumn<bool>("endless");
    QTest::newRow("a little more") << false;
    QTest::newRow("without end") << true;
}

// The download stops at the first byte beyond the listed size and is not
// tried again against the same listing.
void TestFtpFaults::moreDataThanListed()
{
    QFETCH(bool, endless);
    FakeFtpServer server;
    server.listing = mlsd("m.pdf", 5);
    server.files.insert("m.pdf", "12345");
    server.extraBytes.insert("m.pdf", 100);
    if (endless)
        server.endless.insert("m.pdf");
    QVERIFY(server.start());
    FtpTestEnv env;
    point(env, server);
    QVERIFY(TestFiles::write(env.localPath("m/m.pdf"), "", QDateTime::currentDateTimeUtc()));
    download(env, "m.pdf", env.localPath("m"), "", false);
    COMPARE_RESULT(env, "Failed");
    QVERIFY(env.notes.filter("The server sent more than the 5 bytes its listing announced").size() >= 1);
    QCOMPARE(server.commands.filter("RETR").size(), 1); // the same listing would fail again
    // The old (empty) copy stays; nothing partial under any name.
    QCOMPARE(TestFiles::entries(env.localPath("m")), QStringList({"m.pdf"}));
    QCOMPARE(QFileInfo(env.localPath("m/m.pdf")).size(), 0);
}

// A server that stays silent at connecting, logon or passive mode costs the
// short wait, not the long one meant for a transfer in progress.
void TestFtpFaults::silentServer_data()
{
    QTest::addColumn<QString>("silentAt");
    QTest::newRow("no greeting") << "greeting";
    QTest::newRow("PASS") << "PASS";
    QTest::newRow("EPSV") << "EPSV";
}

void TestFtpFaults::silentServer()
{
    QFETCH(QString, silentAt);
    FakeFtpServer server;
    if (silentAt == "greeting")
        server.greeting.clear();
    else
        server.silent.insert(silentAt);
    server.listing = mlsd("s.pdf", 1);
    server.files.insert("s.pdf", "s");
    QVERIFY(server.start());
    FtpTestEnv env;
    point(env, server);
    FtpTransferService::Timing t = env.service.timing();
    t.commandTimeoutMs = 120000;
    t.openTimeoutMs = 300;
    env.service.setTiming(t);
    download(env, "*.pdf", env.localPath("s"), "", false);
    COMPARE_RESULT(env, "Failed");
    if (env.notes.filter("within 0.3 s").isEmpty())
        env.dump();
    QVERIFY(!env.notes.filter("within 0.3 s").isEmpty());
    QVERIFY(TestFiles::entries(env.localPath("s")).isEmpty());
    QVERIFY(env.results.last().serverSilent);

    // Right after, the next transfer of the run does not wait again.
    const qsizetype seen = server.commands.size();
    download(env, "*.pdf", env.localPath("s"), "", false);
    COMPARE_RESULT(env, "Failed");
    QVERIFY(env.results.last().response.startsWith("Not tried: the server stopped answering"));
    QCOMPARE(server.commands.size(), seen);
}

// An error reply while the data connection stays open and quiet ends the
// transfer at once with the server's reason.
void TestFtpFaults::errorReplyWhileDataOpen()
{
    FakeFtpServer server;
    server.listing = mlsd("f.pdf", 10);
    server.failOpen.insert("f.pdf", "451 Read error on the server.");
    QVERIFY(server.start());
    FtpTestEnv env;
    point(env, server);
    env.setCommandTimeout(120000);
    download(env, "f.pdf", env.localPath("f"), "", false);
    COMPARE_RESULT(env, "Failed");
    if (env.notes.filter("Transfer failed: 451 Read error on the server.").isEmpty())
        env.dump();
    QVERIFY(!env.notes.filter("Transfer failed: 451 Read error on the server.").isEmpty());
    QVERIFY(TestFiles::entries(env.localPath("f")).isEmpty());
}

// A transfer broken off in its middle leaves the server's 226 and the
// abort's reply behind; both are read, so the next file's commands get
// their own answers and it arrives on its first try.
void TestFtpFaults::abortLeavesNoReplyBehind_data()
{
    QTest::addColumn<bool>("garbled");
    QTest::newRow("more than listed") << false;
    QTest::newRow("compressed data garbled") << true;
}

void TestFtpFaults::abortLeavesNoReplyBehind()
{
    QFETCH(bool, garbled);
    FakeFtpServer server;
    server.listing = mlsd("a.pdf", 5) + mlsd("b.pdf", 4);
    server.files.insert("a.pdf", "12345");
    server.files.insert("b.pdf", "bbbb");
    if (garbled) {
        server.modeZ = true;
        server.garbled.insert("a.pdf");
    } else {
        server.extraBytes.insert("a.pdf", 200000);
    }
    QVERIFY(server.start());
    FtpTestEnv env;
    point(env, server);
    download(env, "*.pdf", env.localPath("ab"), "", false);
    COMPARE_RESULT(env, "Failed");
    QCOMPARE(env.results.last().filesDone, 1);
    QCOMPARE(env.results.last().filesFailed, 1);
    QCOMPARE(TestFiles::read(env.localPath("ab/b.pdf")), QByteArray("bbbb"));
    QCOMPARE(env.notesStartingWith("Retrying b.pdf"), 0);
    QVERIFY(server.commands.contains("NOOP"));
}

// Too little free space: the download does not start and says why.
void TestFtpFaults::noRoomOnDisk()
{
    FakeFtpServer server;
    server.listing = mlsd("big.pdf", 3);
    server.files.insert("big.pdf", "big");
    QVERIFY(server.start());
    FtpTestEnv env;
    point(env, server);
    FtpTransferService::Timing t = env.service.timing();
    t.freeSpaceMargin = qint64(1) << 60;
    env.service.setTiming(t);
    download(env, "big.pdf", env.localPath("d"), "", false);
    COMPARE_RESULT(env, "Failed");
    QVERIFY(!env.notes.filter("Not enough free disk space").isEmpty());
    QVERIFY(server.commands.filter("RETR").isEmpty());
    QVERIFY(TestFiles::entries(env.localPath("d")).isEmpty());
}

// A server that does not announce UTF8 but names files in UTF-8: the name is
// read as UTF-8, not in the code page, and sent back the same way.
void TestFtpFaults::utf8NamesWithoutFeature()
{
    FakeFtpServer server;
    const QString name = QStringLiteral("fr\u00e4mmande.pdf");
    server.listing = mlsd(name, 4);
    server.files.insert(name, "utf8");
    QVERIFY(server.start());
    FtpTestEnv env;
    env.ctx.deploy.codePage = QStringLiteral("1252");
    point(env, server);
    download(env, "*.pdf", env.localPath("u"), "", false);
    COMPARE_RESULT(env, "OK New");
    QCOMPARE(TestFiles::entries(env.localPath("u")), QStringList{name});
    QCOMPARE(TestFiles::read(env.localPath("u/") + name), QByteArray("utf8"));
}

// A fetch cycle's time limit stops a transfer that would go on for ever.
void TestFtpFaults::cycleTimeLimit()
{
    FakeFtpServer server;
    server.listing = "type=file;modify=20240101000000; slow.pdf\r\n"; // no size
    server.endless.insert("slow.pdf");
    QVERIFY(server.start());
    FtpTestEnv env;
    point(env, server);
    env.service.setDeadline(QDeadlineTimer(1500));
    download(env, "slow.pdf", env.localPath("t"), "", false);
    COMPARE_RESULT(env, "Aborted");
    QVERIFY2(env.results.last().response.contains("time limit"), qPrintable(env.results.last().response));
    QVERIFY(TestFiles::entries(env.localPath("t")).isEmpty());
}

QTEST_MAIN(TestFtpFaults)
#include "tst_ftpfaults.moc"
