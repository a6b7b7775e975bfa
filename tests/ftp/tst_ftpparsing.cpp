// Pure pieces of the FTP client: replies, listing lines, masks, the replace
// rules, passive-mode answers and the port setting.

#include "base/FtpMask.h"
#include "ftp/FtpClientConfig.h"
#include "ftp/FtpListing.h"
#include "ftp/FtpReplaceRule.h"
#include "ftp/FtpReply.h"
#include "ftp/FtpServerFacts.h"
#include "ftp/FtpSession.h"

#include <QtTest>

// Runs the FTP client's parsing and decision functions on fixed input and compares what they
// return, with no server involved. Qt Test pairs the slots by name: a slot ending in _data fills a
// table, and its partner runs once for each row, fetching the columns by name, so a column's name
// and type must agree in both. Rows for input that must be refused carry placeholder values in the
// columns their test does not reach. Where a result depends on the clock, the test passes in a
// fixed time, so the outcome is the same on any day.
class TestFtpParsing : public QObject
{
    Q_OBJECT
private slots:
    void serverFactsKept_data();
    void serverFactsKept();
    void replies_data();
    void replies();
    void listLines_data();
    void listLines();
    void overlongListLines_data();
    void overlongListLines();
    void timeVal_data();
    void timeVal();
    void masks_data();
    void masks();
    void downloadRule_data();
    void downloadRule();
    void uploadRule_data();
    void uploadRule();
    void passiveAnswers();
    void ports_data();
    void ports();
};

// Lines separated by "|"; the expected code, line count and state.
// What a server said of itself is used again only for that server, while
// fresh, and never from a damaged file or a time ahead of the clock.
void TestFtpParsing::serverFactsKept_data()
{
    QTest::addColumn<QString>("askedFor");
    QTest::addColumn<int>("hoursSinceAsked");
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<bool>("used");
    // The same key is built again in serverFactsKept for the facts it saves, so each refused row
    // below differs from the accepted ones in one respect only: age, port, user or a damaged file.
    const QString same = FtpServerFacts::key(QStringLiteral("ftp.example.net"), 21, QStringLiteral("store"));
    QTest::newRow("same server, just asked") << same << 0 << false << true;
    QTest::newRow("same server, 23 hours") << same << 23 << false << true;
    // With the 23-hour row this places the age limit between 23 and 25 hours without fixing the
    // exact value.
    QTest::newRow("same server, 25 hours") << same << 25 << false << false;
    // Minus two hours puts the asking at 14:00 when the clock says 12:00. A check for "not too
    // old" alone would accept it, so a time ahead needs a check of its own.
    QTest::newRow("asked ahead of the clock") << same << -2 << false << false;
    QTest::newRow("another port") << FtpServerFacts::key(QStringLiteral("ftp.example.net"), 2121,
                                                         QStringLiteral("store"))
                                  << 0 << false << false;
    QTest::newRow("another user") << FtpServerFacts::key(QStringLiteral("ftp.example.net"), 21,
                                                         QStringLiteral("other"))
                                  << 0 << false << false;
    QTest::newRow("damaged file") << same << 0 << true << false;
}

// Saves one set of facts, spoils the file if the row says so, then loads it under the row's key at
// a fixed time. Every row saves successfully first, so a refusal comes from loading and not from a
// missing file.
void TestFtpParsing::serverFactsKept()
{
    QFETCH(QString, askedFor);
    QFETCH(int, hoursSinceAsked);
    QFETCH(bool, damaged);
    QFETCH(bool, used);
    QTemporaryDir dir;
    const QDateTime now = QDateTime(QDate(2027, 1, 3), QTime(12, 0), Qt::UTC);
    FtpServerFacts facts;
    facts.server = FtpServerFacts::key(QStringLiteral("ftp.example.net"), 21, QStringLiteral("store"));
    facts.greeting = QStringLiteral("220 ProFTPD Server ready.");
    facts.features = {QStringLiteral("MLST type*;size*;modify*;"), QStringLiteral("MODE Z"),
                      QStringLiteral("UTF8")};
    // The sign is turned round: 23 gives 13:00 the day before, and -2 gives two hours after now.
    facts.asked = now.addSecs(-3600 * hoursSinceAsked);
    QVERIFY(facts.save(dir.path()));
    // The file is overwritten after the save with JSON that breaks off inside a string, as a write
    // cut short would leave it.
    if (damaged) {
        QFile f(dir.filePath(QString::fromLatin1(FtpServerFacts::FileName)));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("{\"server\": \"ftp.exa");
    }
    const std::optional<FtpServerFacts> loaded = FtpServerFacts::load(dir.path(), askedFor, now);
    QCOMPARE(loaded.has_value(), used);
    // A failed QCOMPARE leaves the function, so at this point loaded is known to hold a value and
    // may be dereferenced.
    if (used) {
        QCOMPARE(loaded->features, facts.features);
        QCOMPARE(loaded->greeting, facts.greeting);
    }
    // The load after forgetting uses the facts' own key and their own time, that is an age of
    // zero. Neither key nor age can then explain an empty result; the facts must be gone.
    FtpServerFacts::forget(dir.path());
    QVERIFY(!FtpServerFacts::load(dir.path(), facts.server, facts.asked));
}

