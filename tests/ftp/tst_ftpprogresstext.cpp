// The activity-log texts of a transfer's progress and their number forms.

#include "ftp/FtpProgressText.h"

#include <QtTest>

// Checks the wording of transfer progress and the number forms it is built from. The first three
// pairs of slots test sizes, times and counts separately under named locales. The last one hands
// whole FtpProgress values to progressText(), where the same forms appear within complete lines.
// Locales are passed in explicitly, so the results do not hang on the settings of the machine.
class TestFtpProgressText : public QObject
{
    Q_OBJECT
private slots:
    void sizes_data();
    void sizes();
    void times_data();
    void times();
    void counts_data();
    void counts();
    void progressText_data();
    void progressText();
};

void TestFtpProgressText::sizes_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << "en_US" << qint64(0) << "0";
    // Below 1024 the plain number is shown without a unit, and without the comma that countText()
    // would put into it.
    QTest::newRow("1023 plain, no separator") << "en_US" << qint64(1023) << "1023";
    QTest::newRow("1 K") << "en_US" << qint64(1024) << "1.00K";
    QTest::newRow("1.5 K") << "en_US" << qint64(1536) << "1.50K";
    // Values are rounded to three digits: 10229 / 1024 is 9.9893 and shows as 9.99K. Likewise
    // 102297 / 1024 is 99.899 and shows as 99.9K.
    QTest::newRow("9.99 K") << "en_US" << qint64(10229) << "9.99K";
    QTest::newRow("10 K: one decimal") << "en_US" << qint64(10240) << "10.0K";
    QTest::newRow("99.9 K") << "en_US" << qint64(102297) << "99.9K";
    QTest::newRow("100 K: no decimals") << "en_US" << qint64(102400) << "100K";
    // 1047552 is 1023 * 1024. The unit changes only at 1024, so four digits can appear before the
    // M.
    QTest::newRow("1023 K") << "en_US" << qint64(1047552) << "1023K";
    QTest::newRow("1 M") << "en_US" << qint64(1048576) << "1.00M";
    QTest::newRow("250 M") << "en_US" << qint64(262144000) << "250M";
    QTest::newRow("5 G") << "en_US" << qint64(5) * 1073741824 << "5.00G";
    QTest::newRow("2000 G, no grouping") << "en_US" << qint64(2000) * 1073741824 << "2000G";
    QTest::newRow("Swedish comma") << "sv_SE" << qint64(1536) << "1,50K";
    // 15 * 1048576 + 524288 bytes are 15.5 M; the decimal mark comes from the locale.
    QTest::newRow("German comma") << "de_DE" << qint64(15 * 1048576 + 524288) << "15,5M";
}

void TestFtpProgressText::sizes()
{
    QFETCH(QString, locale);
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(FtpProgressText::sizeText(bytes, QLocale(locale)), text);
}

void TestFtpProgressText::times_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << "en_US" << qint64(0) << "0:00";
    QTest::newRow("59 s") << "en_US" << qint64(59) << "0:59";
    QTest::newRow("61 s") << "en_US" << qint64(61) << "1:01";
    QTest::newRow("10 min, no leading zero") << "en_US" << qint64(600) << "10:00";
    QTest::newRow("59:59") << "en_US" << qint64(3599) << "59:59";
    QTest::newRow("one hour") << "en_US" << qint64(3600) << "1:00:00";
    // 3725 is 3600 + 2 * 60 + 5. Minutes get a leading zero only when hours stand before them.
    QTest::newRow("1:02:05") << "en_US" << qint64(3725) << "1:02:05";
    // Hours run on past 24 and are not turned into days.
    QTest::newRow("30 hours") << "en_US" << qint64(30 * 3600 + 5) << "30:00:05";
    QTest::newRow("negative clamps") << "en_US" << qint64(-5) << "0:00";
    QTest::newRow("Swedish") << "sv_SE" << qint64(3725) << "1:02:05";
    // The separator follows the locale too, which for Finnish is a dot.
    QTest::newRow("Finnish time separator") << "fi_FI" << qint64(3725) << "1.02.05";
}

void TestFtpProgressText::times()
{
    QFETCH(QString, locale);
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(FtpProgressText::timeText(seconds, QLocale(locale)), text);
}

