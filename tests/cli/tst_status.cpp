// The admin's view: the health report (its verdict for each state of the
// fetch record, the counts it reads from the disk, the JSON form's schema and
// --status's exit code) and the support bundle (every entry of the archive
// read back: no password anywhere, the files it must hold).

#include "base/AppContext.h"
#include "base/Clock.h"
#include "base/PollTiming.h"
#include "base/SettingsFile.h"
#include "cli/Headless.h"
#include "session/FetchRecord.h"
#include "session/HealthReport.h"
#include "session/SupportBundle.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <archive.h>
#include <archive_entry.h>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// Goes into the settings, the Pdf_ and reg_ folder names and the publication file names, so all of
// them must carry the same value for the counts in health() to come out.
const QString kCid = QStringLiteral("10001-20002-30003");
// The name of the pending mark file in create() spells this number out as p_1001_, so a change
// here has to be made there too.
const QString kStore = QStringLiteral("1001");
// Every password the installation's files hold; none may leave in a bundle.
const QStringList kSecrets = {QStringLiteral("ftp-in-settings-77"), QStringLiteral("deploy-ftp-88"),
                              QStringLiteral("db-secret-99"), QStringLiteral("update-secret-66")};

// Creates the folders above the file first, so callers can name a path in a folder that does not
// exist yet. An existing file is replaced. False when the file cannot be opened or is not taken in
// full, which ends the && chain in create().
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// An installation's program folder: settings, deployment, logs, publications, a pending mark.
struct Installation
{
    // Removed from the disk with everything in it when the Installation goes out of scope, so a
    // path taken from it is good only as long as the object lives.
    QTemporaryDir home;
    QString path(const QString &name) const { return home.path() + QLatin1Char('/') + name; }

    // Writes the whole folder and stops with false at the first file that fails. The interval
    // becomes PDFTimer. With installed false only the Cid, StoreId and FtpPath_Text lines are left
    // out; the publications and the pending mark are still written under kCid.
    bool create(const QString &interval = QStringLiteral("15"), bool installed = true)
    {
        QByteArray settings = "[main]\r\nLogfile=True\r\nPDFTimer=" + interval.toLatin1() +
                              "\r\nFtpPassword_Text=ftp-in-settings-77\r\n";
        if (installed)
            settings += "Cid=" + kCid.toLatin1() + "\r\nStoreId=" + kStore.toLatin1() + "\r\nFtpPath_Text=/" +
                        kCid.toLatin1() + "/0046/\r\n";
        // The three password lines are spelled differently on purpose of the checks in
        // bundleHoldsNoPassword(): one plain, one with blanks around the equals sign, one in lower
        // case. Changing a spelling changes the counts expected there.
        const QByteArray deploy = "[Ftp]\nHost=127.0.0.1\nUsername=lmv\nPassword=deploy-ftp-88\n"
                                  "[Database]\nHost=127.0.0.1\nUsername=lmv\nPassword = db-secret-99\n"
                                  "[Update]\nHost=127.0.0.1\npassword=update-secret-66\nPublicKey=abcdef\n";
        // The dates in the file names are set against 15 December 2025, the day health() fixes:
        // snart starts on the 20th (upcoming), nu runs 1 to 31 and nu2 10 to 16 December (both
        // current), slut ended on 30 November. The fifth file, annan, would be current too but
        // carries customer 99999, so it must not be counted.
        const QString pdf = QStringLiteral("Pdf_") + kCid + QLatin1Char('/');
        return writeFile(path(QStringLiteral("Lumivara_Store.ini")), settings) &&
               writeFile(path(QStringLiteral("Lumivara_Deploy.ini")), deploy) &&
               // An old log that caught a password: the bundle must not carry it.
               writeFile(path(QStringLiteral("Lumi2varaLog.txt")),
                         "USER lmv\r\nPASS deploy-ftp-88\r\nFTP Completed\r\n") &&
               writeFile(path(QStringLiteral("WUPDATE.LOG")), "2025-12-01 10:00:00 no update\n") &&
               writeFile(path(pdf + QStringLiteral("!_!_!_0046_snart_20251220_20251231_") + kCid +
                              QStringLiteral("_standard_.pdf")),
                         "%PDF-1.4\n") &&
               writeFile(path(pdf + QStringLiteral("!_!_!_0046_nu_20251201_20251231_") + kCid +
                              QStringLiteral("_standard_.pdf")),
                         "%PDF-1.4\n") &&
               writeFile(path(pdf + QStringLiteral("!_!_!_0046_nu2_20251210_20251216_") + kCid +
                              QStringLiteral("_standard_.pdf")),
                         "%PDF-1.4\n") &&
               writeFile(path(pdf + QStringLiteral("!_!_!_0046_slut_20251101_20251130_") + kCid +
                              QStringLiteral("_standard_.pdf")),
                         "%PDF-1.4\n") &&
               writeFile(path(pdf + QStringLiteral("!_!_!_0046_annan_20251201_20251231_99999_standard_.pdf")),
                         "%PDF-1.4\n") &&
               writeFile(path(QStringLiteral("reg_") + kCid + QStringLiteral("/p_1001_") + kCid +
                              QStringLiteral(".pending")),
                         "1\tnu.pdf\n2\tslut.pdf\n");
    }

