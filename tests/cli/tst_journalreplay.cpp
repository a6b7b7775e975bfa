// Prints made while the service was out of reach, against the sandbox's
// databases and FTP server: kept in the print journal with their marks
// pending, then sent exactly once, by the session and by `--sync` killed
// again and again in the middle of sending them.

#include "DelayingRelay.h"
#include "SandboxFixture.h"
#include "TestFiles.h"

#include "base/AppContext.h"
#include "base/LocalPaths.h"
#include "base/SettingsFile.h"
#include "session/PrintJournal.h"
#include "session/PrintMarks.h"
#include "session/PrintRecorder.h"
#include "session/SessionCore.h"
#include "store/PublicationName.h"
#include "store/ServerLayout.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

const QString kCid = QString::fromLatin1(SandboxFixture::CustomerId);
const QString kStore = QString::fromLatin1(SandboxFixture::StoreCentrum);

struct Run
{
    int rc = -1;
    bool killed = false;
    int killAfterMs = -1;  // after the journal's sending began
    int longestStepMs = 0; // between two of its steps (an entry, the marks)
    QStringList out;
    QString err;
};

} // namespace

class tst_JournalReplay : public QObject
{
    Q_OBJECT

private:
    SandboxFixture m_sb;
    std::unique_ptr<QTemporaryDir> m_home;

    QString home(const QString &name = QString()) const
    {
        return name.isEmpty() ? m_home->path() : m_home->filePath(name);
    }

