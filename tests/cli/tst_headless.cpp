// The command-line modes, run as the built program without a display, against
// the sandbox; their files and rows compared with the main window's.

#include "FtpTestServer.h"
#include "SandboxFixture.h"
#include "ScriptedPrompt.h"
#include "TestFiles.h"
#include "TestProgram.h"
#include "ui/FetchController.h"

#include "base/AppContext.h"
#include "base/HandlerGuard.h"
#include "cli/Headless.h"
#include "store/ServerLayout.h"
#include "ui/MainWindow.h"
#include "ui/PublicationListView.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Local folders are named after this id, as pdf_ID and reg_ID, so the value has to be the same one
// that Home writes as Cid= in the settings file.
const QString kCid = QString::fromLatin1(SandboxFixture::CustomerId);

struct Result
{
    // The exit code of a run that ended by itself. It stays -1 when the program did not start or
    // did not finish in time, and is -2 when it crashed, so neither can pass for a code the
    // program chose.
    int rc = -1;
    // Empty lines are left out, so size() counts the lines that say something and a silent run
    // gives an empty list.
    QStringList out; // lines of standard output
    QString err;
};

// A program folder with the sandbox's deployment file and, unless store is
// empty, a settings file naming that store of the demo customer.
struct Home
{
    // Removes the folder with everything the program wrote in it when the Home goes out of scope,
    // so each Home starts from nothing.
    QTemporaryDir dir;
    // The deployment file is written in either case. An empty store leaves out the settings file,
    // which gives the state of a first run: a server is known, but no customer and no store.
    Home(const SandboxFixture &sb, const QString &store = QStringLiteral("1001"))
    {
        sb.writeDeploymentFile(dir.path());
        if (!store.isEmpty())
            addSettings(QStringLiteral("[main]\r\nCid=%1\r\nStoreId=%2\r\nFtpPath_Text=/%1/0046/\r\n"
                                       "Logfile=True\r\n")
                            .arg(kCid, store));
    }
    // Without a name this is the folder itself, the form needed for --home and for listing what
    // lies in it.
    QString path(const QString &name = QString()) const
    {
        return name.isEmpty() ? dir.path() : dir.filePath(name);
    }
    // Appends to the end of the file, so added keys fall in the [main] section the constructor
    // wrote, and a call must end its text with a line break for the next one to start on its own
    // line. The file is closed on return, before a program started afterwards reads it.
    void addSettings(const QString &lines) const
    {
        QFile f(dir.filePath(QStringLiteral("Lumivara_Store.ini")));
        f.open(QIODevice::Append);
        f.write(lines.toLatin1());
    }
    // Points the deployment's database or FTP server at a port where nothing listens.
    bool breakDatabase() const { return breakPort(QStringLiteral("[Database]")); }
    bool breakServer() const { return breakPort(QStringLiteral("[Ftp]")); }
    // Finds the section's heading, then the first "Port=" after it, and writes the file back with
    // port 1 there. The search does not stop at the next heading, so the section must have a Port
    // line of its own. False means that the heading or the line was not found or the file could
    // not be written; callers check it, since a test would otherwise run against a working server.
    bool breakPort(const QString &section) const
    {
        const QString file = dir.filePath(QStringLiteral("Lumivara_Deploy.ini"));
        QString text = QString::fromUtf8(TestFiles::read(file));
        const int db = text.indexOf(section);
        const int at = text.indexOf(QStringLiteral("Port="), db);
        if (db < 0 || at < 0)
            return false;
        // The replaced part reaches up to the line feed and so includes the carriage return, which
        // the new text puts back: of "Port=1234\r\n" the part "Port=1234\r" becomes "Port=1\r" and
        // the "\n" stays.
        text.replace(at, text.indexOf(QLatin1Char('\n'), at) - at, QStringLiteral("Port=1\r"));
        QFile f(file);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) > 0;
    }
};

// home: given as --home before args; null: args as they stand.
Result runClient(const Home *home, const QStringList &args, const QString &locale = QString())
{
    // The child gets a changed copy of the environment; the test process keeps its own, which it
    // needs for the window it opens in sameAsWindow.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides LANG and the other LC_ variables, so an inherited value cannot win over the
    // language a test asks for. Without a locale the child runs in the one the tests were started
    // in.
    if (!locale.isEmpty()) {
        env.insert(QStringLiteral("LC_ALL"), locale);
        env.insert(QStringLiteral("LANG"), locale);
    }
    // No display of any kind: a window or a GUI application would fail to start.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Taking away the display variables is not enough: an inherited platform such as "offscreen"
    // would let a GUI application start without a display, and a mode that wrongly made one would
    // go unnoticed.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    p.setProcessEnvironment(env);
    // The arguments go to the program as a list and through no shell, so "*", "../" and a name
    // with odd characters arrive just as the test wrote them.
    p.start(QStringLiteral(LMV_CLIENT_PATH),
            (home ? QStringList{QStringLiteral("--home"), home->path()} : QStringList()) + args);
    // A read from standard input now meets its end at once. Left open, a password question would
    // wait until the time limit below instead of ending the run.
    p.closeWriteChannel(); // standard input is no terminal
    Result r;
    // Covers a program that could not be started as well as one still running after two minutes.
    // The result then keeps rc -1 and no output, and the QProcess destructor kills a child that
    // still runs.
    if (!p.waitForFinished(120000))
        return r;
    // After a crash exitCode() means nothing, so the exit status is asked first.
    r.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    // Output that ends in a line break would otherwise split into one empty string too many, and
    // the tests that compare out.size() or look at out.last() would see it.
    r.out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The form for tests that have a Home. Passing null, for a command line without --home, is
// possible only through the pointer form it forwards to.
Result runClient(const Home &home, const QStringList &args, const QString &locale = QString())
{
    return runClient(&home, args, locale);
}

} // namespace

// Each test makes its own Home, starts the program on it through runClient() and judges it by exit
// code, output and the files left behind. Nothing local passes from test to test, but the
// sandbox's server tree is shared: a test that changes it has to call resetTree() before it ends,
// also when one of its checks fails. A function named with _data supplies the rows for the test of
// the same name.
class tst_Headless : public QObject
{
    Q_OBJECT

private:
    // Started once in initTestCase() and used by every test, since a Home needs it for its
    // deployment file.
    SandboxFixture m_sb;

