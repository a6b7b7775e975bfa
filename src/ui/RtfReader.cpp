/*
 * Turns rich text into the contents of a QTextDocument, and gives plain text when the source does
 * not start like RTF or nests too deeply. The reader's entry points tell characters from raw bytes
 * and hand the source to a Parser. It walks the source once: braces push and pop a State, control
 * words change it, and characters go to the body text, the font table, the colour table or a field
 * instruction, as the State's destination says. Body text gathers in a run of one format, which
 * must be flushed before the format changes or the paragraph ends.
 */
#include "ui/RtfReader.h"

#include "ui/WebAddresses.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVector>

namespace {

constexpr int MaxWordLength = 32;      // longer control words are unknown ones
constexpr int MaxParam = 100000000;    // parameters are clamped below this
constexpr int MaxTableEntries = 4096;  // fonts and colours
constexpr int MaxInstruction = 4096;   // characters of a field instruction
constexpr int MaxFallbackSkip = 8;     // \uc
// A twip is 1/1440 inch, so at 96 pixels to the inch one pixel is 1440 / 96 = 15 twips.
constexpr double TwipsPerPixel = 15.0; // at 96 dpi
constexpr double MaxMarginPx = 600.0;

// Where characters go while a group is open. The value is part of State, so the closing brace
// brings back the destination of the enclosing group.
enum class Dest { Text, Skip, FontTable, ColorTable, FieldInst };

// What RTF scopes to a group: an opening brace saves a copy and the closing brace restores it.
// Anything that must outlive its group, such as the tables or a field's instruction, belongs in
// the Parser instead.
struct State
{
    Dest dest = Dest::Text;
    bool starred = false; // \* seen, its destination word not yet

    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    int vAlign = 0;     // 0 normal, 1 superscript, 2 subscript
    int halfPoints = 0; // 0: the document's default size
    int font = -1;      // -1: the document's default font
    int fg = 0;         // colour table index; 0 is "automatic"
    int bg = 0;
    int uc = 1;
    QString href;

    Qt::Alignment align = Qt::AlignLeft;
    int leftTw = 0;
    int rightTw = 0;
    int firstTw = 0;
    int beforeTw = 0;
    int afterTw = 0;

