// Smoke test of the service harness: the test databases and the FTP servers.

#include "DelayingRelay.h"
#include "FtpTestServer.h"
#include "SandboxFixture.h"
#include "TestDatabase.h"

#include <QPdfDocument>
#include <QPdfSelection>

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QtTest>

#include <signal.h>

namespace {

// Just enough FTP on a raw socket to see what the server does.
class RawFtp
{
public:
    // Keeps the host because an EPSV reply names only a port; the data connection goes to the same
    // address as this one. The greeting is left unread, so the caller has to take it with reply()
    // before the first command.
    bool connect(const FtpTestServer &s)
    {
        m_host = s.host();
        m_control.connectToHost(m_host, s.port());
        return m_control.waitForConnected(5000);
    }
    // Reads one whole reply (multi-line ones included).
    QByteArray reply()
    {
        // Returns whatever has arrived when the server closes the connection or stays silent for
        // five seconds, so a short or empty result means no complete reply came.
        QByteArray all;
        for (;;) {
            while (!m_control.canReadLine()) {
                if (!m_control.waitForReadyRead(5000))
                    return all;
            }
            const QByteArray line = m_control.readLine();
            all += line;
            // A reply ends at a line with a space after its three-digit code. With "220-Welcome"
            // followed by "220 Ready", the first line has '-' at index 3 and reading goes on; the
            // second has the space and repeats the opening 220, so it ends the reply. A
            // single-line reply ends at once because it is all there is so far.
            if (line.size() >= 4 && line.at(3) == ' ' &&
                (all.size() == line.size() || all.startsWith(line.left(3))))
                return all;
        }
    }
    // Each command takes exactly one reply off the socket. A reply left unread would be taken for
    // the answer to the next command, and every later check would be off by one.
    QByteArray cmd(const QByteArray &line)
    {
        m_control.write(line + "\r\n");
        return reply();
    }
    // EPSV data connection for one command; the data received.
    QByteArray transfer(const QByteArray &line, QByteArray *first, QByteArray *last)
    {
        // The port stands between the bars, as in "229 Entering Extended Passive Mode
        // (|||50123|)". The closing "|)" is 9 characters after the start of "(|||", so the port
        // begins at a + 4 and is 9 - 4 = 5 digits long.
        const QByteArray epsv = cmd("EPSV");
        const int a = epsv.indexOf("(|||"), b = epsv.indexOf("|)");
        // On this path and on a failed data connection, first and last stay as the caller passed
        // them.
        if (!epsv.startsWith("229") || a < 0 || b < 0)
            return QByteArray();
        QTcpSocket data;
        data.connectToHost(m_host, quint16(epsv.mid(a + 4, b - a - 4).toUInt()));
        if (!data.waitForConnected(5000))
            return QByteArray();
        *first = cmd(line);
        QByteArray bytes;
        // The server marks the end of the data by closing this connection, which ends the loop, as
        // does a silence of five seconds. Bytes that arrived together with the close are still
        // buffered, hence one more read after the loop.
        while (data.state() == QAbstractSocket::ConnectedState && data.waitForReadyRead(5000))
            bytes += data.readAll();
        bytes += data.readAll();
        *last = reply();
        return bytes;
    }
    QTcpSocket &socket() { return m_control; }

private:
    QString m_host;
    QTcpSocket m_control;
};

} // namespace

// Each test builds the servers and databases it needs and drops them at its end; the class has no
// members, so no test depends on another. ftpServer_data() supplies the rows that ftpServer() runs
// through.
class tst_Harness : public QObject
{
    Q_OBJECT

private slots:
    void ftpServer_data();
    void ftpServer();
    void ftpFaults();
    void databaseSchemaAndSeed();
    void databaseDropsOnDestruction();
    void slowDatabaseRelay();
    void sandbox();
};

void tst_Harness::ftpServer_data()
{
    // The enums travel as int, and ftpServer() casts them back. The rows cover three servers, each
    // over IPv4 and IPv6.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("family");
    QTest::newRow("proftpd") << int(FtpTestServer::Proftpd) << int(FtpTestServer::IPv4);
    QTest::newRow("proftpd-ipv6") << int(FtpTestServer::Proftpd) << int(FtpTestServer::IPv6);
    QTest::newRow("vsftpd") << int(FtpTestServer::Vsftpd) << int(FtpTestServer::IPv4);
    QTest::newRow("vsftpd-ipv6") << int(FtpTestServer::Vsftpd) << int(FtpTestServer::IPv6);
    QTest::newRow("pyftpdlib") << int(FtpTestServer::Pyftpdlib) << int(FtpTestServer::IPv4);
    QTest::newRow("pyftpdlib-ipv6") << int(FtpTestServer::Pyftpdlib) << int(FtpTestServer::IPv6);
}

