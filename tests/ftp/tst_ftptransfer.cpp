// The transfer service against real servers: proftpd (MLSD, MODE Z, HOST),
// vsftpd (LIST only) and pyftpdlib, over IPv4 and IPv6.

#include "FtpTestEnv.h"
#include "base/LmvError.h"
#include "base/LocalPaths.h"
#include "session/ConfirmedUpload.h"
#include "session/FtpPrintMarkTransport.h"

#include <QTemporaryDir>
#include <QtTest>

// Checks the transfer service from the outside. A test usually starts its own server, puts files
// with chosen bytes and time stamps on it and points a fresh FtpTestEnv at it. It then runs
// downloads, uploads or queries and compares the task result, the files on both sides and the
// collected notes, log lines and list entries. Faults have to be set before the server starts, and
// the environment is pointed at the server after that. Counts taken from the environment run on
// through a test, so later checks expect the sum of the transfers so far.
Q_DECLARE_METATYPE(FtpTestServer::Kind)
Q_DECLARE_METATYPE(FtpTestServer::Family)

namespace {

// Has no slash at either end. Tests add "/" in front or behind, or leave it out, because the
// service has to take these forms as the same remote folder.
const QString Folder = QStringLiteral("1001/0046");
// Whole seconds in UTC, so that a stamp can go to the server and back through MLSD or MDTM and
// still compare equal.
const QDateTime T0(QDate(2024, 10, 5), QTime(12, 13, 14), Qt::UTC);

// Gives a test one row for each pair of server kind and address family: six rows by default, three
// when ipv6 is false. Qt Test needs the columns declared before the first row, and the test has to
// fetch them under the same names.
void addServerRows(bool ipv6 = true, bool vsftpd = true)
{
    QTest::addColumn<FtpTestServer::Kind>("kind");
    QTest::addColumn<FtpTestServer::Family>("family");
    for (auto kind : {FtpTestServer::Proftpd, FtpTestServer::Vsftpd, FtpTestServer::Pyftpdlib}) {
        if (kind == FtpTestServer::Vsftpd && !vsftpd)
            continue;
        QTest::newRow(qPrintable(FtpTestServer::kindName(kind) + "/IPv4")) << kind << FtpTestServer::IPv4;
        if (ipv6)
            QTest::newRow(qPrintable(FtpTestServer::kindName(kind) + "/IPv6")) << kind << FtpTestServer::IPv6;
    }
}

// The MODE command in force when `command` was sent: "> MODE Z", "> MODE S" or empty.
// The MODE command in force for the first command from index from on.
QString modeBefore(const QStringList &notes, const QString &command, qsizetype from = 0)
{
    // A listing names its folder ("> MLSD a/b") unless the session is in it.
    int at = -1;
    for (qsizetype i = from; i < notes.size() && at < 0; ++i) {
        if (notes[i] == command || (command == QLatin1String("> MLSD") && notes[i].startsWith(command + ' ')))
            at = int(i);
    }
    if (at < 0)
        return QStringLiteral("<not sent>");
    for (int i = at - 1; i >= 0; --i) {
        if (notes[i].startsWith(QLatin1String("> MODE ")))
            return notes[i];
    }
    return QString();
}

// The MODE in force for each RETR from index from on, in the order the
// files were fetched.
QStringList retrModes(const QStringList &notes, qsizetype from = 0)
{
    QStringList modes;
    for (qsizetype i = from; i < notes.size(); ++i) {
        if (notes[i].startsWith(QLatin1String("> RETR ")))
            modes.append(modeBefore(notes, notes[i], i).mid(2));
    }
    return modes;
}

} // namespace

// Has to be a macro used directly in the test: QVERIFY2 returns from the function it stands in, so
// inside a helper it would leave the helper and the test would run on without a server.
#define START(server) QVERIFY2((server).start(), qPrintable((server).errorString() + "\n" + (server).log()))

class TestFtpTransfer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void downloadSelection_data() { addServerRows(); }
    void downloadSelection();
    void ignoredExtensionsAndEmptyCopies_data() { addServerRows(false); }
    void ignoredExtensionsAndEmptyCopies();
    void sixtyTwoMinuteRule_data() { addServerRows(false); }
    void sixtyTwoMinuteRule();
    void uploadReplaceRule_data() { addServerRows(); }
    void uploadReplaceRule();
    void queryConnection_data() { addServerRows(); }
    void queryConnection();
    void confirmedUpload_data() { addServerRows(false); }
    void confirmedUpload();
    void modeZ_data();
    void modeZ();
    void modeZOnlyWherePays_data();
    void modeZOnlyWherePays();
    void modeZOffWithinFile_data();
    void modeZOffWithinFile();
    void hostCommand_data() { addServerRows(false); }
    void hostCommand();
    void logonRefused_data();
    void logonRefused();
    void missingRemoteFolder();
    void unreachableServer();
    void resumeAfterDrop();
    void reconnectAsksConnectionAfresh();
    void dropBelowResumeSize();
    void serverNeverAnswers();
    void serverStallsOnRetr();
    void mdtmRefused();
    void delayedReplies();
    void cancel();
    void closedServiceReachesNoServer();
    void reportHandlers_data();
    void reportHandlers();
    void progressValues();
};

// Masks match without regard to case, while local file and folder names are made in lower case.
// The third server file differs from the mask in its store part and must not arrive.
void TestFtpTransfer::downloadSelection()
{
    QFETCH(FtpTestServer::Kind, kind);
    QFETCH(FtpTestServer::Family, family);
    FtpTestServer server(kind, family);
    START(server);
    const QByteArray a = randomBytes(70000, 1), b = randomBytes(1234, 2), c = "other store";
    const QString nameA = "!_Standard_!_0046_Kampanj_20210301_20210331_1001_Standard_.pdf";
    const QString nameB = "!_standard_!_0046_Sale_20210401_20210430_1001_standard_.pdf";
    QVERIFY(putServerFile(server, Folder + "/" + nameA, a, T0));
    // A stamp three days away from the first file's shows that each local file gets its own server
    // time and not one shared by the job.
    QVERIFY(putServerFile(server, Folder + "/" + nameB, b, T0.addDays(-3)));
    QVERIFY(putServerFile(server, Folder + "/!_other_!_0046_Nope_20210401_20210430_1001_x_.pdf", c, T0));

    FtpTestEnv env;
    env.useServer(server);
    const QString localDir = env.localPath("Pdf_1001"); // missing: created by the download
    // Here the mask is in upper case and the folder starts with "/". The second download below
    // uses a lower-case mask and no slash, and has to select the same two files.
    env.service.download("!_STANDARD_!_0046_*_.PDF", localDir, "/" + Folder, false);

    COMPARE_RESULT(env, "OK New");
    QCOMPARE(env.progListCount("FTP Completed"), 1);
    // The folder was asked for as "Pdf_1001" but is made as "pdf_1001". resolve() yields the name
    // as it is on disk, which the checks need where file names are case-sensitive.
    const QString made = LocalPaths::resolve(env.local.path(), "Pdf_1001");
    QCOMPARE(QFileInfo(made).fileName(), QStringLiteral("pdf_1001"));
    QCOMPARE(TestFiles::entries(made), QStringList({nameA.toLower(), nameB.toLower()}));
    QVERIFY(TestFiles::read(made + "/" + nameA.toLower()) == a);
    QVERIFY(TestFiles::read(made + "/" + nameB.toLower()) == b);
    // The server's time stamp, exact to the second (MLSD or MDTM).
    QCOMPARE(QFileInfo(made + "/" + nameA.toLower()).lastModified().toUTC(), T0);
    QCOMPARE(QFileInfo(made + "/" + nameB.toLower()).lastModified().toUTC(), T0.addDays(-3));

    // Again: nothing new, nothing touched.
    env.notes.clear();
    // localDir still has the capital P, so the service has to find the existing lower-case folder.
    // If it did not, it would fetch both files again and report "OK New".
    env.service.download("!_standard_!_0046_*_.pdf", localDir, Folder, false);
    COMPARE_RESULT(env, "OK None");
    // Two, not one: clearing the notes leaves the progress list as it was, and a transfer that
    // brings nothing still reports its completion.
    QCOMPARE(env.progListCount("FTP Completed"), 2);
    QCOMPARE(TestFiles::entries(made).size(), 2);

    // A mask that matches nothing leaves the folder as it is.
    env.service.download("nothing_*.pdf", localDir, Folder, false);
    QCOMPARE(env.taskResult(), QStringLiteral("OK None"));
    QCOMPARE(TestFiles::entries(made).size(), 2);
}