    void plain()
    {
        bold = italic = underline = strike = hidden = false;
        vAlign = halfPoints = 0;
        font = -1;
        fg = bg = 0;
    }
    // Resets the paragraph properties alone; the character format carries on across \pard.
    void pard()
    {
        align = Qt::AlignLeft;
        leftTw = rightTw = firstTw = beforeTw = afterTw = 0;
    }
};

struct FontDef
{
    QString name;
    int charset = -1;
};

// One value for each effect, not for each spelling: several control words can map to the same
// value in keywords().
enum class Kw {
    // destinations
    FontTbl,
    ColorTbl,
    Field,
    FldInst,
    FldRslt,
    SkipDest,
    // character
    B,
    I,
    Ul,
    UlNone,
    Strike,
    V,
    Super,
    Sub,
    NoSuperSub,
    Fs,
    F,
    Cf,
    Cb,
    Plain,
    // paragraph
    Pard,
    Ql,
    Qr,
    Qc,
    Qj,
    Li,
    Ri,
    Fi,
    Sb,
    Sa,
    Par,
    Line,
    Tab,
    Cell,
    // special characters
    Emdash,
    Endash,
    Bullet,
    Lquote,
    Rquote,
    Ldblquote,
    Rdblquote,
    Space,
    // document
    Ansi,
    OtherCharset,
    AnsiCpg,
    Deff,
    Uc,
    U,
    Bin,
    // tables
    FCharset,
    Red,
    Green,
    Blue,
};

// The table is built on the first call and shared by later ones. Lookup is case-sensitive, as
// control words are, so "mmathPr" has to keep its capital.
const QHash<QString, Kw> &keywords()
{
    static const QHash<QString, Kw> table = [] {
        QHash<QString, Kw> t;
        auto add = [&t](std::initializer_list<const char *> words, Kw kw) {
            for (const char *w : words)
                t.insert(QString::fromLatin1(w), kw);
        };
        add({"fonttbl"}, Kw::FontTbl);
        add({"colortbl"}, Kw::ColorTbl);
        add({"field"}, Kw::Field);
        add({"fldinst"}, Kw::FldInst);
        add({"fldrslt"}, Kw::FldRslt);
        // Groups whose contents are not body text. A word missing here is treated as unknown, and
        // unless \* precedes it the group's text would appear in the document.
        add({"stylesheet",
             "info",
             "pict",
             "object",
             "header",
             "headerl",
             "headerr",
             "headerf",
             "footer",
             "footerl",
             "footerr",
             "footerf",
             "footnote",
             "annotation",
             "atnid",
             "atnauthor",
             "atndate",
             "atnref",
             "xe",
             "tc",
             "txe",
             "rxe",
             "listtable",
             "listoverridetable",
             "revtbl",
             "rsidtbl",
             "generator",
             "themedata",
             "colorschememapping",
             "latentstyles",
             "datastore",
             "xmlnstbl",
             "mmathPr",
             "pgdsctbl",
             "pn",
             "bkmkstart",
             "bkmkend",
             "nonshppict",
             "shp",
             "shpinst",
             "shpgrp",
             "sp",
             "do",
             "template",
             "filetbl",
             "pgptbl",
             "protusertbl",
             "userprops",
             "docvar",
             "ftnsep",
             "ftnsepc",
             "aftnsep",
             "aftnsepc",
             "ftncn",
             "aftncn",
             "objdata",
             "private",
             "formfield",
             "ffdeftext"},
            Kw::SkipDest);
        add({"b"}, Kw::B);
        add({"i"}, Kw::I);
        // The underline styles, dashed, double, wave and so on, all come out as one plain
        // underline.
        add({"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth", "ulthd",
             "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw", "ulwave"},
            Kw::Ul);
        add({"ulnone"}, Kw::UlNone);
        add({"strike", "striked"}, Kw::Strike);
        add({"v"}, Kw::V);
        add({"super"}, Kw::Super);
        add({"sub"}, Kw::Sub);
        add({"nosupersub"}, Kw::NoSuperSub);
        add({"fs"}, Kw::Fs);
        add({"f"}, Kw::F);
        add({"cf"}, Kw::Cf);
        add({"cb", "highlight", "chcbpat"}, Kw::Cb);
        add({"plain"}, Kw::Plain);
        add({"pard"}, Kw::Pard);
        add({"ql"}, Kw::Ql);
        add({"qr"}, Kw::Qr);
        add({"qc"}, Kw::Qc);
        add({"qj", "qd"}, Kw::Qj);
        add({"li", "lin"}, Kw::Li);
        add({"ri", "rin"}, Kw::Ri);
        add({"fi"}, Kw::Fi);
        add({"sb"}, Kw::Sb);
        add({"sa"}, Kw::Sa);
        // Together with \cell giving a tab, this turns a table into tab-separated lines: "a\cell
        // b\cell\row" becomes a, tab, b, tab and the end of a paragraph.
        add({"par", "page", "sect", "row", "nestrow"}, Kw::Par);
        add({"line"}, Kw::Line);
        add({"tab"}, Kw::Tab);
        add({"cell", "nestcell"}, Kw::Cell);
        add({"emdash"}, Kw::Emdash);
        add({"endash"}, Kw::Endash);
        add({"bullet"}, Kw::Bullet);
        add({"lquote"}, Kw::Lquote);
        add({"rquote"}, Kw::Rquote);
        add({"ldblquote"}, Kw::Ldblquote);
        add({"rdblquote"}, Kw::Rdblquote);
        add({"enspace", "emspace", "qmspace"}, Kw::Space);
        add({"ansi"}, Kw::Ansi);
        add({"mac", "pc", "pca"}, Kw::OtherCharset);
        add({"ansicpg"}, Kw::AnsiCpg);
        add({"deff"}, Kw::Deff);
        add({"uc"}, Kw::Uc);
        add({"u"}, Kw::U);
        add({"bin"}, Kw::Bin);
        add({"fcharset"}, Kw::FCharset);
        add({"red"}, Kw::Red);
        add({"green"}, Kw::Green);
        add({"blue"}, Kw::Blue);
        return t;
    }();
    return table;
}

bool isLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The URL of a HYPERLINK field instruction; empty for other fields and for
// links to a bookmark of the document itself.
QString hyperlinkTarget(const QString &instruction)
{
    // The instruction arrives with RTF escapes already resolved, so a switch has a single
    // backslash here. For HYPERLINK \o "tip" "target" the \o takes "tip" as its argument and
    // "target" is returned; with only \l "mark" nothing is left and the result is empty.
    const QString s = instruction.trimmed();
    if (!s.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return {};
    QString url;
    int i = 9;
    const int n = s.size();
    // Reads a quoted or a bare token at i. A missing closing quote leaves i one past n, which the
    // i < n tests allow for. Called on a character that is not a space, it moves on by at least
    // one, so the loop below ends.
    auto readToken = [&]() {
        QString token;
        if (i < n && s.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n && s.at(i) != QLatin1Char('"'))
                token.append(s.at(i++));
            ++i;
        } else {
            while (i < n && !s.at(i).isSpace())
                token.append(s.at(i++));
        }
        return token;
    };
    while (i < n) {
        if (s.at(i).isSpace()) {
            ++i;
            continue;
        }
        if (s.at(i) == QLatin1Char('\\')) {
            const QChar sw = i + 1 < n ? s.at(i + 1).toLower() : QChar();
            i += 2;
            // These switches carry an argument, which must be consumed here or it would be taken
            // for the address. Other switches are dropped by themselves.
            if (sw == QLatin1Char('l') || sw == QLatin1Char('o') || sw == QLatin1Char('t')) {
                while (i < n && s.at(i).isSpace())
                    ++i;
                readToken(); // the switch's argument
            }
            continue;
        }
        const QString token = readToken();
        // The first token that is not a switch or its argument wins; later ones are read and
        // ignored.
        if (url.isEmpty())
            url = token;
    }
    return url.trimmed();
}

// Code pages this reader can decode besides the fallback.
int charsetCodePage(int charset)
{
    switch (charset) {
    case 0:
        return 1252;
    case 238:
        return 1250;
    default:
        return 0;
    }
}

class Parser
{
public:
    // The source and the fallback codec are held by reference and must outlive the parser.
    // m_docCodec starts at the fallback and moves only when the document names a character set.
    Parser(const QString &src, bool eightBit, const AnsiCodec &fallback, QTextDocument &doc)
        : m_src(src), m_eightBit(eightBit), m_fallback(fallback), m_docCodec(&m_fallback),
          m_cp1252(QStringLiteral("1252")), m_cp1250(QStringLiteral("1250")), m_cursor(&doc)
    {
    }