void tst_Harness::ftpServer()
{
    QFETCH(int, kind);
    QFETCH(int, family);
    const auto k = FtpTestServer::Kind(kind);
    // Kept outside the block so that they outlive the server and its end can be checked from
    // outside.
    qint64 pid = 0;
    quint16 port = 0;
    {
        FtpTestServer server(k, FtpTestServer::Family(family));
        if (!server.loginFolderIsRoot())
            QSKIP("vsftpd makes the root folder \"/\" only when started as root");
        // Written before the start, unlike the register file further down, which is put in place
        // while the server runs.
        QVERIFY(server.putFile(QStringLiteral("hello.txt"), "hello\r\n"));
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        pid = server.processId();
        port = server.port();
        QVERIFY(server.putFile(QStringLiteral("1001/0046/reg/p_1_1001.txt"), "a.pdf\r\n"));

        RawFtp ftp;
        QVERIFY(ftp.connect(server));
        QVERIFY(ftp.reply().startsWith("220"));
        // HOST takes an IPv6 address in square brackets. Only the proftpd rows send it.
        if (k == FtpTestServer::Proftpd)
            QVERIFY(
                ftp.cmd(family == FtpTestServer::IPv6 ? "HOST [::1]" : "HOST 127.0.0.1").startsWith("220"));
        QVERIFY(ftp.cmd("USER " + server.user().toUtf8()).startsWith("331"));
        QVERIFY(ftp.cmd("PASS " + server.password().toUtf8()).startsWith("230"));
        QVERIFY(ftp.cmd("PWD").startsWith("257 \"/\""));
        QVERIFY(ftp.cmd("TYPE I").startsWith("200"));
        // "hello" and CR LF make 7 bytes. The binary type is set first because in ASCII type a
        // server may refuse SIZE or count line ends differently.
        QVERIFY(ftp.cmd("SIZE /hello.txt").startsWith("213 7"));
        QByteArray first, last;
        // vsftpd is asked for LIST because it does not offer MLSD, which the check below confirms.
        const QByteArray listing = ftp.transfer(k == FtpTestServer::Vsftpd ? "LIST" : "MLSD", &first, &last);
        QVERIFY2(first.startsWith("1") && last.startsWith("226"), first + last);
        QVERIFY2(listing.contains("hello.txt"), listing);
        QVERIFY(listing.contains("1001"));
        if (k == FtpTestServer::Vsftpd)
            QVERIFY(!ftp.cmd("MLSD").startsWith("1"));
        // MODE Z is compressed transfer: proftpd has to accept it and the other two have to turn
        // it down.
        if (k == FtpTestServer::Proftpd)
            QVERIFY(ftp.cmd("MODE Z").startsWith("200"));
        else
            QVERIFY(!ftp.cmd("MODE Z").startsWith("2"));
        // Back to plain stream mode, since the upload that follows is sent uncompressed.
        QVERIFY(ftp.cmd("MODE S").startsWith("200"));

        // An upload below the root replaces the file (the print-mark case).
        const QByteArray mark = "x_1.pdf\r\ny_2.pdf\r\n";
        QVERIFY(ftp.cmd("CWD /1001/0046/reg").startsWith("250"));
        QByteArray stored;
        {
            // transfer() only receives, so the upload opens its own data connection, taking the
            // port out of the reply in the same way.
            const QByteArray epsv = ftp.cmd("EPSV");
            const int a = epsv.indexOf("(|||"), b = epsv.indexOf("|)");
            QTcpSocket data;
            data.connectToHost(server.host(), quint16(epsv.mid(a + 4, b - a - 4).toUInt()));
            QVERIFY(data.waitForConnected(5000));
            QVERIFY(ftp.cmd("STOR p_1_1001.txt").startsWith("1"));
            data.write(mark);
            QVERIFY(data.waitForBytesWritten(5000));
            // In stream mode closing the data connection is what tells the server that the file is
            // complete. The 226 is therefore read only after it; waiting for it earlier would run
            // into the timeout.
            data.disconnectFromHost();
            QVERIFY(ftp.reply().startsWith("226"));
        }
        // The new content is 18 bytes against the 7 written before, and the exact comparison would
        // also notice an upload that had been appended.
        QCOMPARE(server.readFile(QStringLiteral("1001/0046/reg/p_1_1001.txt")), mark);
        ftp.cmd("QUIT");
    }
    // Stopped with its whole process group, port closed.
    QVERIFY(::kill(pid_t(pid), 0) != 0);
    // The probe uses the loopback address of the family under test, because a closed IPv4 port
    // would say nothing about an IPv6 listener.
    QTcpSocket probe;
    probe.connectToHost(FtpTestServer::Family(family) == FtpTestServer::IPv6 ? QStringLiteral("::1")
                                                                             : QStringLiteral("127.0.0.1"),
                        port);
    QVERIFY(!probe.waitForConnected(1000));
}

