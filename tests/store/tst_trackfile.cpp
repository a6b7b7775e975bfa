// The track file as installations on Windows write it: encodings with and
// without byte-order mark, every kind of line end, empty lines, and the
// bytes written back.

#include "base/AnsiCodec.h"
#include "store/TrackFile.h"

#include <QtTest>

// Reads track files from bytes, compares lines and encoding, and writes them back. Bytes in the
// usual form must come back unchanged, as other installations read the same file.
class TestTrackFile : public QObject
{
    Q_OBJECT
private slots:
    void readAndWriteBack_data();
    void readAndWriteBack();
    void fields_data();
    void fields();
    void overlongLineKeptButNoTrack();
};

void TestTrackFile::readAndWriteBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    // Carried as int, so the enum needs no metatype declaration.
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("written"); // empty: the same bytes
    const int ansi = int(TrackFile::Encoding::Ansi);
    const QString partner = QStringLiteral("20001;Partner \u00d6st;3001");
    QTest::newRow("empty file") << QByteArray() << QStringList() << ansi << QByteArray();
    QTest::newRow("CR LF, last line too")
        << QByteArray("20001;Partner;3001\r\n30001;Annan;4001\r\n")
        << QStringList{"20001;Partner;3001", "30001;Annan;4001"} << ansi << QByteArray();
    // Writing settles on CR LF and also ends the last line, whatever the file had before.
    QTest::newRow("LF only, no last line end") << QByteArray("a;b;c\nd;e;f") << QStringList{"a;b;c", "d;e;f"}
                                               << ansi << QByteArray("a;b;c\r\nd;e;f\r\n");
    QTest::newRow("CR only") << QByteArray("a\rb\r") << QStringList{"a", "b"} << ansi
                             << QByteArray("a\r\nb\r\n");
    // CR LF counts as one line end and the lone LF as another, so two empty entries lie between a
    // and b. They are kept, not closed up.
    QTest::newRow("empty lines are entries")
        << QByteArray("a\r\n\r\n\nb\r\n") << QStringList{"a", "", "", "b"} << ansi
        << QByteArray("a\r\n\r\n\r\nb\r\n");
    // The single byte D6 without a mark is read by the code page; the UTF-8 row has the same text
    // with a mark in front.
    QTest::newRow("ANSI code page") << QByteArray("20001;Partner \xd6st;3001\r\n") << QStringList{partner}
                                    << ansi << QByteArray();
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + partner.toUtf8() + "\r\n"
                                     << QStringList{partner} << int(TrackFile::Encoding::Utf8)
                                     << QByteArray();
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    // Splits each character into two bytes, low byte first for LE and high byte first for BE:
    // U+00D6 becomes D6 00 and 00 D6.
    for (QChar c : partner + QStringLiteral("\r\n")) {
        le += char(c.unicode() & 0xff);
        le += char(c.unicode() >> 8);
        be += char(c.unicode() >> 8);
        be += char(c.unicode() & 0xff);
    }
    QTest::newRow("UTF-16 LE") << le << QStringList{partner} << int(TrackFile::Encoding::Utf16LE)
                               << QByteArray();
    QTest::newRow("UTF-16 BE") << be << QStringList{partner} << int(TrackFile::Encoding::Utf16BE)
                               << QByteArray();
}

void TestTrackFile::readAndWriteBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(int, encoding);
    QFETCH(QByteArray, written);
    // A fixed code page, so that D6 gives the same letter whatever the machine is set to.
    const AnsiCodec codec(QStringLiteral("1252"));
    const TrackFile f = TrackFile::parse(bytes, codec);
    QCOMPARE(f.lines, lines);
    QCOMPARE(int(f.encoding), encoding);
    // Encoding and mark must survive as well, since whole byte arrays are compared.
    QCOMPARE(f.serialize(codec), written.isEmpty() ? bytes : written);

    // Through the disk: replaced whole, read back the same.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("addtrack_1_2.txt"));
    QString error;
    QVERIFY2(f.write(path, codec, &error), qPrintable(error));
    TrackFile back;
    QVERIFY(TrackFile::read(path, codec, &back, &error));
    QCOMPARE(back.lines, lines);
    QVERIFY(back.exists);
}

void TestTrackFile::fields_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("three") << "20001;Partner;3001" << QStringList{"20001", "Partner", "3001"};
    // The third ";" ends the store id; what follows it is ignored.
    QTest::newRow("text after a third ;") << "1;n;2;x;y" << QStringList{"1", "n", "2"};
    QTest::newRow("no store id") << "20001;Partner" << QStringList{"20001", "Partner", ""};
    QTest::newRow("empty customer") << ";Partner;3001" << QStringList{"", "Partner", "3001"};
    QTest::newRow("empty line") << "" << QStringList{"", "", ""};
}

void TestTrackFile::fields()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    const TrackLine t = TrackLine::parse(line);
    // The extra parentheses keep the commas inside the braces from being taken for further
    // arguments of the macro.
    QCOMPARE((QStringList{t.customerId, t.name, t.storeId}), fields);
}

// A line too long to be a track is no entry, yet writing the file back
// (after an added or removed track) keeps it as it was.
void TestTrackFile::overlongLineKeptButNoTrack()
{
    // One byte over the limit, the shortest line that is too long.
    const QByteArray big(TrackFile::MaxLineLength + 1, 'x');
    const QByteArray bytes = "a;b;c\r\n" + big + "\r\nd;e;f\r\n";
    TrackFile f = TrackFile::parse(bytes, AnsiCodec());
    QCOMPARE(f.trackLines(), (QStringList{"a;b;c", "d;e;f"}));
    QCOMPARE(f.skippedLines, 1);
    QCOMPARE(f.serialize(AnsiCodec()), bytes);
    f.lines.append(QStringLiteral("g;h;i"));
    // The new track goes to the end, while the overlong line keeps its place between the other
    // two, byte for byte.
    QCOMPARE(f.serialize(AnsiCodec()), bytes + "g;h;i\r\n");
}

// Runs without an application object, so the code tested here must not need one.
QTEST_APPLESS_MAIN(TestTrackFile)
#include "tst_trackfile.moc"