    // False when the text is not to be taken for RTF after all.
    bool run()
    {
        // One edit block: the cursor does not lay the paragraph out after
        // every insertion, which would make many formatting runs quadratic.
        m_cursor.beginEditBlock();
        const bool ok = parse();
        m_cursor.endEditBlock();
        return ok;
    }

private:
    bool parse()
    {
        const int n = m_src.size();
        // Anything before the first brace is passed over, so the first thing handled opens the
        // document's group and the stack is not empty until that group closes.
        while (m_pos < n && m_src.at(m_pos) != QLatin1Char('{'))
            ++m_pos;
        while (m_pos < n) {
            const QChar c = m_src.at(m_pos);
            switch (c.unicode()) {
            case '{':
                ++m_pos;
                m_skipChars = 0;
                // The limit bounds the memory for saved states. Giving up here makes the caller
                // discard what was inserted and show the source as plain text.
                if (m_stack.size() >= RtfReader::MaxDepth)
                    return false;
                m_stack.push_back(m_st);
                // \* concerns the next word of its own group, so a nested group starts without it.
                m_st.starred = false;
                break;
            case '}':
                ++m_pos;
                m_skipChars = 0;
                endGroup();
                if (m_stack.isEmpty()) {
                    finish();
                    return true; // the document's group is closed; what follows is not part of it
                }
                break;
            case '\\':
                control();
                break;
            // Bare line breaks are layout of the source and give no text. They do not use up a
            // pending fallback character either.
            case '\r':
            case '\n':
                ++m_pos;
                break;
            default:
                ++m_pos;
                if (m_skipChars > 0) {
                    --m_skipChars;
                    break;
                }
                // With byte input a character from 0x80 to 0xFF is a raw byte and still needs its
                // code page. With text input it is already Unicode and goes through unchanged.
                if (m_eightBit && c.unicode() >= 0x80 && c.unicode() <= 0xFF)
                    putByte(c.unicode());
                else
                    putChar(c.unicode());
                break;
            }
        }
        finish(); // a document cut short shows what it has
        return true;
    }