void TestFtpProgressText::counts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("small") << "en_US" << qint64(7) << "7";
    QTest::newRow("English grouping") << "en_US" << qint64(1234567) << "1,234,567";
    // The group separator expected here is the no-break space, U+00A0; an ordinary blank would
    // fail the comparison.
    QTest::newRow("Swedish grouping") << "sv_SE" << qint64(12345) << QString("12") + QChar(0xA0) + "345";
}

void TestFtpProgressText::counts()
{
    QFETCH(QString, locale);
    QFETCH(qint64, count);
    QFETCH(QString, text);
    QCOMPARE(FtpProgressText::countText(count, QLocale(locale)), text);
}

void TestFtpProgressText::progressText_data()
{
    QTest::addColumn<FtpProgress>("p");
    QTest::addColumn<QString>("text");

    // Only the name is set. With fileBytes left at its default the short line is used, and no
    // totals line follows.
    FtpProgress none;
    none.sourceName = "1001/0046/empty.pdf";
    QTest::newRow("no file size, no totals: the short line") << none << "1001/0046/empty.pdf: 0% (0 of 0 bytes)";

    FtpProgress file;
    file.sourceName = "1001/0046/a.pdf";
    file.targetName = "/data/pdf_1001/a.pdf";
    file.fileBytes = 1536;
    file.fileBytesDone = 614;
    file.filePercent = 40;
    QTest::newRow("file, no estimate")
        << file << "Copying File 1001/0046/a.pdf to /data/pdf_1001/a.pdf, Size 1.50K, Done 40%";

    // Each of the next rows copies the one before and adds fields, so a difference in the text
    // comes from the fields just set.
    FtpProgress est = file;
    est.fileEstimateMs = 125999; // 125.999 s estimated
    est.fileElapsedMs = 4000;    // 121 s left, remainder dropped
    QTest::newRow("file with time left")
        << est
        << "Copying File 1001/0046/a.pdf to /data/pdf_1001/a.pdf, Size 1.50K, Done 40%, time left 2:01";

    // The totals go on a second line after "\r\n". The file count is grouped as 1,200, and no time
    // left is shown because the overall estimate is still unset.
    FtpProgress tot = est;
    tot.fileNumber = 2;
    tot.fileCount = 1200;
    tot.totalBytes = qint64(250) * 1048576;
    tot.totalPercent = 7;
    QTest::newRow("totals without estimate")
        << tot
        << "Copying File 1001/0046/a.pdf to /data/pdf_1001/a.pdf, Size 1.50K, Done 40%, time left 2:01\r\n"
           "Totals: Copying 2 of 1,200, Total Size 250M, Done 7%";

    FtpProgress full = tot;
    // 3726000 - 1000 leaves 3725000 ms, which is 1:02:05. The speed of 1536 * 1024 bytes is 1.5 M
    // and uses the size form.
    full.estimateMs = 3725000 + 1000;
    full.elapsedMs = 1000;
    full.bytesPerSecond = 1536 * 1024;
    QTest::newRow("totals with time and speed")
        << full
        << "Copying File 1001/0046/a.pdf to /data/pdf_1001/a.pdf, Size 1.50K, Done 40%, time left 2:01\r\n"
           "Totals: Copying 2 of 1,200, Total Size 250M, Done 7%, time left 1:02:05, average speed 1.50M/sec";

    // The two lines are decided separately: without fileBytes the first stays short, yet the
    // totals are still added.
    FtpProgress totalsOnly;
    totalsOnly.sourceName = "e.pdf";
    totalsOnly.totalBytes = 5;
    totalsOnly.fileCount = 1;
    QTest::newRow("empty file size keeps the short line")
        << totalsOnly << "e.pdf: 0% (0 of 0 bytes)\r\nTotals: Copying 0 of 1, Total Size 5, Done 0%";
}

void TestFtpProgressText::progressText()
{
    QFETCH(FtpProgress, p);
    QFETCH(QString, text);
    QCOMPARE(FtpProgressText::progressText(p, QLocale(QLocale::English, QLocale::UnitedStates)), text);
}

QTEST_GUILESS_MAIN(TestFtpProgressText)
#include "tst_ftpprogresstext.moc"
