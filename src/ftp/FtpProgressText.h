#pragma once
// The texts of the extended report handler: sizes in K/M/G, remaining times
// as m:ss or h:mm:ss, counts with the locale's separators.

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

// The line the extended handler adds to the activity log for a progress report.
QString progressText(const TCopyProgress &p, const QLocale &locale = QLocale());

} // namespace FtpProgressText