// Shows that injected faults reach the client: a refused MDTM, and a download that breaks off
// together with its control connection.
void tst_Harness::ftpFaults()
{
    FtpTestServer server(FtpTestServer::Pyftpdlib);
    FtpTestServer::Faults faults;
    // The file below has 100000 bytes, so the cut comes after the first hundredth of it.
    faults.dropAfterBytes = 1000;
    faults.mdtmReply = QStringLiteral("502 Command not implemented.");
    server.setFaults(faults);
    QVERIFY(server.putFile(QStringLiteral("big.pdf"), QByteArray(100000, 'x')));
    QVERIFY2(server.start(), qPrintable(server.errorString()));

    RawFtp ftp;
    QVERIFY(ftp.connect(server));
    QVERIFY(ftp.reply().startsWith("220"));
    ftp.cmd("USER " + server.user().toUtf8());
    QVERIFY(ftp.cmd("PASS " + server.password().toUtf8()).startsWith("230"));
    QVERIFY(ftp.cmd("MDTM big.pdf").startsWith("502"));
    QVERIFY(ftp.cmd("TYPE I").startsWith("200"));
    QByteArray first, last;
    const QByteArray data = ftp.transfer("RETR big.pdf", &first, &last);
    QVERIFY2(first.startsWith("1"), first);
    QCOMPARE(data.size(), 1000);
    QVERIFY(last.isEmpty()); // no 226: the control connection is gone
    // An empty reply could also come from a timeout. The socket's state tells the two apart: here
    // the server has really closed the connection.
    QCOMPARE(ftp.socket().state(), QAbstractSocket::UnconnectedState);
}