    // The database port of the home's deployment file.
    bool setDatabasePort(int port) const
    {
        const QString file = home(QStringLiteral("Lumivara_Deploy.ini"));
        QString text = QString::fromUtf8(TestFiles::read(file));
        const int db = text.indexOf(QStringLiteral("[Database]"));
        const int at = text.indexOf(QStringLiteral("Port="), db);
        if (db < 0 || at < 0)
            return false;
        text.replace(at, text.indexOf(QLatin1Char('\n'), at) - at, QStringLiteral("Port=%1\r").arg(port));
        QFile f(file);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) > 0;
    }

    // The run's context as the command line reads it from the home.
    AppContext context() const
    {
        AppContext ctx;
        ctx.programFolder = home();
        ctx.deploy = Deployment::load(home());
        ctx.codec = AnsiCodec(ctx.deploy.codePage);
        ctx.state.settingsFilePath =
            LocalPaths::resolve(ctx.programFolder, QString::fromLatin1(SettingsFile::fileName));
        SettingsFile::applyDefaults(ctx);
        SettingsFile::readSettings(ctx);
        return ctx;
    }

    QString serverMarks() const
    {
        const AppContext ctx = context();
        return m_sb.ftpRoot() + ServerLayout::registerUploadFolder(ctx.state.publicationPath) +
               ServerLayout::printMarkFileName(ctx.state);
    }

    int rowsOf(const QString &publication)
    {
        return m_sb.db()
            .value(TestDatabase::Store,
                   QStringLiteral("SELECT COUNT(*) FROM Lumivara_AddPrint WHERE AP_CID = :cid AND "
                                  "AP_StoreId = :store AND AP_AddName = :name"),
                   {{QStringLiteral("cid"), kCid},
                    {QStringLiteral("store"), kStore},
                    {QStringLiteral("name"), publication}})
            .toInt();
    }
    int allRows()
    {
        return m_sb.db()
            .value(TestDatabase::Store, QStringLiteral("SELECT COUNT(*) FROM Lumivara_AddPrint"))
            .toInt();
    }
    int marksOf(const QString &file) const
    {
        const AppContext ctx = context();
        return int(PrintMarks::readLines(serverMarks(), ctx.codec).count(file));
    }
    QVector<PrintJournal::Entry> journal() const
    {
        return PrintJournal(context().state.dataFolder).read().entries;
    }

    // The client with the home; kill: after the journal's sending begins,
    // killed (SIGKILL) within killWindowMs, at a point chosen at random.
    Run client(const QStringList &args, int killWindowMs = -1, const std::function<void()> &sending = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("lumivara.printjournal.debug=true"));
        p.setProcessEnvironment(env);
        Run r;
        QString err;
        QTimer killer;
        killer.setSingleShot(true);
        QObject::connect(&killer, &QTimer::timeout, &p, [&] {
            if (p.state() == QProcess::Running) {
                r.killed = true;
                p.kill();
            }
        });
        QElapsedTimer since; // the sending's latest step
        int seen = 0;        // its steps so far
        QObject::connect(&p, &QProcess::readyReadStandardError, &p, [&] {
            err += QString::fromUtf8(p.readAllStandardError());
            const int steps = int(err.count(QLatin1String("print journal: sending")));
            if (steps > seen && seen > 0)
                r.longestStepMs = qMax(r.longestStepMs, int(since.restart()));
            if (steps > 0 && seen == 0) {
                since.start();
                if (killWindowMs >= 0) {
                    r.killAfterMs = QRandomGenerator::global()->bounded(killWindowMs + 1);
                    if (sending)
                        sending();
                    killer.start(r.killAfterMs);
                }
            }
            seen = steps;
        });
        QSignalSpy finished(&p, &QProcess::finished);
        p.start(QStringLiteral(LMV_CLIENT_PATH), QStringList{QStringLiteral("--home"), home()} + args);
        p.closeWriteChannel();
        if (!finished.wait(180000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        err += QString::fromUtf8(p.readAllStandardError());
        r.rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        r.out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        r.err = err;
        return r;
    }

    // Three publications of the store, printed while neither the database
    // nor the FTP server can be reached: each kept in the journal, its mark
    // pending. Returns the printed files and their list names.
    bool printOffline(QStringList *files, QStringList *names)
    {
        // The store's details as the last sign-in left them.
        const AppContext signedIn = [this] {
            SessionCore online(context(), nullptr, nullptr);
            online.verify();
            return online.ctx;
        }();
        if (signedIn.state.storeName.isEmpty())
            return false;
        AppContext offline = signedIn;
        offline.deploy.dbPort = 1; // nothing listens on either
        offline.deploy.ftpPort = QStringLiteral("1");
        offline.state.ftpPort = QStringLiteral("1");
        SessionCore core(offline, nullptr, nullptr);

        // The store's own publications that the server's marks do not name
        // yet, so that each mark counts.
        QStringList local;
        for (const QString &file :
             ServerLayout::publicationFiles(ServerLayout::publicationFolder(offline.state))) {
            if (PublicationName::parse(file).CId == kCid && marksOf(file) == 0)
                local << file;
        }
        if (local.size() < 3)
            return false;
        const QDateTime at(m_sb.today(), QTime(7, 12, 0));
        for (int i = 0; i < 3; ++i) {
            PrintRecord print;
            print.printedFile = local.at(i);
            print.addName = PublicationName::parse(local.at(i)).Name1;
            print.pageCount = 2;
            print.printDate = at.addSecs(i).addMSecs(250);
            if (core.recorder().record(print).record != PrintOutcome::Record::Journaled)
                return false;
            *files << print.printedFile;
            *names << print.addName;
        }
        return true;
    }

private slots:
    void initTestCase() { QVERIFY2(m_sb.start(QStringLiteral("journal")), qPrintable(m_sb.errorString())); }

    // A home that has fetched once: the publications and the marks on disk.
    void init()
    {
        QVERIFY(m_sb.resetTree());
        QVERIFY(m_sb.db().exec(TestDatabase::Store, QStringLiteral("DELETE FROM Lumivara_AddPrint")));
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_sb.writeDeploymentFile(home()));
        WRITE_FILE(home(QStringLiteral("Lumivara_Store.ini")),
                   QStringLiteral("[main]\r\nCid=%1\r\nStoreId=%2\r\nFtpPath_Text=/%1/0046/\r\n")
                       .arg(kCid, kStore)
                       .toLatin1());
        const Run first = client({QStringLiteral("--sync")});
        QVERIFY2(first.rc == 0, qPrintable(first.err));
    }

    // Three journaled prints, the service back: the session's first contact
    // sends them: three rows, three marks, the journal empty. --journal
    // lists them while they wait.
    void sentOnce()
    {
        QStringList files, names;
        QVERIFY(printOffline(&files, &names));
        QCOMPARE(journal().size(), 3);
        QCOMPARE(allRows(), 0);
        for (const QString &f : files)
            QCOMPARE(marksOf(f), 0);

        const Run listed = client({QStringLiteral("--journal")});
        QCOMPARE(listed.rc, 0);
        QCOMPARE(listed.out.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(listed.out.at(i).contains(names.at(i)) && listed.out.at(i).contains(files.at(i)),
                     qPrintable(listed.out.at(i)));
            QVERIFY(listed.out.at(i).contains(QStringLiteral("07:12:0%1").arg(i)));
        }

        SessionCore core(context(), nullptr, nullptr);
        core.verify();
        const SessionCore::JournalSent sent = core.sendJournal();
        QVERIFY2(sent.failure.isEmpty(), qPrintable(sent.failure));
        QCOMPARE(sent.waiting, 3);
        QCOMPARE(sent.sent, 3);
        QCOMPARE(sent.left, 0);
        QCOMPARE(allRows(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(rowsOf(names.at(i)), 1);
            QCOMPARE(marksOf(files.at(i)), 1);
        }
        QVERIFY(journal().isEmpty());
        QVERIFY(core.marks.pending().isEmpty());
        // Nothing left: a second sending does nothing.
        QCOMPARE(core.sendJournal().sent, 0);
        QCOMPARE(allRows(), 3);

        const Run empty = client({QStringLiteral("--journal")});
        QCOMPARE(empty.rc, 0);
        QVERIFY(empty.out.isEmpty());
    }

    // A journal with a damaged line: --journal lists what it can read and
    // says the rest, exit 1; nothing is sent twice or lost by --sync.
    void damagedJournalListed()
    {
        QStringList files, names;
        QVERIFY(printOffline(&files, &names));
        const QString path = PrintJournal(context().state.dataFolder).path();
        QFile f(path);
        QVERIFY(f.open(QIODevice::Append));
        f.write("{\"customer\":\"10001-20002-30003\",\"store\":\"10");
        f.close();
        const Run listed = client({QStringLiteral("--journal")});
        QCOMPARE(listed.rc, 1);
        QCOMPARE(listed.out.size(), 3);
        QVERIFY2(listed.err.contains(QLatin1String("1 line(s) of the print journal")),
                 qPrintable(listed.err));

        const Run synced = client({QStringLiteral("--sync")});
        QVERIFY2(synced.rc == 0, qPrintable(synced.err));
        QVERIFY(synced.out.contains(QStringLiteral("journal\tsent 3\tleft 0")));
        QCOMPARE(allRows(), 3);
        QVERIFY(journal().isEmpty());
        // The damaged file is kept for whoever looks after the installation.
        const QStringList kept =
            QDir(QFileInfo(path).absolutePath())
                .entryList({QStringLiteral("print-journal.txt.unreadable-*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
    }

    // --sync killed (SIGKILL) at random points while it sends the journal,
    // up to 20 times (until the journal is sent), each time started again,
    // then once to the end: still
    // exactly three rows and three marks, and the journal empty. The
    // database answers slowly (a relay holds back its replies), so the
    // kills land between a statement and its answer, between the insert and
    // the journal's note of it, and in the marks' upload.
    void killedWhileSending()
    {
        QStringList files, names;
        QVERIFY(printOffline(&files, &names));
        DelayingRelay relay(m_sb.db().host(), quint16(m_sb.db().port()));
        QVERIFY2(relay.start(), qPrintable(relay.errorString()));
        QVERIFY(setDatabasePort(relay.port()));
        static constexpr int delayMs = 100;

        // Each run is killed within about the time of one step (an entry's
        // look-up and insert, or the marks) after the sending began, as long
        // as the steps of the runs so far took: a run gets at most about one
        // step further than the one before.
        int stepMs = 4 * delayMs;
        int killed = 0;
        for (int run = 1; killed < 20 && !journal().isEmpty(); ++run) {
            // Slow only while the journal is sent: the sign-in before it goes at full speed.
            relay.setDelay(0);
            const Run r =
                client({QStringLiteral("--sync")}, stepMs * 3 / 2, [&relay] { relay.setDelay(delayMs); });
            stepMs = qMax(stepMs, r.longestStepMs);
            QVERIFY2(r.killed || r.rc == 0, qPrintable(QStringLiteral("rc %1: %2").arg(r.rc).arg(r.err)));
            killed += r.killed;
            int noted = 0, left = 0;
            for (const PrintJournal::Entry &e : journal()) {
                ++left;
                noted += e.rowSent;
            }
            qInfo("run %d: %s %d ms into the sending (steps up to %d ms); then %d rows, %d entries left (%d "
                  "noted as sent)",
                  run, r.killed ? "killed" : "not killed", r.killAfterMs, stepMs, allRows(), left, noted);
            for (int k = 0; k < 3; ++k) {
                QVERIFY2(rowsOf(names.at(k)) <= 1, qPrintable(names.at(k)));
                QVERIFY2(marksOf(files.at(k)) <= 1, qPrintable(files.at(k)));
            }
        }
        qInfo("%d runs were killed while sending the journal", killed);
        QVERIFY(killed > 0);

        const Run last = client({QStringLiteral("--sync")});
        QVERIFY2(last.rc == 0, qPrintable(last.err));
        QCOMPARE(allRows(), 3);
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(rowsOf(names.at(k)), 1);
            QCOMPARE(marksOf(files.at(k)), 1);
        }
        QVERIFY(journal().isEmpty());
        QVERIFY(!QFile::exists(PrintJournal(context().state.dataFolder).path()));
    }
};

QTEST_GUILESS_MAIN(tst_JournalReplay)
#include "tst_journalreplay.moc"