void TestFtpTransfer::ignoredExtensionsAndEmptyCopies()
{
    QFETCH(FtpTestServer::Kind, kind);
    QFETCH(FtpTestServer::Family, family);
    FtpTestServer server(kind, family);
    START(server);
    // The mask "*.*" covers x.tmp and y.FTP as well, so their absence below comes from the
    // extension alone. The upper-case FTP shows that case does not matter there either.
    QVERIFY(putServerFile(server, Folder + "/x.tmp", "tmp", T0));
    QVERIFY(putServerFile(server, Folder + "/y.FTP", "ftp", T0));
    QVERIFY(putServerFile(server, Folder + "/z.pdf", "zzz", T0));
    // Three years older than the local copy, so going by time stamps the local file would stay.
    // Its size of zero is what makes the service fetch this one.
    QVERIFY(putServerFile(server, Folder + "/Empty.pdf", "not empty on the server", T0.addYears(-3)));
    QVERIFY(putServerFile(server, Folder + "/both.pdf", "", T0.addYears(-3)));

    FtpTestEnv env;
    env.useServer(server);
    const QString localDir = env.localPath("pdf_1001");
    // Local empty copies, newer than the server's: the empty one is replaced
    // by a non-empty server copy, not by an empty one.
    QVERIFY(TestFiles::write(localDir + "/empty.pdf", "", QDateTime::currentDateTimeUtc()));
    QVERIFY(TestFiles::write(localDir + "/both.pdf", "", QDateTime::currentDateTimeUtc()));
    env.service.download("*.*", localDir, Folder, false);

    COMPARE_RESULT(env, "OK New");
    QCOMPARE(TestFiles::entries(localDir), QStringList({"both.pdf", "empty.pdf", "z.pdf"}));
    QCOMPARE(TestFiles::read(localDir + "/empty.pdf"), QByteArray("not empty on the server"));
    QCOMPARE(TestFiles::read(localDir + "/z.pdf"), QByteArray("zzz"));
    QCOMPARE(QFileInfo(localDir + "/both.pdf").size(), 0);
}

// A server copy has to be newer by more than about an hour to be fetched: 61 minutes is not
// enough, 63 is. Stamps that are off by exactly one hour therefore cause no new transfer.
void TestFtpTransfer::sixtyTwoMinuteRule()
{
    QFETCH(FtpTestServer::Kind, kind);
    QFETCH(FtpTestServer::Family, family);
    FtpTestServer server(kind, family);
    START(server);
    QVERIFY(putServerFile(server, Folder + "/a.pdf", "new a", T0.addSecs(61 * 60)));
    QVERIFY(putServerFile(server, Folder + "/b.pdf", "new b", T0.addSecs(63 * 60)));
    QVERIFY(putServerFile(server, Folder + "/c.pdf", "new c", T0.addDays(-1)));
    // Two hours newer, well past the limit, so the time rule cannot hide what the d.pdf case is
    // about, the spelling of the local name.
    QVERIFY(putServerFile(server, Folder + "/d.pdf", "new d", T0.addSecs(2 * 3600)));

    FtpTestEnv env;
    env.useServer(server);
    const QString localDir = env.localPath("pdf_1001");
    // The loop writes "D.PDF" in upper case while the server has "d.pdf". Were the two taken for
    // different files, a case-sensitive disk would hold five entries afterwards.
    for (const char *n : {"a.pdf", "b.pdf", "c.pdf", "D.PDF"})
        QVERIFY(TestFiles::write(localDir + "/" + n, "old", T0));
    env.service.download("*.pdf", localDir, Folder, false);

    COMPARE_RESULT(env, "OK New");
    QCOMPARE(TestFiles::read(localDir + "/a.pdf"), QByteArray("old"));   // newer by 61 minutes: kept
    QCOMPARE(TestFiles::read(localDir + "/b.pdf"), QByteArray("new b")); // newer by 63 minutes: fetched
    QCOMPARE(TestFiles::read(localDir + "/c.pdf"), QByteArray("old"));   // older: kept
    // The upper-case local copy is the same file; it is replaced by the lower-case name.
    QCOMPARE(TestFiles::entries(localDir), QStringList({"a.pdf", "b.pdf", "c.pdf", "d.pdf"}));
    QCOMPARE(TestFiles::read(localDir + "/d.pdf"), QByteArray("new d"));
}

