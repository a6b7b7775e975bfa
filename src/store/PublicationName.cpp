/*
 * Takes publication file names apart into fields and builds them again, and turns the date fields
 * into days or display text. split does the cutting and returns views; parse copies those views
 * into strings that no longer depend on the name passed in. Dates are checked in parseDay alone,
 * so split accepts fields of any content.
 */
#include "store/PublicationName.h"

#include <QStringList>

PublicationName::Parts PublicationName::split(QStringView fileName)
{
    Parts n;
    if (fileName.size() > MaxLength)
        return n;
    // As takeField nine times.
    QStringView *const fields[] = {&n.Id1,    &n.Id2,  &n.Id3, &n.Country, &n.Name1,
                                   &n.StartD, &n.EndD, &n.CId, &n.AddSort};
    qsizetype from = 0;
    // "A_B" sets Id1 to "A" and Id2 to "B", then from reaches the end and the other seven views
    // stay empty. Two separators in a row give an empty field and still use up its place.
    for (QStringView *field : fields) {
        if (from >= fileName.size())
            break;
        const qsizetype sep = fileName.indexOf(QLatin1Char('_'), from);
        const qsizetype to = sep < 0 ? fileName.size() : sep;
        *field = fileName.mid(from, to - from);
        from = sep < 0 ? fileName.size() : sep + 1;
    }
    return n;
}

PublicationName PublicationName::parse(const QString &fileName)
{
    const Parts p = split(fileName);
    PublicationName n;
    n.Id1 = p.Id1.toString();
    n.Id2 = p.Id2.toString();
    n.Id3 = p.Id3.toString();
    n.Country = p.Country.toString();
    n.Name1 = p.Name1.toString();
    n.StartD = p.StartD.toString();
    n.EndD = p.EndD.toString();
    n.CId = p.CId.toString();
    n.AddSort = p.AddSort.toString();
    return n;
}

QString PublicationName::fileName() const
{
    return QStringList{Id1, Id2, Id3, Country, Name1, StartD, EndD, CId, AddSort}.join(QLatin1Char('_')) +
           QStringLiteral("_.pdf");
}

QDate PublicationName::parseDay(QStringView field)
{
    if (field.size() != 8)
        return QDate();
    int v[8];
    for (int i = 0; i < 8; ++i) {
        // Comparing with '0' to '9' directly turns away the digits of other scripts, which a
        // general digit test would let through.
        const char16_t c = field.at(i).unicode();
        if (c < u'0' || c > u'9')
            return QDate();
        v[i] = c - u'0';
    }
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

QString PublicationName::displayDate(QStringView field)
{
    // Another length goes through parseDay, whose invalid day prints as an empty string. Eight
    // characters are cut unchecked, "20240301" to "2024/03/01", so the caller must have validated
    // the field, as PublicationList::build does.
    if (field.size() != 8)
        return displayDate(parseDay(field));
    const QStringView f = field;
    QString out;
    out.reserve(10);
    out.append(f.left(4))
        .append(QLatin1Char('/'))
        .append(f.mid(4, 2))
        .append(QLatin1Char('/'))
        .append(f.mid(6, 2));
    return out;
}