    void endGroup()
    {
        // This must come before the state is restored, since the destination is lost with it. It
        // saves a font whose entry lacks the closing semicolon.
        if (m_st.dest == Dest::FontTable)
            commitFont(false);
        if (m_stack.isEmpty())
            return;
        m_st = m_stack.takeLast();
        // The restored state may differ in format; appendText() compares before it starts a new
        // run.
        m_formatDirty = true;
    }

    // Reads one control word or symbol, starting at the backslash. The whole token, with its
    // number and delimiter, is consumed before the skip count is looked at, so a skipped token
    // leaves nothing behind to appear as text.
    void control()
    {
        const int n = m_src.size();
        ++m_pos; // the backslash
        if (m_pos >= n)
            return;
        const QChar c = m_src.at(m_pos);
        if (isLetter(c)) {
            const int start = m_pos;
            while (m_pos < n && isLetter(m_src.at(m_pos)))
                ++m_pos;
            const int length = m_pos - start;
            bool hasParam = false;
            bool negative = false;
            int param = 0;
            // A hyphen belongs to the word only when a digit follows; in "\par-x" it stays in the
            // text.
            if (m_pos + 1 < n && m_src.at(m_pos) == QLatin1Char('-') && isDigit(m_src.at(m_pos + 1))) {
                negative = true;
                ++m_pos;
            }
            while (m_pos < n && isDigit(m_src.at(m_pos))) {
                hasParam = true;
                // Testing before multiplying keeps the number within int: 99999999 can take one
                // more digit and become at most 999999999. Further digits are consumed but not
                // added.
                if (param < MaxParam)
                    param = param * 10 + (m_src.at(m_pos).unicode() - '0');
                ++m_pos;
            }
            if (negative)
                param = -param;
            // One space ends the control word and is not text; a second space would be.
            if (m_pos < n && m_src.at(m_pos) == QLatin1Char(' '))
                ++m_pos;
            if (m_skipChars > 0) {
                --m_skipChars; // a control word stands for one fallback character
                return;
            }
            if (length > MaxWordLength) {
                unknownWord();
                return;
            }
            keyword(m_src.mid(start, length), hasParam, param);
            return;
        }

        ++m_pos;
        if (c == QLatin1Char('\'')) {
            // Two hex digits give a byte: \'e5 is 14 * 16 + 5 = 229. If either is not a hex digit,
            // nothing is put and the position stays after the apostrophe, so what follows is read
            // as ordinary text.
            int value = -1;
            if (m_pos + 1 < n) {
                const int hi = hexValue(m_src.at(m_pos));
                const int lo = hexValue(m_src.at(m_pos + 1));
                if (hi >= 0 && lo >= 0) {
                    value = hi * 16 + lo;
                    m_pos += 2;
                }
            }
            if (m_skipChars > 0) {
                --m_skipChars;
                return;
            }
            if (value >= 0)
                putByte(value);
            return;
        }
        if (m_skipChars > 0) {
            --m_skipChars;
            return;
        }
        switch (c.unicode()) {
        case '\\':
        case '{':
        case '}':
            putChar(c.unicode());
            break;
        case '~':
            putChar(0x00A0);
            break;
        case '_':
            putChar(0x2011);
            break;
        case '*':
            m_st.starred = true;
            break;
        case '\r':
        case '\n':
            paragraph();
            break;
        case '\t':
            putChar('\t');
            break;
        default:
            break; // \- (optional hyphen), \: and the like show nothing
        }
    }

    void unknownWord()
    {
        // An unknown word right after \* marks a destination to skip.
        if (m_st.starred) {
            m_st.starred = false;
            m_st.dest = Dest::Skip;
        }
    }

