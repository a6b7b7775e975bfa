// takeField: one call per field, every call after the last field empty.

#include "base/Fields.h"

#include <QtTest>

// Pins down how takeField cuts a line: it returns the text before the first separator and leaves
// what follows that separator in the caller's string. Each row lists the successive results and
// the remainder after the first call. getfieldNew passes one string through all the calls, so
// every result depends on what the call before left.
class TstFields : public QObject
{
    Q_OBJECT

private slots:
    void getfieldNew_data();
    void getfieldNew();
};

void TstFields::getfieldNew_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QStringList>("fields"); // successive results
    QTest::addColumn<QString>("restAfterFirst");

    QTest::newRow("a;b;c") << "a;b;c"
                           << ";" << QStringList{"a", "b", "c"} << "b;c";
    QTest::newRow(";x") << ";x"
                        << ";" << QStringList{"", "x"} << "x";
    QTest::newRow("abc") << "abc"
                         << ";" << QStringList{"abc"} << "";
    // After the first call the remainder is empty, just as for "abc", so a caller cannot tell a
    // trailing separator from none by the remainder alone.
    QTest::newRow("a;") << "a;"
                        << ";" << QStringList{"a", ""} << "";
    QTest::newRow("empty line") << ""
                                << ";" << QStringList{""} << "";
    // The calls give "a" leaving ";b", then an empty field leaving "b", then "b" leaving nothing.
    QTest::newRow("empty middle field") << "a;;b"
                                        << ";" << QStringList{"a", "", "b"} << ";b";
    QTest::newRow("blanks kept") << " a ; b"
                                 << ";" << QStringList{" a ", " b"} << " b";
    QTest::newRow("publication name") << "1001_0046_A_x.pdf"
                                      << "_" << QStringList{"1001", "0046", "A", "x.pdf"} << "0046_A_x.pdf";
    QTest::newRow("remote folder") << "/10001/0046/"
                                   << "/" << QStringList{"", "10001", "0046", ""} << "10001/0046/";
    QTest::newRow("page list") << "1,3,12"
                               << "," << QStringList{"1", "3", "12"} << "3,12";
    QTest::newRow("other separator") << "a;b"
                                     << "," << QStringList{"a;b"} << "";
    QTest::newRow("empty separator") << "a;b"
                                     << "" << QStringList{"a;b"} << "";
}

void TstFields::getfieldNew()
{
    QFETCH(QString, line);
    QFETCH(QString, sep);
    QFETCH(QStringList, fields);
    QFETCH(QString, restAfterFirst);

    QString rest = line;
    // Every row needs at least one expected field, since first() must not be called on an empty
    // list.
    QCOMPARE(takeField(rest, sep), fields.first());
    QCOMPARE(rest, restAfterFirst);
    for (int i = 1; i < fields.size(); ++i)
        QCOMPARE(takeField(rest, sep), fields.at(i));
    QVERIFY(rest.isEmpty());
    for (int i = 0; i < 2; ++i) {
        const QString more = takeField(rest, sep);
        QVERIFY(more.isEmpty());
        QVERIFY(rest.isEmpty());
    }
}

QTEST_APPLESS_MAIN(TstFields)
#include "tst_fields.moc"
