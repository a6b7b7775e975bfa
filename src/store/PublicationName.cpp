/*
 * Splits a publication's file name into its fields, builds the name again, and turns the date
 * fields into dates and display text. The order of the fields is fixed twice, in parse and in
 * fileName, and the two must stay in step. The date helpers are static and keep no state.
 */
#include "store/PublicationName.h"

#include "base/Fields.h"

#include <QStringList>

PublicationName PublicationName::parse(const QString &fileName)
{
    PublicationName n;
    if (fileName.size() > MaxLength)
        return n;
    const QString sep = QStringLiteral("_");
    QString line = fileName;
    // The order of these calls decides which part of the name lands in which field.
    n.Id1 = takeField(line, sep);
    n.Id2 = takeField(line, sep);
    n.Id3 = takeField(line, sep);
    n.Country = takeField(line, sep);
    n.Name1 = takeField(line, sep);
    n.StartD = takeField(line, sep);
    n.EndD = takeField(line, sep);
    n.CId = takeField(line, sep);
    n.AddSort = takeField(line, sep);
    return n;
}

QString PublicationName::fileName() const
{
    return QStringList{Id1, Id2, Id3, Country, Name1, StartD, EndD, CId, AddSort}.join(QLatin1Char('_')) +
           QStringLiteral("_.pdf");
}

QDate PublicationName::parseDay(const QString &field)
{
    // With the length fixed first, the loop below cannot index past the end of the field.
    if (field.size() != 8)
        return QDate();
    int v[8];
    for (int i = 0; i < 8; ++i) {
        const char16_t c = field.at(i).unicode();
        if (c < u'0' || c > u'9')
            return QDate();
        v[i] = c - u'0';
    }
    // "20240315" gives y = 2024, m = 3 and d = 15.
    const int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
    const int m = v[4] * 10 + v[5];
    const int d = v[6] * 10 + v[7];
    if (y < 1)
        return QDate();
    return QDate(y, m, d); // invalid for a day that does not exist
}

QDateTime PublicationName::dayStart(const QDate &day)
{
    return day.startOfDay(Qt::LocalTime);
}

QString PublicationName::displayDate(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy/MM/dd"));
}

QString PublicationName::displayDate(const QString &field)
{
    // Any other length goes through parseDay, whose invalid date prints as an empty string.
    if (field.size() != 8)
        return displayDate(parseDay(field));
    const QStringView f(field);
    QString out;
    out.reserve(10);
    out.append(f.left(4))
        .append(QLatin1Char('/'))
        .append(f.mid(4, 2))
        .append(QLatin1Char('/'))
        .append(f.mid(6, 2));
    return out;
}
