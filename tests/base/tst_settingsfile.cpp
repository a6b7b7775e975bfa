// The settings file: reading with defaults, the writers, encodings.

#include "base/AppContext.h"
#include "base/Deployment.h"
#include "base/IniFile.h"
#include "base/LmvError.h"
#include "base/SettingsFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Exercises the settings file from both ends: bytes put on disk by a test go through
// readSettings() into the context's state, and what the writers produce is compared byte for byte
// or read back. Where the line limit or the encodings are the subject, IniFile is also driven
// directly in memory. The tests share one temporary folder and one context. QtTest calls init()
// before each test and each data row; it resets the context and deletes the settings file, so no
// row sees another's settings.
class tst_SettingsFile : public QObject
{
    Q_OBJECT

private:
    // The folder lives as long as the test object, so a file left by one test is still there for
    // the next. init() deletes just the settings file; a test that creates another file here has
    // to remove it itself.
    QTemporaryDir m_dir;
    AppContext m_ctx;

    // Without the Text flag \r\n reaches the disk as given, and WriteOnly empties an existing file
    // first. The file closes when f goes out of scope, so the content is complete before the code
    // under test opens it.
    void write(const QByteArray &bytes)
    {
        QFile f(m_ctx.state.settingsFilePath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read() const
    {
        QFile f(m_ctx.state.settingsFilePath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void init()
    {
        // The new context has to come first: it would wipe the values assigned below.
        m_ctx = AppContext();
        m_ctx.programFolder = m_dir.path();
        m_ctx.deploy.ftpHost = QStringLiteral("deploy.host");
        m_ctx.deploy.ftpUsername = QStringLiteral("deployuser");
        m_ctx.deploy.ftpPassword = QStringLiteral("deploysecret");
        m_ctx.state.settingsFilePath = m_dir.filePath(QStringLiteral("Lumivara_Store.ini"));
        QFile::remove(m_ctx.state.settingsFilePath);
    }

    void missingFileChangesNothing()
    {
        m_ctx.state.customerId = QStringLiteral("keep");
        SettingsFile::readSettings(m_ctx);
        QCOMPARE(m_ctx.state.customerId, QStringLiteral("keep"));
        // The deployment's host is not taken over either. That fallback needs a settings file,
        // even one that names no host, as dialogCreatedFile() shows.
        QCOMPARE(m_ctx.state.ftpHost, QString());
        QVERIFY(m_ctx.state.ftpNoHost);
    }

    // A file of 120,000 sections (and a section of 120,000 keys; the file
    // within its bound of 4 MiB) reads as any other: sections and keys are
    // found through an index, not by a search for every header (which took
    // minutes).
    void manySectionsAndKeys()
    {
        QByteArray bytes;
        // Section i takes 10 bytes plus its digits and key i below takes 7 plus its digits,
        // together about 3.26 million bytes. Raising the counts much further would pass 4 MiB and
        // test the refusal instead.
        for (int i = 0; i < 120000; ++i)
            bytes += "[s" + QByteArray::number(i) + "]\r\nk=v\r\n";
        bytes += "[MAIN]\r\n";
        for (int i = 0; i < 120000; ++i)
            bytes += "key" + QByteArray::number(i) + "=x\r\n";
        // Repeats in another case and a reopened section: last must win over second, and [s7]
        // already holds k=v, so k=again must not replace it.
        bytes += "cid=last\r\nCId=second\r\n[s7]\r\nk=again\r\n";
        write(bytes);
        SettingsFile::readSettings(m_ctx);
        QCOMPARE(m_ctx.state.customerId, QStringLiteral("last")); // the first of a repeated key counts
        IniFile ini;
        QCOMPARE(ini.load(m_ctx.state.settingsFilePath), IniFile::LoadResult::Loaded);
        QCOMPARE(ini.value(QStringLiteral("S119999"), QStringLiteral("K")), QStringLiteral("v"));
        QCOMPARE(ini.value(QStringLiteral("s7"), QStringLiteral("k")), QStringLiteral("v"));
        QVERIFY(!ini.hasKey(QStringLiteral("s120000"), QStringLiteral("k")));
    }

    // A line longer than the bound is skipped, whatever it holds; the lines
    // around it read as ever. Keys under a header too long to read belong to
    // no section.
    void overlongLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("key");      // in [main]
        QTest::addColumn<QString>("expected"); // empty: no such key

        const QByteArray mb(1 << 20, 'x');
        const QByteArray head = "[main]\r\nA=1\r\n";
        QTest::newRow("1 MB value: the key before") << head + "B=" + mb + "\r\nC=3\r\n"
                                                    << "A"
                                                    << "1";
        QTest::newRow("1 MB value: its key") << head + "B=" + mb + "\r\nC=3\r\n"
                                             << "B"
                                             << "";
        QTest::newRow("1 MB value: the key after") << head + "B=" + mb + "\r\nC=3\r\n"
                                                   << "C"
                                                   << "3";
        // C follows a header that could not be read, so it must not land in [main], the last
        // section that could.
        QTest::newRow("1 MB header: the key after") << head + "[" + mb + "]\r\nC=3\r\n[MAIN]\r\nD=4\r\n"
                                                    << "C"
                                                    << "";
        // The same bytes: the next readable header ends the skipping, and [MAIN] continues the
        // section opened as [main].
        QTest::newRow("1 MB header: the section again") << head + "[" + mb + "]\r\nC=3\r\n[MAIN]\r\nD=4\r\n"
                                                        << "D"
                                                        << "4";
        // Leading blanks count towards the length: 65,536 of them plus B=2 go over the limit,
        // although the trimmed line has three characters.
        QTest::newRow("64 KB of blanks before a key") << head + QByteArray(65536, ' ') + "B=2\r\nC=3"
                                                      << "B"
                                                      << "";
        QTest::newRow("64 KB of blanks, the key after") << head + QByteArray(65536, ' ') + "B=2\r\nC=3"
                                                        << "C"
                                                        << "3";
        // B= takes two characters, so the line has exactly MaxLineLength and is still read; one
        // more v and it is dropped. Neither line has a newline, so the end of the data has to
        // finish it.
        const QByteArray atBound(IniFile::MaxLineLength - 2, 'v');
        QTest::newRow("value up to the bound")
            << head + "B=" + atBound << "B" << QString::fromLatin1(atBound);
        QTest::newRow("one over the bound") << head + "B=" + atBound + "v"
                                            << "B"
                                            << "";
    }
    void overlongLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        IniFile ini;
        ini.parse(bytes);
        // value() gives an empty string for a missing key, so hasKey() is what separates a skipped
        // line from a key with an empty value.
        QCOMPARE(ini.hasKey(QStringLiteral("main"), key), !expected.isEmpty());
        QCOMPARE(ini.value(QStringLiteral("main"), key), expected);
    }

    // What the writer writes reads back as it was set, in every encoding.
    void writeThenRead_data()
    {
        QTest::addColumn<int>("encoding");
        QTest::newRow("ANSI") << int(IniFile::Encoding::Ansi);
        QTest::newRow("UTF-8") << int(IniFile::Encoding::Utf8Bom);
        QTest::newRow("UTF-16 LE") << int(IniFile::Encoding::Utf16LeBom);
        QTest::newRow("UTF-16 BE") << int(IniFile::Encoding::Utf16BeBom);
    }
    void writeThenRead()
    {
        QFETCH(int, encoding);
        // Chosen for what could break the round trip. The third entry names the first in another
        // case and must replace it. The path holds = and ; inside the value. Å takes one byte in
        // ANSI but two in UTF-8. The last entry has brackets in its section name and an empty
        // value, so it is checked with hasKey() below.
        const QList<QStringList> entries = {
            {"main", "CId", "10001-20002-30003"},
            {"main", "Path", "C:\\Lumivara\\data=1;x"},
            {"Main", "cid", "replaced"},
            {"second", "Name", QStringLiteral("Åhus [torg]")},
            {"[odd]", "k", ""},
        };
        IniFile ini;
        ini.setEncoding(IniFile::Encoding(encoding));
        for (const QStringList &e : entries)
            ini.setValue(e[0], e[1], e[2]);
        IniFile back;
        back.parse(ini.serialise());
        QCOMPARE(int(back.encoding()), encoding);
        QCOMPARE(back.value("MAIN", "CID"), QStringLiteral("replaced"));
        QCOMPARE(back.value("main", "path"), QStringLiteral("C:\\Lumivara\\data=1;x"));
        QCOMPARE(back.value("second", "name"), QStringLiteral("Åhus [torg]"));
        QVERIFY(back.hasKey("[odd]", "k"));
        // Comparing the bytes covers the order and spelling of sections and keys too, not just
        // their values.
        QCOMPARE(back.serialise(), ini.serialise());
    }

    // The file as the installation dialog creates it: everything else defaults.
    void dialogCreatedFile()
    {
        write("[main]\r\nCId=10001-20002-30003\r\nStoreId=S1\r\nFtpPath_Text=/10001-20002-30003/SE/\r\n\r\n");
        SettingsFile::readSettings(m_ctx);
        const AppState &s = m_ctx.state;
        QCOMPARE(s.customerId, QStringLiteral("10001-20002-30003"));
        QCOMPARE(s.storeId, QStringLiteral("S1"));
        QCOMPARE(s.publicationPath, QStringLiteral("/10001-20002-30003/SE/"));
        QCOMPARE(s.ftpHost, QStringLiteral("deploy.host"));
        QCOMPARE(s.ftpUsername, QStringLiteral("deployuser"));
        QCOMPARE(s.ftpPassword, QStringLiteral("deploysecret"));
        QCOMPARE(s.dataFolder, m_dir.path() + QLatin1Char('/'));
        QCOMPARE(s.fetchIntervalMs, 0u);
        // True because the key is absent. Once FTPNoHost is present, the False, yes and empty rows
        // of values_data() expect false.
        QVERIFY(s.ftpNoHost);
        QVERIFY(!s.writeLogFile && !s.languageMenu && !s.showDiagnosticsHigh && !s.showDiagnosticsLow &&
                !s.extendedProgress);
        QCOMPARE(s.ftpPort, QString());
    }

    void values_data()
    {
        // The line goes under a [MAIN] header in a file of its own; field names the state member
        // that values() compares.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty host gives default") << QByteArray("FtpHost_Text=") << "host"
                                                  << "deploy.host";
        QTest::newRow("host as given") << QByteArray("FtpHost_Text = ftp.example.net ") << "host"
                                       << "ftp.example.net";
        QTest::newRow("lower-case key") << QByteArray("cid=abc") << "cid"
                                        << "abc";
        QTest::newRow("upper-case key") << QByteArray("CID=abc") << "cid"
                                        << "abc";
        QTest::newRow("Logfile true") << QByteArray("Logfile=True") << "log"
                                      << "1";
        // Keys match whatever their case, but this value does not: True counts, true and TRUE do
        // not.
        QTest::newRow("Logfile other case") << QByteArray("Logfile=true") << "log"
                                            << "0";
        QTest::newRow("Logfile TRUE") << QByteArray("Logfile=TRUE") << "log"
                                      << "0";
        QTest::newRow("FTPNoHost False") << QByteArray("FTPNoHost=False") << "nohost"
                                         << "0";
        QTest::newRow("FTPNoHost garbage") << QByteArray("FTPNoHost=yes") << "nohost"
                                           << "0";
        QTest::newRow("FTPNoHost empty") << QByteArray("FTPNoHost=") << "nohost"
                                         << "0";
        // Minutes become milliseconds: 5 × 60,000 = 300,000.
        QTest::newRow("timer 5") << QByteArray("PDFTimer=5") << "timer"
                                 << "300000";
        QTest::newRow("timer not whole") << QByteArray("PDFTimer=2.5") << "timer"
                                         << "0";
        QTest::newRow("timer text") << QByteArray("PDFTimer=abc") << "timer"
                                    << "0";
        QTest::newRow("timer negative") << QByteArray("PDFTimer=-3") << "timer"
                                        << "0";
        // 71,582 × 60,000 = 4,294,920,000 still fits below the unsigned 32-bit maximum of
        // 4,294,967,295. One minute more gives 4,294,980,000, which would wrap to 12,704 ms, so
        // the next row expects 0.
        QTest::newRow("timer largest") << QByteArray("PDFTimer=71582") << "timer"
                                       << "4294920000";
        QTest::newRow("timer beyond 32 bits") << QByteArray("PDFTimer=71583") << "timer"
                                              << "0";
        QTest::newRow("comment skipped") << QByteArray(";Cid=x\r\nStoreId=y") << "cid"
                                         << "";
        // The temporary folder's path differs from run to run, so the row uses a marker that
        // values() puts in its place.
        QTest::newRow("empty local dir") << QByteArray("FtpLocDir_Text=") << "locdir"
                                         << "<program>";
        QTest::newRow("local dir") << QByteArray("FtpLocDir_Text=D:\\Data\\") << "locdir"
                                   << "D:\\Data\\";
    }
    void values()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        write("[MAIN]\r\n" + line + "\r\n");
        SettingsFile::readSettings(m_ctx);
        const AppState &s = m_ctx.state;
        QString got;
        if (field == QLatin1String("host"))
            got = s.ftpHost;
        else if (field == QLatin1String("cid"))
            got = s.customerId;
        else if (field == QLatin1String("log"))
            got = QString::number(s.writeLogFile);
        else if (field == QLatin1String("nohost"))
            got = QString::number(s.ftpNoHost);
        else if (field == QLatin1String("timer"))
            got = QString::number(s.fetchIntervalMs);
        else if (field == QLatin1String("locdir"))
            got =
                s.dataFolder == m_dir.path() + QLatin1Char('/') ? QStringLiteral("<program>") : s.dataFolder;
        QCOMPARE(got, expected);
    }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("bom");
        const QString text = QStringLiteral("[main]\r\nStoreId=Åhus\r\nCid=1\r\n");
        // \xC5 is Å in Windows-1252. The escape ends at h because that is no hexadecimal digit;
        // before a letter from a to f the literal would have to be split.
        QTest::newRow("Windows-1252") << QByteArray("[main]\r\nStoreId=\xC5hus\r\nCid=1\r\n") << QByteArray();
        QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF") + text.toUtf8()
                                   << QByteArray("\xEF\xBB\xBF");
        QByteArray le("\xFF\xFE");
        for (QChar c : text) {
            le.append(char(c.unicode() & 0xFF));
            le.append(char(c.unicode() >> 8));
        }
        QTest::newRow("UTF-16 LE BOM") << le << QByteArray("\xFF\xFE");
    }
    // Each encoding is read, and a writer keeps it.
    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, bom);
        write(bytes);
        SettingsFile::readSettings(m_ctx);
        QCOMPARE(m_ctx.state.storeId, QStringLiteral("Åhus"));
        SettingsFile::writeLanguageMenu(m_ctx, true);
        const QByteArray after = read();
        QVERIFY(after.startsWith(bom));
        // With no mark the startsWith() above holds whatever the content, so the single byte C5 is
        // looked for; in UTF-8 Å would be C3 85.
        if (bom.isEmpty())
            QVERIFY(after.contains("StoreId=\xC5hus\r\n"));
        // A fresh context, so the values below come from the file and not from the first reading.
        AppContext again;
        again.state.settingsFilePath = m_ctx.state.settingsFilePath;
        SettingsFile::readSettings(again);
        QCOMPARE(again.state.storeId, QStringLiteral("Åhus"));
        QVERIFY(again.state.languageMenu);
    }

    // The installation writer keeps other keys, drops comments, rewrites the whole file.
    void putSettingsRewritesWholeFile()
    {
        write("; a comment\r\n[main]\r\nLogfile=True\r\ncid=old\r\nPDFTimer=5\r\n[other]\r\nx=1\r\n");
        // The blanks after SE must not reach the path, which is built as /customer/country/.
        SettingsFile::writeIdentity(m_ctx, QStringLiteral("10001-20002-30003"), QStringLiteral("S1"),
                                    QStringLiteral("SE  "));
        // CId takes the place of the old cid line, in the writer's spelling, between Logfile and
        // PDFTimer. The two keys that were missing go to the end of [main], and a blank line
        // closes each section.
        QCOMPARE(read(),
                 QByteArray("[main]\r\nLogfile=True\r\nCId=10001-20002-30003\r\nPDFTimer=5\r\nStoreId=S1\r\n"
                            "FtpPath_Text=/10001-20002-30003/SE/\r\n\r\n[other]\r\nx=1\r\n\r\n"));
    }

    void putSettingsWithoutCountryKeepsPath()
    {
        write("[main]\r\nFtpPath_Text=/a/SE/\r\n");
        // An empty country leaves the path alone, so /a/SE/ stays although the customer id changes
        // to b.
        SettingsFile::writeIdentity(m_ctx, QStringLiteral("b"), QStringLiteral("S2"), QString());
        SettingsFile::readSettings(m_ctx);
        QCOMPARE(m_ctx.state.publicationPath, QStringLiteral("/a/SE/"));
        QCOMPARE(m_ctx.state.customerId, QStringLiteral("b"));
    }

    // An aborted installation: a new file with the three keys empty.
    void clearSettingsCreatesFile()
    {
        // init() has deleted the file, so this call creates it. The keys are written with empty
        // values, not left out.
        SettingsFile::clearSettings(m_ctx);
        QCOMPARE(read(), QByteArray("[main]\r\nCId=\r\nStoreId=\r\nFtpPath_Text=\r\n\r\n"));
        SettingsFile::readSettings(m_ctx);
        QVERIFY(m_ctx.state.customerId.isEmpty() && m_ctx.state.storeId.isEmpty());
    }

    // The settings and the deployment file are refused beyond IniFile::MaxFileSize,
    // with a reason; up to it they read as any other, however many lines they hold.
    void sizeBound_data()
    {
        QTest::addColumn<bool>("deployment");
        QTest::addColumn<qint64>("size");
        for (const bool deployment : {false, true}) {
            const char *file = deployment ? "deployment" : "settings";
            QTest::addRow("%s file at the bound", file) << deployment << IniFile::MaxFileSize;
            QTest::addRow("%s file one byte over", file) << deployment << IniFile::MaxFileSize + 1;
            QTest::addRow("%s file of 8 MiB", file) << deployment << (qint64(8) << 20);
        }
    }
    void sizeBound()
    {
        QFETCH(bool, deployment);
        QFETCH(qint64, size);
        // Newlines around the keys the test looks for, as in the file that
        // once took minutes and gigabytes.
        const QByteArray keys = deployment ? "[Ftp]\r\nHost=deploy.example\r\n" : "[main]\r\nCid=far\r\n";
        // The keys come last, so finding them means the file was read to its end. The settings
        // keys take 17 bytes, so the 8 MiB row starts with 8,388,591 newlines.
        const QByteArray bytes = QByteArray(size - keys.size(), '\n') + keys;
        const QString path = deployment ? m_dir.filePath(QStringLiteral("Lumivara_Deploy.ini"))
                                        : m_ctx.state.settingsFilePath;
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(bytes), size);
        }
        const bool within = size <= IniFile::MaxFileSize;
        if (deployment) {
            const Deployment d = Deployment::load(m_dir.path());
            // Removed before the comparisons, because a failing QCOMPARE leaves the function at
            // once and init() does not delete this file.
            QFile::remove(path);
            QCOMPARE(d.ftpHost, within ? QStringLiteral("deploy.example") : QString());
            QCOMPARE(d.error.isEmpty(), within);
            if (!within)
                QVERIFY2(d.error.contains(QStringLiteral("Lumivara_Deploy.ini")) &&
                             d.error.contains(QStringLiteral("4 MiB")),
                         qPrintable(d.error));
            return;
        }
        QString error;
        // Deployment::load() reports through its error field, readSettings() by throwing. The
        // exception is caught so that the state can be checked after a refusal too.
        try {
            SettingsFile::readSettings(m_ctx);
        } catch (const LmvError &e) {
            error = e.text();
        }
        QCOMPARE(m_ctx.state.customerId, within ? QStringLiteral("far") : QString());
        QCOMPARE(error.isEmpty(), within);
        if (within)
            return;
        QVERIFY2(error.contains(QStringLiteral("Lumivara_Store.ini")) && error.contains(QStringLiteral("4 MiB")),
                 qPrintable(error));
        // A writer does not put its few keys in place of a file it could not read.
        QVERIFY_THROWS_EXCEPTION(LmvError, SettingsFile::writeLanguageMenu(m_ctx, true));
        QVERIFY_THROWS_EXCEPTION(LmvError, SettingsFile::writeIdentity(m_ctx, "a", "b", "SE"));
        QVERIFY_THROWS_EXCEPTION(LmvError, SettingsFile::clearSettings(m_ctx));
        QCOMPARE(QFileInfo(path).size(), size);
    }

    void writeFailureRaises()
    {
        // A missing file alone is no obstacle, since clearSettings() can create one. Here the
        // folder is missing as well, so the write has to fail.
        m_ctx.state.settingsFilePath = m_dir.filePath(QStringLiteral("missing-folder/Lumivara_Store.ini"));
        QVERIFY_THROWS_EXCEPTION(LmvError, SettingsFile::writeLanguageMenu(m_ctx, false));
    }
};

QTEST_GUILESS_MAIN(tst_SettingsFile)
#include "tst_settingsfile.moc"