    // Looks a publication up by the part of its file name that --explain prints as "5 Name1",
    // index 4 when counted from 0. Letter case counts here. value() gives an empty string for a
    // name with too few parts, where at() would stop the test program.
    QString serverName(const QString &name1) const
    {
        for (const SandboxFixture::Publication &p : m_sb.publications()) {
            if (p.fields.value(4) == name1)
                return p.fileName();
        }
        // Callers check for this empty name before they use it; appended to a folder path it would
        // stand for the folder.
        return QString();
    }

private Q_SLOTS:
    // When this check fails, Qt Test runs none of the test functions, so they can take a started
    // sandbox for granted.
    void initTestCase() { QVERIFY2(m_sb.start(QStringLiteral("headless")), qPrintable(m_sb.errorString())); }

    // The rows tie each kind of ending to its code: 64 for a wrong command line, 2 for an
    // installation, store or password that is not accepted, 3 for a service that cannot be reached
    // and 0 for a finished run.
    void exitCodes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("store");       // of the settings file; empty: none
        QTest::addColumn<QString>("unreachable"); // "database", "server", "both" or none
        QTest::addColumn<int>("rc");
        const QString sync = QStringLiteral("--sync");
        QTest::newRow("wrong arguments")
            << QStringList{QStringLiteral("--list"), QStringLiteral("a"), QStringLiteral("b")}
            << QStringLiteral("1001") << QString() << 64;
        QTest::newRow("unknown tab") << QStringList{QStringLiteral("--list"), QStringLiteral("later")}
                                     << QStringLiteral("1001") << QString() << 64;
        // No settings file and no ids in the arguments, so the program has nothing that tells it
        // which store it is.
        QTest::newRow("no installation") << QStringList{sync} << QString() << QString() << 2;
        // A first run with the ids on the command line: the settings name no
        // store folder, and the track file is fetched from the verified one.
        QTest::newRow("first run with ids")
            << QStringList{sync, kCid, QStringLiteral("1001")} << QString() << QString() << 0;
        // The settings name the working store 1001 and the arguments name 1003. Code 2 shows that
        // the arguments decide, for the ids in the file would have given 0.
        QTest::newRow("inactive store")
            << QStringList{sync, kCid, QStringLiteral("1003")} << QStringLiteral("1001") << QString() << 2;
        QTest::newRow("unknown customer")
            << QStringList{sync, QStringLiteral("99999-1-1"), QStringLiteral("1001")} << QString()
            << QString() << 2;
        // Store 1002 needs a password, and runClient() has closed standard input, so nobody can be
        // asked. The run must end with a code and not wait.
        QTest::newRow("store password, no terminal")
            << QStringList{QStringLiteral("--list")} << QStringLiteral("1002") << QString() << 2;
        QTest::newRow("database unreachable")
            << QStringList{sync} << QStringLiteral("1001") << QStringLiteral("database") << 3;
        QTest::newRow("server unreachable")
            << QStringList{sync} << QStringLiteral("1001") << QStringLiteral("server") << 3;
        QTest::newRow("server unreachable, all tracks")
            << QStringList{sync, QStringLiteral("--all-tracks")} << QStringLiteral("1001")
            << QStringLiteral("server") << 3;
        // The services are broken one by one above and together here; whichever is missing, a
        // caller sees the same code 3.
        QTest::newRow("neither reachable")
            << QStringList{sync} << QStringLiteral("1001") << QStringLiteral("both") << 3;
    }
    void exitCodes()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, store);
        QFETCH(QString, unreachable);
        QFETCH(int, rc);
        Home home(m_sb, store);
        // Only the deployment file is changed, so the settings read further down are still the
        // ones Home wrote.
        if (unreachable == QLatin1String("database") || unreachable == QLatin1String("both"))
            QVERIFY(home.breakDatabase());
        if (unreachable == QLatin1String("server") || unreachable == QLatin1String("both"))
            QVERIFY(home.breakServer());
        // Compared byte for byte after the run, whether it succeeds or fails: ids given on the
        // command line serve that run and must not be written into the settings.
        const QByteArray settingsBefore = TestFiles::read(home.path(QStringLiteral("Lumivara_Store.ini")));
        const Result r = runClient(home, args);
        // QVERIFY2 in place of QCOMPARE, so that a wrong code is reported together with what the
        // program said on stderr.
        QVERIFY2(r.rc == rc, qPrintable(QStringLiteral("rc %1, stderr: %2").arg(r.rc).arg(r.err)));
        QCOMPARE(TestFiles::read(home.path(QStringLiteral("Lumivara_Store.ini"))), settingsBefore);
        // Ids the database did not accept leave no folders behind.
        if (rc != 0 && args.size() == 3) {
            // With three arguments the second is the customer id, as in --sync ID STORE. The
            // "--list a b" row has three as well; there the check asks for pdf_a and reg_a, which
            // must not exist either.
            for (const QString &prefix : {QStringLiteral("pdf_"), QStringLiteral("reg_")})
                QVERIFY(!QFileInfo::exists(home.path(prefix + args.at(1))));
        }
    }

    // A wrong command line is a usage error said on stderr, for the modes
    // and for the window alike: no window is started, nothing is made.
    void usageErrors_data()
    {
        // False for the rows that test --home itself. A valid --home in front of them would give
        // the option twice and hide the case.
        QTest::addColumn<bool>("home"); // --home HOME in front of args
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        const QString sync = QStringLiteral("--sync");
        const QString list = QStringLiteral("--list");
        // Rows marked "window" have no mode among their arguments. Without the error the program
        // would go on to open its window, which cannot start in this environment.
        QTest::newRow("unknown option, window") << true << QStringList{"--bogus"} << "unknown option \"--bogus\"";
        QTest::newRow("unknown option with the ids, window")
            << true << QStringList{kCid, "1001", "--bogus"} << "unknown option \"--bogus\"";
        // The text is compared with letter case, and the modes word this error differently from
        // the window: "Unknown option" here, "unknown option" above.
        QTest::newRow("unknown option, mode") << true << QStringList{sync, "--bogus"} << "Unknown option";
        QTest::newRow("--home without its folder") << false << QStringList{"--home"} << "--home needs a folder";
        // The word after --home is there, but it is an option. Taken as a folder name it would
        // swallow --sync, and the command would turn into another one.
        QTest::newRow("--home with an option for a folder")
            << false << QStringList{"--home", sync} << "--home needs a value, not the option \"--sync\"";
        // The folder must exist beforehand; a mistyped path is reported and not created.
        QTest::newRow("--home naming no folder")
            << false << QStringList{"--home", "/nonexistent/lumivara-home", sync} << "does not exist";
        QTest::newRow("--home naming no folder, window")
            << false << QStringList{"--home", "/nonexistent/lumivara-home"} << "does not exist";
        QTest::newRow("--kind without its value") << true << QStringList{list, "--kind"} << "Missing value";
        QTest::newRow("--journal with an argument")
            << true << QStringList{"--journal", "x"} << "--journal takes no arguments";
        QTest::newRow("--journal with --track")
            << true << QStringList{"--journal", "--track", "a,b"} << "--track belongs to --sync or --list";
        QTest::newRow("--kind with an option for a value")
            << true << QStringList{list, "--kind", sync} << "--kind needs a value, not the option \"--sync\"";
        QTest::newRow("--track with an option for a value")
            << true << QStringList{sync, "--track", "--all-tracks"}
            << "--track needs a value, not the option \"--all-tracks\"";
        QTest::newRow("Qt option without its value, window") << true << QStringList{"-style"} << "needs a value";
        // Ids become parts of folder names such as pdf_ID, so one with a path in it would lead out
        // of the home folder. The modes and the window are both tested, here and below.
        QTest::newRow("customer id with ../, mode")
            << true << QStringList{sync, "../" + kCid, "1001"} << "customer id \"../" + kCid + "\" is not valid";
        QTest::newRow("store id with a slash, mode")
            << true << QStringList{sync, kCid, "10/01"} << "store id \"10/01\" is not valid";
        QTest::newRow("customer id with ../, window")
            << true << QStringList{"../" + kCid, "1001"} << "customer id \"../" + kCid + "\" is not valid";
        QTest::newRow("--todo outside --list")
            << true << QStringList{sync, "--todo"} << "--todo belongs to --list";
        // --track takes customer and store as one value with a comma between them. The customer
        // part is held to the same rule as an id given on its own.
        QTest::newRow("track's customer id with ../")
            << true << QStringList{list, "--track", "../x,1001"} << "customer id \"../x\" is not valid";
    }
    // A Home is made for every row but named to the program only where the home column is true;
    // for the other rows the comparisons of its files hold by themselves.
    void usageErrors()
    {
        QFETCH(bool, home);
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        Home folder(m_sb);
        const QByteArray settingsBefore = TestFiles::read(folder.path(QStringLiteral("Lumivara_Store.ini")));
        const Result r = runClient(home ? &folder : nullptr, args);
        QVERIFY2(r.rc == 64, qPrintable(QStringLiteral("rc %1, stderr: %2").arg(r.rc).arg(r.err)));
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("usage:")), qPrintable(r.err));
        // Error and usage text belong on stderr alone. A script that reads rows from standard
        // output must not take them for data.
        QVERIFY(r.out.isEmpty());
        QCOMPARE(TestFiles::read(folder.path(QStringLiteral("Lumivara_Store.ini"))), settingsBefore);
        // No folder at all may appear, whatever its name: the command line is judged before the
        // program starts to make its folders.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    }

    // A settings or deployment file beyond the bound is refused with the
    // reason, in the locale's language, and left as it is.
    void oversizedFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("says");
        QTest::newRow("settings") << "Lumivara_Store.ini" << "Cannot read the settings file";
        QTest::newRow("deployment") << "Lumivara_Deploy.ini" << "Cannot read the deployment file";
    }
    void oversizedFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, says);
        Home home(m_sb);
        {
            // The inner block closes the file, so all of its bytes are on disk before the program
            // opens it.
            QFile f(home.path(file));
            QVERIFY(f.open(QIODevice::Append));
            // 4 << 20 is 4194304 bytes, exactly 4 MiB. Added to the text already there, it puts
            // the file just over the bound. Blank lines change nothing in the meaning of the file,
            // so its size is the only ground for refusing it.
            QVERIFY(f.write(QByteArray(4 << 20, '\n')) == 4 << 20);
        }
        const QByteArray before = TestFiles::read(home.path(file));
        // The locale is fixed because the expected messages are English.
        const Result r = runClient(home, {QStringLiteral("--sync")}, QStringLiteral("en_US.UTF-8"));
        QVERIFY2(r.rc == 1, qPrintable(QStringLiteral("rc %1, stderr: %2").arg(r.rc).arg(r.err)));
        QVERIFY2(r.err.contains(says) && r.err.contains(QStringLiteral("the file is larger than 4 MiB")),
                 qPrintable(r.err));
        QCOMPARE(TestFiles::read(home.path(file)), before);
        // The refusal comes before the run has made its publication folder.
        QVERIFY(!QFileInfo::exists(home.path(QStringLiteral("pdf_") + kCid)));
    }

    // The system locale chooses the language of the messages.
    void messagesInLocaleLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("message");
        QTest::newRow("Swedish") << "sv_SE.UTF-8"
                                 << "ButiksID ej aktiverat. (1003)";
        QTest::newRow("English") << "en_US.UTF-8"
                                 << "Store ID Not Active (1003)";
        // Another English locale gets the same text, so the language decides and not the country.
        QTest::newRow("British") << "en_GB.UTF-8"
                                 << "Store ID Not Active (1003)";
    }
    void messagesInLocaleLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, message);
        Home home(m_sb);
        // The inactive store is used because its refusal has a fixed text with the store id in it.
        // The exit code of the same command is checked in exitCodes.
        const Result r = runClient(home, {QStringLiteral("--sync"), kCid, QStringLiteral("1003")}, locale);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }

    // A deployment without an FTP host: --sync ends at once and says why.
    void noFtpHostSaysWhy()
    {
        Home home(m_sb);
        const QString deploy = home.path(QStringLiteral("Lumivara_Deploy.ini"));
        QStringList kept;
        // Says whether the current line belongs to the [Ftp] section. It is set anew at each
        // heading, before the line is kept or dropped, so the [Ftp] heading goes out with its keys
        // and the next heading is kept again.
        bool inFtp = false;
        for (const QString &line : QString::fromUtf8(TestFiles::read(deploy)).split(QStringLiteral("\r\n"))) {
            if (line.startsWith(QLatin1Char('[')))
                inFtp = line.trimmed().compare(QStringLiteral("[Ftp]"), Qt::CaseInsensitive) == 0;
            if (!inFtp)
                kept << line;
        }
        WRITE_FILE(deploy, kept.join(QStringLiteral("\r\n")).toUtf8());
        const Result r = runClient(home, {QStringLiteral("--sync")});
        // The same code as for a server that does not answer; only the message tells the two
        // apart.
        QVERIFY2(r.rc == 3, qPrintable(QStringLiteral("rc %1, stderr: %2").arg(r.rc).arg(r.err)));
        QVERIFY2(r.err.contains(QStringLiteral("The FTP host is not configured")), qPrintable(r.err));
    }

    // The publication server cannot be reached: exit 3, nothing removed.
    void serverUnreachable()
    {
        Home home(m_sb);
        QDir().mkpath(home.path(QStringLiteral("pdf_") + kCid));
        // An empty file that stands for a publication fetched earlier. The sandbox's server is
        // never asked for it, so a cycle that took "no answer" for "no publications" would remove
        // it. Its end date in 2099 gives no reason to remove it either.
        QFile keep(home.path(QStringLiteral("pdf_") + kCid +
                             QStringLiteral("/!_!_!_0046_x_20200101_20991231_") + kCid +
                             QStringLiteral("_standard_.pdf")));
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.close();
        // The deployment file still holds the working port. The test relies on the settings file's
        // value going before it.
        home.addSettings(QStringLiteral("FtpPort_Text=1\r\n"));
        const Result r = runClient(home, {QStringLiteral("--sync")});
        QVERIFY2(r.rc == 3, qPrintable(QStringLiteral("rc %1, stderr: %2").arg(r.rc).arg(r.err)));
        // exists() looks at the disk again, so this is the state after the run.
        QVERIFY(keep.exists());
    }

    // --sync against a server with faults, after a good --sync filled the
    // folder: a connection dropped halfway through every file, a listing
    // that cannot be read, and a listing that names 1 of the publications
    // while MDTM says the others are gone. Nothing local is lost; what failed
    // is said, and the exit code says it too.
    void syncAgainstFaultyServer_data()
    {
        // The bytes after which a transfer is cut; -1 in the rows that test another fault.
        QTest::addColumn<qint64>("dropAfter");
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QString>("mdtmReply");
        QTest::addColumn<int>("refetch"); // local files deleted before the faulty run
        QTest::addColumn<int>("rc");
        QTest::addColumn<QString>("said");
        // Two local files are deleted for this row. With the folder complete there would be
        // nothing to download and so no transfer to break off.
        QTest::newRow("connection dropped mid-download")
            << qint64(1000) << QString() << QString() << 2 << 1 << QStringLiteral("transfer(s) failed");
        QTest::newRow("listing cannot be read") << qint64(-1) << QStringLiteral("garbage") << QString() << 0
                                                << 1 << QStringLiteral("could not be read whole");
        QTest::newRow("listing with a line of 1 MB") << qint64(-1) << QStringLiteral("longline") << QString()
                                                     << 0 << 1 << QStringLiteral("could not be read whole");
        // A listing shorter than the local folder and a server that confirms the files as gone,
        // and still nothing may be removed. The run counts as a good one: code 0 and no message
        // expected.
        QTest::newRow("1 listed, MDTM 550 for the rest")
            << qint64(-1) << (QStringLiteral("hide:") + kCid + QLatin1Char('_'))
            << QStringLiteral("550 No such file.") << 0 << 0 << QString();
    }
    void syncAgainstFaultyServer()
    {
        QFETCH(qint64, dropAfter);
        QFETCH(QString, listing);
        QFETCH(QString, mdtmReply);
        QFETCH(int, refetch);
        QFETCH(int, rc);
        QFETCH(QString, said);
        Home home(m_sb);
        // Fills the folder from the sandbox's own server first, so there is something to lose when
        // the faulty server takes over.
        const Result good = runClient(home, {QStringLiteral("--sync")});
        QCOMPARE(good.rc, 0);
        const QString folder = home.path(QStringLiteral("pdf_") + kCid);
        QStringList all = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
        // More than three, so that files remain after two are deleted and a listing of one is
        // clearly short.
        QVERIFY(all.size() > 3);
        // takeLast() also takes the name off the list, so the comparison at the end expects these
        // files to be missing still: of 10 files 8 must be there. A half-fetched one left under
        // its .pdf name would make the lists differ.
        for (int i = 0; i < refetch; ++i)
            QVERIFY(QFile::remove(QDir(folder).filePath(all.takeLast())));

        // A second server over the same folder. The faults stay with it, and the sandbox's own
        // server goes on working for the other tests.
        FtpTestServer faulty(FtpTestServer::Pyftpdlib);
        faulty.setRootFolder(m_sb.ftpRoot());
        faulty.setCredentials(QStringLiteral("lmv"), QStringLiteral("secret"));
        FtpTestServer::Faults faults;
        faults.dropAfterBytes = dropAfter;
        faults.listing = listing;
        faults.mdtmReply = mdtmReply;
        faulty.setFaults(faults);
        QVERIFY2(faulty.start(), qPrintable(faulty.errorString()));
        // Added only after the good run, so the first --sync went to the sandbox's server and the
        // next one goes to this one.
        home.addSettings(QStringLiteral("FtpHost_Text=%1\r\nFtpPort_Text=%2\r\nFtpUsername_Text=%3\r\n"
                                        "FtpPassword_Text=%4\r\n")
                             .arg(faulty.host())
                             .arg(faulty.port())
                             .arg(faulty.user(), faulty.password()));
        const Result r = runClient(home, {QStringLiteral("--sync")});
        QVERIFY2(r.rc == rc, qPrintable(QStringLiteral("rc %1, stderr: %2").arg(r.rc).arg(r.err)));
        if (!said.isEmpty())
            QVERIFY2(r.err.contains(said), qPrintable(r.err));
        // The tab makes this match lines that name a removed file and not the summary, where
        // "removed" is followed by a space and a number.
        QVERIFY2(r.out.filter(QStringLiteral("removed\t")).isEmpty(), qPrintable(r.out.join('\n')));
        QCOMPARE(QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name), all);
        faulty.stop();
    }

    // A publication the cycle removed lies in the trash and comes back with
    // --restore; without a name, --restore lists the trash.
    void restoreFromTrash()
    {
        Home home(m_sb);
        QCOMPARE(runClient(home, {QStringLiteral("--sync")}).rc, 0);
        // A lambda called on the spot, which lets the result be const. When nothing matches it
        // gives an empty Publication, and the check of its path below stops the test.
        const SandboxFixture::Publication gone = [this] {
            for (const SandboxFixture::Publication &p : m_sb.publicationsIn(kCid, QStringLiteral("0046"))) {
                if (p.fields.value(4) == QLatin1String("Veckoblad"))
                    return p;
            }
            return SandboxFixture::Publication();
        }();
        QVERIFY(!gone.path.isEmpty());
        // The program keeps its local copies under lower-case names, while the server's name may
        // have capitals. Paths on the server need the one, paths in the home folder the other.
        const QString name = gone.fileName().toLower();
        const QString local = home.path(QStringLiteral("pdf_") + kCid + QLatin1Char('/') + name);
        QVERIFY(QFile::exists(local));
        // Deletes the file from the shared server tree. The next --sync then finds it gone from
        // the server while the folder still has it.
        QVERIFY(QFile::remove(m_sb.ftp().filePath(gone.path)));
        const Result sync = runClient(home, {QStringLiteral("--sync")});
        // Put back before the run is judged: a failed check leaves the function at once, and the
        // later tests would miss the publication.
        QVERIFY(m_sb.resetTree());
        QCOMPARE(sync.rc, 0);
        QVERIFY2(sync.out.contains(QStringLiteral("removed\t") + name), qPrintable(sync.out.join('\n')));
        QVERIFY(!QFile::exists(local));

        const Result listed = runClient(home, {QStringLiteral("--restore")});
        QCOMPARE(listed.rc, 0);
        // One line, because the folder started empty and this is the only publication taken away
        // since.
        QCOMPARE(listed.out.size(), 1);
        QVERIFY(listed.out.first().startsWith(name + QLatin1Char('\t')));

        // Asked for with the server's spelling and found under the lower-case one, so the letter
        // case of the name does not matter.
        const Result restored = runClient(home, {QStringLiteral("--restore"), gone.fileName()});
        QVERIFY2(restored.rc == 0, qPrintable(restored.err));
        QVERIFY(QFile::exists(local));
        // The first restore took the file out of the trash. Asking again is a failed run, code 1,
        // and no usage error.
        const Result again = runClient(home, {QStringLiteral("--restore"), name});
        QCOMPARE(again.rc, 1);
        QVERIFY2(again.err.contains(QStringLiteral("not in the trash")), qPrintable(again.err));
        // A name with a path in it is refused as a wrong argument, code 64, and not looked up in
        // the trash.
        QCOMPARE(runClient(home, {QStringLiteral("--restore"), QStringLiteral("../x.pdf")}).rc, 64);
    }

    // --search: one line per page of the local publications that holds the
    // words, letter case and accents ignored; exit 4 when none does. The
    // index follows the folder from run to run.
    void searchLocalPublications()
    {
        Home home(m_sb);
        QCOMPARE(runClient(home, {QStringLiteral("--sync")}).rc, 0);
        const QString name = serverName(QStringLiteral("Veckoblad")).toLower();
        QVERIFY(!name.isEmpty());
        // Two words in two arguments, both of which a page must hold. "sokord" is typed without
        // accents and the first word in capitals.
        const Result found = runClient(home, {QStringLiteral("--search"), QStringLiteral("VECKOBLAD"),
                                              QStringLiteral("sokord")});
        QVERIFY2(found.rc == 0, qPrintable(found.err));
        QStringList pages;
        for (const QString &line : found.out) {
            // Each line is file name, page number and a piece of the page's text, with tabs
            // between them.
            const QStringList fields = line.split(QLatin1Char('\t'));
            QCOMPARE(fields.size(), 3);
            QCOMPARE(fields.at(0), name);
            QVERIFY2(fields.at(2).contains(QStringLiteral("veckoblad"), Qt::CaseInsensitive), qPrintable(line));
            pages << fields.at(1);
        }
        // The pages in rising order, each one once. The inner parentheses keep the commas of the
        // list from being read as further macro arguments.
        QCOMPARE(pages, (QStringList{"1", "2", "3", "4"}));
        QVERIFY(QFileInfo::exists(home.path(QStringLiteral("TextIndex.sqlite"))));

        const Result none = runClient(home, {QStringLiteral("--search"), QStringLiteral("zebrahund")});
        // Code 4 sets "nothing found" apart from a failure, so a script need not read the output.
        QCOMPARE(none.rc, 4);
        QVERIFY(none.out.isEmpty());
        QCOMPARE(runClient(home, {QStringLiteral("--search")}).rc, 64);
        // "*" holds no word to look for, so it counts as a wrong command line just like a search
        // without words, and not as a search without hits.
        QCOMPARE(runClient(home, {QStringLiteral("--search"), QStringLiteral("*")}).rc, 64);

        // The index still knows this file from the runs before. Code 4 below shows that the next
        // search drops what has left the folder; an old entry would still be found and give 0.
        QVERIFY(QFile::remove(home.path(QStringLiteral("pdf_") + kCid + QLatin1Char('/') + name)));
        QCOMPARE(runClient(home, {QStringLiteral("--search"), QStringLiteral("veckoblad")}).rc, 4);
    }

    // --sync fetches what the window's fetch button fetches, and --list
    // shows the rows of each tab as the window does.
    void sameAsWindow()
    {
        // Two separate folders on the same server. With one in common, the second fetch would find
        // the files of the first and have nothing to do.
        Home window(m_sb);
        Home headless(m_sb);
        const QByteArray settingsBefore =
            TestFiles::read(headless.path(QStringLiteral("Lumivara_Store.ini")));

        TestProgram program(m_sb.deployment());
        // Set before create(), so the window works in its own Home and not in the folder of the
        // test program.
        program.ctx.programFolder = window.path();
        QVERIFY(program.create());
        program.activate();
        QVERIFY(program.form->firstActivationDone());
        // Made before the click, so the end of the cycle cannot be missed however fast it comes.
        QSignalSpy cycles(program.form->fetchController(), &FetchController::cycleFinished);
        QTest::mouseClick(program.form->fetchButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(cycles.count(), 1, 120000);
        QVERIFY(program.waitIdle());
        // The window would report a failed fetch as an error prompt. Without this check the files
        // of a half-finished fetch would serve as the model.
        QVERIFY(program.prompt.texts(QStringLiteral("error")).isEmpty());

        const Result sync = runClient(headless, {QStringLiteral("--sync")});
        QVERIFY2(sync.rc == 0, qPrintable(sync.err));
        const QString pdf = QStringLiteral("pdf_") + kCid;
        const QString reg = QStringLiteral("reg_") + kCid;
        const QStringList files = TestFiles::entries(headless.path(pdf)).filter(QStringLiteral(".pdf"));
        // Keeps the comparison from passing with two empty folders.
        QVERIFY(files.size() > 5);
        QCOMPARE(files, TestFiles::entries(window.path(pdf)).filter(QStringLiteral(".pdf")));
        QCOMPARE(TestFiles::entries(headless.path(reg)), TestFiles::entries(window.path(reg)));
        // Both record the fetch for a later start without the service.
        const QString lastFetch = QStringLiteral("offline_%1/lastfetch_1001.txt").arg(kCid);
        QVERIFY(QFile::exists(headless.path(lastFetch)));
        QVERIFY(QFile::exists(window.path(lastFetch)));
        QCOMPARE(TestFiles::entries(headless.path()).filter(QStringLiteral(".wmf")),
                 TestFiles::entries(window.path()).filter(QStringLiteral(".wmf")));

        QStringList fetched;
        // "fetched\t" is 8 characters long, so mid(8) leaves the bare file name.
        for (const QString &l : sync.out) {
            if (l.startsWith(QLatin1String("fetched\t")))
                fetched << l.mid(8);
        }
        // One line for each file in the folder and none for anything else; QCOMPARE also holds the
        // lines to the order of the folder listing.
        QCOMPARE(fetched, files);
        QVERIFY(sync.out.last().startsWith(
            QStringLiteral("summary\tfetched %1\tremoved 0\tfailed transfers 0").arg(files.size())));
        QCOMPARE(TestFiles::read(headless.path(QStringLiteral("Lumivara_Store.ini"))), settingsBefore);
        QVERIFY(QFileInfo(headless.path(QStringLiteral("Lumi2varaLog.txt"))).size() > 0);

        // A second sync has nothing to do, and does it on one logon: a
        // listing of each folder it reads (publications, register, track
        // image), what the server offers known from the first, and no
        // download or upload of the unchanged print marks, track file or image.
        const Result again = runClient(headless, {QStringLiteral("--sync")});
        QCOMPARE(again.rc, 0);
        // Just the server's counts and the summary, as no file was fetched or removed.
        QCOMPARE(again.out.size(), 2);
        QCOMPARE(again.out.last(), QStringLiteral("summary\tfetched 0\tremoved 0\tfailed transfers 0"));
        // Takes the two numbers out of the server line; the anchors make it fit the whole line, so
        // an added field would fail the check below.
        const QRegularExpressionMatch counts =
            QRegularExpression(QStringLiteral("^server\tlogons (\\d+)\tcommands (\\d+)$"))
                .match(again.out.first());
        QVERIFY2(counts.hasMatch(), qPrintable(again.out.first()));
        QCOMPARE(counts.captured(1).toInt(), 1);
        // USER, PASS, EPSV and MLSD for each of the three folders; OPTS UTF8
        // ON, MODE Z and QUIT where the server takes them.
        QVERIFY2(counts.captured(2).toInt() <= 2 + 3 * 2 + 3, qPrintable(again.out.first()));

        // In the order of the window's tabs, since t serves both as tab index and as place in this
        // list.
        const QString tabs[] = {QStringLiteral("upcoming"), QStringLiteral("current"),
                                QStringLiteral("ended")};
        for (int t = 0; t < 3; ++t) {
            program.form->statusTabs->setCurrentIndex(t);
            // The grid is filled anew after a change of tab; read too soon, it could still show
            // the rows of the tab before.
            QVERIFY(program.waitIdle());
            QStringList rows;
            // Row 0 has no counterpart in the output of --list, so the comparison starts at row 1.
            for (int r = 1; r < program.form->publicationGrid->rowCount(); ++r) {
                auto cell = [&](int c) { return program.form->publicationGrid->item(r, c)->text(); };
                // Whether a publication changed after it was printed is not in the cell's text but
                // in its MarkRole data.
                const bool changed =
                    program.form->publicationGrid->item(r, 3)->data(PublicationListView::MarkRole).toInt() ==
                    int(PublicationListView::PrintMark::ChangedSincePrinted);
                // Builds the line --list should print: three cells as they stand, yes or no for
                // printed, the file name, yes or no for changed. A printed and unchanged
                // publication thus ends in "yes", its file name and "no".
                rows << QStringList{cell(0), cell(1),
                                    cell(2), cell(3).isEmpty() ? QStringLiteral("no") : QStringLiteral("yes"),
                                    cell(4), changed ? QStringLiteral("yes") : QStringLiteral("no")}
                            .join(QLatin1Char('\t'));
            }
            const Result list = runClient(headless, {QStringLiteral("--list"), tabs[t]});
            QCOMPARE(list.rc, 0);
            // The days to start and end follow the window's columns; they are
            // checked where the day is fixed.
            QStringList listed;
            // Keeps fields 0 to 5, the six that were built from the grid, and cuts off the day
            // counts after them.
            for (const QString &l : list.out)
                listed << l.section(QLatin1Char('\t'), 0, 5);
            QCOMPARE(listed, rows);
        }
        // Some row of each kind exists: the comparison above is not vacuous.
        const Result all =
            runClient(headless, {QStringLiteral("--list"), QStringLiteral("--kind"), QStringLiteral("*.*")});
        // At least three rows over the tabs, and with the next line at least one that has a "yes"
        // in it, so the marks are tested in both states.
        QVERIFY(all.out.size() >= 3);
        QVERIFY(all.out.join(QLatin1Char('\n')).contains(QStringLiteral("\tyes\t")));
    }

    // A track of the track file fetched and listed on its own and with the
    // installation's own track; one that the file does not list is refused.
    void tracks()
    {
        const QString partner = QString::fromLatin1(SandboxFixture::TrackCustomerId);
        const QString partnerTrack = partner + QStringLiteral(",5001");
        Home home(m_sb);
        Result r = runClient(home, {QStringLiteral("--sync"), QStringLiteral("--all-tracks")});
        QVERIFY2(r.rc == 0, qPrintable(r.err));
        const QStringList summaries = r.out.filter(QRegularExpression(QStringLiteral("^summary\t")));
        // One summary per track. With --all-tracks each names its track, "customer,store"; a run
        // for a single track prints its summary without it.
        QCOMPARE(summaries.size(), 2);
        QVERIFY2(summaries.at(0).startsWith(QStringLiteral("summary\t%1,1001\tfetched ").arg(kCid)),
                 qPrintable(summaries.at(0)));
        QVERIFY2(summaries.at(1).startsWith(QStringLiteral("summary\t%1\tfetched ").arg(partnerTrack)),
                 qPrintable(summaries.at(1)));
        // A count never starts with 0 unless it is 0, so this text can only mean that nothing was
        // fetched.
        QVERIFY(!summaries.at(1).contains(QStringLiteral("fetched 0")));
        // Each customer has its own pdf_ folder; the partner's files must not end up among those
        // of the installation's own customer.
        const QStringList partnerFiles = QDir(home.path(QStringLiteral("pdf_") + partner))
                                             .entryList({QStringLiteral("*.pdf")}, QDir::Files);
        QVERIFY(!partnerFiles.isEmpty());
        for (const QString &f : partnerFiles)
            QVERIFY2(f.contains(partner), qPrintable(f));

        // Listed for the track: the partner's publications only.
        r = runClient(home, {QStringLiteral("--list"), QStringLiteral("--track"), partnerTrack});
        QVERIFY2(r.rc == 0, qPrintable(r.err));
        QVERIFY(!r.out.isEmpty());
        // Field 4, counted from 0, is the file name. Checked against the partner's folder, it
        // shows up any row that belongs to the own track.
        for (const QString &line : r.out)
            QVERIFY2(partnerFiles.contains(line.section(QLatin1Char('\t'), 4, 4)), qPrintable(line));

        // A second sync of the track alone fetches nothing new.
        r = runClient(home, {QStringLiteral("--sync"), QStringLiteral("--track"), partnerTrack});
        QVERIFY2(r.rc == 0, qPrintable(r.err));
        QCOMPARE(r.out.last(), QStringLiteral("summary\tfetched 0\tremoved 0\tfailed transfers 0"));

        // The customer is right and the store is not, so a track is accepted only as a pair that
        // stands in the track file.
        r = runClient(
            home, {QStringLiteral("--list"), QStringLiteral("--track"), partner + QStringLiteral(",5002")});
        QCOMPARE(r.rc, 2);
        QVERIFY2(r.err.contains(QStringLiteral("is not a track of this installation")), qPrintable(r.err));
    }

    // The own track first, even when the track file cannot be read at all.
    void allTracksOwnTrackFirst()
    {
        const QString serverFile = m_sb.ftpRoot() + QStringLiteral("/%1/0046/reg/AddTrack_%1_1001.txt").arg(kCid);
        // Armed before the file is overwritten, so the server tree is put back however the test
        // ends, also after a failed check.
        auto restore = qScopeGuard([this] { QVERIFY(m_sb.resetTree()); });
        QByteArray big;
        // One good line repeated until the file is over 17 MiB. Each line could be read by itself,
        // so only the size stops the program.
        while (big.size() <= 17 * 1024 * 1024)
            big += "20001-30002-40003;Nordisk Partner AB;5001\r\n";
        WRITE_FILE(serverFile, big);
        Home home(m_sb);
        const Result r = runClient(home, {QStringLiteral("--sync"), QStringLiteral("--all-tracks")});
        QVERIFY2(r.rc == 1, qPrintable(QStringLiteral("rc %1, stderr: %2").arg(r.rc).arg(r.err)));
        const QStringList summaries = r.out.filter(QRegularExpression(QStringLiteral("^summary\t")));
        // The own track does not depend on the track file and is done; the partner's track, known
        // only from that file, gets no summary.
        QCOMPARE(summaries.size(), 1);
        QVERIFY2(summaries.first().startsWith(QStringLiteral("summary\t%1,1001\tfetched ").arg(kCid)),
                 qPrintable(summaries.first()));
        QVERIFY(!summaries.first().contains(QStringLiteral("fetched 0")));
        QVERIFY2(r.err.contains(QStringLiteral("Kan inte läsa filen")), qPrintable(r.err));
    }

    // Every line of a big track file is no logon: a track's ids are checked
    // before anything of it is fetched, the whole run shares one logon, a
    // pair of ids is fetched once, and a run takes a bounded number of tracks.
    void allTracksBounded()
    {
        const QString partner = QString::fromLatin1(SandboxFixture::TrackCustomerId);
        const QString serverFile = m_sb.ftpRoot() + QStringLiteral("/%1/0046/reg/AddTrack_%1_1001.txt").arg(kCid);
        auto restore = qScopeGuard([this] { QVERIFY(m_sb.resetTree()); });
        const QByteArray partnerLine = partner.toLatin1() + ";Nordisk Partner AB;5001\r\n";
        // The partner three times with a blank line in between, and once more after the loop, so
        // repeats are met both side by side and far apart.
        QByteArray file = partnerLine + partnerLine + "\r\n" + partnerLine;
        // Five more than a run takes, so the bound is reached however large the constant is.
        const int unknown = Headless::MaxTracksPerRun + 5; // customers the database does not know
        // Gives 90000-1-1, 90001-1-1 and so on: well-formed ids, no two alike, that are only
        // refused once the database has been asked.
        for (int i = 0; i < unknown; ++i)
            file += QStringLiteral("9%1-1-1;Okänd;1\r\n").arg(i, 4, 10, QLatin1Char('0')).toLatin1();
        file += partnerLine;
        WRITE_FILE(serverFile, file);

        QTemporaryDir logDir;
        // Kept outside the Home, so the log is not among the files the program leaves there.
        const QString log = logDir.filePath(QStringLiteral("commands.log"));
        FtpTestServer counting(FtpTestServer::Pyftpdlib);
        counting.setRootFolder(m_sb.ftpRoot());
        counting.setCredentials(QStringLiteral("lmv"), QStringLiteral("secret"));
        FtpTestServer::Faults faults;
        // The only field set: this server has no faults and just writes down the commands it gets.
        faults.commandLog = log;
        counting.setFaults(faults);
        QVERIFY2(counting.start(), qPrintable(counting.errorString()));
        Home home(m_sb);
        home.addSettings(QStringLiteral("FtpHost_Text=%1\r\nFtpPort_Text=%2\r\nFtpUsername_Text=lmv\r\n"
                                        "FtpPassword_Text=secret\r\n")
                             .arg(counting.host())
                             .arg(counting.port()));

        const Result r = runClient(home, {QStringLiteral("--sync"), QStringLiteral("--all-tracks")});
        // The unknown customers are refused.
        QVERIFY2(r.rc == 2, qPrintable(QStringLiteral("rc %1, stderr: %2").arg(r.rc).arg(r.err.left(2000))));
        const QStringList summaries = r.out.filter(QRegularExpression(QStringLiteral("^summary\t")));
        // The own track comes on top of the bound; the tracks from the file fill it exactly.
        QCOMPARE(summaries.size(), 1 + Headless::MaxTracksPerRun);
        QVERIFY(summaries.at(0).startsWith(QStringLiteral("summary\t%1,1001\tfetched ").arg(kCid)));
        QVERIFY2(summaries.at(1).startsWith(QStringLiteral("summary\t%1,5001\tfetched ").arg(partner)),
                 qPrintable(summaries.at(1)));
        QVERIFY(!summaries.at(1).contains(QStringLiteral("fetched 0")));
        // The partner stands four times in the file and has one summary.
        QCOMPARE(summaries.filter(partner).size(), 1);
        // The partner takes one of the places, which leaves MaxTracksPerRun - 1 for unknown
        // customers. A refused track uses up its place too; otherwise a long file of bad ids would
        // mean a database question for every line.
        QCOMPARE(summaries.filter(QStringLiteral("not fetched (exit 2)")).size(), Headless::MaxTracksPerRun - 1);
        // Always 6: there are Max + 5 unknown customers and Max - 1 of them were tried. The
        // partner's last line lies beyond the bound but is not counted, being a repeat.
        const QString left = QStringLiteral("%1 more track(s) of the track file left for later")
                                 .arg(unknown - (Headless::MaxTracksPerRun - 1));
        QVERIFY2(r.err.contains(left), qPrintable(r.err.left(2000)));
        QVERIFY(TestFiles::read(home.path(QStringLiteral("Lumi2varaLog.txt"))).contains(left.toLatin1()));

        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The log has one command word per line, and count() compares whole lines, so the number
        // of "PASS" lines is the number of logons.
        const QList<QByteArray> verbs = f.readAll().split('\n');
        QCOMPARE(verbs.count("PASS"), 1); // the own track and the partner's on one logon
        // Ids the database did not accept reach neither the disk nor the server.
        QCOMPARE(QDir(home.path()).entryList({QStringLiteral("*9000*")}, QDir::AllEntries), QStringList());
        counting.stop();
    }

    // Each row names a publication and some of the lines --explain must print for it; further
    // lines in the output do no harm.
    void explain_data()
    {
        QTest::addColumn<QString>("name1");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("every store of the country")
            << QStringLiteral("Veckoblad")
            << QStringList{QStringLiteral("5 Name1\tveckoblad"), QStringLiteral("mask 4\t!_!_!_0046_*_.pdf"),
                           QStringLiteral("listed\tyes"),
                           QStringLiteral("track\t10001-20002-30003;Standard Spår;1001"),
                           QStringLiteral("tab\tcurrent")};
        // Taken up through a store group and not through the mask for the whole country. The group
        // is "Kedja", while the mask made from it is in lower case.
        QTest::newRow("group") << QStringLiteral("Medlemsvecka")
                               << QStringList{QStringLiteral("mask group Kedja\tkedja_*_0046_*_.pdf"),
                                              QStringLiteral("tab\tended")};
        // Both values are in the message, so a user can see from the line alone why the file is
        // not taken.
        QTest::newRow("other country")
            << QStringLiteral("Ukeblad")
            << QStringList{QStringLiteral(
                   "mask\tnone: field 4 (country) is \"0047\", the store's country is \"0046\"")};
        QTest::newRow("other store")
            << QStringLiteral("Hamnbrev")
            << QStringList{
                   QStringLiteral("mask\tnone: field 1 \"1002\" is neither \"!\", the store id \"1001\" nor "
                                  "a group of the store (Kedja, Sommar)")};
        // A file can pass the mask and still not be listed: its customer id differs from the
        // installation's. It belongs to a track instead, and that line comes from the track file.
        QTest::newRow("other customer")
            << QStringLiteral("Gastblad")
            << QStringList{QStringLiteral("mask 4\t!_!_!_0046_*_.pdf"),
                           QStringLiteral("listed\tno: field 8 \"20001-30002-40003\" is not the customer id "
                                          "\"10001-20002-30003\" (letter case counts)"),
                           QStringLiteral("track\t20001-30002-40003;Nordisk Partner AB;5001")};
        QTest::newRow("upcoming") << QStringLiteral("Sommarrea")
                                  << QStringList{QStringLiteral("tab\tupcoming")};
    }
    void explain()
    {
        QFETCH(QString, name1);
        QFETCH(QStringList, lines);
        Home home(m_sb);
        // The track file as the last sync left it.
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("reg_") + kCid));
        // Copied straight from the server tree, so --explain has the track names without a --sync
        // and with no publication in the folder.
        const QString trackFile = QStringLiteral("reg_%1/AddTrack_%1_1001.txt").arg(kCid);
        QVERIFY(QFile::copy(m_sb.ftpRoot() + QStringLiteral("/%1/0046/reg/AddTrack_%1_1001.txt").arg(kCid),
                            home.path(trackFile)));
        const QString file = serverName(name1);
        QVERIFY(!file.isEmpty());
        const Result r = runClient(home, {QStringLiteral("--explain"), file});
        QVERIFY2(r.rc == 0, qPrintable(r.err));
        QCOMPARE(r.out.first(), QStringLiteral("file\t") + file);
        // contains() on the list wants a whole line, equal to the last character; the order of the
        // lines does not matter.
        for (const QString &l : lines)
            QVERIFY2(r.out.contains(l), qPrintable(r.out.join(QLatin1Char('\n'))));
    }
};

// The test program needs a QApplication of its own, because sameAsWindow opens the main window in
// this process. Only the programs started by runClient() go without a display.
QTEST_MAIN(tst_Headless)
#include "tst_headless.moc"
