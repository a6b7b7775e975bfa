#pragma once
// A publication's file name taken apart into its nine "_"-separated fields:
// Id1_Id2_Id3_Country_Name1_StartD_EndD_CId_AddSort_.pdf

#include <QDate>
#include <QDateTime>
#include <QString>

struct PublicationName
{
    QString Id1;     // "!", a store id or a group name
    QString Id2;     // first sort value or "!"
    QString Id3;     // second sort value or "!"
    QString Country; // country code
    QString Name1;   // the publication's name as the list shows it
    QString StartD;  // YYYYMMDD
    QString EndD;    // YYYYMMDD
    QString CId;     // customer id
    QString AddSort; // kind

    // No file system keeps a name this long; a longer one is not read.
    static constexpr int MaxLength = 1024;

    // Splits from the left, nine times; what follows the ninth "_" is not
    // read. Missing fields stay empty, so a short name shifts nothing in.
    // A name longer than MaxLength gives nine empty fields.
    static PublicationName parse(const QString &fileName);
    // The same fields as views into fileName, which must outlive them: for
    // going through a whole folder without copying every field of every name.
    struct Parts
    {
        QStringView Id1, Id2, Id3, Country, Name1, StartD, EndD, CId, AddSort;
    };
    static Parts split(QStringView fileName);
    // The file name of these fields: each followed by "_", then ".pdf".
    // Fields without "_" parse back to themselves.
    QString fileName() const;

    // The day of an eight-digit YYYYMMDD field; an invalid QDate when the
    // field is anything else (wrong length, non-digits, no such day).
    static QDate parseDay(QStringView field);
    // Midnight at the beginning of that day, local time.
    static QDateTime dayStart(const QDate &day);
    // "YYYY/MM/DD", as the list shows a date.
    static QString displayDate(const QDate &day);
    // The same from a valid YYYYMMDD field: "/" after the fourth and sixth character.
    static QString displayDate(QStringView field);

    QDate startDay() const { return parseDay(StartD); }
    QDate endDay() const { return parseDay(EndD); }
};