    // Applies one control word. The order of the checks matters: \bin first, then the skipped
    // destination, then \*, and only then the word's own effect.
    void keyword(const QString &word, bool hasParam, int param)
    {
        const auto it = keywords().constFind(word);
        if (it == keywords().constEnd()) {
            unknownWord();
            return;
        }
        const Kw kw = *it;
        // The data may hold braces and backslashes, so it has to be jumped over even inside a
        // skipped group, or the nesting would go wrong. The sum is made in 64 bits and cut to the
        // source's length, as position plus count could exceed an int.
        if (kw == Kw::Bin) {
            // Binary data: skipped unread, whatever the destination.
            if (hasParam && param > 0)
                m_pos = int(qMin<qint64>(qint64(m_pos) + param, m_src.size()));
            return;
        }
        if (m_st.dest == Dest::Skip)
            return;
        const bool starred = m_st.starred;
        m_st.starred = false;
        // \* before a known word skips the group as well, except for \fldinst, which is normally
        // written with it and holds the link's address.
        if (starred && kw != Kw::FldInst) {
            m_st.dest = Dest::Skip;
            return;
        }
        // A toggle without a number turns on, and so does any number but 0: \b and \b1 start bold,
        // \b0 ends it.
        const bool on = !hasParam || param != 0;
        switch (kw) {
        case Kw::FontTbl:
            // A font table counts only when it opens from body text; inside another destination it
            // is skipped, so it cannot mix with what is being collected there.
            m_st.dest = m_st.dest == Dest::Text ? Dest::FontTable : Dest::Skip;
            break;
        case Kw::ColorTbl:
            m_st.dest = m_st.dest == Dest::Text ? Dest::ColorTable : Dest::Skip;
            if (m_st.dest == Dest::ColorTable)
                m_colors.clear();
            break;
        case Kw::Field:
            if (m_st.dest == Dest::Text)
                m_instruction.clear();
            break;
        case Kw::FldInst:
            m_st.dest = m_st.dest == Dest::Text ? Dest::FieldInst : Dest::Skip;
            break;
        case Kw::FldRslt:
            if (m_st.dest == Dest::Text) {
                // The instruction group has closed by now, so its text is complete. The link is
                // set in this group's state, is inherited by groups within it and ends with its
                // closing brace.
                const QString target = hyperlinkTarget(m_instruction);
                if (!target.isEmpty())
                    m_st.href = target;
                m_formatDirty = true;
            }
            break;
        case Kw::SkipDest:
            m_st.dest = Dest::Skip;
            break;
        case Kw::B:
            setFlag(m_st.bold, on);
            break;
        case Kw::I:
            setFlag(m_st.italic, on);
            break;
        case Kw::Ul:
            setFlag(m_st.underline, on);
            break;
        case Kw::UlNone:
            setFlag(m_st.underline, false);
            break;
        case Kw::Strike:
            setFlag(m_st.strike, on);
            break;
        case Kw::V:
            setFlag(m_st.hidden, on);
            break;
        case Kw::Super:
            m_st.vAlign = 1;
            m_formatDirty = true;
            break;
        case Kw::Sub:
            m_st.vAlign = 2;
            m_formatDirty = true;
            break;
        case Kw::NoSuperSub:
            m_st.vAlign = 0;
            m_formatDirty = true;
            break;
        case Kw::Fs:
            // Sizes are in half points: \fs24 gives 12 pt. The bounds allow 1 to 500 pt; a
            // missing, zero or negative number returns to the document's default size.
            m_st.halfPoints = hasParam && param > 0 ? qBound(2, param, 1000) : 0;
            m_formatDirty = true;
            break;
        case Kw::F:
            // \f has two meanings: in the font table it starts the definition of a font, elsewhere
            // it selects one. A definition still open is stored before the next one begins.
            if (m_st.dest == Dest::FontTable) {
                commitFont(false);
                m_fontIndex = hasParam ? param : -1;
                m_fontName.clear();
            } else if (hasParam) {
                m_st.font = param;
                m_formatDirty = true;
            }
            break;
        case Kw::Cf:
            m_st.fg = hasParam ? param : 0;
            m_formatDirty = true;
            break;
        case Kw::Cb:
            m_st.bg = hasParam ? param : 0;
            m_formatDirty = true;
            break;
        case Kw::Plain:
            m_st.plain();
            m_formatDirty = true;
            break;
        case Kw::Pard:
            m_st.pard();
            break;
        case Kw::Ql:
            m_st.align = Qt::AlignLeft;
            break;
        case Kw::Qr:
            m_st.align = Qt::AlignRight;
            break;
        case Kw::Qc:
            m_st.align = Qt::AlignHCenter;
            break;
        case Kw::Qj:
            m_st.align = Qt::AlignJustify;
            break;
        case Kw::Li:
            m_st.leftTw = param;
            break;
        case Kw::Ri:
            m_st.rightTw = param;
            break;
        case Kw::Fi:
            m_st.firstTw = param;
            break;
        case Kw::Sb:
            m_st.beforeTw = param;
            break;
        case Kw::Sa:
            m_st.afterTw = param;
            break;
        case Kw::Par:
            paragraph();
            break;
        case Kw::Line:
            putChar(QChar::LineSeparator);
            break;
        case Kw::Tab:
        case Kw::Cell:
            putChar('\t');
            break;
        case Kw::Emdash:
            putChar(0x2014);
            break;
        case Kw::Endash:
            putChar(0x2013);
            break;
        case Kw::Bullet:
            putChar(0x2022);
            break;
        case Kw::Lquote:
            putChar(0x2018);
            break;
        case Kw::Rquote:
            putChar(0x2019);
            break;
        case Kw::Ldblquote:
            putChar(0x201C);
            break;
        case Kw::Rdblquote:
            putChar(0x201D);
            break;
        case Kw::Space:
            putChar(' ');
            break;
        case Kw::Ansi:
            m_docCodec = &m_cp1252;
            break;
        case Kw::OtherCharset:
            m_docCodec = &m_fallback;
            break;
        case Kw::AnsiCpg:
            m_docCodec = codecForCodePage(hasParam ? param : 0);
            break;
        case Kw::Deff:
            m_defaultFont = hasParam ? param : -1;
            break;
        case Kw::Uc:
            m_st.uc = hasParam ? qBound(0, param, MaxFallbackSkip) : 1;
            break;
        case Kw::U:
            if (hasParam) {
                int v = param < 0 ? param + 65536 : param;
                if (v >= 0 && v <= 0xFFFF)
                    putUnicode(char16_t(v));
                m_skipChars = m_st.uc;
            }
            break;
        case Kw::FCharset:
            if (m_st.dest == Dest::FontTable)
                m_fontCharset = hasParam ? param : -1;
            break;
        case Kw::Red:
        case Kw::Green:
        case Kw::Blue:
            if (m_st.dest == Dest::ColorTable) {
                // Components are brought into 0 to 255, the range QColor accepts.
                const int v = qBound(0, param, 255);
                if (kw == Kw::Red)
                    m_color.setRed(v);
                else if (kw == Kw::Green)
                    m_color.setGreen(v);
                else
                    m_color.setBlue(v);
                m_colorSet = true;
            }
            break;
        case Kw::Bin:
            break;
        }
    }