// Each "|" in the input stands for a line break. For rows with error set, replies() returns before
// it looks at code, lines and message, so those hold zeros and an empty text.
void TestFtpParsing::replies_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("error");

    QTest::newRow("single") << "226 Transfer complete" << 226 << 1 << "Transfer complete" << false;
    QTest::newRow("code only") << "220" << 220 << 1 << "" << false;
    // All five lines count, the opening and closing ones included, while the message is the text
    // of the closing line alone.
    QTest::newRow("multi-line FEAT") << "211-Features:| MLST type*;size*;modify*;| MODE Z| UTF8|211 End"
                                     << 211 << 5 << "End" << false;
    // Inside a multi-line reply, lines starting with another code (or the same
    // code and a dash) do not end it.
    QTest::newRow("multi-line, inner codes")
        << "150-Opening|226 not yet|150-still|150 Go" << 150 << 4 << "Go" << false;
    QTest::newRow("multi-line 220 banner")
        << "220-Welcome|220-to the server|220 Ready" << 220 << 3 << "Ready" << false;
    QTest::newRow("garbage") << "hello there" << 0 << 0 << "" << true;
    // With the "code only" row this fixes what may follow the three digits: the end of the line is
    // accepted, a letter is not.
    QTest::newRow("code glued to text") << "220Ready" << 0 << 0 << "" << true;
    QTest::newRow("code out of range") << "999 what" << 0 << 0 << "" << true;
    // 4 + 9000 characters make a line of 9004, which is refused, while the 8000-character lines
    // below pass. The bound on a single line lies between the two.
    QTest::newRow("over-long line") << QString("200 ") + QString(9000, QLatin1Char('x')) << 0 << 0 << ""
                                    << true;
    const QString wide(8000, QLatin1Char('y'));
    // 100 lines of 8000 bytes are about 800,000 bytes and still accepted; with the opening and
    // closing lines that makes 102 lines.
    QTest::newRow("long multi-line reply within the bounds")
        << "211-Start|" + (wide + "|").repeated(100) + "211 End" << 211 << 102 << "End" << false;
    // 140 lines of 8000 bytes are 1,120,000 bytes. No single line is too long here, so it is the
    // sum over the reply that is refused.
    QTest::newRow("multi-line reply over the byte bound")
        << "211-Start|" + (wide + "|").repeated(140) + "211 End" << 0 << 0 << "" << true;
    // The opening line and MaxLines short ones already make one line more than the bound, before
    // the closing line is reached.
    QTest::newRow("multi-line reply over the line bound")
        << "211-Start|" + QStringLiteral("x|").repeated(FtpReplyParser::MaxLines) + "211 End" << 0 << 0 << ""
        << true;
}

// Feeds the lines one at a time, as they would come from a connection, and stops at the first
// status other than NeedMore.
void TestFtpParsing::replies()
{
    QFETCH(QString, input);
    QFETCH(int, code);
    QFETCH(int, lines);
    QFETCH(QString, message);
    QFETCH(bool, error);

    FtpReplyParser parser;
    const QStringList parts = input.split(QLatin1Char('|'));
    FtpReplyParser::Status status = FtpReplyParser::Status::NeedMore;
    int fed = 0;
    for (const QString &p : parts) {
        status = parser.addLine(p.toUtf8());
        ++fed;
        if (status != FtpReplyParser::Status::NeedMore)
            break;
    }
    if (error) {
        QCOMPARE(status, FtpReplyParser::Status::Error);
        QVERIFY(!parser.errorText().isEmpty());
        return;
    }
    QCOMPARE(status, FtpReplyParser::Status::Complete);
    // Shows that the reply did not end early. In "multi-line, inner codes" a parser that took "226
    // not yet" for the end would stop after 2 of the 4 lines.
    QCOMPARE(fed, parts.size());
    const FtpReply r = parser.take();
    QCOMPARE(r.code, code);
    QCOMPARE(r.lines.size(), lines);
    QCOMPARE(r.message(), message);
    // The parser is ready for the next reply.
    QCOMPARE(parser.addLine("200 OK"), FtpReplyParser::Status::Complete);
    // Nothing of the former reply may remain after take(), or a following command would be given
    // the wrong answer.
    QCOMPARE(parser.take().code, 200);
}

