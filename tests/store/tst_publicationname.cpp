/*
 * Pins down how a publication's file name splits into nine fields at "_", how those fields join
 * again, and how days in the name are read and shown. Qt Test calls a _data() slot first and then
 * runs the slot of the same name once per row, handing over the columns that QFETCH picks up by
 * name. parse() and fileNameParsesBack() list the nine fields in one shared order, Id1 to AddSort,
 * so a change of order has to be made in both.
 */
#include "store/PublicationName.h"

#include <QtTest>

class tst_PublicationName : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void fileNameParsesBack_data();
    void fileNameParsesBack();
    void parseDay_data();
    void parseDay();
    void displayDate();
};

void tst_PublicationName::parse_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("fields"); // Id1 .. AddSort

    QTest::newRow("nine fields") << "!_standard_!_0046_kampanj_20210301_20210331_1001_standard_.pdf"
                                 << QStringList{"!",        "standard", "!",    "0046",    "kampanj",
                                                "20210301", "20210331", "1001", "standard"};
    QTest::newRow("upper case kept as given")
        << "!_Standard_!_0046_Kampanj_20210301_20210331_ABC_Standard_.PDF"
        << QStringList{"!", "Standard", "!", "0046", "Kampanj", "20210301", "20210331", "ABC", "Standard"};
    QTest::newRow("eight _: kind takes the extension")
        << "!_!_!_0046_k_20210301_20210331_1001_standard.pdf"
        << QStringList{"!", "!", "!", "0046", "k", "20210301", "20210331", "1001", "standard.pdf"};
    // Seven separators give eight pieces: the last, "1001.pdf", becomes CId with its extension
    // still on, and AddSort stays empty. The extension drops out once a ninth "_" stands before
    // it.
    QTest::newRow("seven _: customer id takes the rest")
        << "!_!_!_0046_k_20210301_20210331_1001.pdf"
        << QStringList{"!", "!", "!", "0046", "k", "20210301", "20210331", "1001.pdf", ""};
    QTest::newRow("five _") << "!_!_!_0046_k_20210301.pdf"
                            << QStringList{"!", "!", "!", "0046", "k", "20210301.pdf", "", "", ""};
    QTest::newRow("no _") << "kampanj.pdf" << QStringList{"kampanj.pdf", "", "", "", "", "", "", "", ""};
    QTest::newRow("empty") << "" << QStringList{"", "", "", "", "", "", "", "", ""};
    // The split goes by position and does not look at the content: "rea" lands in StartD, 20210301
    // in EndD and 20210331 in CId.
    QTest::newRow("extra _ in the name shifts later fields")
        << "!_!_!_0046_sommar_rea_20210301_20210331_1001_standard_.pdf"
        << QStringList{"!", "!", "!", "0046", "sommar", "rea", "20210301", "20210331", "1001"};
    QTest::newRow("after the ninth _ is not read")
        << "12_!_!_0046_k_20210301_20210331_1001_standard_extra_.pdf"
        << QStringList{"12", "!", "!", "0046", "k", "20210301", "20210331", "1001", "standard"};
    QTest::newRow("empty fields") << "_a__b_________" << QStringList{"", "a", "", "b", "", "", "", "", ""};
    // Eleven characters stand before the k's and 37 after them, 1048 in total. Cut to the bound,
    // the name ends inside the end date: 11 + 1000 + 10 for "_20210301_" + 3 for "202" is 1024.
    const QString longName = QStringLiteral("!_!_!_0046_") + QString(1000, QLatin1Char('k')) +
                             QStringLiteral("_20210301_20210331_1001_standard_.pdf");
    QTest::newRow("long name up to the bound")
        << longName.left(PublicationName::MaxLength)
        << QStringList{"!", "!", "!", "0046", QString(1000, 'k'), "20210301", "202", "", ""};
    QTest::newRow("longer than the bound: no fields")
        << longName << QStringList{"", "", "", "", "", "", "", "", ""};
    // Length alone refuses these 1048576 separators; a name over the bound is not shortened and
    // then parsed.
    QTest::newRow("1 MB of separators: no fields")
        << QString(1 << 20, QLatin1Char('_')) << QStringList{"", "", "", "", "", "", "", "", ""};
}

void tst_PublicationName::parse()
{
    QFETCH(QString, name);
    QFETCH(QStringList, fields);
    const PublicationName n = PublicationName::parse(name);
    const QStringList got{n.Id1, n.Id2, n.Id3, n.Country, n.Name1, n.StartD, n.EndD, n.CId, n.AddSort};
    QCOMPARE(got, fields);
}