// Uploads allow a far smaller difference than downloads: a local file newer by one second is
// skipped, by three seconds it is sent. The steps build on each other, each starting from the
// server copy that the one before left or replaced.
void TestFtpTransfer::uploadReplaceRule()
{
    QFETCH(FtpTestServer::Kind, kind);
    QFETCH(FtpTestServer::Family, family);
    FtpTestServer server(kind, family);
    START(server);
    QVERIFY(putServerFile(server, Folder + "/keep.txt",
                          "placeholder")); // the country folder exists, "reg" does not

    FtpTestEnv env;
    env.useServer(server);
    const QString local = env.localPath("reg_1001/p_12_1001.txt");
    const QString remote = Folder + "/reg/p_12_1001.txt";

    // No server copy: sent, the missing folder is made.
    QVERIFY(TestFiles::write(local, "a.pdf\r\n", T0));
    env.service.upload(local, "/" + Folder + "/reg/", "p_12_1001.txt");
    COMPARE_RESULT(env, "OK New");
    QCOMPARE(server.readFile(remote), QByteArray("a.pdf\r\n"));

    // Local newer by 1 s only: skipped although the contents differ.
    QVERIFY(putServerFile(server, remote, "server copy", T0));
    // The sizes differ too, 14 bytes here against 11 on the server. The skip therefore shows that
    // neither size nor content overrules the time stamp while the server copy has some content.
    QVERIFY(TestFiles::write(local, "a.pdf\r\nb.pdf\r\n", T0.addSecs(1)));
    env.service.upload(local, "/" + Folder + "/reg/", "p_12_1001.txt");
    COMPARE_RESULT(env, "OK None");
    QCOMPARE(server.readFile(remote), QByteArray("server copy"));

    // Newer by 3 s: sent.
    QVERIFY(TestFiles::write(local, "a.pdf\r\nb.pdf\r\n", T0.addSecs(3)));
    // The folder is now given without slashes at its ends and must lead to the same remote file as
    // the earlier form.
    env.service.upload(local, Folder + "/reg", "p_12_1001.txt");
    COMPARE_RESULT(env, "OK New");
    QCOMPARE(server.readFile(remote), QByteArray("a.pdf\r\nb.pdf\r\n"));

    // An empty server copy is replaced by an older local file.
    QVERIFY(putServerFile(server, remote, "", T0.addDays(1)));
    // The local stamp is T0 plus 3 s and the server's T0 plus one day, so the time rule alone
    // would skip this upload. The server copy's zero size overrules it.
    env.service.upload(local, Folder + "/reg", "p_12_1001.txt");
    COMPARE_RESULT(env, "OK New");
    QCOMPARE(server.readFile(remote), QByteArray("a.pdf\r\nb.pdf\r\n"));

    // A missing local file fails without sending anything.
    env.service.upload(local + ".missing", Folder + "/reg", "x.txt");
    QCOMPARE(env.taskResult(), QStringLiteral("Failed"));
    // Five calls, five completions: the skipped upload and the failed one report the end as well,
    // so a caller waiting for that line is not left hanging.
    QCOMPARE(env.progListCount("FTP Completed"), 5);
}

void TestFtpTransfer::queryConnection()
{
    QFETCH(FtpTestServer::Kind, kind);
    QFETCH(FtpTestServer::Family, family);
    FtpTestServer server(kind, family);
    START(server);
    const QDateTime when = QDateTime(QDate(2025, 3, 1), QTime(8, 30, 15), Qt::UTC);
    QVERIFY(putServerFile(server, Folder + "/reg/f.txt", "12345", when));

    FtpTestEnv env;
    env.useServer(server); // a port other than 21: the queries must use it
    {
        // The scope holds one logon from here to the closing brace. The inner block is needed so
        // that its destructor has run before queryOpen() is checked below.
        FtpTransferService::QueryScope query(env.service);
        FtpTransferService &files = query.connection();
        // "//" counts as "/".
        QCOMPARE(files.remoteSize("/" + Folder + "/reg//f.txt"), 5);
        // A missing file gives -1, which keeps it apart from an empty file with size 0. It does
        // not throw, unlike removing a missing file further down.
        QCOMPARE(files.remoteSize("/" + Folder + "/reg/missing.txt"), -1);
        FtpReply reply;
        // The reply tells a caller why a time is invalid: 213 comes with a valid stamp, 550 means
        // the file could not be had. The returned QDateTime alone would not say.
        QCOMPARE(files.remoteTime(Folder + "/reg/f.txt", &reply), when);
        QCOMPARE(reply.code, 213);
        QVERIFY(!files.remoteTime(Folder + "/reg/missing.txt", &reply).isValid());
        QCOMPARE(reply.code, 550);
        files.removeRemoteFile("/" + Folder + "/reg/f.txt");
        QVERIFY(server.readFile(Folder + "/reg/f.txt").isEmpty());
        // Needed besides the check above it, since an empty file that still exists would read as
        // empty too.
        QVERIFY(!QFileInfo::exists(server.filePath(Folder + "/reg/f.txt")));
        // Removing the same file again is an error. A caller that can live with a missing file has
        // to catch it or ask for the size first.
        QVERIFY_THROWS_EXCEPTION(LmvError, files.removeRemoteFile("/" + Folder + "/reg/f.txt"));
        // All over the one logon the scope opened.
        QVERIFY(env.service.queryOpen());
        // Still one after the missing-file queries and the failed removal: a refused command does
        // not cost the connection.
        QCOMPARE(env.service.cycleLogons(), 1);
    }
    // The scope closed it; a query without a scope logs on and off by itself.
    QVERIFY(!env.service.queryOpen());
    QVERIFY(putServerFile(server, Folder + "/reg/g.txt", "123", when));
    QCOMPARE(env.service.remoteSize(Folder + "/reg/g.txt"), 3);
    QVERIFY(!env.service.queryOpen());
    // One logon by the scope plus one by the lone query makes two. Several queries in a row are
    // therefore cheaper inside a scope.
    QCOMPARE(env.service.cycleLogons(), 2);
    // A scope left by an error closes too.
    QVERIFY_THROWS_EXCEPTION(LmvError, [&] {
        // The lambda is called inside the macro, so the scope is destroyed while the exception
        // passes through, before queryOpen() is looked at.
        FtpTransferService::QueryScope query(env.service);
        query.connection().removeRemoteFile("/" + Folder + "/reg/missing.txt");
    }());
    QVERIFY(!env.service.queryOpen());

    if (kind == FtpTestServer::Proftpd) {
        env.ctx.state.ftpPassword = "wrong";
        // When a constructor throws, C++ does not run that object's destructor. The failed logon
        // has to put the service back to closed by itself, which the next line checks.
        QVERIFY_THROWS_EXCEPTION(LmvError, FtpTransferService::QueryScope{env.service});
        QVERIFY(!env.service.queryOpen());
    }
}