// When entry is false the line must give no entry at all, and the columns after it are not
// compared. A size of -1 means unknown. exact is true only for MLSD rows with a readable modify
// fact, since the other formats give times to the minute or day.
void TestFtpParsing::listLines_data()
{
    QTest::addColumn<bool>("mlsd");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("entry");
    QTest::addColumn<int>("type"); // FtpListEntry::Type
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("modified"); // UTC, ISO; empty: invalid
    QTest::addColumn<bool>("exact");

    // The type column is a plain int, so the enumerators are converted here and the parsed type is
    // converted again when compared.
    const int F = int(FtpListEntry::Type::File), D = int(FtpListEntry::Type::Dir),
              L = int(FtpListEntry::Type::Link);

    // "now" for year-or-time lines is 2026-06-15 12:00 UTC.
    QTest::newRow("proftpd year, padded day")
        << false << "-rw-r--r--   1 lmv      lmv          1234 Oct  5  2024 a.pdf" << true << F << "a.pdf"
        << qint64(1234) << "2024-10-05T00:00:00" << false;
    QTest::newRow("vsftpd year, zero day")
        << false << "-rw-r--r--    1 0        0            1234 Oct 05  2024 a.pdf" << true << F << "a.pdf"
        << qint64(1234) << "2024-10-05T00:00:00" << false;
    // A line with a time has no year. 7 March lies before the fixed 15 June 2026, so the year is
    // 2026; in the next row 20 December would lie ahead, so it becomes 2025.
    QTest::newRow("time, this year") << false
                                     << "-rw-r--r--    1 1000     1000           10 Mar 07 12:34 b.pdf"
                                     << true << F << "b.pdf" << qint64(10) << "2026-03-07T12:34:00" << false;
    QTest::newRow("time, ahead means last year")
        << false << "-rw-r--r--   1 owner    group          10 Dec 20 09:05 c.pdf" << true << F << "c.pdf"
        << qint64(10) << "2025-12-20T09:05:00" << false;
    QTest::newRow("name with blanks")
        << false << "-rw-r--r-- 1 u g 99 Oct  5  2024 my file  name.pdf" << true << F << "my file  name.pdf"
        << qint64(99) << "2024-10-05T00:00:00" << false;
    // One blank separates the time from the name; the second belongs to the name. Trimming would
    // ask the server for a file that does not exist.
    QTest::newRow("name starting with a blank")
        << false << "-rw-r--r-- 1 u g 5 Jun 01 08:00  lead.pdf" << true << F << " lead.pdf" << qint64(5)
        << "2026-06-01T08:00:00" << false;
    // With the group missing, every later field moves one place to the left, so the size cannot be
    // found by counting columns from the start.
    QTest::newRow("no group column") << false << "-rw-r--r-- 1 owner 4096 Oct  5  2024 x.pdf" << true << F
                                     << "x.pdf" << qint64(4096) << "2024-10-05T00:00:00" << false;
    // The owner "jan" must not be taken for the month: the date is Feb 3 2023, and the size is the
    // 12 just before it.
    QTest::newRow("owner named like a month")
        << false << "-rw-r--r-- 1 jan staff 12 Feb  3  2023 m.pdf" << true << F << "m.pdf" << qint64(12)
        << "2023-02-03T00:00:00" << false;
    QTest::newRow("folder") << false << "drwxr-xr-x   2 lmv lmv 4096 Oct  5  2024 sub dir" << true << D
                            << "sub dir" << qint64(4096) << "2024-10-05T00:00:00" << false;
    // The name ends before the arrow and the target is dropped. The 7 listed is not the size of
    // the file pointed to, so the size is reported as unknown.
    QTest::newRow("symlink") << false << "lrwxrwxrwx 1 u g 7 Oct  5  2024 link.pdf -> a.pdf" << true << L
                             << "link.pdf" << qint64(-1) << "2024-10-05T00:00:00" << false;
    QTest::newRow("permissions with ACL mark")
        << false << "-rw-r--r--+ 1 u g 3 Oct  5  2024 acl.pdf" << true << F << "acl.pdf" << qint64(3)
        << "2024-10-05T00:00:00" << false;
    QTest::newRow("long-iso") << false << "-rw-r--r-- 1 u g 10 2024-10-05 12:34 iso.pdf" << true << F
                              << "iso.pdf" << qint64(10) << "2024-10-05T12:34:00" << false;
    QTest::newRow("total line") << false << "total 12" << false << 0 << "" << qint64(0) << "" << false;
    QTest::newRow("empty line") << false << "" << false << 0 << "" << qint64(0) << "" << false;
    QTest::newRow("garbage") << false << "this is not a listing" << false << 0 << "" << qint64(0) << ""
                             << false;
    // The date is complete but nothing follows it; without a name there is no entry.
    QTest::newRow("unix line without name")
        << false << "-rw-r--r-- 1 u g 10 Oct  5  2024" << false << 0 << "" << qint64(0) << "" << false;
    // The date is read month first, so 10-05-24 is 5 October, and 03:15PM becomes 15:15. A folder
    // has <DIR> in place of a size, hence -1.
    QTest::newRow("DOS folder") << false << "10-05-24  03:15PM       <DIR>          Some Folder" << true << D
                                << "Some Folder" << qint64(-1) << "2024-10-05T15:15:00" << false;
    QTest::newRow("DOS file") << false << "10-05-24  11:05AM              1234 file name.pdf" << true << F
                              << "file name.pdf" << qint64(1234) << "2024-10-05T11:05:00" << false;
    // 12 AM is midnight, hour 0 and not 12. The two-digit year 99 is read as 1999, while 24 in the
    // rows above is 2024.
    QTest::newRow("DOS 12 AM") << false << "01-02-99  12:00AM                 7 old.pdf" << true << F
                               << "old.pdf" << qint64(7) << "1999-01-02T00:00:00" << false;
    QTest::newRow("DOS four-digit year, 24 h") << false << "10-05-2024  15:15                 8 y.pdf" << true
                                               << F << "y.pdf" << qint64(8) << "2024-10-05T15:15:00" << false;
    QTest::newRow("DOS bad date") << false << "13-45-24  03:15PM                 8 z.pdf" << false << 0 << ""
                                  << qint64(0) << "" << false;
    // The blank at the end of the line is part of the name, as are the two inside it.
    QTest::newRow("DOS one-digit hour, blank before PM")
        << false << "10-05-24  3:15 pm  12 a  b.pdf " << true << F << "a  b.pdf " << qint64(12)
        << "2024-10-05T15:15:00" << false;
    // Twenty digits exceed the largest qint64, which has nineteen. The entry is kept with size -1
    // and not dropped or given a wrapped number.
    QTest::newRow("DOS size beyond 64 bits is not known")
        << false << "10-05-24  03:15PM  99999999999999999999 big.pdf" << true << F << "big.pdf" << qint64(-1)
        << "2024-10-05T15:15:00" << false;
    QTest::newRow("DOS 13 PM") << false << "10-05-24  13:15PM  8 z.pdf" << false << 0 << "" << qint64(0) << ""
                               << false;
    QTest::newRow("DOS three-digit year")
        << false << "10-05-245  03:15PM  8 z.pdf" << false << 0 << "" << qint64(0) << "" << false;
    QTest::newRow("DOS PM glued to the size")
        << false << "10-05-24  03:15PM8 z.pdf" << false << 0 << "" << qint64(0) << "" << false;
    QTest::newRow("DOS no name") << false << "10-05-24  03:15PM  <DIR>   " << false << 0 << "" << qint64(0)
                                 << "" << false;
    QTest::newRow("DOS size glued to the name")
        << false << "10-05-24  03:15PM  8z.pdf" << false << 0 << "" << qint64(0) << "" << false;

    QTest::newRow("MLSD file") << true << "type=file;size=1234;modify=20241005121314;UNIX.mode=0644; a.pdf"
                               << true << F << "a.pdf" << qint64(1234) << "2024-10-05T12:13:14" << true;
    // Fact names and values are matched without regard to case, but the file name keeps its own.
    // The fraction .123 is kept as milliseconds.
    QTest::newRow("MLSD facts in any case and order")
        << true << "Modify=20241005121314.123;Size=5;Type=File; B.PDF" << true << F << "B.PDF" << qint64(5)
        << "2024-10-05T12:13:14.123" << true;
    // A single blank ends the facts; everything after it, a further blank included, is the name.
    QTest::newRow("MLSD name with blanks, leading one kept")
        << true << "type=file;size=1;modify=20240101000000;  two  blanks.pdf" << true << F
        << " two  blanks.pdf" << qint64(1) << "2024-01-01T00:00:00" << true;
    QTest::newRow("MLSD folder") << true << "type=dir;modify=20240101000000;perm=flcdmpe; sub" << true << D
                                 << "sub" << qint64(-1) << "2024-01-01T00:00:00" << true;
    // cdir is the listed folder itself and pdir, below, its parent. Taken as entries they would
    // look like subfolders, and a walk through subfolders would not end.
    QTest::newRow("MLSD cdir") << true << "type=cdir;modify=20240101000000; ." << false << 0 << ""
                               << qint64(0) << "" << false;
    QTest::newRow("MLSD pdir") << true << "type=pdir;modify=20240101000000; .." << false << 0 << ""
                               << qint64(0) << "" << false;
    // Here the size fact is kept as given, unlike the symlink of a Unix listing above, whose size
    // becomes -1.
    QTest::newRow("MLSD proftpd symlink")
        << true << "modify=20240101000000;type=OS.unix=symlink;size=5; link.pdf" << true << L << "link.pdf"
        << qint64(5) << "2024-01-01T00:00:00" << true;
    QTest::newRow("MLSD pure-ftpd slink")
        << true << "type=OS.unix=slink:/srv/a.pdf;modify=20240101000000; l2.pdf" << true << L << "l2.pdf"
        << qint64(-1) << "2024-01-01T00:00:00" << true;
    // An unreadable time costs only the time: the entry stays, with an invalid modified and exact
    // false. A fact without "=", in the last row, costs the whole line.
    QTest::newRow("MLSD bad modify") << true << "type=file;size=3;modify=2024AB05121314; m.pdf" << true << F
                                     << "m.pdf" << qint64(3) << "" << false;
    QTest::newRow("MLSD no facts") << true << "justaname" << false << 0 << "" << qint64(0) << "" << false;
    QTest::newRow("MLSD fact without =")
        << true << "type=file;garbage; g.pdf" << false << 0 << "" << qint64(0) << "" << false;
}

