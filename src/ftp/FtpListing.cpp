/*
 * Turns single listing lines into entries, keeping no state between calls. MLSD lines are read
 * fact by fact; LIST lines go to the DOS or the Unix reader according to their first character. An
 * empty optional means that the line gave no usable entry, and the caller decides whether that
 * matters. Times are built as UTC, and only a valid MLSD time marks an entry as exact.
 */
#include "ftp/FtpListing.h"

#include <QVector>

namespace FtpListing {

namespace {

// The text is a view into the tokenized line, which must outlive it. The offsets count characters,
// with end one past the last: "ab  cd" gives 0 to 2 and 4 to 6. parseUnix needs end to cut the
// name from the original line with its blanks intact.
struct Token
{
    QStringView text;
    int begin = 0;
    int end = 0;
};

QVector<Token> tokenize(const QString &line)
{
    QVector<Token> out;
    int i = 0;
    const int n = line.size();
    while (i < n) {
        while (i < n && line[i].isSpace())
            ++i;
        if (i >= n)
            break;
        const int b = i;
        while (i < n && !line[i].isSpace())
            ++i;
        out.append(Token{QStringView(line).mid(b, i - b), b, i});
    }
    return out;
}

// Knows the English short names in any letter case, giving 1 to 12, or 0 for anything else.
int monthNumber(QStringView s)
{
    static const char *const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    if (s.size() != 3)
        return 0;
    for (int m = 0; m < 12; ++m) {
        if (s.compare(QLatin1String(names[m]), Qt::CaseInsensitive) == 0)
            return m + 1;
    }
    return 0;
}

bool isNumber(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

// Takes "7:05" and "07:05" but not "7:5" or "24:00". The outputs may be written even when the
// answer is false, so use them only after true.
bool parseHourMinute(QStringView s, int *h, int *m)
{
    const int colon = s.indexOf(QLatin1Char(':'));
    if (colon < 1 || colon > 2 || s.size() - colon - 1 != 2)
        return false;
    if (!isNumber(s.left(colon)) || !isNumber(s.mid(colon + 1)))
        return false;
    *h = s.left(colon).toInt();
    *m = s.mid(colon + 1).toInt();
    return *h < 24 && *m < 60;
}

// Unix "ls -l": permissions, links, owner, [group], size, month, day, year or time, name.
std::optional<FtpListEntry> parseUnix(const QString &line, const QDateTime &nowUtc)
{
    const QVector<Token> t = tokenize(line);
    if (t.size() < 6)
        return std::nullopt;
    // One type letter and nine permission characters; longer is accepted because ls may append a
    // mark such as "+".
    const QStringView perms = t[0].text;
    if (perms.size() < 10 || QStringLiteral("-dlbcps").indexOf(perms[0]) < 0)
        return std::nullopt;

    // The date has no fixed column, since the group may be missing, so it is searched from the
    // left and the first fit wins. In "-rw-r--r-- 1 bob staff 1234 Oct 5 2024 a.txt" that is m =
    // 5, with the size in t[4]. The loop bounds keep t[m - 1] behind the permissions and t[m + 2]
    // inside the list.
    for (int m = 2; m + 2 < t.size(); ++m) {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0;
        bool haveYear = false;
        int dateEnd = 0;
        if (const int mon = monthNumber(t[m].text); mon > 0 && isNumber(t[m + 1].text)) {
            // "Oct  5  2024", "Oct 05 12:34"
            month = mon;
            day = t[m + 1].text.toInt();
            const QStringView yt = t[m + 2].text;
            // Length alone does not tell a year from a time: "7:05" has four characters too.
            if (yt.size() == 4 && isNumber(yt)) {
                year = yt.toInt();
                haveYear = true;
            } else if (!parseHourMinute(yt, &hour, &minute)) {
                continue;
            }
            dateEnd = t[m + 2].end;
        } else if (t[m].text.size() == 10 && t[m].text[4] == QLatin1Char('-') &&
                   t[m].text[7] == QLatin1Char('-')) {
            // "2024-10-05 12:34" (long-iso)
            const QDate d = QDate::fromString(t[m].text.toString(), QStringLiteral("yyyy-MM-dd"));
            if (!d.isValid() || !parseHourMinute(t[m + 1].text, &hour, &minute))
                continue;
            year = d.year();
            month = d.month();
            day = d.day();
            haveYear = true;
            dateEnd = t[m + 1].end;
        } else {
            continue;
        }
        // The size stands directly before the date, so a month name without a number in front of
        // it is not the date column.
        if (day < 1 || day > 31 || !isNumber(t[m - 1].text))
            continue;

        FtpListEntry e;
        switch (perms[0].unicode()) {
        case '-':
            e.type = FtpListEntry::Type::File;
            break;
        case 'd':
            e.type = FtpListEntry::Type::Dir;
            break;
        case 'l':
            e.type = FtpListEntry::Type::Link;
            break;
        default:
            e.type = FtpListEntry::Type::Other;
        }
        bool sizeOk = false;
        e.size = t[m - 1].text.toLongLong(&sizeOk);
        if (!sizeOk)
            e.size = -1; // more than a 64-bit size: not known
        if (!haveYear) {
            // A time instead of a year: within the last six months, so a date
            // that would lie ahead of now belongs to the previous year.
            year = nowUtc.date().year();
            // With now at 2024-03-10, "Oct 05 12:34" would lie ahead and becomes 2023. The two
            // days of slack keep "Mar 11" in 2024, for a server whose clock or time zone runs
            // ahead.
            const QDateTime candidate(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
            if (candidate.isValid() && candidate > nowUtc.addDays(2))
                --year;
        }
        e.modified = QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
        // Exactly one blank separates the date from the name; the name keeps
        // its own blanks, leading ones included.
        if (dateEnd + 1 >= line.size())
            return std::nullopt;
        e.name = line.mid(dateEnd + 1);
        if (e.type == FtpListEntry::Type::Link) {
            // "cur -> v2/a" becomes the name "cur" with the target "v2/a"; without an arrow the
            // whole text stays the name.
            const int arrow = e.name.indexOf(QLatin1String(" -> "));
            if (arrow >= 0) {
                e.linkTarget = e.name.mid(arrow + 4);
                e.name = e.name.left(arrow);
            }
            // The size listed for a link is that of the link itself, not of the file it leads to.
            e.size = -1;
        }
        if (e.name.isEmpty())
            return std::nullopt;
        return e;
    }
    return std::nullopt;
}

// Narrower than QChar::isDigit, which also accepts the digits of other scripts.
bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// The length of the run of ASCII digits at i.
int digitRun(QStringView s, int i)
{
    int j = i;
    while (j < s.size() && isAsciiDigit(s[j]))
        ++j;
    return j - i;
}

// Returns i unchanged when no blank is there; parseDos relies on this to notice a missing
// separator.
int skipSpace(QStringView s, int i)
{
    while (i < s.size() && s[i].isSpace())
        ++i;
    return i;
}

// DOS/IIS: "10-05-24  03:15PM       <DIR>          folder" or "...   1234 name".
// Read left to right in one pass: MM-DD-YY[YY], blanks, H[H]:MM, blanks,
// [AM|PM], blanks, <DIR> or the size, blanks, the name (the rest of the line).
std::optional<FtpListEntry> parseDos(QStringView line)
{
    // The length test comes first because the fixed positions 2 and 5 are read without further
    // checks.
    if (line.size() < 8 || digitRun(line, 0) != 2 || line[2] != QLatin1Char('-') || digitRun(line, 3) != 2 ||
        line[5] != QLatin1Char('-'))
        return std::nullopt;
    const int yearDigits = digitRun(line, 6);
    if (yearDigits != 2 && yearDigits != 4)
        return std::nullopt;
    const int month = line.mid(0, 2).toInt();
    const int day = line.mid(3, 2).toInt();
    int year = line.mid(6, yearDigits).toInt();
    // Two-digit years turn at 70: "69" is 2069 and "70" is 1970. Four digits are taken as they
    // are.
    if (yearDigits == 2)
        year += year < 70 ? 2000 : 1900;

    int i = 6 + yearDigits;
    int j = skipSpace(line, i);
    if (j == i)
        return std::nullopt;
    const int hourDigits = digitRun(line, j);
    if (hourDigits < 1 || hourDigits > 2 || j + hourDigits >= line.size() ||
        line[j + hourDigits] != QLatin1Char(':'))
        return std::nullopt;
    int hour = line.mid(j, hourDigits).toInt();
    i = j + hourDigits + 1;
    if (line.size() - i < 2 || !isAsciiDigit(line[i]) || !isAsciiDigit(line[i + 1]))
        return std::nullopt;
    const int minute = line.mid(i, 2).toInt();
    i += 2;

    j = skipSpace(line, i);
    bool pm = false;
    bool twelveHour = false;
    // The mark is optional and cannot be confused with the next field, which starts with "<" or a
    // digit.
    if (j + 1 < line.size() && QStringLiteral("AaPp").contains(line[j]) &&
        (line[j + 1] == QLatin1Char('M') || line[j + 1] == QLatin1Char('m'))) {
        twelveHour = true;
        pm = line[j].toLower() == QLatin1Char('p');
        i = j + 2;
        j = skipSpace(line, i);
    }
    // Here i is behind the mark, or behind the minutes when there is none; either way a blank must
    // follow.
    if (j == i)
        return std::nullopt;

    FtpListEntry e;
    if (line.mid(j).startsWith(QLatin1String("<DIR>"))) {
        e.type = FtpListEntry::Type::Dir;
        i = j + 5;
    } else {
        const int sizeDigits = digitRun(line, j);
        if (sizeDigits == 0)
            return std::nullopt;
        e.type = FtpListEntry::Type::File;
        bool ok = false;
        e.size = line.mid(j, sizeDigits).toLongLong(&ok);
        if (!ok)
            e.size = -1; // more than a 64-bit size: not known
        i = j + sizeDigits;
    }
    j = skipSpace(line, i);
    // The blank is required as well as the name: for "1,234 x" the digits stop at the comma, and
    // the line is refused instead of being read as size 1.
    if (j == i || j >= line.size())
        return std::nullopt; // no name

    if (twelveHour) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        // The remainder handles twelve o'clock: 12:05AM gives hour 0, 12:05PM gives 12, and
        // 03:15PM gives 15.
        hour = hour % 12 + (pm ? 12 : 0);
    }
    const QDate d(year, month, day);
    const QTime tm(hour, minute);
    if (!d.isValid() || !tm.isValid())
        return std::nullopt;
    e.modified = QDateTime(d, tm, Qt::UTC);
    e.name = line.mid(j).toString();
    return e;
}

} // namespace

// Reads "20241005123456", optionally followed by a point and a fraction of a second. Anything else
// in these places gives an invalid time, not a partial one.
QDateTime parseTimeVal(const QString &value)
{
    const QString v = value.trimmed();
    if (v.size() < 14)
        return QDateTime();
    for (int i = 0; i < 14; ++i) {
        if (!v[i].isDigit())
            return QDateTime();
    }
    const QDate d(v.left(4).toInt(), v.mid(4, 2).toInt(), v.mid(6, 2).toInt());
    int ms = 0;
    if (v.size() > 14) {
        if (v[14] != QLatin1Char('.'))
            return QDateTime();
        const QString frac = v.mid(15, 3);
        if (frac.isEmpty() || !isNumber(frac))
            return QDateTime();
        // Padding on the right makes the fraction milliseconds: ".5" is 500 and ".05" is 50.
        // Digits after the third are ignored.
        ms = frac.leftJustified(3, QLatin1Char('0')).toInt();
    }
    const QTime t(v.mid(8, 2).toInt(), v.mid(10, 2).toInt(), v.mid(12, 2).toInt(), ms);
    if (!d.isValid() || !t.isValid())
        return QDateTime();
    return QDateTime(d, t, Qt::UTC);
}

bool lineTooLong(QStringView line)
{
    return line.size() > MaxLineLength;
}

std::optional<FtpListEntry> parseMlsdLine(const QString &line)
{
    if (lineTooLong(line))
        return std::nullopt;
    // The first blank ends the facts, and all that follows is the name: "type=file;size=12; a
    // b;c.txt" names "a b;c.txt".
    const int blank = line.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return std::nullopt;
    FtpListEntry e;
    e.name = line.mid(blank + 1);
    if (e.name.isEmpty())
        return std::nullopt;
    bool sawType = false;
    const QStringView facts = QStringView(line).left(blank);
    for (QStringView fact : facts.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = fact.indexOf(QLatin1Char('='));
        // A fact without "=" or without a key discards the whole line, as it is then not in MLSD
        // form.
        if (eq <= 0)
            return std::nullopt;
        const QString key = fact.left(eq).toString().toLower();
        // The value keeps its letter case, because a link target is cut from it; comparisons use a
        // lowered copy.
        const QString value = fact.mid(eq + 1).toString();
        if (key == QLatin1String("type")) {
            sawType = true;
            const QString v = value.toLower();
            if (v == QLatin1String("file")) {
                e.type = FtpListEntry::Type::File;
            } else if (v == QLatin1String("dir")) {
                e.type = FtpListEntry::Type::Dir;
            } else if (v == QLatin1String("cdir") || v == QLatin1String("pdir")) {
                // FtpListCommand recognises these two by itself, so refusing them here does not
                // count as an unread line.
                return std::nullopt;
            } else if (v.startsWith(QLatin1String("os.unix=symlink")) ||
                       v.startsWith(QLatin1String("os.unix=slink"))) {
                e.type = FtpListEntry::Type::Link;
                // For "type=OS.unix=slink:/pub/a" the key ended at the first "=", so the value
                // still holds "OS.unix=slink:/pub/a" and the target is "/pub/a".
                const int colon = value.indexOf(QLatin1Char(':'));
                if (colon >= 0)
                    e.linkTarget = value.mid(colon + 1);
            } else {
                e.type = FtpListEntry::Type::Other;
            }
        } else if (key == QLatin1String("size") || key == QLatin1String("sizd")) {
            bool ok = false;
            const qint64 s = value.toLongLong(&ok);
            // A negative or unreadable number leaves the size as it was.
            if (ok && s >= 0)
                e.size = s;
        } else if (key == QLatin1String("modify")) {
            e.modified = parseTimeVal(value);
            e.exactTime = e.modified.isValid();
        }
    }
    // Text that merely contains a blank must not pass for an entry, so at least a type or a size
    // is required.
    if (!sawType && e.size < 0)
        return std::nullopt;
    return e;
}

std::optional<FtpListEntry> parseListLine(const QString &rawLine, const QDateTime &nowUtc)
{
    if (lineTooLong(rawLine))
        return std::nullopt;
    QString line = rawLine;
    while (line.endsWith(QLatin1Char('\r')) || line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    if (line.trimmed().isEmpty() || line.startsWith(QLatin1String("total "), Qt::CaseInsensitive))
        return std::nullopt;
    // Unix lines open with a type letter or "-", so a leading digit can only be a DOS date. The
    // blank-line test above guarantees that line[0] exists.
    if (isAsciiDigit(line[0]))
        return parseDos(line);
    return parseUnix(line, nowUtc);
}

} // namespace FtpListing