// ConfirmedUpload sends a file and then accepts it by the size found on the server. The count of
// "FTP Completed" lines shows how many attempts a call took, as each attempt adds one.
void TestFtpTransfer::confirmedUpload()
{
    QFETCH(FtpTestServer::Kind, kind);
    QFETCH(FtpTestServer::Family, family);
    FtpTestServer server(kind, family);
    START(server);
    QVERIFY(putServerFile(server, Folder + "/reg/other.txt", "x"));

    FtpTestEnv env;
    env.useServer(server);
    const QString local = env.localPath("reg_1001/p_12_1001.txt");
    QVERIFY(TestFiles::write(local, "one.pdf\r\ntwo.pdf\r\n"));
    const QString folder = "/" + Folder + "/reg/";
    FtpPrintMarkTransport files(env.service);
    // The size is read at each call, not once when the lambda is made, because the test rewrites
    // the local file between calls and the expected size has to follow.
    auto send = [&](const QString &sizePath = QString()) {
        return ConfirmedUpload::send(files, local, QFileInfo(local).size(), folder, "p_12_1001.txt",
                                     sizePath);
    };
    QVERIFY(send());
    QCOMPARE(server.readFile(Folder + "/reg/p_12_1001.txt"), QByteArray("one.pdf\r\ntwo.pdf\r\n"));
    QCOMPARE(env.progListCount("FTP Completed"), 1); // confirmed at the first attempt
    QVERIFY(!env.service.queryOpen());

    // A doubled "/" in the size path.
    QVERIFY(TestFiles::write(local, "one.pdf\r\n", QDateTime::currentDateTimeUtc().addSecs(10)));
    // folder already ends with "/", so adding "/p_12_1001.txt" yields the double slash, which the
    // size query has to treat as a single one.
    QVERIFY(send(folder + "/p_12_1001.txt"));
    QVERIFY(!env.service.queryOpen());
    QCOMPARE(server.readFile(Folder + "/reg/p_12_1001.txt"), QByteArray("one.pdf\r\n"));

    // A server copy that cannot be replaced (newer) never confirms: 3 attempts.
    QVERIFY(putServerFile(server, Folder + "/reg/p_12_1001.txt", "server",
                          QDateTime::currentDateTimeUtc().addDays(1)));
    // The server copy has 6 bytes and the local one 9, and the newer server stamp blocks each
    // upload, so the sizes cannot come to agree. Two completions so far plus three attempts give
    // the five expected next.
    QVERIFY(!send());
    QCOMPARE(env.progListCount("FTP Completed"), 5);

    // An empty local file is never sent.
    QVERIFY(TestFiles::write(local, ""));
    // Still five completions afterwards: the empty file is turned down before any transfer starts,
    // so it cannot wipe the server copy.
    QVERIFY(!send());
    QCOMPARE(env.progListCount("FTP Completed"), 5);
    QCOMPARE(server.readFile(Folder + "/reg/p_12_1001.txt"), QByteArray("server"));
}

void TestFtpTransfer::modeZ_data()
{
    QTest::addColumn<FtpTestServer::Family>("family");
    QTest::newRow("proftpd/IPv4") << FtpTestServer::IPv4;
    QTest::newRow("proftpd/IPv6") << FtpTestServer::IPv6;
}

// Puts a large, well compressible file, a random one named as a picture and a tiny one in a single
// folder, then reads from the notes which MODE was in force for each command.
void TestFtpTransfer::modeZ()
{
    QFETCH(FtpTestServer::Family, family);
    FtpTestServer server(FtpTestServer::Proftpd, family);
    START(server);
    QByteArray text;
    // The running number makes the lines differ, so a lost, repeated or misplaced block in the
    // unpacked data would show in the comparison with the original.
    for (int i = 0; text.size() < 3 * 1024 * 1024; ++i)
        text += "BT /F1 12 Tf 72 712 Td (Kampanj rad " + QByteArray::number(i) + ") Tj ET\n";
    const QByteArray picture = randomBytes(300000, 9);
    QVERIFY(putServerFile(server, Folder + "/big.pdf", text, T0));
    QVERIFY(putServerFile(server, Folder + "/pic.JPG", picture, T0));
    QVERIFY(putServerFile(server, Folder + "/small.txt", "small", T0));

    FtpTestEnv env;
    env.useServer(server);
    const QString localDir = env.localPath("z");
    env.service.download("*", localDir, Folder, false);
    COMPARE_RESULT(env, "OK New");
    // QVERIFY with == instead of QCOMPARE, which would try to print megabytes of content on a
    // mismatch.
    QVERIFY(TestFiles::read(localDir + "/big.pdf") == text);
    QVERIFY(TestFiles::read(localDir + "/pic.jpg") == picture);
    QCOMPARE(TestFiles::read(localDir + "/small.txt"), QByteArray("small"));
    // Compressed listing and PDF; the picture goes uncompressed.
    QCOMPARE(modeBefore(env.notes, "> MLSD"), QStringLiteral("> MODE Z"));
    QCOMPARE(modeBefore(env.notes, "> RETR big.pdf"), QStringLiteral("> MODE Z"));
    // Together with the picture's check this shows that the mode is chosen file by file: the
    // switch to MODE S for one file does not stick to others that can gain from compression.
    QCOMPARE(modeBefore(env.notes, "> RETR small.txt"), QStringLiteral("> MODE Z"));
    // RETR keeps the server's spelling "pic.JPG", although the local file is lower case. MODE S is
    // already set before the command, so the choice is made before any of the picture's bytes
    // arrive.
    QCOMPARE(modeBefore(env.notes, "> RETR pic.JPG"), QStringLiteral("> MODE S"));
    QCOMPARE(env.notes.filter(QRegularExpression("^Downloading big.pdf .*\\(MODE Z\\)$")).size(), 1);
    QCOMPARE(env.notes.filter(QRegularExpression("^Downloading pic.JPG .*\\(MODE Z\\)$")).size(), 0);
}

void TestFtpTransfer::modeZOnlyWherePays_data()
{
    QTest::addColumn<bool>("compressible");
    QTest::addColumn<QStringList>("firstCycle"); // the first download of a cycle
    QTest::addColumn<QStringList>("sameCycle");  // a second download of that cycle
    QTest::addColumn<int>("offLines");           // per cycle
    // The first incompressible file goes on in stream mode once its first MB is judged.
    QTest::newRow("random bytes") << false << QStringList({"MODE Z", "MODE S", "MODE S", "MODE S"})
                                  << QStringList({"MODE S", "MODE S", "MODE S"}) << 1;
    QTest::newRow("text") << true << QStringList({"MODE Z", "MODE Z", "MODE Z"})
                          << QStringList({"MODE Z", "MODE Z", "MODE Z"}) << 0;
}

void TestFtpTransfer::modeZOnlyWherePays()
{
    QFETCH(bool, compressible);
    QFETCH(QStringList, firstCycle);
    QFETCH(QStringList, sameCycle);
    QFETCH(int, offLines);
    FtpTestServer server(FtpTestServer::Proftpd, FtpTestServer::IPv4);
    START(server);
    QMap<QString, QByteArray> files;
    for (int f = 0; f < 3; ++f) {
        QByteArray data;
        if (compressible) {
            for (int i = 0; data.size() < 3 * 1024 * 1024; ++i)
                data += "BT /F1 12 Tf 72 712 Td (Kampanj " + QByteArray::number(f * 100000 + i) + ") Tj ET\n";
        } else {
            data = randomBytes(3 * 1024 * 1024, 20 + f);
        }
        const QString name = QStringLiteral("p%1.pdf").arg(f);
        files.insert(name, data);
        QVERIFY(putServerFile(server, Folder + "/" + name, data, T0));
    }

    FtpTestEnv env;
    env.useServer(server);
    // The notes are kept across downloads: within a cycle the connection,
    // and the mode it is in, carry over from one download to the next.
    const auto fetch = [&](const QString &dir, const QStringList &modes, bool listed) {
        const qsizetype from = env.notes.size();
        env.service.download("*.pdf", env.localPath(dir), Folder, false);
        COMPARE_RESULT(env, "OK New");
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QVERIFY2(TestFiles::read(env.localPath(dir + "/" + it.key())) == it.value(),
                     qPrintable(it.key()));
        // Listings stay compressed; the folder is listed once a cycle.
        QCOMPARE(modeBefore(env.notes, "> MLSD", from),
                 listed ? QStringLiteral("> MODE Z") : QStringLiteral("<not sent>"));
        QCOMPARE(retrModes(env.notes, from), modes);
        const int zLines = int(
            env.notes.mid(from).filter(QRegularExpression("^Downloading p\\d\\.pdf .*\\(MODE Z\\)$")).size());
        QCOMPARE(zLines, int(modes.count("MODE Z")));
        // Only a file switched within itself is broken off.
        QCOMPARE(int(env.notes.mid(from).count("> ABOR")), int(modes.size() - files.size()));
    };
    const auto offCount = [&] {
        int n = 0;
        for (const QString &l : env.ctx.activityLog.lines())
            n += l.startsWith("MODE Z off for the rest of this cycle: p") && l.endsWith(" on its first MB");
        return n;
    };

    env.service.beginCycle();
    fetch("a", firstCycle, true);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(offCount(), offLines);
    QCOMPARE(env.service.modeZOffForFiles(), offLines > 0);
    fetch("b", sameCycle, false);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(offCount(), offLines);
    // A new cycle offers compression again.
    env.service.endCycle();
    env.service.beginCycle();
    QVERIFY(!env.service.modeZOffForFiles());
    fetch("c", firstCycle, true);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(offCount(), 2 * offLines);
}