void TestFtpParsing::listLines()
{
    QFETCH(bool, mlsd);
    QFETCH(QString, line);
    QFETCH(bool, entry);
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(QString, modified);
    QFETCH(bool, exact);

    const QDateTime now(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);
    // Only the listing parser is given a "now", because it has to work out missing years; MLSD
    // times carry theirs.
    const std::optional<FtpListEntry> e =
        mlsd ? FtpListing::parseMlsdLine(line) : FtpListing::parseListLine(line, now);
    QCOMPARE(e.has_value(), entry);
    if (!entry)
        return;
    QCOMPARE(int(e->type), type);
    QCOMPARE(e->name, name);
    QCOMPARE(e->size, size);
    if (modified.isEmpty()) {
        QVERIFY(!e->modified.isValid());
    } else {
        // The text has no zone, so fromString reads it as local time. setTimeSpec then relabels it
        // as UTC without moving the hour; otherwise the comparison would depend on the time zone
        // of the machine.
        QDateTime want = QDateTime::fromString(modified, Qt::ISODateWithMs);
        want.setTimeSpec(Qt::UTC);
        QCOMPARE(e->modified, want);
    }
    QCOMPARE(e->exactTime, exact);
}

// A line longer than the bound is skipped whatever its shape (the blanks
// between the DOS fields once took seconds a line); up to the bound, long
// lines read as short ones do.
void TestFtpParsing::overlongListLines_data()
{
    QTest::addColumn<bool>("mlsd");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("name"); // empty: no entry

    // The boundary rows are built from the constant, so they follow if it changes. The Unix prefix
    // takes 33 characters, so a name of max - 33 gives a line of exactly max.
    const int max = FtpListing::MaxLineLength;
    const QString unixLine = QStringLiteral("-rw-r--r-- 1 u g 10 Oct  5  2024 ");
    const QString mlsd = QStringLiteral("type=file;size=1; ");
    const QString dos = QStringLiteral("10-05-24  03:15PM");
    QTest::newRow("DOS, 64 KB of blanks before the size")
        << false << dos + QString(65536, QLatin1Char(' ')) + "12 a.pdf" << QString();
    QTest::newRow("DOS, 64 KB of blanks and nothing else")
        << false << dos + QString(65536, QLatin1Char(' ')) << QString();
    // 17 + 8000 + 8 characters make 8025, and the line must still give its entry. MaxLineLength
    // therefore cannot be lowered below that without failing this row.
    QTest::newRow("DOS, 8000 blanks before the size")
        << false << dos + QString(8000, QLatin1Char(' ')) + "12 a.pdf"
        << "a.pdf";
    // Short enough to be parsed, but with no size it is no entry. This is the shape in which a
    // pattern that backtracks over the blanks would take longest.
    QTest::newRow("DOS, 8000 blanks and no size")
        << false << dos + QString(8000, QLatin1Char(' ')) + "x" << QString();
    QTest::newRow("Unix, 1 MB name") << false << unixLine + QString(1 << 20, QLatin1Char('n')) << QString();
    QTest::newRow("Unix, 1 MB of fields")
        << false << "-rw-r--r-- 1 " + QStringLiteral("1 ").repeated(1 << 19) << QString();
    QTest::newRow("Unix, name up to the bound")
        << false << unixLine + QString(max - unixLine.size(), QLatin1Char('n'))
        << QString(max - unixLine.size(), 'n');
    QTest::newRow("Unix, one over the bound")
        << false << unixLine + QString(max - unixLine.size() + 1, QLatin1Char('n')) << QString();
    QTest::newRow("MLSD, 1 MB name") << true << mlsd + QString(1 << 20, QLatin1Char('n')) << QString();
    QTest::newRow("MLSD, 1 MB of facts")
        << true << QStringLiteral("a=b;").repeated(1 << 18) + " n.pdf" << QString();
    QTest::newRow("MLSD, name up to the bound")
        << true << mlsd + QString(max - mlsd.size(), QLatin1Char('n')) << QString(max - mlsd.size(), 'n');
    QTest::newRow("MLSD, one over the bound")
        << true << mlsd + QString(max - mlsd.size() + 1, QLatin1Char('n')) << QString();
}

