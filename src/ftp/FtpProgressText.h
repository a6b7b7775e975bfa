#pragma once
// The activity-log texts of a transfer's progress: the short line, and the
// long text with sizes in K/M/G, remaining times as m:ss or h:mm:ss, counts
// with the locale's separators.

#include "ftp/FtpReportTypes.h"

#include <QLocale>
#include <QString>

namespace FtpProgressText {

// Below 1024 the plain number of bytes; else K, M or G (units of 1024), two
// decimals below 10 units, one below 100, none from 100 on.
QString sizeText(int64_t bytes, const QLocale &locale = QLocale());

// m:ss (no leading zero) below an hour, else h:mm:ss, with the locale's time separator.
QString timeText(int64_t seconds, const QLocale &locale = QLocale());

// A file count with the locale's thousands separators.
QString countText(int64_t count, const QLocale &locale = QLocale());

// The short line: "a.pdf: 40% (600 of 1500 bytes)".
QString progressLine(const FtpProgress &p);

// The long text: the short line, or for a file of known size "Copying File
// ...", and "Totals: Copying ..." on a second line once the job's bytes are known.
QString progressText(const FtpProgress &p, const QLocale &locale = QLocale());

} // namespace FtpProgressText