void TestFtpTransfer::modeZOffWithinFile_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<bool>("restRefused");
    QTest::addColumn<QStringList>("modes"); // of each RETR
    QTest::newRow("REST taken") << QString() << false << QStringList({"MODE Z", "MODE S"});
    // Only REST has an argument of digits alone.
    QTest::newRow("REST refused") << QStringLiteral("DenyFilter \"^[0-9]+$\"") << true
                                  << QStringList({"MODE Z", "MODE S"});
    // 350 for REST, then 451 for the RETR.
    QTest::newRow("RETR after REST refused")
        << QStringLiteral("AllowRetrieveRestart off") << true << QStringList({"MODE Z", "MODE S", "MODE S"});
}

void TestFtpTransfer::modeZOffWithinFile()
{
    QFETCH(QString, config);
    QFETCH(bool, restRefused);
    QFETCH(QStringList, modes);
    FtpTestServer server(FtpTestServer::Proftpd, FtpTestServer::IPv4);
    server.setExtraConfig(config);
    START(server);
    // Not a whole number of any buffer size, so an offset counted wrongly shows.
    const QByteArray data = randomBytes(6 * 1024 * 1024 + 12345, 31);
    QVERIFY(putServerFile(server, Folder + "/one.pdf", data, T0));

    FtpTestEnv env;
    env.useServer(server);
    env.service.beginCycle();
    env.service.download("*.pdf", env.localPath("w"), Folder, false);
    COMPARE_RESULT(env, "OK New");
    // Whole and exact under its own name, no temporary file left.
    QVERIFY(TestFiles::read(env.localPath("w/one.pdf")) == data);
    QCOMPARE(TestFiles::entries(env.localPath("w")), QStringList({"one.pdf"}));
    QCOMPARE(QFileInfo(env.localPath("w/one.pdf")).lastModified().toUTC(), T0);

    // Begun in MODE Z, broken off after the first MB, the rest in stream mode.
    QCOMPARE(retrModes(env.notes), modes);
    const qsizetype first = env.notes.indexOf("> RETR one.pdf");
    const qsizetype second = env.notes.indexOf("> RETR one.pdf", first + 1);
    const qsizetype abor = env.notes.indexOf("> ABOR", first);
    QVERIFY(abor > first && abor < second);
    QCOMPARE(env.notesStartingWith("Fetching the rest of one.pdf in stream mode from "), 1);
    // REST at the uncompressed bytes on disk.
    const QStringList rest = env.notes.filter(QRegularExpression("^> REST \\d+$"));
    QCOMPARE(rest.size(), 1);
    const qint64 offset = rest.first().mid(7).toLongLong();
    QVERIFY2(offset >= FtpCompressionVerdict::SampleBytes && offset < data.size(), qPrintable(rest.first()));
    // Refused, it is fetched again from its start at once, not as a failed try.
    QCOMPARE(env.notesStartingWith("Resume refused"), restRefused ? 1 : 0);
    QCOMPARE(env.notesStartingWith("Retrying one.pdf"), 0);
    QCOMPARE(env.notesStartingWith("Resuming one.pdf"), 0);
    QCOMPARE(env.notesStartingWith("Download failed"), 0);
    // Every command after the abort reads its own answer: MODE S is taken.
    const qsizetype modeS = env.notes.indexOf("> MODE S", abor);
    QVERIFY(modeS > abor && modeS < second);
    QVERIFY2(env.notes.value(modeS + 1).startsWith("< 200"), qPrintable(env.notes.value(modeS + 1)));
    env.service.endCycle();
}

// A virtual-host command that a server does not know must not spoil the logon. The test runs both
// a download and a query scope with it switched on.
void TestFtpTransfer::hostCommand()
{
    QFETCH(FtpTestServer::Kind, kind);
    QFETCH(FtpTestServer::Family, family);
    FtpTestServer server(kind, family);
    START(server);
    QVERIFY(putServerFile(server, Folder + "/h.pdf", "h"));
    FtpTestEnv env;
    env.useServer(server);
    env.ctx.state.ftpNoHost = false;
    env.service.download("h.pdf", env.localPath("h"), Folder, false);
    // proftpd takes HOST; vsftpd and pyftpdlib refuse it, which is not an error.
    COMPARE_RESULT(env, "OK New");
    // One for the one connection the download made: a refusal leads neither to a second HOST nor
    // to a second logon.
    QCOMPARE(env.notesStartingWith("> HOST " + server.host()), 1);
    QCOMPARE(TestFiles::read(env.localPath("h/h.pdf")), QByteArray("h"));
    FtpTransferService::QueryScope query(env.service);
    QCOMPARE(query.connection().remoteSize(Folder + "/h.pdf"), 1);
}

// pyftpdlib answers a wrong password only after 3 s; proftpd at once.
void TestFtpTransfer::logonRefused_data()
{
    QTest::addColumn<FtpTestServer::Kind>("kind");
    QTest::addColumn<FtpTestServer::Family>("family");
    QTest::newRow("proftpd/IPv4") << FtpTestServer::Proftpd << FtpTestServer::IPv4;
    QTest::newRow("proftpd/IPv6") << FtpTestServer::Proftpd << FtpTestServer::IPv6;
}