void TestFtpParsing::overlongListLines()
{
    QFETCH(bool, mlsd);
    QFETCH(QString, line);
    QFETCH(QString, name);
    // The current time will do here: the Unix lines carry a year, and only the name is compared.
    const std::optional<FtpListEntry> e =
        mlsd ? FtpListing::parseMlsdLine(line)
             : FtpListing::parseListLine(line, QDateTime::currentDateTimeUtc());
    // The bound itself is still allowed; only a longer line counts as too long. This is checked
    // apart from the entry, since a line within the bound may also give none.
    QCOMPARE(FtpListing::lineTooLong(line), line.size() > FtpListing::MaxLineLength);
    QCOMPARE(e.has_value(), !name.isEmpty());
    if (e)
        QCOMPARE(e->name, name);
}

// An empty want means the text must give an invalid time. Fourteen digits are needed, a fraction
// may follow, and blanks around are ignored.
void TestFtpParsing::timeVal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("want");
    QTest::newRow("plain") << "20241005121314"
                           << "2024-10-05T12:13:14.000";
    // The fraction is a decimal part and not a count of milliseconds: .5 is 500 ms, not 5.
    QTest::newRow("fraction") << "20241005121314.5"
                              << "2024-10-05T12:13:14.500";
    QTest::newRow("blanks around") << " 20241005121314 "
                                   << "2024-10-05T12:13:14.000";
    QTest::newRow("short") << "2024100512"
                           << "";
    QTest::newRow("month 13") << "20241305121314"
                              << "";
    QTest::newRow("letters") << "2024100512131x"
                             << "";
    QTest::newRow("junk after") << "20241005121314xyz"
                                << "";
}

