// The description reader: real RTF files (one written by LibreOffice, one in
// the form WordPad writes, the publishing side's own), escapes and code
// pages, text that is not RTF, damaged input, and which web addresses become
// links and may be opened.

#include "TestPaths.h"
#include "ui/RtfReader.h"
#include "ui/WebAddresses.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace {

// Fixtures are read straight from the source tree, so they need not be copied next to the built
// test.
QString fixture(const QString &name)
{
    return TestPaths::sourceDir() + QStringLiteral("/tests/ui/fixtures/") + name;
}

// A file that cannot be opened gives an empty array. Callers check for that first, so a missing
// fixture fails the test instead of passing as an empty description.
QByteArray readFixture(const QString &name)
{
    QFile f(fixture(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The character format in the middle of the first occurrence of text.
bool formatOf(const QTextDocument &doc, const QString &text, QTextCharFormat *format,
              QTextBlock *block = nullptr)
{
    // The search ignores case and stops at the first match, so a check has to name a text whose
    // first occurrence is the one meant.
    const QTextCursor found = doc.find(text);
    if (found.isNull())
        return false;
    // QTextCursor takes only a non-const document; the cursor is used here for reading alone.
    QTextCursor c(const_cast<QTextDocument *>(&doc));
    // charFormat() describes the character before the cursor, which is why 1 is added before
    // halving. A match from 10 to 15 gives 13, and so the character at 12, the middle one. For a
    // single character at 0 the result is 1, just behind it, where without the addition it would
    // be 0, in front of it.
    c.setPosition((found.selectionStart() + found.selectionEnd() + 1) / 2);
    *format = c.charFormat();
    if (block)
        *block = c.block();
    return true;
}

// "what|text[|value]": the property `what` holds in the middle of text.
QString check(const QTextDocument &doc, const QString &spec)
{
    // The parts are read with value(), so a check without a third part gets an empty value instead
    // of an index error. The bar is the separator and cannot be part of the text or the value.
    const QStringList p = spec.split(QLatin1Char('|'));
    QTextCharFormat f;
    QTextBlock b;
    if (!formatOf(doc, p.value(1), &f, &b))
        return QStringLiteral("text not found: ") + p.value(1);
    const QString what = p.value(0);
    const QString value = p.value(2);
    // Stays false when no branch knows the property, so a misspelt name in a fixture row fails
    // instead of passing unnoticed.
    bool ok = false;
    if (what == QLatin1String("bold"))
        ok = f.fontWeight() == QFont::Bold;
    else if (what == QLatin1String("italic"))
        ok = f.fontItalic();
    else if (what == QLatin1String("underline"))
        ok = f.fontUnderline();
    else if (what == QLatin1String("strike"))
        ok = f.fontStrikeOut();
    else if (what == QLatin1String("plain"))
        ok = f.fontWeight() != QFont::Bold && !f.fontItalic() && !f.fontUnderline() && !f.isAnchor();
    else if (what == QLatin1String("color"))
        ok = f.foreground().color() == QColor(value);
    else if (what == QLatin1String("size"))
        ok = qFuzzyCompare(f.fontPointSize(), value.toDouble());
    else if (what == QLatin1String("family"))
        ok = f.fontFamilies().toStringList().value(0) == value;
    else if (what == QLatin1String("link"))
        ok = f.isAnchor() && f.anchorHref() == value;
    else if (what == QLatin1String("nolink"))
        ok = !f.isAnchor();
    else if (what == QLatin1String("center"))
        ok = b.blockFormat().alignment() & Qt::AlignHCenter;
    else if (what == QLatin1String("indent"))
        ok = qFuzzyCompare(b.blockFormat().leftMargin(), value.toDouble());
    // An empty string means the property holds; otherwise the message names the property and the
    // text it was checked on.
    return ok ? QString() : QStringLiteral("%1 does not hold for \"%2\"").arg(what, p.value(1));
}

// What the description window does with a text.
RtfReader::Result show(const QString &text, QTextDocument &doc)
{
    // Linking runs whatever the reader returned, so addresses in plain text become links too. It
    // has to come second, because it works on the finished document.
    const RtfReader::Result r = RtfReader().read(text, doc);
    WebAddresses::link(doc);
    return r;
}

} // namespace

// Each function ending in _data fills the table for the test of the same name, which runs once per
// row with documents of its own, so rows do not influence each other. The reader is entered in two
// ways, as file bytes through readBytes() and as stored text through read(). Links are a separate
// pass over the finished document, and whether an address may be opened is a third question, asked
// of the address alone.
class tst_RtfReader : public QObject
{
    Q_OBJECT

private slots:
    void fixtures_data();
    void fixtures();
    void escapes_data();
    void escapes();
    void notRtfIsPlainText_data();
    void notRtfIsPlainText();
    // Has no table: it makes its inputs in loops, as a thousand named rows would tell nothing
    // more.
    void damagedInputNeverHangs();
    void longInput_data();
    void longInput();
    void webAddresses_data();
    void webAddresses();
    void openable_data();
    void openable();
};

void tst_RtfReader::fixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    // Each entry is a specification for check(): property, text to look for and, where needed, a
    // value.
    QTest::addColumn<QStringList>("checks");

    // Covers paragraph and character formatting together. "eller" stands between two links, so its
    // nolink check shows that the first link ends where it should and the second does not start
    // early.
    QTest::newRow("LibreOffice")
        << "libreoffice-kampanj.rtf"
        << QStringLiteral("Sommarkampanj v. 24\n"
                          "Skriv ut sidorna med ändrade priser och sätt upp dem vid kassan.\n"
                          "Gäller endast butiker i Sverige – inte Åland.\n"
                          "Läs mer: kampanjsidan eller https://www.lumivara.example/faq\n"
                          "Frågor? Skriv till kampanj@lumivara.example.")
        << QStringList{QStringLiteral("bold|Sommarkampanj"),
                       QStringLiteral("size|Sommarkampanj|16"),
                       QStringLiteral("center|Sommarkampanj"),
                       QStringLiteral("family|Skriv ut|DejaVu Serif"),
                       QStringLiteral("plain|Skriv ut"),
                       QStringLiteral("italic|ändrade priser"),
                       QStringLiteral("underline|vid kassan"),
                       QStringLiteral("color|Gäller endast|#c00000"),
                       QStringLiteral("link|kampanjsidan|https://www.lumivara.example/sommar"),
                       QStringLiteral("nolink|eller"),
                       QStringLiteral("link|www.lumivara.example/faq|https://www.lumivara.example/faq"),
                       QStringLiteral("link|kampanj@|mailto:kampanj@lumivara.example")};
    QTest::newRow("WordPad")
        << "wordpad-erbjudande.rtf"
        << QStringLiteral("Veckans erbjudande\n"
                          "Priserna gäller måndag till söndag. Endast i butik.\n"
                          "Räksallad 39,90 kr – 49,90 kr\n"
                          "Mer på www.lumivara.example/erbjudanden eller mailto:info@lumivara.example")
        << QStringList{QStringLiteral("bold|Veckans"),
                       QStringLiteral("size|Veckans|14"),
                       QStringLiteral("center|Veckans"),
                       QStringLiteral("family|Veckans|Tahoma"),
                       QStringLiteral("size|Priserna|11"),
                       QStringLiteral("plain|Priserna"),
                       QStringLiteral("italic|Endast i butik"),
                       QStringLiteral("underline|Räksallad"),
                       QStringLiteral("color|Räksallad|#008000"),
                       QStringLiteral("plain|39,90"),
                       QStringLiteral("strike|49,90"),
                       QStringLiteral("color|49,90|#ff0000"),
                       QStringLiteral("indent|Mer p|48"),
                       QStringLiteral("link|lumivara.example/erb|http://www.lumivara.example/erbjudanden"),
                       QStringLiteral("link|info@|mailto:info@lumivara.example")};
    // "i alla" directly follows the bold words, so its plain check fails if bold runs on past
    // them.
    QTest::newRow("publishing side") << "publisher-sortiment.rtf"
                                     << QStringLiteral(
                                            "Sortimentet för hela året i alla butiker.\n"
                                            "Skriv ut sidorna med ändrade priser och sätt upp dem vid "
                                            "kassan.\nLäs mer: https://www.lumivara.example/sortiment")
                                     << QStringList{QStringLiteral("plain|Sortimentet"),
                                                    QStringLiteral("size|Sortimentet|10"),
                                                    QStringLiteral("bold|hela året"),
                                                    QStringLiteral("plain|i alla"),
                                                    QStringLiteral("link|lumivara.example/sortiment|"
                                                                   "https://www.lumivara.example/sortiment")};
    // Only the field's result belongs to the text; the address from its instruction appears solely
    // as the link target.
    QTest::newRow("HYPERLINK field")
        << "field-medlemsvecka.rtf" << QStringLiteral("Medlemsveckan för kedjans butiker. Till medlemssidan")
        << QStringList{QStringLiteral("nolink|Medlemsveckan"),
                       QStringLiteral("link|medlemssidan|https://www.lumivara.example/medlem"),
                       QStringLiteral("underline|medlemssidan")};
    // Polish and Swedish letters in one document need different code pages, and the font family
    // has to survive as named. The last character lies above U+FFFF and takes two UTF-16 units.
    QTest::newRow("code pages")
        << "codepages.rtf" << QStringLiteral("Cena: šest złotych za sztukę.\nSmaker: åäö € och \U0001F600.")
        << QStringList{QStringLiteral("family|Cena|Tahoma CE"), QStringLiteral("family|Smaker|Tahoma")};
}

void tst_RtfReader::fixtures()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    QFETCH(QStringList, checks);
    const QByteArray bytes = readFixture(file);
    // The message gives the full path, so a fixture that is missing shows where it was looked for.
    QVERIFY2(!bytes.isEmpty(), qPrintable(fixture(file)));

    QTextDocument doc;
    QCOMPARE(RtfReader().readBytes(bytes, doc), RtfReader::Result::Rtf);
    WebAddresses::link(doc);
    // Compared after linking, so it also shows that making links leaves the visible text alone.
    QCOMPARE(doc.toPlainText(), text);
    for (const QString &c : checks) {
        // The first check that fails ends the row, and its message says which one it was.
        const QString failure = check(doc, c);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // The same text as the database holds it (the files are ASCII).
    QTextDocument fromDb;
    // For ASCII, fromLatin1 turns each byte into the same character, so read() gets what
    // readBytes() got and has to give the same text.
    QCOMPARE(show(QString::fromLatin1(bytes), fromDb), RtfReader::Result::Rtf);
    QCOMPARE(fromDb.toPlainText(), text);
}

void tst_RtfReader::escapes_data()
{
    QTest::addColumn<QString>("rtf");
    QTest::addColumn<QString>("text");

    // Byte 80 is the euro sign in code page 1252, and f6 is ö. The blank after a control word only
    // ends it, while the one after \'f6p is text.
    QTest::newRow("\\'hh in 1252") << R"({\rtf1\ansi K\'f6p \'80 5})" << QStringLiteral("Köp € 5");
    // With neither \ansi nor a code page given, bytes are still read as in 1252.
    QTest::newRow("\\'hh without code page") << R"({\rtf1 \'e5})" << QStringLiteral("å");
    // Byte e8 is č in code page 1250 but è in 1252, so this row fails if \ansicpg is ignored.
    QTest::newRow("\\'hh in 1250") << R"({\rtf1\ansi\ansicpg1250 \'9a\'e8})" << QStringLiteral("šč");
    // Without two hex digits only the \' is dropped, and the characters after it stay as text.
    QTest::newRow("\\'hh bad digits") << R"({\rtf1 a\'zzb})" << QStringLiteral("azzb");
    QTest::newRow("letters as stored")
        << R"({\rtf1 Vårkampanj – äntligen})" << QStringLiteral("Vårkampanj – äntligen");
    QTest::newRow("\\u and fallback") << R"({\rtf1\uc1 f\u246?r})" << QStringLiteral("för");
    // A \'hh escape counts as one fallback character, not as four.
    QTest::newRow("\\u fallback \\'hh") << R"({\rtf1\uc1 f\u246\'f6r})" << QStringLiteral("för");
    QTest::newRow("\\uc0") << R"({\rtf1\uc0 \u228 x})" << QStringLiteral("äx");
    QTest::newRow("\\uc2") << R"({\rtf1\uc2\u8364\'80\'80!})" << QStringLiteral("€!");
    // The parameter is a signed 16-bit number, so -4064 + 65536 = 61472, which is F020 in hex.
    QTest::newRow("\\u negative") << R"({\rtf1\u-4064?})" << QStringLiteral("\uF020");
    // The two halves are -10179 + 65536 = D83D and -8704 + 65536 = DE00, which join to U+1F600.
    // The fallback character between them must not break the pair.
    QTest::newRow("surrogate pair") << R"({\rtf1\u-10179?\u-8704?})" << QStringLiteral("\U0001F600");
    // A high half with no partner becomes the replacement character, and the x that follows is not
    // swallowed.
    QTest::newRow("lone surrogate") << R"({\rtf1\u-10179?x})" << QStringLiteral("\uFFFDx");
    // Three fallback characters are announced but the group closes first. Skipping stops at the
    // brace, so the b outside is kept.
    QTest::newRow("fallback ends at group") << R"({\rtf1\uc3 a{\u228}b})" << QStringLiteral("aäb");
    // A zero character is left out, and its fallback goes with it.
    QTest::newRow("\\u0 dropped") << R"({\rtf1 a\u0?b})" << QStringLiteral("ab");
    QTest::newRow("escaped symbols") << R"({\rtf1 a\{b\}c\\d})" << QStringLiteral("a{b}c\\d");
    // The blank after each control word is its delimiter and not text. toPlainText() gives a
    // non-breaking space as an ordinary one, which is how \~ appears here.
    QTest::newRow("special words")
        << R"({\rtf1\emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote\~x\tab y})"
        << QStringLiteral("—–•‘’“” x\ty");
    QTest::newRow("line break") << R"({\rtf1 a\line b})" << QStringLiteral("a\nb");
    // Line breaks in the source are only layout in RTF; \par and \line make the visible ones.
    QTest::newRow("raw line breaks ignored") << QStringLiteral("{\\rtf1 a\r\nb\nc}") << QStringLiteral("abc");
    // An unknown destination is skipped because of its \* mark, while info, pict and stylesheet
    // have none and must be known by name.
    QTest::newRow("skipped destinations")
        << R"({\rtf1{\*\unknown x}{\info{\title T}}{\pict\pngblip 0102}{\stylesheet{\s0 Normal;}}shown})"
        << QStringLiteral("shown");
    // The three characters after the delimiter are raw data, so these braces must not close any
    // group.
    QTest::newRow("\\bin data") << R"({\rtf1 a\bin3 }}}b})" << QStringLiteral("ab");
    QTest::newRow("hidden text") << R"({\rtf1 a{\v hidden}b})" << QStringLiteral("ab");
    // A field that is not a hyperlink still shows its stored result, and its instruction stays
    // hidden.
    QTest::newRow("result of other fields")
        << R"({\rtf1{\field{\*\fldinst PAGE}{\fldrslt 3}}})" << QStringLiteral("3");
    // Groups left open at the end are accepted, and the text read so far stands.
    QTest::newRow("cut short") << R"({\rtf1 cut short {\b bold)" << QStringLiteral("cut short bold");
    // The brace that closes the first group ends the document, whatever follows it.
    QTest::newRow("after the document") << R"({\rtf1 x}garbage{\b y})" << QStringLiteral("x");
    QTest::newRow("huge numbers")
        << R"({\rtf1\fs99999999999 a\cf99999999 b\li-99999999999 c{\uc99999 \u99999999 12345678}d})"
        << QStringLiteral("abcd");
    // A hundred letters make an unknown control word, which is dropped together with its
    // delimiting blank.
    QTest::newRow("long word") << QStringLiteral("{\\rtf1\\") + QString(100, QLatin1Char('a')) +
                                      QStringLiteral(" z}")
                               << QStringLiteral("z");
    // The last \par ends paragraph b and does not open an empty one after it.
    QTest::newRow("trailing paragraph mark") << R"({\rtf1 a\par b\par})" << QStringLiteral("a\nb");
    QTest::newRow("empty") << R"({\rtf1})" << QString();
}

void tst_RtfReader::escapes()
{
    QFETCH(QString, rtf);
    QFETCH(QString, text);
    QTextDocument doc;
    // Damaged or odd as some rows are, each still counts as RTF and does not fall back to plain
    // text.
    QCOMPARE(RtfReader().read(rtf, doc), RtfReader::Result::Rtf);
    QCOMPARE(doc.toPlainText(), text);
}

void tst_RtfReader::notRtfIsPlainText_data()
{
    QTest::addColumn<QString>("text");
    // Braces and a stray \par mean nothing outside RTF and have to be shown as typed.
    QTest::newRow("plain") << QStringLiteral("Ny kampanj! Se www.lumivara.example {inte rtf}\\par");
    QTest::newRow("html") << QStringLiteral("<p><b>Fet</b> text</p>");
    // RTF is recognised by its opening only, so a header further on is ordinary text.
    QTest::newRow("rtf later") << QStringLiteral("Text {\\rtf1 x}");
    QTest::newRow("rtf1 misspelt") << QStringLiteral("{\\rft1 x}");
    // The braces balance, but nesting goes five levels past what MaxDepth allows. The reader then
    // gives up on RTF and the source is shown whole, with nothing left over from the partial
    // reading.
    QTest::newRow("nested too deep") << QStringLiteral("{\\rtf1 ") +
                                            QString(RtfReader::MaxDepth + 5, QLatin1Char('{')) +
                                            QStringLiteral("x") +
                                            QString(RtfReader::MaxDepth + 5, QLatin1Char('}')) +
                                            QStringLiteral("}");
}

void tst_RtfReader::notRtfIsPlainText()
{
    QFETCH(QString, text);
    QTextDocument doc;
    QCOMPARE(show(text, doc), RtfReader::Result::PlainText);
    QCOMPARE(doc.toPlainText(), text);
    QTextCharFormat f;
    // Only the first row contains such an address. It shows that plain text is linked as well and
    // that the missing scheme is added.
    if (text.contains(QLatin1String("www."))) {
        QVERIFY(formatOf(doc, QStringLiteral("lumivara"), &f));
        QCOMPARE(f.anchorHref(), QStringLiteral("http://www.lumivara.example"));
    }
}

// Mutated and cut copies of the fixtures, and pathological shapes: every one
// gives a document, in time linear in its length.
void tst_RtfReader::damagedInputNeverHangs()
{
    QList<QByteArray> seeds;
    for (const char *name :
         {"libreoffice-kampanj.rtf", "wordpad-erbjudande.rtf", "field-medlemsvecka.rtf", "codepages.rtf"})
        seeds << readFixture(QString::fromLatin1(name));
    // The fixed seed gives the same damaged inputs on every run, so a failure can be repeated.
    QRandomGenerator rng(20240315);
    // Mostly characters with a meaning in RTF, so insertions tend to hit the syntax and not just
    // the text. The last two bytes lie outside ASCII.
    const QByteArray alphabet("{}\\'*0123456789abcdefuv -;\"\r\n\xe5\xff");
    int inputs = 0;
    for (const QByteArray &seed : seeds) {
        QVERIFY(!seed.isEmpty());
        for (int i = 0; i < 250; ++i) {
            // Each round starts from the intact fixture, so damage does not pile up from one round
            // to the next.
            QByteArray b = seed;
            // Between 1 and 12 edits, since bounded(12) gives 0 to 11.
            const int edits = 1 + int(rng.bounded(12));
            for (int e = 0; e < edits; ++e) {
                // The position may equal the size, which allows inserting at the end. Adding 1
                // also keeps the range valid once a truncation has emptied the array: bounded(1)
                // then gives 0.
                const int at = int(rng.bounded(b.size() + 1));
                switch (rng.bounded(4)) {
                case 0:
                    b.insert(at, alphabet.at(int(rng.bounded(alphabet.size()))));
                    break;
                case 1:
                    // A position at the very end has nothing to remove. Nearer the end, remove()
                    // takes only what is left of the 1 to 8 bytes.
                    if (at < b.size())
                        b.remove(at, 1 + int(rng.bounded(8)));
                    break;
                case 2:
                    // Writing needs an existing byte, so the end position is left out here.
                    if (at < b.size())
                        b[at] = char(rng.bounded(256));
                    break;
                default:
                    // Cuts off everything from this point on, as an incomplete transfer would; at
                    // 0 nothing remains.
                    b.truncate(at);
                    break;
                }
            }
            QTextDocument doc;
            // The result is not compared, because a damaged header may rightly give plain text
            // while a damaged body can still be RTF. What counts is that reading and linking both
            // come to an end.
            RtfReader().readBytes(b, doc);
            WebAddresses::link(doc);
            QVERIFY(doc.blockCount() >= 1);
            ++inputs;
        }
    }
    // Four fixtures with 250 rounds each make 1000 inputs, which confirms that no round was left
    // out.
    QCOMPARE(inputs, seeds.size() * 250);

    const QList<QString> shapes = {
        QStringLiteral("{\\rtf1 ") + QStringLiteral("{}").repeated(200000) + QLatin1Char('}'),
        QStringLiteral("{\\rtf1 ") + QStringLiteral("\\b x\\b0 y").repeated(50000) + QLatin1Char('}'),
        QStringLiteral("{\\rtf1 ") + QStringLiteral("\\u").repeated(100000),
        QStringLiteral("{\\rtf1{\\fonttbl") + QStringLiteral("{\\f99999999 A;}").repeated(20000) +
            QStringLiteral("}x}"),
        QStringLiteral("{\\rtf1 ") + QStringLiteral("https://a.example/").repeated(20000) + QLatin1Char('}'),
        QStringLiteral("See http://a.example/") + QString(100000, QLatin1Char(')')),
        QStringLiteral("{\\rtf1 ") + QString(RtfReader::MaxDepth - 1, QLatin1Char('{')) +
            QStringLiteral("\\b deep"),
    };
    for (const QString &s : shapes) {
        QTextDocument doc;
        // Takes both the reader and the linking through each shape, as some of them strain only
        // the second.
        show(s, doc);
        QVERIFY(doc.blockCount() >= 1);
    }
}

// Long runs read as short ones do: text is kept whole, an over-long control
// word is an unknown one, numbers are clamped, a field instruction is cut.
void tst_RtfReader::longInput_data()
{
    QTest::addColumn<QString>("rtf");
    QTest::addColumn<QString>("text");
    // 1 << 20 is 1048576 characters, so mb / 2 further down gives 524288 groups.
    const int mb = 1 << 20;
    QTest::newRow("1 MB of text") << "{\\rtf1 " + QString(mb, 'a') + "}" << QString(mb, 'a');
    // Only the blank that ends \rtf1 is dropped; the 65536 that follow are text and must not be
    // merged.
    QTest::newRow("64 KB of blanks") << "{\\rtf1 " + QString(65536, ' ') + "x}" << QString(65536, ' ') + "x";
    QTest::newRow("1 MB control word") << "{\\rtf1 a\\" + QString(mb, 'w') + " b}"
                                       << "ab";
    QTest::newRow("1 MB parameter") << "{\\rtf1 a\\fs" + QString(mb, '9') + " b}"
                                    << "ab";
    // An overlong negative number gives no character, and its fallback question mark is skipped as
    // usual.
    QTest::newRow("1 MB negative \\u") << "{\\rtf1 a\\u-" + QString(mb, '9') + "?b}"
                                       << "ab";
    // Only the visible result is compared here, so the row says nothing about the address left
    // after the cut.
    QTest::newRow("1 MB field instruction") << "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://a.example/" +
                                                   QString(mb, 'p') + "\"}{\\fldrslt x}}}"
                                            << "x";
    // These groups stand side by side, each closed before the next opens, so the depth limit is
    // not reached however many there are.
    QTest::newRow("512 K empty groups") << "{\\rtf1 " + QStringLiteral("{}").repeated(mb / 2) + "x}"
                                        << "x";
    // 65536 paragraph marks give 65535 line breaks, as the last mark opens no paragraph of its
    // own.
    QTest::newRow("64 K paragraphs") << "{\\rtf1 " + QStringLiteral("p\\par ").repeated(65536) + "}"
                                     << QStringLiteral("p\n").repeated(65535) + "p";
}

void tst_RtfReader::longInput()
{
    QFETCH(QString, rtf);
    QFETCH(QString, text);
    QTextDocument doc;
    QCOMPARE(RtfReader().read(rtf, doc), RtfReader::Result::Rtf);
    QCOMPARE(doc.toPlainText(), text);
}

void tst_RtfReader::webAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("linked");
    QTest::addColumn<QString>("href");
    // The full stop that ends the sentence is left out of the link, while the query with its
    // question mark is kept.
    QTest::newRow("https") << "Se https://www.lumivara.example/a?b=1."
                           << "https://www.lumivara.example/a?b=1"
                           << "https://www.lumivara.example/a?b=1";
    QTest::newRow("www") << "Mer på www.lumivara.example, eller"
                         << "www.lumivara.example"
                         << "http://www.lumivara.example";
    // The last parenthesis closes the one before the address and is left out; the one after b has
    // its partner inside the address and stays.
    QTest::newRow("parentheses") << "(http://x.example/a_(b))"
                                 << "http://x.example/a_(b)"
                                 << "http://x.example/a_(b)";
    QTest::newRow("mailto") << "Skriv: mailto:info@lumivara.example;"
                            << "mailto:info@lumivara.example"
                            << "mailto:info@lumivara.example";
    // The scheme is recognised in capitals, and the target keeps the spelling of the text.
    QTest::newRow("capitals") << "HTTPS://LUMIVARA.EXAMPLE"
                              << "HTTPS://LUMIVARA.EXAMPLE"
                              << "HTTPS://LUMIVARA.EXAMPLE";
    QTest::newRow("bare domain") << "lumivara.example"
                                 << ""
                                 << "";
    QTest::newRow("scheme alone") << "http:// och www."
                                  << ""
                                  << "";
    QTest::newRow("file address") << "file:///C:/Windows/calc.exe"
                                  << ""
                                  << "";
    // An address has to begin where a word begins, so the x in front prevents the link.
    QTest::newRow("inside a word") << "xhttps://a.example"
                                   << ""
                                   << "";
}