    void setFlag(bool &flag, bool on)
    {
        flag = on;
        m_formatDirty = true;
    }

    const AnsiCodec *codecForCodePage(int cp)
    {
        if (cp == 1252)
            return &m_cp1252;
        if (cp == 1250)
            return &m_cp1250;
        return &m_fallback;
    }

    // The codec for a raw byte: the charset of the selected font goes before the document's code
    // page. With a font of charset 238 a byte is read as code page 1250 even after \ansi.
    const AnsiCodec &currentCodec()
    {
        if (m_st.font >= 0) {
            const auto it = m_fonts.constFind(m_st.font);
            if (it != m_fonts.constEnd()) {
                const int cp = charsetCodePage(it->charset);
                if (cp != 0)
                    return *codecForCodePage(cp);
            }
        }
        return *m_docCodec;
    }

    void putByte(int byte)
    {
        const QString s = currentCodec().decode(QByteArray(1, char(byte)));
        // When the codec gives nothing for the byte, U+FFFD holds its place.
        putChar(s.isEmpty() ? char16_t(0xFFFD) : s.at(0).unicode());
    }

    void putUnicode(char16_t u)
    {
        if (u < 0x20 && u != '\t')
            return;
        putChar(u);
    }

    // The one way in for characters, whether plain, escaped or from a named symbol. The
    // destination decides their use, and hidden text is dropped only in the body.
    void putChar(char16_t u)
    {
        switch (m_st.dest) {
        case Dest::Text:
            if (!m_st.hidden)
                appendText(u);
            break;
        case Dest::FontTable:
            if (u == ';')
                commitFont(true);
            else if (m_fontName.size() < 256)
                m_fontName.append(QChar(u));
            break;
        case Dest::ColorTable:
            if (u == ';') {
                // A semicolon closes an entry. In "\colortbl;\red255\green0\blue0;" the first
                // closes an empty one, stored as an invalid colour to keep the numbering, so index
                // 0 is automatic and \cf1 is red.
                if (m_colors.size() < MaxTableEntries)
                    m_colors.append(m_colorSet ? m_color : QColor());
                // Back to black, so that a component the next entry leaves out counts as 0.
                m_color = QColor(0, 0, 0);
                m_colorSet = false;
            }
            break;
        case Dest::FieldInst:
            if (m_instruction.size() < MaxInstruction)
                m_instruction.append(QChar(u));
            break;
        case Dest::Skip:
            break;
        }
    }