void TestFtpParsing::timeVal()
{
    QFETCH(QString, text);
    QFETCH(QString, want);
    const QDateTime t = FtpListing::parseTimeVal(text);
    if (want.isEmpty()) {
        QVERIFY(!t.isValid());
        return;
    }
    // The zone is checked on its own, before the text: a local time with the same digits would be
    // a different moment.
    QCOMPARE(t.timeSpec(), Qt::UTC);
    QCOMPARE(t.toString(Qt::ISODateWithMs), want + "Z");
}

void TestFtpParsing::masks_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("match");

    QTest::newRow("store mask") << "!_standard_!_0046_*_.pdf"
                                << "!_Standard_!_0046_Kampanj_20210301_20210331_1001_Standard_.pdf" << true;
    QTest::newRow("upper-case mask") << "!_STANDARD_!_0046_*_.PDF"
                                     << "!_standard_!_0046_a_.pdf" << true;
    QTest::newRow("! is literal") << "!_!_!_0046_*_.pdf"
                                  << "x_!_!_0046_a_.pdf" << false;
    QTest::newRow("* spans _") << "grp_*_0046_*_.pdf"
                               << "grp_a_b_0046_c_d_e_.pdf" << true;
    QTest::newRow("* empty") << "a*b"
                             << "ab" << true;
    QTest::newRow("? one char") << "a?c"
                                << "abc" << true;
    QTest::newRow("? not zero") << "a?c"
                                << "ac" << false;
    QTest::newRow("no wildcard exact") << "AddTrack_1_2.txt"
                                       << "addtrack_1_2.txt" << true;
    QTest::newRow("no wildcard other") << "addtrack_1_2.txt"
                                       << "addtrack_1_22.txt" << false;
    // Read literally, this mask would demand a dot. It is treated as "everything", so names
    // without an extension match too.
    QTest::newRow("*.* any") << "*.*"
                             << "noextension" << true;
    // The stars take "xx", "xx" and "xxbx" in turn, so the last one has to run over the second b
    // to reach the c.
    QTest::newRow("backtracking") << "*a*b*c"
                                  << "xxaxxbxxbxc" << true;
    // The mask has to cover the name to its end: "aXb" fits, but the c left over makes it no
    // match.
    QTest::newRow("trailing text after star") << "a*b"
                                              << "aXbc" << false;
    QTest::newRow("star only") << "*"
                               << "anything.pdf" << true;
}

