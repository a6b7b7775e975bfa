/*
 * Builds the readable texts of a progress report from its numbers and a locale. progressText
 * starts from the short line, swaps it for the long file text when the file's size is known, and
 * appends the job's totals when those are known. Sizes, times and counts each go through their own
 * helper, so both parts of the text look alike.
 */
#include "ftp/FtpProgressText.h"

namespace FtpProgressText {

namespace {

QString timeSeparator(const QLocale &locale)
{
    // Qt has no direct accessor: take the character between hours and minutes
    // of the locale's short time format.
    const QString fmt = locale.timeFormat(QLocale::ShortFormat);
    // Skips the whole run of h or H and takes what follows: "HH.mm" gives a dot, "h:mm" a colon. A
    // letter or a quote there starts other format text, so the colon below is used instead.
    const int h = fmt.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
    if (h >= 0) {
        int i = h;
        while (i < fmt.size() && (fmt[i] == QLatin1Char('h') || fmt[i] == QLatin1Char('H')))
            ++i;
        if (i < fmt.size() && !fmt[i].isLetter() && fmt[i] != QLatin1Char('\''))
            return QString(fmt[i]);
    }
    return QStringLiteral(":");
}

QString remaining(int64_t estimateMs, int64_t doneMs, const QLocale &locale)
{
    // The estimate covers the whole duration, so the time already spent comes off: 95500 less 5000
    // ms leaves 90 s, shown as 1:30 with a colon. A transfer that outlasts its estimate shows
    // zero, not a negative time.
    int64_t secs = (estimateMs - doneMs) / 1000;
    if (secs < 0)
        secs = 0;
    return timeText(secs, locale);
}

} // namespace

QString sizeText(int64_t bytes, const QLocale &locale)
{
    if (bytes < 1024)
        return QString::number(bytes);
    // Ordered from the largest down, because the loop stops at the first unit that the size fills
    // at least once.
    static const struct
    {
        double unit;
        char letter;
    } units[] = {{1073741824.0, 'G'}, {1048576.0, 'M'}, {1024.0, 'K'}};
    for (const auto &u : units) {
        const double v = static_cast<double>(bytes) / u.unit;
        if (v >= 1.0) {
            // Chosen before rounding: 1536 bytes are 1.5 units and become 1.50K, while 10239 bytes
            // are just under 10 units, keep two decimals and become 10.00K.
            const int decimals = v < 10.0 ? 2 : (v < 100.0 ? 1 : 0);
            QLocale plain = locale;
            // Values from 1000 to 1023 of a unit would otherwise get a thousands separator.
            plain.setNumberOptions(QLocale::OmitGroupSeparator);
            return plain.toString(v, 'f', decimals) + QLatin1Char(u.letter);
        }
    }
    return QString::number(bytes);
}

QString timeText(int64_t seconds, const QLocale &locale)
{
    if (seconds < 0)
        seconds = 0;
    const QString sep = timeSeparator(locale);
    const int64_t h = seconds / 3600;
    const int64_t m = (seconds % 3600) / 60;
    const int64_t s = seconds % 60;
    // Padded to two digits: 65 seconds give 1:05, and 3725 give 1:02:05, where the minutes need
    // padding too.
    const QString ss = QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
    if (h == 0)
        return QString::number(m) + sep + ss;
    return QString::number(h) + sep + QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')) + sep + ss;
}

QString countText(int64_t count, const QLocale &locale)
{
    QLocale grouped = locale;
    // The locale passed in may have grouping switched off; clearing just that flag keeps its other
    // number options.
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(static_cast<qlonglong>(count));
}

QString progressLine(const FtpProgress &p)
{
    return QStringLiteral("%1: %2% (%3 of %4 bytes)")
        .arg(p.sourceName)
        .arg(p.filePercent)
        .arg(p.fileBytesDone)
        .arg(p.fileBytes);
}

QString progressText(const FtpProgress &p, const QLocale &locale)
{
    QString text = progressLine(p);
    if (p.fileBytes > 0) {
        text = QStringLiteral("Copying File ") + p.sourceName + QStringLiteral(" to ") + p.targetName +
               QStringLiteral(", Size ") + sizeText(p.fileBytes, locale) + QStringLiteral(", Done ") +
               QString::number(p.filePercent) + QLatin1Char('%');
        if (p.fileEstimateMs != 0)
            text += QStringLiteral(", time left ") + remaining(p.fileEstimateMs, p.fileElapsedMs, locale);
    }
    if (p.totalBytes > 0) {
        text += QStringLiteral("\r\nTotals: Copying ") + countText(p.fileNumber, locale) +
                QStringLiteral(" of ") + countText(p.fileCount, locale) + QStringLiteral(", Total Size ") +
                sizeText(p.totalBytes, locale) + QStringLiteral(", Done ") +
                QString::number(p.totalPercent) + QLatin1Char('%');
        if (p.estimateMs != 0)
            text += QStringLiteral(", time left ") + remaining(p.estimateMs, p.elapsedMs, locale) +
                    QStringLiteral(", average speed ") + sizeText(p.bytesPerSecond, locale) +
                    QStringLiteral("/sec");
    }
    return text;
}

} // namespace FtpProgressText