void tst_Harness::databaseSchemaAndSeed()
{
    TestDatabase db;
    QVERIFY2(db.create(QStringLiteral("tst_harness")), qPrintable(db.errorString()));
    QVERIFY2(db.loadSeed(), qPrintable(db.errorString()));

    // The program connects with the deployment values alone.
    const Deployment d = db.deployment();
    {
        // The block ends the query and the connection handle before removeDatabase() is called; Qt
        // warns about a connection still in use when either is alive.
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("asProgram"));
        c.setHostName(d.dbHost);
        c.setPort(d.dbPort);
        c.setUserName(d.dbUsername);
        c.setPassword(d.dbPassword);
        c.setDatabaseName(d.storeDb);
        QVERIFY(c.open());
        QSqlQuery q(c);
        QVERIFY(q.prepare(
            QStringLiteral("Select *\nFROM Lumivara_Store\nWHERE Scid = :IniCid and SStore =:StoreID")));
        q.bindValue(QStringLiteral(":IniCid"), QStringLiteral("10001-20002-30003"));
        q.bindValue(QStringLiteral(":StoreID"), QStringLiteral("1002"));
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(QStringLiteral("SName")).toString(), QStringLiteral("Butik Hamnen"));
        QCOMPARE(q.value(QStringLiteral("SCity")).toString(), QStringLiteral("Göteborg"));
        QCOMPARE(q.value(QStringLiteral("Spassword")).toString(), QStringLiteral("hamn42"));
        QVERIFY(q.value(QStringLiteral("SActive")).toBool());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("asProgram"));

    // The helper is given placeholder names without the colon that the SQL text has, unlike
    // bindValue() above.
    QCOMPARE(db.value(TestDatabase::Customer, QStringLiteral("SELECT cWpUser FROM Lumivara_Cid WHERE Cid=:c"),
                      {{QStringLiteral("c"), QStringLiteral("10001-20002-30003")}})
                 .toString(),
             QStringLiteral("Lumivara Demo AB"));
    QCOMPARE(db.value(TestDatabase::WebShop,
                      QStringLiteral("SELECT meta_value FROM wp_usermeta WHERE user_id=:id AND meta_key=:k"),
                      {{QStringLiteral("id"), QStringLiteral("101")},
                       {QStringLiteral("k"), QStringLiteral("billing_lmv_client")}})
                 .toString(),
             QStringLiteral("demo1234"));
    QVERIFY(db.value(TestDatabase::Store,
                     QStringLiteral("SELECT Spassword FROM Lumivara_Store WHERE Sstore='1001'"))
                .isNull());

    // RTF survives the load byte for byte: escapes, quotes and CR LF.
    const QString rtf =
        db.value(TestDatabase::Store, QStringLiteral("SELECT P_AddText FROM Lumivara_Print "
                                                     "WHERE P_AddFileName LIKE '!\\_!\\_!\\_0046%'"))
            .toString();
    // In the query above, the doubled backslashes reach MySQL as \_, which matches a real
    // underscore. A bare _ in LIKE would stand for any single character.
    QVERIFY(rtf.startsWith(QStringLiteral("{\\rtf1\\ansi")));
    // In RTF \'f6 is the byte F6, ö in Windows-1252, so this reads "för". A backslash or quote
    // lost while loading the seed would break the escape.
    QVERIFY(rtf.contains(QStringLiteral("f\\'f6r")));
    QVERIFY(rtf.contains(QStringLiteral("https://www.lumivara.example/sortiment\\par\r\n")));
    const QString raw = db.value(TestDatabase::Store, QStringLiteral("SELECT P_AddText FROM Lumivara_Print "
                                                                     "WHERE P_AddFileName LIKE '%kampanj%'"))
                            .toString();
    // The å, the ä and the dash lie outside ASCII, so a wrong character set anywhere between the
    // seed and this query would show here.
    QVERIFY(raw.contains(QStringLiteral("Vårkampanj – äntligen")));

    // Every column the client names exists with a type that holds its values.
    QVERIFY(db.exec(
        TestDatabase::Store,
        QStringLiteral("INSERT INTO Lumivara_AddPrint (AP_CID, AP_StoreId, AP_StoreName, AP_PrintDate, "
                       "AP_PrintPage, AP_HolePage, AP_TotNoPages, AP_PrintedNoPages, AP_AddName, AP_Country) "
                       "VALUES (:c, :s, :n, :d, :p, :h, :t, :pn, :a, :co)"),
        {{QStringLiteral("c"), QStringLiteral("10001-20002-30003")},
         {QStringLiteral("s"), QStringLiteral("1001")},
         {QStringLiteral("n"), QStringLiteral("Butik Centrum")},
         {QStringLiteral("d"), QDateTime(QDate(2024, 3, 1), QTime(14, 30, 5))},
         {QStringLiteral("p"), QStringLiteral("1,2,5")},
         {QStringLiteral("h"), false},
         {QStringLiteral("t"), 12},
         {QStringLiteral("pn"), 3},
         {QStringLiteral("a"), QStringLiteral("kampanj")},
         {QStringLiteral("co"), QStringLiteral("0046")}}));
    // Reading the row back shows that the column types keep the values: the time to the second,
    // and the bound false as 0. The single row also shows that the seed leaves this table empty.
    const auto rows = db.rows(TestDatabase::Store, QStringLiteral("SELECT * FROM Lumivara_AddPrint"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(QStringLiteral("AP_PrintDate")).toDateTime(),
             QDateTime(QDate(2024, 3, 1), QTime(14, 30, 5)));
    QCOMPARE(rows.first().value(QStringLiteral("AP_HolePage")).toInt(), 0);

    QVERIFY(db.clear());
    QCOMPARE(db.value(TestDatabase::Customer, QStringLiteral("SELECT COUNT(*) FROM Lumivara_Cid")).toInt(),
             0);
}

// The name is saved before the first database object goes. A second one is then needed to ask the
// server, and its own name has to differ although both were created with the same prefix.
void tst_Harness::databaseDropsOnDestruction()
{
    QString name;
    {
        TestDatabase db;
        QVERIFY2(db.create(QStringLiteral("tst_harness")), qPrintable(db.errorString()));
        name = db.storeDb();
    }
    TestDatabase other;
    QVERIFY2(other.create(QStringLiteral("tst_harness")), qPrintable(other.errorString()));
    QVERIFY(other.storeDb() != name);
    // information_schema.SCHEMATA has one row per schema, so a count of 0 means that the first
    // store database is gone.
    QCOMPARE(
        other
            .value(TestDatabase::Store,
                   QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME=:n"),
                   {{QStringLiteral("n"), name}})
            .toInt(),
        0);
}