void TestFtpParsing::masks()
{
    QFETCH(QString, mask);
    QFETCH(QString, name);
    QFETCH(bool, match);
    QCOMPARE(FtpMask::matches(mask, name), match);
}

// The remote file must be newer by more than the tolerance of 62 minutes, 3720 seconds. Exactly
// 3720 fetches nothing; 3721 does.
void TestFtpParsing::downloadRule_data()
{
    QTest::addColumn<bool>("localExists");
    QTest::addColumn<qint64>("localSize");
    QTest::addColumn<int>("remoteNewerBySecs");
    QTest::addColumn<qint64>("remoteSize");
    QTest::addColumn<bool>("fetch");

    QTest::newRow("no local copy") << false << qint64(0) << -99999 << qint64(10) << true;
    QTest::newRow("same time") << true << qint64(10) << 0 << qint64(10) << false;
    QTest::newRow("newer by 62 min") << true << qint64(10) << 62 * 60 << qint64(10) << false;
    QTest::newRow("newer by 62 min 1 s") << true << qint64(10) << 62 * 60 + 1 << qint64(10) << true;
    QTest::newRow("older by a day") << true << qint64(10) << -86400 << qint64(10) << false;
    // An empty local file counts as no real copy, so even an older remote one replaces it. If the
    // remote is known to be empty too, as in the next row, nothing would be gained.
    QTest::newRow("empty local, old remote") << true << qint64(0) << -86400 << qint64(10) << true;
    QTest::newRow("empty local, empty remote") << true << qint64(0) << -86400 << qint64(0) << false;
    // An unknown size is not the same as zero: the remote file may have content, so it is fetched.
    QTest::newRow("empty local, size unknown") << true << qint64(0) << 0 << qint64(-1) << true;
}

void TestFtpParsing::downloadRule()
{
    QFETCH(bool, localExists);
    QFETCH(qint64, localSize);
    QFETCH(int, remoteNewerBySecs);
    QFETCH(qint64, remoteSize);
    QFETCH(bool, fetch);
    const QDateTime local(QDate(2025, 1, 10), QTime(12, 0), Qt::UTC);
    QCOMPARE(FtpReplaceRule::shouldDownload(localExists, localSize, local, remoteSize,
                                            local.addSecs(remoteNewerBySecs), 62 * 60),
             fetch);
}

// The tolerance is 2 seconds and is compared in milliseconds: 2000 sends nothing, 2001 does.
// Rounding down to whole seconds would lose that difference.
void TestFtpParsing::uploadRule_data()
{
    QTest::addColumn<bool>("remoteExists");
    QTest::addColumn<qint64>("remoteSize");
    QTest::addColumn<int>("localNewerByMs"); // INT_MIN: remote time unknown
    QTest::addColumn<bool>("send");

    QTest::newRow("no server copy") << false << qint64(-1) << 0 << true;
    QTest::newRow("newer by 2 s") << true << qint64(5) << 2000 << false;
    QTest::newRow("newer by 2.001 s") << true << qint64(5) << 2001 << true;
    QTest::newRow("older") << true << qint64(5) << -60000 << false;
    QTest::newRow("server copy empty") << true << qint64(0) << -60000 << true;
    // Without a server time nothing shows that the server's copy is current, so the file is sent.
    QTest::newRow("server time unknown") << true << qint64(5) << INT_MIN << true;
}