    // The context gets the caller's clock by pointer, so the clock must outlive it; the tests
    // declare the clock first.
    AppContext context(Clock *clock) const
    {
        AppContext ctx;
        ctx.programFolder = home.path();
        ctx.deploy = Deployment::load(home.path());
        ctx.state.settingsFilePath = path(QStringLiteral("Lumivara_Store.ini"));
        ctx.clock = clock;
        // Defaults go in before the settings are read, so that a value from the file replaces its
        // default and not the other way round.
        SettingsFile::applyDefaults(ctx);
        SettingsFile::readSettings(ctx);
        return ctx;
    }

    // Runs the command line; its exit code, what it printed.
    int run(const QStringList &args, QByteArray *out)
    {
        // The command line runs inside the test process and writes to these two temporary files
        // instead of the real stdout and stderr. No clock is passed in, so tests that come through
        // here date their records from the current time, not from a fixed day.
        FILE *o = std::tmpfile();
        FILE *e = std::tmpfile();
        const int rc = Headless::run(args, home.path(), QString(), o, e);
        for (FILE *f : {o, e}) {
            // The position stands at the end of what was written, and C requires a repositioning
            // between writing to a stream and reading from it.
            std::rewind(f);
            QByteArray text;
            char buffer[4096];
            size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
                text.append(buffer, qsizetype(n));
            // Only stdout reaches the caller, and it replaces what *out held, so one buffer can
            // serve several runs. Text on stderr is just logged, to help explain a failed test.
            if (f == o)
                *out = text;
            else if (!text.isEmpty())
                qInfo("stderr: %s", text.constData());
            // Closing a tmpfile() stream also deletes its file.
            std::fclose(f);
        }
        return rc;
    }
};