// A name made of fields without "_" parses back to those fields.
void tst_PublicationName::fileNameParsesBack_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("all fields") << QStringList{"!",        "standard", "!",    "0046",    "kampanj",
                                               "20210301", "20210331", "1001", "standard"}
                                << "!_standard_!_0046_kampanj_20210301_20210331_1001_standard_.pdf";
    // A "_" follows the last field too, so nine empty fields still give nine separators, and the
    // positions survive reading back.
    QTest::newRow("empty fields") << QStringList{"", "", "", "", "", "", "", "", ""} << "_________.pdf";
    QTest::newRow("blanks, dots and letters beyond ASCII")
        << QStringList{"Grupp 1",  "a.b", "!",   "SE",   QString::fromUtf8("Vårrea på torget"),
                       "20240229", "x",   "ABC", "Extra"}
        << QString::fromUtf8("Grupp 1_a.b_!_SE_Vårrea på torget_20240229_x_ABC_Extra_.pdf");
}

void tst_PublicationName::fileNameParsesBack()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, fileName);
    PublicationName n;
    // Pointers in column order let the loop fill the members by index. A row must therefore hold
    // nine strings, or fields.at(i) runs past the end.
    QString *const into[] = {&n.Id1,    &n.Id2,  &n.Id3, &n.Country, &n.Name1,
                             &n.StartD, &n.EndD, &n.CId, &n.AddSort};
    for (int i = 0; i < 9; ++i)
        *into[i] = fields.at(i);
    QCOMPARE(n.fileName(), fileName);
    const PublicationName back = PublicationName::parse(n.fileName());
    const QStringList got{back.Id1,    back.Id2,  back.Id3, back.Country, back.Name1,
                          back.StartD, back.EndD, back.CId, back.AddSort};
    QCOMPARE(got, fields);
}

void tst_PublicationName::parseDay_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QDate>("day"); // invalid: not a date

    QTest::newRow("plain") << "20210301" << QDate(2021, 3, 1);
    QTest::newRow("leap day") << "20240229" << QDate(2024, 2, 29);
    QTest::newRow("no leap day") << "20210229" << QDate();
    QTest::newRow("month 13") << "20211301" << QDate();
    QTest::newRow("day 0") << "20210300" << QDate();
    // QDate has no year 0, so eight proper digits can still be no date.
    QTest::newRow("year 0") << "00000101" << QDate();
    QTest::newRow("seven digits") << "2021031" << QDate();
    QTest::newRow("nine digits") << "202103011" << QDate();
    QTest::newRow("letter") << "2021O301" << QDate();
    // Eight characters long like a real day, so a length check alone would pass it, and a plain
    // number conversion accepts the leading sign.
    QTest::newRow("sign") << "+2021031" << QDate();
    QTest::newRow("blank") << "2021 301" << QDate();
    // QChar::isDigit() accepts these full-width digits, but a day has to be written in ASCII 0 to
    // 9.
    QTest::newRow("other digits") << QString::fromUtf8("２０２１０３０１") << QDate();
    QTest::newRow("with extension") << "20210301.pdf" << QDate();
    QTest::newRow("already slashed") << "2021/03/01" << QDate();
    QTest::newRow("empty") << "" << QDate();
}

void tst_PublicationName::parseDay()
{
    QFETCH(QString, field);
    QFETCH(QDate, day);
    QCOMPARE(PublicationName::parseDay(field), day);
}

void tst_PublicationName::displayDate()
{
    // Month and day keep their leading zero: March 1 shows as 03/01.
    QCOMPARE(PublicationName::displayDate(QDate(2021, 3, 1)), QStringLiteral("2021/03/01"));
    QCOMPARE(PublicationName::displayDate(QDate(2021, 12, 31)), QStringLiteral("2021/12/31"));
    // The overload for text takes the field as it stands in the file name.
    QCOMPARE(PublicationName::displayDate(QStringLiteral("20211231")), QStringLiteral("2021/12/31"));
    // Midnight at the beginning of the day, local time.
    const QDateTime m = PublicationName::dayStart(QDate(2021, 3, 1));
    QCOMPARE(m.date(), QDate(2021, 3, 1));
    QCOMPARE(m.time(), QTime(0, 0));
    QCOMPARE(m.timeSpec(), Qt::LocalTime);
}

QTEST_GUILESS_MAIN(tst_PublicationName)
#include "tst_publicationname.moc"