void TestFtpParsing::uploadRule()
{
    QFETCH(bool, remoteExists);
    QFETCH(qint64, remoteSize);
    QFETCH(int, localNewerByMs);
    QFETCH(bool, send);
    const QDateTime remote(QDate(2025, 1, 10), QTime(12, 0), Qt::UTC);
    // INT_MIN is a marker and not an offset: it gives an invalid remote time here, and below it is
    // replaced by 0 so that the local time stays an ordinary one.
    const QDateTime remoteTime = localNewerByMs == INT_MIN ? QDateTime() : remote;
    QCOMPARE(FtpReplaceRule::shouldUpload(remoteExists, remoteSize, remoteTime, 5,
                                          remote.addMSecs(localNewerByMs == INT_MIN ? 0 : localNewerByMs), 2),
             send);
}

// Port 0 is the answer for anything unreadable, so callers must test for it before connecting.
void TestFtpParsing::passiveAnswers()
{
    QCOMPARE(FtpSession::parseEpsv("229 Entering Extended Passive Mode (|||6446|)"), quint16(6446));
    // The separator is whatever character the server uses, not always a bar.
    QCOMPARE(FtpSession::parseEpsv("229 Entering Extended Passive Mode (!!!1025!)"), quint16(1025));
    // 99999 does not fit in 16 bits. Cut down to quint16 it would become 34463, a wrong port that
    // looks valid.
    QCOMPARE(FtpSession::parseEpsv("229 Entering Extended Passive Mode (|||99999|)"), quint16(0));
    QCOMPARE(FtpSession::parseEpsv("229 garbage"), quint16(0));
    // The address of a PASV answer is ignored; only the port is used.
    QCOMPARE(FtpSession::parsePasv("227 Entering Passive Mode (10,0,0,9,117,48)."), quint16(117 * 256 + 48));
    // The parentheses may be missing. The last two numbers are the high and low byte: 4 * 256 + 1
    // = 1025.
    QCOMPARE(FtpSession::parsePasv("227 =192,168,1,2,4,1"), quint16(1025));
    // 300 is no byte value. Calculated all the same, 300 * 256 + 1 = 76801 would overflow the
    // port.
    QCOMPARE(FtpSession::parsePasv("227 Entering Passive Mode (1,2,3,4,300,1)"), quint16(0));
    QCOMPARE(FtpSession::parsePasv("227 nothing"), quint16(0));
    // Inside the quoted path a doubled quote stands for one quote, so the first quote met does not
    // have to be the end.
    QCOMPARE(FtpSession::parse257("257 \"/home/a \"\"quoted\"\" b\" is current directory."),
             QStringLiteral("/home/a \"quoted\" b"));
    QCOMPARE(FtpSession::parse257("257 no quotes"), QString());
    QCOMPARE(FtpSession::hostArgument("::1"), QStringLiteral("[::1]"));
    QCOMPARE(FtpSession::hostArgument("ftp.example.com"), QStringLiteral("ftp.example.com"));
}

void TestFtpParsing::ports_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("port");
    // An empty setting is not an error; it means the standard FTP port.
    QTest::newRow("empty") << "" << true << 21;
    QTest::newRow("number") << "2121" << true << 2121;
    QTest::newRow("blanks") << " 990 " << true << 990;
    QTest::newRow("service name") << "ftp" << true << 21;
    QTest::newRow("zero") << "0" << false << 0;
    // Forced into 16 bits, 70000 would turn into 4464, so the range must be checked before the
    // conversion.
    QTest::newRow("too big") << "70000" << false << 0;
    QTest::newRow("unknown name") << "no-such-service-x" << false << 0;
}

void TestFtpParsing::ports()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, port);
    quint16 p = 0;
    QString error;
    // The port is compared only when parsing succeeds; when it fails, an error text must be there
    // to show the user.
    QCOMPARE(FtpClientConfig::parsePort(text, &p, &error), ok);
    if (ok)
        QCOMPARE(int(p), port);
    else
        QVERIFY(!error.isEmpty());
}

// The guiless form starts a QCoreApplication, so these tests also run where there is no display.
QTEST_GUILESS_MAIN(TestFtpParsing)
#include "tst_ftpparsing.moc"