// The slow database of the stall benchmark: the real server behind the
// relay, each reply held back by the delay of the moment, whole and in order.
void tst_Harness::slowDatabaseRelay()
{
    TestDatabase db;
    QVERIFY2(db.create(QStringLiteral("tst_harness")), qPrintable(db.errorString()));
    // The relay stands in front of the real server. The connection below differs from a direct one
    // only in its port, while db itself keeps talking to the server past the relay.
    DelayingRelay relay(db.host(), quint16(db.port()));
    QVERIFY2(relay.start(), qPrintable(relay.errorString()));
    const QString name = QStringLiteral("relayed");
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        c.setHostName(db.host());
        c.setPort(relay.port());
        c.setUserName(db.user());
        c.setPassword(db.password());
        c.setDatabaseName(db.storeDb());
        // A relay that garbles a reply fails the test instead of hanging it.
        c.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=10;MYSQL_OPT_READ_TIMEOUT=30"));
        QVERIFY2(c.open(), qPrintable(c.lastError().text()));
        QSqlQuery q(c);
        // A correct answer here means that the handshake and the login have passed through the
        // relay, before any delay is set.
        QVERIFY2(q.exec(QStringLiteral("SELECT DATABASE()")) && q.next(), qPrintable(q.lastError().text()));
        QCOMPARE(q.value(0).toString(), db.storeDb());

        // A reply of many packets, held back and passed on unchanged.
        relay.setDelay(400);
        QElapsedTimer waited;
        waited.start();
        // Ten characters repeated 100000 times make a value of 1000000 bytes, far more than one
        // network packet holds. The 42 behind it shows that the end of the row arrived in its
        // place too.
        QVERIFY2(q.exec(QStringLiteral("SELECT REPEAT('0123456789', 100000), 42")) && q.next(),
                 qPrintable(q.lastError().text()));
        // Only the lower bound is checked, since the time beyond the delay depends on the machine.
        QVERIFY2(waited.elapsed() >= 400, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(q.value(0).toByteArray(), QByteArray("0123456789").repeated(100000));
        QCOMPARE(q.value(1).toInt(), 42);

        // The server ending the connection reaches the client, after what it sent.
        QVERIFY(q.exec(QStringLiteral("SELECT CONNECTION_ID()")) && q.next());
        // The server's own number for the relayed connection. db uses it to end that connection
        // from its direct one.
        const qlonglong id = q.value(0).toLongLong();
        // The delay goes back to zero so that the close is not held up.
        relay.setDelay(0);
        QVERIFY(db.exec(TestDatabase::Store, QStringLiteral("KILL CONNECTION %1").arg(id)));
        // The client has to notice the lost connection as an error of its next query.
        QVERIFY(!q.exec(QStringLiteral("SELECT 1")));
    }
    QSqlDatabase::removeDatabase(name);
    // Still one after the failed query, so the client did not quietly reconnect through the relay,
    // and db's own traffic did not pass through it.
    QCOMPARE(relay.connections(), 1);
}