    // Stores the font being defined and clears the collecting fields. A semicolon passes true and
    // stores even a nameless font, whose charset still matters; \f and a closing brace pass false
    // and need a name. After "\f0\fcharset238 Name;" font 0 is stored, and the closing brace finds
    // no open index and does nothing.
    void commitFont(bool always)
    {
        if (m_fontIndex >= 0 && (always || !m_fontName.trimmed().isEmpty()) &&
            m_fonts.size() < MaxTableEntries)
            m_fonts.insert(m_fontIndex, FontDef{m_fontName.trimmed(), m_fontCharset});
        if (always || m_fontIndex >= 0) {
            m_fontIndex = -1;
            m_fontCharset = -1;
            m_fontName.clear();
        }
    }

    QTextCharFormat charFormat() const
    {
        QTextCharFormat f;
        if (m_st.bold)
            f.setFontWeight(QFont::Bold);
        if (m_st.italic)
            f.setFontItalic(true);
        if (m_st.underline)
            f.setFontUnderline(true);
        if (m_st.strike)
            f.setFontStrikeOut(true);
        if (m_st.vAlign == 1)
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (m_st.vAlign == 2)
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        if (m_st.halfPoints > 0)
            f.setFontPointSize(m_st.halfPoints / 2.0);
        // A font number missing from the table gives an empty name, and then no family is set and
        // the document's default font shows.
        const int font = m_st.font >= 0 ? m_st.font : m_defaultFont;
        if (font >= 0) {
            const QString family = m_fonts.value(font).name;
            if (!family.isEmpty())
                f.setFontFamilies(QStringList{family});
        }
        // Index 0, an index outside the table and an entry without components leave the colour
        // unset, so the text keeps the document's own colour.
        if (m_st.fg > 0 && m_st.fg < m_colors.size() && m_colors.at(m_st.fg).isValid())
            f.setForeground(m_colors.at(m_st.fg));
        if (m_st.bg > 0 && m_st.bg < m_colors.size() && m_colors.at(m_st.bg).isValid())
            f.setBackground(m_colors.at(m_st.bg));
        if (!m_st.href.isEmpty())
            WebAddresses::applyLinkFormat(f, m_st.href);
        return f;
    }

    void appendText(char16_t u)
    {
        if (m_formatDirty) {
            const QTextCharFormat f = charFormat();
            // A control word that changes nothing in effect, or a group closed without text, does
            // not split the run. When the format does differ, the waiting text must go out first,
            // as it belongs to the old format.
            if (f != m_runFormat) {
                flush();
                m_runFormat = f;
            }
            m_formatDirty = false;
        }
        m_run.append(QChar(u));
    }

    void flush()
    {
        if (m_run.isEmpty())
            return;
        // \u can give half a surrogate pair; such halves become U+FFFD.
        for (int i = 0; i < m_run.size(); ++i) {
            const QChar c = m_run.at(i);
            // A complete pair is stepped over as one. The halves must stand in the same run; a
            // format change between them leaves two single halves.
            if (c.isHighSurrogate() && i + 1 < m_run.size() && m_run.at(i + 1).isLowSurrogate()) {
                ++i;
                continue;
            }
            if (c.isSurrogate())
                m_run[i] = QChar(QChar::ReplacementCharacter);
        }
        m_cursor.insertText(m_run, m_runFormat);
        m_run.clear();
    }

