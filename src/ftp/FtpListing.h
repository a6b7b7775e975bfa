#pragma once
// Lines of a server folder listing: MLSD facts, Unix "ls -l" lines and
// DOS/IIS lines. The format of LIST output is recognised line by line.

#include <QDateTime>
#include <QString>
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

// One MLSD line ("type=file;size=12;modify=20240101120000; name"). Facts in any
// letter case and order; cdir/pdir lines and lines without a name give nothing.
std::optional<FtpListEntry> parseMlsdLine(const QString &line);

// One LIST line, Unix or DOS/IIS. nowUtc decides the year of Unix lines that
// show a time instead of a year. "total" lines and unknown lines give nothing.
std::optional<FtpListEntry> parseListLine(const QString &line, const QDateTime &nowUtc);

// A MDTM / MLSD time value "YYYYMMDDHHMMSS[.fff]" in UTC; invalid when malformed.
QDateTime parseTimeVal(const QString &value);

} // namespace FtpListing