// Every entry of a zip archive, by name.
std::map<QString, QByteArray> readArchive(const QString &path, QString *error)
{
    std::map<QString, QByteArray> out;
    // The deleter frees the reader on every way out, the early return included.
    std::unique_ptr<struct archive, int (*)(struct archive *)> a(archive_read_new(), archive_read_free);
    // Zip is the only format enabled, so a bundle in another archive format is reported as an
    // error and not quietly read.
    archive_read_support_format_zip(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(path).constData(), 1 << 16) != ARCHIVE_OK) {
        *error = QString::fromLocal8Bit(archive_error_string(a.get()));
        return out;
    }
    struct archive_entry *entry = nullptr;
    int r;
    // Any result but ARCHIVE_OK ends the loop, warnings too; the check below then tells the normal
    // end (ARCHIVE_EOF) from the rest. *error is not touched on success, so the caller must pass
    // in an empty string.
    while ((r = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK) {
        QByteArray bytes;
        char buffer[8192];
        la_ssize_t n;
        while ((n = archive_read_data(a.get(), buffer, sizeof buffer)) > 0)
            bytes.append(buffer, qsizetype(n));
        // Zero is the end of the entry's data, a negative count a read error. The bytes read so
        // far are still stored, so the map may be trusted only when *error stayed empty.
        if (n < 0)
            *error = QString::fromLocal8Bit(archive_error_string(a.get()));
        // The name is copied here because libarchive reuses the entry object for the next header.
        // A second entry of the same name would replace the first.
        out[QString::fromUtf8(archive_entry_pathname(entry))] = bytes;
    }
    if (r != ARCHIVE_EOF)
        *error = QString::fromLocal8Bit(archive_error_string(a.get()));
    return out;
}

} // namespace

// Each test that needs files builds its own Installation in a fresh temporary folder, so the tests
// share no state and do not depend on their order. The slots ending in _data supply the rows for
// the slot of the same name.
class tst_Status : public QObject
{
    Q_OBJECT

private slots:
    // The verdict for each state of the fetch record, at 2025-12-15 12:00 UTC.
    void health_data()
    {
        // The column names and types must match the QFETCH lines in health(), and each row must
        // stream its values in this order.
        QTest::addColumn<QString>("interval");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<int>("minutesAgo"); // of the last cycle; -1: none
        QTest::addColumn<bool>("reached");
        QTest::addColumn<int>("failed");
        QTest::addColumn<int>("health");
        QTest::newRow("succeeded 10 min ago")
            << "15" << true << 10 << true << 0 << int(HealthReport::Healthy);
        // With an interval of 15 minutes, this row and the next enclose the limit for a stale
        // record: 29 minutes is still healthy, 31 is not, so it lies around two intervals.
        QTest::newRow("succeeded 29 min ago")
            << "15" << true << 29 << true << 0 << int(HealthReport::Healthy);
        QTest::newRow("succeeded 31 min ago") << "15" << true << 31 << true << 0 << int(HealthReport::Stale);
        QTest::newRow("no cycle yet") << "15" << true << -1 << true << 0 << int(HealthReport::Stale);
        // health() passes succeeded as failed == 0, so this record says not reached but succeeded.
        // The missing contact must decide the verdict.
        QTest::newRow("server not reached")
            << "15" << true << 5 << false << 0 << int(HealthReport::Unreachable);
        QTest::newRow("a transfer failed") << "15" << true << 5 << true << 1 << int(HealthReport::LastFailed);
        // An interval of 0 means no planned fetches, so an age of 4000 minutes, over two and a
        // half days, does not make the record stale.
        QTest::newRow("on demand only, days ago")
            << "0" << true << 4000 << true << 0 << int(HealthReport::Healthy);
        // A good cycle five minutes ago does not help: the missing identity outweighs the record.
        QTest::newRow("not installed") << "15" << false << 5 << true << 0 << int(HealthReport::NotInstalled);
    }
    void health()
    {
        QFETCH(QString, interval);
        QFETCH(bool, installed);
        QFETCH(int, minutesAgo);
        QFETCH(bool, reached);
        QFETCH(int, failed);
        QFETCH(int, health);
        Installation inst;
        QVERIFY(inst.create(interval, installed));
        // Fixed so that both the record's age and the dates in the publication names give the same
        // verdict on whatever day the test runs.
        FixedClock clock(QDateTime(QDate(2025, 12, 15), QTime(12, 0), Qt::UTC));
        const AppContext ctx = inst.context(&clock);
        // For -1 no record is saved at all, which is how a home without any fetch looks. For 31
        // the cycle is dated 11:29, against a clock at 12:00.
        if (minutesAgo >= 0) {
            FetchRecord record;
            record.add(clock.now().addSecs(-60 * minutesAgo), QStringLiteral("timer"), reached, failed == 0,
                       2, 0, failed, failed ? QStringLiteral("550 gone") : QString());
            // Must be on the disk before collect() below, which is handed only the context and not
            // the record.
            QVERIFY(record.save(ctx.state.dataFolder));
        }
        const HealthReport r = HealthReport::collect(ctx);
        QCOMPARE(int(r.health), health);
        // The enum's numbers double as the exit codes, so renumbering HealthReport's values
        // changes what --status returns.
        QCOMPARE(r.json().value(QLatin1String("exitCode")).toInt(), health);
        // Without a customer id in the settings the counts below have no customer to belong to.
        if (!installed)
            return;
        // Read from the disk: the customer's publications per tab (another
        // customer's file not counted) and the two pending marks.
        QCOMPARE(r.upcoming, 1);
        QCOMPARE(r.current, 2);
        QCOMPARE(r.ended, 1);
        QCOMPARE(r.pendingMarks, 2);
        QCOMPARE(r.pendingJournal, 0);
        QVERIFY(r.logFileBytes > 0);
        // The next planned fetch: after now, within the back-off's reach.
        if (interval != QLatin1String("0")) {
            QVERIFY(r.nextPlanned > clock.now());
            // The 15 is the interval of the rows that get here, in minutes: 15 * 60 = 900 seconds,
            // times the largest back-off factor. A row with another non-zero interval would need
            // this bound to follow it.
            QVERIFY(r.nextPlanned <= clock.now().addSecs(15 * 60 * PollTiming::MaxBackOffIntervals));
        } else {
            QVERIFY(!r.nextPlanned.isValid());
        }
    }