void tst_Harness::sandbox()
{
    SandboxFixture sandbox;
    // The fixed day makes names and tabs repeatable: the file checked below runs from 12 to 19
    // March 2024, so on the 15th it is current.
    QVERIFY2(sandbox.start(QStringLiteral("tst_harness"), QDate(2024, 3, 15)),
             qPrintable(sandbox.errorString()));

    // Every tab has publications, named in nine fields with the day placed around "today".
    const auto pubs = sandbox.publications();
    QVERIFY(pubs.size() >= 20);
    QStringList tabs;
    for (const auto &p : pubs) {
        // The name is the nine fields joined by underscores, then "_.pdf". In the name checked
        // below they are three "!", 0046, Veckoblad, the two dates, the customer id and Standard.
        QCOMPARE(p.fields.size(), 9);
        QCOMPARE(p.fileName(), p.fields.join(QLatin1Char('_')) + QStringLiteral("_.pdf"));
        QVERIFY2(QFileInfo::exists(sandbox.ftpRoot() + QLatin1Char('/') + p.path), qPrintable(p.path));
        tabs << p.tab;
    }
    QVERIFY(tabs.contains(QStringLiteral("upcoming")) && tabs.contains(QStringLiteral("current")) &&
            tabs.contains(QStringLiteral("ended")));
    // The checks from here on follow this one publication, so they rely on it being the first for
    // its customer and country.
    const auto veckoblad =
        sandbox.publicationsIn(QString::fromLatin1(SandboxFixture::CustomerId), QStringLiteral("0046"))
            .first();
    QCOMPARE(veckoblad.fileName(),
             QStringLiteral("!_!_!_0046_Veckoblad_20240312_20240319_10001-20002-30003_Standard_.pdf"));
    QCOMPARE(veckoblad.tab, QStringLiteral("current"));

    // Real PDFs with searchable text.
    QPdfDocument pdf;
    QCOMPARE(pdf.load(sandbox.ftpRoot() + QLatin1Char('/') + veckoblad.path), QPdfDocument::Error::None);
    QCOMPARE(pdf.pageCount(), veckoblad.pages);
    // Pages count from 0, so this is the text of the first page.
    QVERIFY(pdf.getAllText(0).text().contains(QStringLiteral("Gäller 2024-03-12")));

    // Register files as the service writes them: Windows-1252, CR LF.
    const QString reg = sandbox.ftpRoot() + QStringLiteral("/10001-20002-30003/0046/reg/");
    QFile marks(reg + QStringLiteral("p_1001_10001-20002-30003.txt"));
    QVERIFY(marks.open(QIODevice::ReadOnly));
    const QByteArray markBytes = marks.readAll();
    // The print mark holds the file name in lower case, while the file itself keeps its capitals.
    QVERIFY(markBytes.startsWith(veckoblad.fileName().toLower().toLatin1() + "\r\n"));
    // Each mark ends with CR LF, so the count is the number of marks.
    QCOMPARE(markBytes.count("\r\n"), 4);
    QFile track(reg + QStringLiteral("AddTrack_10001-20002-30003_1001.txt"));
    QVERIFY(track.open(QIODevice::ReadOnly));
    QCOMPARE(track.readAll(), QByteArray("20001-30002-40003;Nordisk Partner AB;5001\r\n"));
    QFile wmf(sandbox.ftpRoot() + QStringLiteral("/10001-20002-30003/track_10001-20002-30003.wmf"));
    QVERIFY(wmf.open(QIODevice::ReadOnly));
    QVERIFY(wmf.read(4) == QByteArray::fromHex("d7cdc69a")); // placeable metafile key
    QVERIFY(QFileInfo::exists(sandbox.ftpRoot() + QStringLiteral("/client_help/Lumivara_Client_0046.pdf")));

    // The seed is loaded and the FTP server serves the tree.
    QCOMPARE(sandbox.db()
                 .value(TestDatabase::Customer, QStringLiteral("SELECT COUNT(*) FROM Lumivara_Cid"))
                 .toInt(),
             2);
    RawFtp ftp;
    QVERIFY(ftp.connect(sandbox.ftp()));
    QVERIFY(ftp.reply().startsWith("220"));
    ftp.cmd("USER " + sandbox.ftp().user().toUtf8());
    QVERIFY(ftp.cmd("PASS " + sandbox.ftp().password().toUtf8()).startsWith("230"));
    QVERIFY(ftp.cmd("TYPE I").startsWith("200"));
    // The size the server reports has to equal the file's size on disk, which shows that it serves
    // this very tree.
    QVERIFY(ftp.cmd("SIZE /" + veckoblad.path.toUtf8())
                .startsWith("213 " +
                            QByteArray::number(
                                QFileInfo(sandbox.ftpRoot() + QLatin1Char('/') + veckoblad.path).size())));
    // Deleted through the server to give resetTree() something to restore.
    QVERIFY(ftp.cmd("DELE /" + veckoblad.path.toUtf8()).startsWith("250"));

    // resetTree undoes it; the deployment file carries everything the program needs.
    QVERIFY(sandbox.resetTree());
    QVERIFY(QFileInfo::exists(sandbox.ftpRoot() + QLatin1Char('/') + veckoblad.path));
    QTemporaryDir home;
    QVERIFY(sandbox.writeDeploymentFile(home.path()));
    // Read back with the program's own loader, so the written file is checked in the form the
    // program will see. The FTP port is kept there as text, the database port as a number.
    const Deployment d = Deployment::load(home.path());
    QCOMPARE(d.ftpPort, QString::number(sandbox.ftpPort()));
    QCOMPARE(d.ftpPassword, sandbox.ftp().password());
    QCOMPARE(d.storeDb, sandbox.db().storeDb());
    QCOMPARE(d.dbPort, sandbox.db().port());
}

// Supplies main() with an application object, which the Qt classes used here rely on. The moc
// include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_Harness)
#include "tst_harness.moc"
