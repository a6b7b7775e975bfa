#pragma once
// Lines of a server folder listing: MLSD facts, Unix "ls -l" lines and
// DOS/IIS lines. The format of LIST output is recognised line by line.

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

struct FtpListEntry
{
    enum class Type { File, Dir, Link, Other };

    Type type = Type::File;
    QString name;
    qint64 size = -1;   // -1: not known
    QDateTime modified; // UTC; invalid when not given
    bool exactTime =
        false; // true for MLSD "modify"; LIST times are the server's local time, to the minute or day
    QString linkTarget;
};

namespace FtpListing {

// No listing line of a real server comes near this (names are at most a few
// hundred characters); a longer line is not read but skipped, so a hostile
// listing costs time linear in its length.
constexpr int MaxLineLength = 8192;
// True for a line that the parsers skip for its length; for the caller's note.
bool lineTooLong(QStringView line);

// One MLSD line ("type=file;size=12;modify=20240101120000; name"). Facts in any
// letter case and order; cdir/pdir lines, lines without a name and lines longer
// than MaxLineLength give nothing.
std::optional<FtpListEntry> parseMlsdLine(const QString &line);

// One LIST line, Unix or DOS/IIS. nowUtc decides the year of Unix lines that
// show a time instead of a year. "total" lines, unknown lines and lines
// longer than MaxLineLength give nothing.
std::optional<FtpListEntry> parseListLine(const QString &line, const QDateTime &nowUtc);

// A MDTM / MLSD time value "YYYYMMDDHHMMSS[.fff]" in UTC; invalid when malformed.
QDateTime parseTimeVal(const QString &value);

} // namespace FtpListing