void TestFtpTransfer::logonRefused()
{
    QFETCH(FtpTestServer::Kind, kind);
    QFETCH(FtpTestServer::Family, family);
    FtpTestServer server(kind, family);
    START(server);
    FtpTestEnv env;
    env.useServer(server);
    // An unmistakable text, so that the search through all output at the end can tell a leaked
    // password from ordinary words.
    env.ctx.state.ftpPassword = "S3cret-never-logged";
    env.service.download("*.pdf", env.localPath("x"), Folder, false);
    QCOMPARE(env.taskResult(), QStringLiteral("Failed"));
    QCOMPARE(env.progListCount("FTP Completed"), 1);
    // Two logon attempts, both reported.
    int connects = 0;
    for (const QString &l : env.ctx.activityLog.lines())
        connects += l.startsWith("Connecting to ") ? 1 : 0;
    QCOMPARE(connects, 2);
    // Masking replaces the password but keeps the command in the notes, so both attempts can still
    // be counted.
    QCOMPARE(env.notesStartingWith("> PASS ****"), 2);
    // Joins the three kinds of output, notes, activity log and delimiter records, so that one
    // search covers them all. A new output channel would have to be added here.
    const QString all = env.notes.join('\n') + env.ctx.activityLog.lines().join('\n') + env.delims.join('\n');
    QVERIFY(!all.contains("S3cret-never-logged"));
}

// A missing remote folder makes the job fail, whereas a mask without a match in an existing folder
// gives "OK None". The two must stay apart, or a wrong path would look like a quiet day.
void TestFtpTransfer::missingRemoteFolder()
{
    FtpTestServer server(FtpTestServer::Proftpd);
    START(server);
    FtpTestEnv env;
    env.useServer(server);
    env.service.download("AddTrack_1001_12.txt", env.localPath("reg_1001"), "/1001/0046/reg", false);
    QCOMPARE(env.taskResult(), QStringLiteral("Failed"));
    QVERIFY(env.notes.filter("Remote folder not found").size() >= 1);
    // The local folder is made all the same; nothing is in it.
    QVERIFY(QFileInfo(env.localPath("reg_1001")).isDir());
    QVERIFY(TestFiles::entries(env.localPath("reg_1001")).isEmpty());
}

// Needs no server. It covers two ways to fail early, a refused connection and a port that cannot
// be resolved, and both must still end with one result and one completion line.
void TestFtpTransfer::unreachableServer()
{
    FtpTestEnv env;
    env.ctx.state.ftpHost = "127.0.0.1";
    env.ctx.state.ftpPort = "1"; // nothing listens there
    env.service.download("*.pdf", env.localPath("u"), Folder, false);
    QCOMPARE(env.taskResult(), QStringLiteral("Failed"));
    QCOMPARE(env.progListCount("FTP Completed"), 1);

    // A configuration error: nothing is tried, "FTP Completed" all the same.
    env.notes.clear();
    // Neither a number nor a service name, so there is no port to connect to and the failure comes
    // before any connection is tried.
    env.ctx.state.ftpPort = "no-such-service-x";
    env.service.upload(env.localPath("u/a.txt"), Folder, "a.txt");
    QCOMPARE(env.notesStartingWith("FTP Error - "), 1);
    // One result from each of the two calls. None may be lost, and the early failure may not
    // report twice.
    QCOMPARE(env.results.size(), 2);
    QCOMPARE(env.results.last().result, TaskResFail);
    QCOMPARE(env.progListCount("FTP Completed"), 2);
    // The early exit has to release the busy state as well, or the service would go on looking
    // occupied.
    QVERIFY(!env.service.isBusy());
}

// Each data connection breaks after a part large enough to build on, so the download has to grow
// piece by piece across several connections and still end up byte for byte the same.
void TestFtpTransfer::resumeAfterDrop()
{
    FtpTestServer server(FtpTestServer::Pyftpdlib);
    FtpTestServer::Faults faults;
    faults.dropAfterBytes = 200000; // every RETR connection breaks after this much
    server.setFaults(faults);
    START(server);
    // With breaks at 200000, 400000, 600000 and 800000 bytes, a fifth connection brings the last
    // 150000. That makes four resumes, and the check below asks for at least three.
    const QByteArray big = randomBytes(950000, 3);
    QVERIFY(putServerFile(server, Folder + "/big.pdf", big, T0));
    FtpTestEnv env;
    env.useServer(server);
    env.service.download("big.pdf", env.localPath("r"), Folder, false);
    COMPARE_RESULT(env, "OK New");
    QVERIFY(TestFiles::read(env.localPath("r/big.pdf")) == big);
    QCOMPARE(QFileInfo(env.localPath("r/big.pdf")).lastModified().toUTC(), T0);
    // Resumed from each break (200000 bytes each), not started again.
    QVERIFY(env.notesStartingWith("Resuming big.pdf at ") >= 3);
    // "Retrying" marks a start from the first byte, "Resuming" one from the break. Zero here means
    // that no received part was thrown away.
    QCOMPARE(env.notesStartingWith("Retrying big.pdf"), 0);
    QCOMPARE(TestFiles::entries(env.localPath("r")), QStringList({"big.pdf"}));
}

// Within a cycle a connection made again after a drop does not ask what the
// server offers again, but what belongs to a connection it does: TYPE I
// before its first transfer, PWD before its first CWD. A cycle that only
// lists sends neither; a later cycle knows the server's FEAT still.
void TestFtpTransfer::reconnectAsksConnectionAfresh()
{
    QTemporaryDir logDir;
    const QString log = logDir.filePath("commands.log");
    FtpTestServer server(FtpTestServer::Pyftpdlib);
    FtpTestServer::Faults faults;
    faults.dropAfterBytes = 200000;
    faults.commandLog = log;
    server.setFaults(faults);
    START(server);
    const QByteArray big = randomBytes(650000, 5);
    QVERIFY(putServerFile(server, Folder + "/big.pdf", big, T0));
    FtpTestEnv env;
    env.useServer(server);
    auto verbs = [&] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QList<QByteArray>();
    };
    env.service.beginCycle();
    env.service.download("big.pdf", env.localPath("r"), Folder, false);
    env.service.endCycle();
    COMPARE_RESULT(env, "OK New");
    QVERIFY(TestFiles::read(env.localPath("r/big.pdf")) == big);
    const QList<QByteArray> first = verbs();
    const int logons = int(first.count("PASS"));
    QVERIFY2(logons >= 3, qPrintable(QString::number(logons)));
    QCOMPARE(int(first.count("FEAT")), 1);
    QVERIFY(first.count("OPTS") <= 1); // refused once, not sent again
    QCOMPARE(int(first.count("TYPE")), logons);
    QCOMPARE(int(first.count("PWD")), logons);

    QVERIFY(QFile::resize(log, 0));
    env.service.beginCycle();
    env.service.download("big.pdf", env.localPath("r"), Folder, false);
    env.service.endCycle();
    COMPARE_RESULT(env, "OK None");
    const QList<QByteArray> second = verbs();
    QCOMPARE(int(second.count("PASS")), 1);
    for (const char *verb : {"FEAT", "TYPE", "PWD", "CWD", "RETR", "SIZE", "MDTM"})
        QVERIFY2(!second.contains(verb), verb);
    QCOMPARE(int(second.count("MLSD")), 1);
}