void tst_RtfReader::webAddresses()
{
    QFETCH(QString, text);
    QFETCH(QString, linked);
    QFETCH(QString, href);
    QTextDocument doc;
    doc.setPlainText(text);
    WebAddresses::link(doc);
    QString gotText;
    QString gotHref;
    // Walks the fragments of the first block only, which is enough because each row is a single
    // paragraph.
    for (auto it = doc.begin().begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isAnchor()) {
            // Text from all linked fragments is added up, so an unwanted second link would show as
            // extra text. The target is that of the last one.
            gotText += it.fragment().text();
            gotHref = it.fragment().charFormat().anchorHref();
        }
    }
    // Rows that expect no link compare with an empty string, which equals the untouched gotText.
    QCOMPARE(gotText, linked);
    QCOMPARE(gotHref, href);
}

void tst_RtfReader::openable_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    // The answer depends on the address alone, not on how it became a link: an RTF field can name
    // any target, including kinds that linking would not pick out of the text. The rows accept
    // http and https with a host and mailto with a recipient, and refuse the rest.
    QTest::newRow("http") << "http://www.lumivara.example" << true;
    QTest::newRow("https with query") << "https://www.lumivara.example/a?b=1#c" << true;
    QTest::newRow("capital scheme") << "HTTPS://LUMIVARA.EXAMPLE" << true;
    QTest::newRow("mailto") << "mailto:info@lumivara.example" << true;
    QTest::newRow("file") << "file:///C:/Windows/System32/calc.exe" << false;
    // The drive letter and colon have the form of a one-letter scheme, which must not count as an
    // accepted one.
    QTest::newRow("windows path") << "C:\\Windows\\System32\\calc.exe" << false;
    QTest::newRow("share") << "\\\\server\\share\\run.exe" << false;
    QTest::newRow("program name") << "calc.exe" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("ftp") << "ftp://files.example/a.exe" << false;
    QTest::newRow("custom scheme") << "ms-settings:network" << false;
    // An accepted scheme is not enough; without a host, or without a recipient in the next row,
    // there is nothing to open.
    QTest::newRow("no host") << "http://" << false;
    QTest::newRow("empty mailto") << "mailto:" << false;
    QTest::newRow("blank inside") << "https://a.example/x y" << false;
    // A line break is refused like the blank above, so text after the address cannot travel along
    // with it.
    QTest::newRow("line break") << "https://a.example/\n-c calc" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_RtfReader::openable()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);
    QCOMPARE(WebAddresses::isOpenable(address), opens);
}

// Supplies the application object that text documents with fonts rely on, and runs the slots in
// the order of their declaration. The moc include has to follow the class, as its code refers to
// it.
QTEST_MAIN(tst_RtfReader)
#include "tst_rtfreader.moc"