    QTextBlockFormat blockFormat() const
    {
        // Converts twips and limits the result: 720 twips give 48 pixels, and more than 9000 stop
        // at 600. Only the first-line indent may be negative, for a hanging indent: -360 gives
        // -24.
        auto px = [](int twips, double low) { return qBound(low, twips / TwipsPerPixel, MaxMarginPx); };
        QTextBlockFormat b;
        b.setAlignment(m_st.align);
        b.setLeftMargin(px(m_st.leftTw, 0.0));
        b.setRightMargin(px(m_st.rightTw, 0.0));
        b.setTextIndent(px(m_st.firstTw, -MaxMarginPx));
        b.setTopMargin(px(m_st.beforeTw, 0.0));
        b.setBottomMargin(px(m_st.afterTw, 0.0));
        return b;
    }

    // RTF fixes a paragraph's format at its end, so the format goes to the current block before
    // the next is opened. The text must be flushed first or it would land in the new block. In
    // other destinations the word has no effect.
    void paragraph()
    {
        if (m_st.dest != Dest::Text)
            return;
        flush();
        m_cursor.setBlockFormat(blockFormat());
        m_cursor.insertBlock();
    }

    // Runs once, when the document's group closes or the source ends. The waiting run has to be
    // written first, or the last block would look empty and be removed.
    void finish()
    {
        flush();
        m_cursor.setBlockFormat(blockFormat());
        // The paragraph mark that ends the last paragraph opens no empty line.
        if (m_cursor.block().text().isEmpty() && m_cursor.document()->blockCount() > 1) {
            m_cursor.movePosition(QTextCursor::End);
            m_cursor.deletePreviousChar();
        }
    }

    const QString &m_src;
    const bool m_eightBit;
    int m_pos = 0;
    int m_skipChars = 0; // fallback characters of \u still to skip

    const AnsiCodec &m_fallback;
    // Points at the fallback or at one of the two codecs below, and is initialised from
    // m_fallback, so it has to be declared after it. A copied parser could point into the
    // original.
    const AnsiCodec *m_docCodec;
    const AnsiCodec m_cp1252;
    const AnsiCodec m_cp1250;

    State m_st;
    QVector<State> m_stack;

    QHash<int, FontDef> m_fonts;
    int m_defaultFont = -1;
    int m_fontIndex = -1;
    int m_fontCharset = -1;
    QString m_fontName;

    QVector<QColor> m_colors;
    QColor m_color = QColor(0, 0, 0);
    bool m_colorSet = false;

    // Kept outside State because \fldinst and \fldrslt are sibling groups: the first is closed,
    // and its state gone, before the second needs the text.
    QString m_instruction;

    QTextCursor m_cursor;
    QString m_run;
    QTextCharFormat m_runFormat;
    // Starts true, so the first character builds its format.
    bool m_formatDirty = true;
};

} // namespace

RtfReader::RtfReader(const AnsiCodec &codec) : m_codec(codec) {}

// Tests only the opening, after any white space; whether the rest can be read shows in the
// parsing.
bool RtfReader::looksLikeRtf(QStringView text)
{
    int i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return text.mid(i).startsWith(QLatin1String("{\\rtf"));
}

RtfReader::Result RtfReader::read(const QString &text, QTextDocument &doc) const
{
    return readText(text, false, doc);
}

RtfReader::Result RtfReader::readBytes(const QByteArray &bytes, QTextDocument &doc) const
{
    // Latin-1 turns each byte into the character of the same number, so the ASCII control words
    // can be read and the original bytes recovered. The real decoding waits until the code page is
    // known.
    const QString latin1 = QString::fromLatin1(bytes);
    if (looksLikeRtf(latin1))
        return readText(latin1, true, doc);
    doc.setPlainText(m_codec.decode(bytes));
    return Result::PlainText;
}

RtfReader::Result RtfReader::readText(const QString &text, bool eightBit, QTextDocument &doc) const
{
    // The parser inserts at the cursor and does not replace anything, so the document must be
    // empty first, and again after an attempt that was given up.
    doc.clear();
    if (looksLikeRtf(text)) {
        Parser parser(text, eightBit, m_codec, doc);
        if (parser.run())
            return Result::Rtf;
        doc.clear();
    }
    // For byte input toLatin1() gives back exactly the bytes that readBytes() widened, and the
    // reader's codec then decodes them as a whole.
    doc.setPlainText(eightBit ? m_codec.decode(text.toLatin1()) : text);
    return Result::PlainText;
}