    // --status --json: one object of exactly the documented keys and types,
    // and the exit code its health names.
    void statusJsonSchema()
    {
        Installation inst;
        QVERIFY(inst.create());
        FetchRecord record;
        // Two minutes old by the real clock, well inside the 15-minute interval. Without this
        // record the verdict would be stale and the run below would not return 0.
        record.add(QDateTime::currentDateTimeUtc().addSecs(-120), QStringLiteral("manual"), true, true, 3, 1,
                   0, QString());
        QVERIFY(record.save(inst.home.path()));
        QByteArray out;
        QCOMPARE(inst.run({QStringLiteral("--status"), QStringLiteral("--json")}, &out), 0);
        QJsonParseError error;
        // fromJson() rejects anything after the document, so this also proves that stdout holds
        // nothing but the one object.
        const QJsonDocument doc = QJsonDocument::fromJson(out, &error);
        QVERIFY2(error.error == QJsonParseError::NoError,
                 qPrintable(error.errorString() + QLatin1Char(' ') + out));
        QVERIFY(doc.isObject());
        const QJsonObject o = doc.object();
        using T = QJsonValue::Type;
        // Null is allowed only for values that may not exist yet, such as the last cycle before
        // the first fetch. A key added to the report has to be added here as well.
        const std::map<QString, QList<T>> schema = {
            {"schema", {T::Double}},
            {"health", {T::String}},
            {"exitCode", {T::Double}},
            {"checkedAt", {T::String}},
            {"program", {T::Object}},
            {"identity", {T::Object}},
            {"settingsFile", {T::String}},
            {"dataFolder", {T::String}},
            {"fetchIntervalMinutes", {T::Double}},
            {"lastCycle", {T::Object, T::Null}},
            {"lastSuccess", {T::String, T::Null}},
            {"failuresInRow", {T::Double}},
            {"nextPlannedFetch", {T::String, T::Null}},
            {"publications", {T::Object}},
            {"pendingMarks", {T::Double}},
            {"pendingJournal", {T::Double}},
            {"freeDiskBytes", {T::Double}},
            {"logFileBytes", {T::Double}},
        };
        // The equal count and the loop below together demand exactly these keys: a missing key
        // yields the type Undefined, which no list contains, and an extra one breaks the count.
        QCOMPARE(o.keys().size(), int(schema.size()));
        for (const auto &[key, types] : schema)
            QVERIFY2(types.contains(o.value(key).type()), qPrintable(key));
        QCOMPARE(o.value(QLatin1String("schema")).toInt(), HealthReport::SchemaVersion);
        QCOMPARE(o.value(QLatin1String("health")).toString(), QStringLiteral("ok"));
        QCOMPARE(o.value(QLatin1String("identity")).toObject().value(QLatin1String("customerId")).toString(),
                 kCid);
        QCOMPARE(o.value(QLatin1String("identity")).toObject().value(QLatin1String("storeId")).toString(),
                 kStore);
        // The schema lets this be null, but a cycle was saved above. A null would turn into an
        // empty object here and fail the checks that follow.
        const QJsonObject cycle = o.value(QLatin1String("lastCycle")).toObject();
        for (const char *key : {"time", "kind", "failure"})
            QVERIFY2(cycle.value(QLatin1String(key)).isString(), key);
        for (const char *key : {"reachedServer", "succeeded"})
            QVERIFY2(cycle.value(QLatin1String(key)).isBool(), key);
        for (const char *key : {"fetched", "removed", "failedTransfers"})
            QVERIFY2(cycle.value(QLatin1String(key)).isDouble(), key);
        QCOMPARE(cycle.value(QLatin1String("fetched")).toInt(), 3);
        for (const char *key : {"upcoming", "current", "ended"})
            QVERIFY2(o.value(QLatin1String("publications")).toObject().value(QLatin1String(key)).isDouble(),
                     key);
        for (const char *key : {"name", "version", "commit"})
            QVERIFY2(o.value(QLatin1String("program")).toObject().value(QLatin1String(key)).isString(), key);
        QVERIFY(QDateTime::fromString(o.value(QLatin1String("nextPlannedFetch")).toString(), Qt::ISODate)
                    .isValid());
        QVERIFY(o.value(QLatin1String("freeDiskBytes")).toDouble() > 0);

        // A failed cycle after it: the exit code says so, the text form too,
        // and the log file the report reads is left as it was.
        record.add(QDateTime::currentDateTimeUtc(), QStringLiteral("timer"), false, false, 0, 0, 0,
                   QStringLiteral("no answer"));
        // The same record now holds the success and, after it, the failure. The recent success
        // must not hide that the latest cycle did not reach the server.
        QVERIFY(record.save(inst.home.path()));
        QCOMPARE(inst.run({QStringLiteral("--status")}, &out), int(HealthReport::Unreachable));
        QVERIFY(out.startsWith("health\tunreachable (exit 3)\n"));
        QVERIFY(out.contains("last failure\tno answer\n"));
        QFile log(inst.path(QStringLiteral("Lumi2varaLog.txt")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("FTP Completed"));
    }

    void redactIni_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("out");
        // Only the value changes: the section, the other keys and the CRLF line ends must come
        // back byte for byte.
        QTest::newRow("deployment") << QByteArray("[Ftp]\r\nUsername=lmv\r\nPassword=abc\r\n")
                                    << QByteArray("[Ftp]\r\nUsername=lmv\r\nPassword=****\r\n");
        // The key is matched in any letter case and with blanks around it. The mask covers
        // everything after the first equals sign, so the blank behind it and the later signs in
        // a=b=c go too.
        QTest::newRow("letter case and blanks")
            << QByteArray(" password = a=b=c\n") << QByteArray(" password =****\n");
        QTest::newRow("settings") << QByteArray("FtpPassword_Text=x\nFtpHost_Text=h\n")
                                  << QByteArray("FtpPassword_Text=****\nFtpHost_Text=h\n");
        QTest::newRow("other secrets") << QByteArray("Pwd=1\nSecret=2\nStorePassword=3\n")
                                       << QByteArray("Pwd=****\nSecret=****\nStorePassword=****\n");
        QTest::newRow("a public key stays") << QByteArray("PublicKey=abc\n") << QByteArray("PublicKey=abc\n");
        // An empty value is masked like a set one, so the output does not show whether a password
        // was there.
        QTest::newRow("no value") << QByteArray("Password=\n") << QByteArray("Password=****\n");
    }
    void redactIni()
    {
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, out);
        QCOMPARE(SupportBundle::redactIni(in), out);
    }

    // --support-bundle: every entry of the archive read; no password in any.
    void bundleHoldsNoPassword()
    {
        Installation inst;
        QVERIFY(inst.create());
        const QString file = inst.path(QStringLiteral("bundle.zip"));
        QByteArray out;
        // create() leaves no fetch record, which --status would call stale; the 0 here stands for
        // a bundle written, not for good health.
        QCOMPARE(inst.run({QStringLiteral("--support-bundle"), file}, &out), 0);
        QVERIFY(out.startsWith("written\t"));
        QString error;
        const std::map<QString, QByteArray> entries = readArchive(file, &error);
        // Checked before the contents, since an archive read only in part could pass the search
        // for passwords by lacking the entry that holds one.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        for (const char *name : {"status.txt", "status.json", "versions.txt", "Lumivara_Store.ini",
                                 "Lumivara_Deploy.ini", "Lumi2varaLog.txt", "WUPDATE.LOG", "data-folder.txt"})
            QVERIFY2(entries.count(QString::fromLatin1(name)), name);
        // Goes through whatever entries the archive has, not just the names listed above, so a
        // file added to the bundle later is searched as well.
        for (const auto &[name, bytes] : entries) {
            for (const QString &secret : kSecrets)
                QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(name + QLatin1String(": ") + secret));
        }
        QVERIFY(entries.at(QStringLiteral("Lumivara_Store.ini")).contains("FtpPassword_Text=****\r\n"));
        // The first letter is left out so that Password in [Ftp] and password in [Update] both
        // count, making 2. The [Database] line keeps its blank before the equals sign and is
        // counted on the next line.
        QCOMPARE(entries.at(QStringLiteral("Lumivara_Deploy.ini")).count("assword=****"), 2);
        QCOMPARE(entries.at(QStringLiteral("Lumivara_Deploy.ini")).count("Password =****"), 1);
        QVERIFY(entries.at(QStringLiteral("Lumi2varaLog.txt")).contains("PASS ****"));
        QVERIFY(entries.at(QStringLiteral("WUPDATE.LOG")).contains("no update"));
        QVERIFY(entries.at(QStringLiteral("data-folder.txt")).contains("_nu_20251201_20251231_"));
        QVERIFY(entries.at(QStringLiteral("versions.txt")).contains("libarchive"));
        QVERIFY(QJsonDocument::fromJson(entries.at(QStringLiteral("status.json"))).isObject());
    }

    // A bundle that cannot be written says why and leaves nothing behind.
    void bundleFailureIsSaid()
    {
        Installation inst;
        QVERIFY(inst.create());
        FixedClock clock(QDateTime::currentDateTime());
        const AppContext ctx = inst.context(&clock);
        const QString file = inst.path(QStringLiteral("no-such-folder/bundle.zip"));
        // Called directly and not through run(), which would give only the exit code and stdout,
        // so that the error text can be checked.
        const SupportBundle::Result r = SupportBundle::write(ctx, file);
        QVERIFY(!r.ok);
        // Only the fixed Swedish beginning is compared; the reason after it is left open.
        QVERIFY(r.error.startsWith(QStringLiteral("Supportpaketet kunde inte skapas: ")));
        QVERIFY(!QFileInfo::exists(file));
    }
};

// Starts a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(tst_Status)
#include "tst_status.moc"