// Here a break leaves too little to resume from, so each try starts over and breaks at the same
// place. The test shows that the tries are limited and that one bad file does not stop the next.
void TestFtpTransfer::dropBelowResumeSize()
{
    FtpTestServer server(FtpTestServer::Pyftpdlib);
    FtpTestServer::Faults faults;
    faults.dropAfterBytes = 30000; // too little to resume from
    server.setFaults(faults);
    START(server);
    QVERIFY(putServerFile(server, Folder + "/big.pdf", randomBytes(100000), T0));
    QVERIFY(putServerFile(server, Folder + "/ok.pdf", "fits", T0));
    FtpTestEnv env;
    env.useServer(server);
    // Its zero size makes the server's file wanted. After the failed tries it must still be there
    // and still be empty, which shows that data goes to a temporary name first.
    QVERIFY(TestFiles::write(env.localPath("d/big.pdf"), "", T0.addYears(-1))); // an old empty copy
    env.service.download("*.pdf", env.localPath("d"), Folder, false);
    // One failed file makes the whole job "Failed", even though ok.pdf was fetched without
    // trouble.
    QCOMPARE(env.taskResult(), QStringLiteral("Failed"));
    QCOMPARE(env.notesStartingWith("Retrying big.pdf"), 3); // 4 tries in all
    // No partial file under the real name or the temporary one; the other file is there.
    QCOMPARE(TestFiles::entries(env.localPath("d")), QStringList({"big.pdf", "ok.pdf"}));
    QCOMPARE(QFileInfo(env.localPath("d/big.pdf")).size(), 0);
    QCOMPARE(TestFiles::read(env.localPath("d/ok.pdf")), QByteArray("fits"));
}

// The server accepts the connection but sends no greeting, so nothing except the command timeout
// can end the wait. It is set low here to keep the test short.
void TestFtpTransfer::serverNeverAnswers()
{
    FtpTestServer server(FtpTestServer::Pyftpdlib);
    FtpTestServer::Faults faults;
    faults.neverGreet = true;
    server.setFaults(faults);
    START(server);
    FtpTestEnv env;
    env.useServer(server);
    env.setCommandTimeout(300);
    env.service.download("*.pdf", env.localPath("n"), Folder, false);
    QCOMPARE(env.taskResult(), QStringLiteral("Failed"));
    QVERIFY(env.notes.filter("No answer from the server").size() >= 1);
    QCOMPARE(env.progListCount("FTP Completed"), 1);
    // A query scope gives up with an error too.
    QVERIFY_THROWS_EXCEPTION(LmvError, FtpTransferService::QueryScope{env.service});
    QVERIFY(!env.service.queryOpen());
}

void TestFtpTransfer::serverStallsOnRetr()
{
    FtpTestServer server(FtpTestServer::Pyftpdlib);
    FtpTestServer::Faults faults;
    // Logon and listing work, and the silence begins with the file command. This tests the limit
    // on tries for one file, not the one for logging on.
    faults.stallOn = "RETR";
    server.setFaults(faults);
    START(server);
    QVERIFY(putServerFile(server, Folder + "/s.pdf", "stalled", T0));
    FtpTestEnv env;
    env.useServer(server);
    env.setCommandTimeout(300);
    env.service.download("s.pdf", env.localPath("s"), Folder, false);
    QCOMPARE(env.taskResult(), QStringLiteral("Failed"));
    // Three retries after the first try make four, each waiting for the full timeout. A higher
    // timeout would lengthen this test fourfold.
    QCOMPARE(env.notesStartingWith("Retrying s.pdf"), 3);
    QVERIFY(TestFiles::entries(env.localPath("s")).isEmpty());
}

// A server without MDTM must not block uploads for good, so an unknown time stamp counts in favour
// of sending.
void TestFtpTransfer::mdtmRefused()
{
    FtpTestServer server(FtpTestServer::Pyftpdlib);
    FtpTestServer::Faults faults;
    faults.mdtmReply = "502 Command not implemented.";
    server.setFaults(faults);
    START(server);
    // The server copy lies a day in the future and the local file carries T0. With a readable
    // stamp this upload would be skipped, so "OK New" can only come from the missing stamp.
    QVERIFY(
        putServerFile(server, Folder + "/reg/p.txt", "server", QDateTime::currentDateTimeUtc().addDays(1)));
    FtpTestEnv env;
    env.useServer(server);
    {
        FtpTransferService::QueryScope query(env.service);
        FtpReply reply;
        QVERIFY(!query.connection().remoteTime(Folder + "/reg/p.txt", &reply).isValid());
        // Both codes give an invalid time, but 502 says that the command is not supported while
        // 550 says that the file is not available. The caller needs the reply to tell them apart.
        QCOMPARE(reply.code, 502);
    }
    // Without the server's time stamp the upload cannot be judged: it is sent.
    const QString local = env.localPath("p.txt");
    QVERIFY(TestFiles::write(local, "local", T0));
    env.service.upload(local, Folder + "/reg", "p.txt");
    COMPARE_RESULT(env, "OK New");
    QCOMPARE(server.readFile(Folder + "/reg/p.txt"), QByteArray("local"));
}

void TestFtpTransfer::delayedReplies()
{
    FtpTestServer server(FtpTestServer::Pyftpdlib);
    FtpTestServer::Faults faults;
    faults.replyDelayMs = 40;
    server.setFaults(faults);
    START(server);
    QVERIFY(putServerFile(server, Folder + "/slow.pdf", "slow", T0));
    FtpTestEnv env;
    env.useServer(server);
    // Has to stay well above the reply delay: slow answers that do come in time must not be taken
    // for a dead server.
    env.setCommandTimeout(2000);
    env.service.download("slow.pdf", env.localPath("w"), Folder, false);
    COMPARE_RESULT(env, "OK New");
    QCOMPARE(TestFiles::read(env.localPath("w/slow.pdf")), QByteArray("slow"));
}

void TestFtpTransfer::cancel()
{
    FtpTestServer server(FtpTestServer::Pyftpdlib);
    FtpTestServer::Faults faults;
    faults.replyDelayMs = 60;
    server.setFaults(faults);
    START(server);
    for (int i = 0; i < 5; ++i)
        QVERIFY(putServerFile(server, Folder + QString("/f%1.pdf").arg(i), "data", T0));
    FtpTestEnv env;
    env.useServer(server);

    // A request made before the transfer does not cancel it.
    env.service.cancel();
    env.service.download("f0.pdf", env.localPath("c"), Folder, false);
    QCOMPARE(env.taskResult(), QStringLiteral("OK New"));

    // A request made while it runs (here: once the first new file is in).
    QObject::connect(&env.service, &FtpTransferService::logText, [&](const QString &s) {
        if (s.startsWith("Downloaded f"))
            env.service.cancel();
    });
    env.service.download("*.pdf", env.localPath("c"), Folder, false);
    COMPARE_RESULT(env, "Aborted");
    QCOMPARE(env.progListCount("FTP Completed"), 2);
    // Files already fetched stay; no partial or temporary file is left.
    const QStringList left = TestFiles::entries(env.localPath("c"));
    // f0.pdf is up to date from the first download, so it is not fetched again and does not set
    // off the handler. The first new file does, which leaves two entries out of five.
    QVERIFY2(left.size() == 2 && left.contains("f0.pdf") && left.filter(".ftp").isEmpty(),
             qPrintable(left.join(',')));
}

// A closed service (the program is closing) starts no transfer and opens
// no query scope: both end at once.
void TestFtpTransfer::closedServiceReachesNoServer()
{
    FtpTestServer server(FtpTestServer::Pyftpdlib);
    START(server);
    QVERIFY(putServerFile(server, Folder + "/c.pdf", "c", T0));
    FtpTestEnv env;
    env.useServer(server);
    // Comes before the download, which then ends as "Aborted" and not as "Failed". The server is
    // up and has the file, so a transfer that started anyway would show in the local folder.
    env.service.close();
    env.service.download("c.pdf", env.localPath("c"), Folder, false);
    QCOMPARE(env.taskResult(), QStringLiteral("Aborted"));
    QVERIFY(TestFiles::entries(env.localPath("c")).isEmpty());
    QVERIFY_THROWS_EXCEPTION(LmvError, FtpTransferService::QueryScope{env.service});
}

void TestFtpTransfer::reportHandlers_data()
{
    QTest::addColumn<bool>("extended");
    QTest::addColumn<bool>("diags");
    QTest::newRow("onCopyEvent") << false << false;
    QTest::newRow("onProgressEvent, diagnostics") << true << true;
}

// Runs the same download with the plain and with the extended handler, and checks that each
// message reaches its own outputs and stays out of the others.
void TestFtpTransfer::reportHandlers()
{
    QFETCH(bool, extended);
    QFETCH(bool, diags);
    FtpTestServer server(FtpTestServer::Proftpd);
    START(server);
    QVERIFY(putServerFile(server, Folder + "/r.pdf", randomBytes(300000), T0));
    FtpTestEnv env;
    env.useServer(server);
    env.ctx.state.extendedProgress = extended;
    env.ctx.state.showDiagnosticsLow = false;
    env.ctx.state.showDiagnosticsHigh = diags;
    env.service.download("r.pdf", env.localPath("p"), Folder, false);
    COMPARE_RESULT(env, "OK New");
    const QStringList log = env.ctx.activityLog.lines();

    // File reports: in the activity log only with the plain handler; always noted.
    QCOMPARE(log.filter(QRegularExpression("^Downloaded r.pdf")).size(), extended ? 0 : 1);
    QCOMPARE(env.notesStartingWith("Downloaded r.pdf"), 1);
    // Information (the remote files found) reaches both.
    QVERIFY(log.filter(QRegularExpression("^Remote file: r.pdf, 300000 bytes")).size() == 1);
    if (extended) {
        QVERIFY(env.progListHas("Copying File " + Folder + "/r.pdf to "));
        QVERIFY(
            log.filter(QRegularExpression("\r\nTotals: Copying 1 of 1, Total Size 293K, Done 100%")).size() >=
            1);
        QVERIFY(!env.progListHas("Progress: "));
    } else {
        QVERIFY(env.progListHas("Progress: "));
        QVERIFY(!env.progListHas("Copying File "));
    }
    // The conversation is a diagnostic: noted only when asked for.
    QCOMPARE(env.notesStartingWith("> USER ") > 0, diags);
    // The exchange of commands stays out of the activity log even when diagnostics are on.
    QVERIFY(!log.filter(QRegularExpression("^> ")).size());
    // Delimited records go to the delimiter notes only.
    QVERIFY(env.delims.filter(QRegularExpression("^Download\\|")).size() >= 2);
    QCOMPARE(env.progListCount("FTP Completed"), 1);
}

// The progress of a transfer comes as a value, apart from the log lines:
// which file of how many, its bytes, and the job's share done.
void TestFtpTransfer::progressValues()
{
    FtpTestServer server(FtpTestServer::Proftpd);
    START(server);
    // A QMap keeps its keys sorted, so its key list can be compared directly with that of the map
    // built from the reports.
    const QMap<QString, qint64> sizes{{"a.pdf", 300000}, {"b.pdf", 1000}};
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it)
        QVERIFY(putServerFile(server, Folder + "/" + it.key(), randomBytes(it.value()), T0));
    FtpTestEnv env;
    env.useServer(server);
    QList<FtpProgress> reports;
    // Stores a copy of each report. The connection stays in place for the upload further down,
    // which is why the list is emptied before it.
    QObject::connect(&env.service, &FtpTransferService::progress,
                     [&](const FtpProgress &p) { reports.append(p); });
    env.service.download("*.pdf", env.localPath("p"), Folder, false);
    COMPARE_RESULT(env, "OK New");

    QMap<QString, FtpProgress> last; // per file
    int number = 0;
    for (const FtpProgress &p : qAsConst(reports)) {
        QCOMPARE(p.fileCount, 2);
        // 300000 + 1000. The total covers the whole job and has to be known from the first report
        // on, not grow from file to file.
        QCOMPARE(p.totalBytes, qint64(301000));
        // The number may repeat, as a file can send several reports, but it must not go back.
        QVERIFY(p.fileNumber >= number); // one file after the other
        number = p.fileNumber;
        const QString name = p.sourceName.section('/', -1);
        QCOMPARE(p.sourceName, Folder + "/" + name);
        // value() gives 0 for a name that is not in the map, so a report about an unexpected file
        // fails here unless it claims to be empty.
        QCOMPARE(p.fileBytes, sizes.value(name));
        QVERIFY(p.fileBytesDone <= p.fileBytes);
        // insert() replaces the earlier entry, so after the loop the map holds the final report
        // for each file.
        last.insert(name, p);
    }
    QCOMPARE(last.keys(), sizes.keys());
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
        QCOMPARE(last[it.key()].fileBytesDone, it.value());
        QCOMPARE(last[it.key()].filePercent, 100);
    }
    // The highest file number seen equals the file count, so counting starts at 1 and not at 0.
    QCOMPARE(number, 2);
    QCOMPARE(reports.last().totalPercent, 100);

    // An upload: one file of one, named by its local path and its remote place.
    reports.clear();
    const QString local = env.localPath("u/up.txt");
    QVERIFY(TestFiles::write(local, randomBytes(5000), T0));
    env.service.upload(local, Folder + "/reg", "up.txt");
    COMPARE_RESULT(env, "OK New");
    QVERIFY(!reports.isEmpty());
    // Refers into the list, so no further transfer may run while it is in use: another report
    // could move the elements.
    const FtpProgress &up = reports.last();
    // The local side is given with the separators of the platform, the remote side always with "/"
    // and without a leading one.
    QCOMPARE(up.sourceName, QDir::toNativeSeparators(local));
    QCOMPARE(up.targetName, Folder + "/reg/up.txt");
    QCOMPARE(up.fileNumber, 1);
    QCOMPARE(up.fileCount, 1);
    QCOMPARE(up.fileBytes, qint64(5000));
    QCOMPARE(up.fileBytesDone, qint64(5000));
    QCOMPARE(up.totalPercent, 100);
}

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included below,
// after the class. Without it the slots would not be found and linking would fail.
QTEST_MAIN(TestFtpTransfer)
#include "tst_ftptransfer.moc"
