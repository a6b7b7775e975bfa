/*
 * Checks the file name masks that decide what a store downloads, in two stages. The first compares
 * the exact mask strings built from sort values, country code, store id and groups; the second
 * asks which mask in the combined list is the first to pick a given file name. Each _data slot
 * fills a table, and QtTest runs the slot of the same name once per row. The local matches()
 * applies the selection rule in memory, so the selection rows need no transfer.
 */
#include "base/AppState.h"
#include "store/DownloadMasks.h"

#include <QtTest>

namespace {

// The transfer's selection rule: "*" any run (also with "_"), "?" one
// character, everything else itself; both sides lowered.
bool matches(const QString &mask, const QString &name)
{
    const QString m = mask.toLower();
    const QString n = name.toLower();
    // mi and ni walk the mask and the name. star holds the position of the latest "*" (-1 while
    // there is none) and mark the place in the name where its run currently ends, so a later
    // mismatch can be retried with a longer run.
    int mi = 0, ni = 0, star = -1, mark = 0;
    while (ni < n.size()) {
        if (mi < m.size() && (m[mi] == QLatin1Char('?') || m[mi] == n[ni])) {
            ++mi;
            ++ni;
        } else if (mi < m.size() && m[mi] == QLatin1Char('*')) {
            star = mi++;
            mark = ni;
        } else if (star >= 0) {
            // Lengthen the run of the latest "*" by one character and try the rest of the mask
            // again. With "*_.pdf" on "a_b_.pdf" the run grows from "" to "a", fails at "b" where
            // "." is wanted, and grows on to "a_b", after which "_.pdf" fits.
            mi = star + 1;
            ni = ++mark;
        } else {
            // Without an earlier "*" there is nothing to lengthen, so the first mismatch is final.
            return false;
        }
    }
    // The name is used up; stars left in the mask match an empty run, but any other leftover
    // character means no match.
    while (mi < m.size() && m[mi] == QLatin1Char('*'))
        ++mi;
    return mi == m.size();
}

} // namespace

class tst_DownloadMasks : public QObject
{
    Q_OBJECT

private slots:
    void storeMasks_data();
    void storeMasks();
    void fromState();
    void groupMasks_data();
    void groupMasks();
    void selection_data();
    void selection();
};

void tst_DownloadMasks::storeMasks_data()
{
    QTest::addColumn<QString>("sort1");
    QTest::addColumn<QString>("sort2");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("storeId");
    QTest::addColumn<QStringList>("masks");

    // The order of the five masks is part of the result: both sort values, the second only, the
    // first only, the whole country, then the store itself. "!" fills a field that is left open.
    QTest::newRow("both sort values")
        << "Standard"
        << "Stor"
        << "0046"
        << "12"
        << QStringList{"!_standard_stor_0046_*_.pdf", "!_!_stor_0046_*_.pdf", "!_standard_!_0046_*_.pdf",
                       "!_!_!_0046_*_.pdf", "12_!_!_0046_*_.pdf"};
    // An empty sort value leaves an empty field, not "!", so its separators meet: "!_" + "" + "_"
    // + "" + "_0046" gives "!___0046".
    QTest::newRow("no sort values") << ""
                                    << ""
                                    << "0046"
                                    << "12"
                                    << QStringList{"!___0046_*_.pdf", "!_!__0046_*_.pdf", "!__!_0046_*_.pdf",
                                                   "!_!_!_0046_*_.pdf", "12_!_!_0046_*_.pdf"};
    QTest::newRow("first sort value only")
        << "BIG"
        << ""
        << "0046"
        << "12"
        << QStringList{"!_big__0046_*_.pdf", "!_!__0046_*_.pdf", "!_big_!_0046_*_.pdf", "!_!_!_0046_*_.pdf",
                       "12_!_!_0046_*_.pdf"};
    QTest::newRow("trailing blanks in the country code are cut")
        << "a"
        << "b"
        << "0046  "
        << "12"
        << QStringList{"!_a_b_0046_*_.pdf", "!_!_b_0046_*_.pdf", "!_a_!_0046_*_.pdf", "!_!_!_0046_*_.pdf",
                       "12_!_!_0046_*_.pdf"};
    QTest::newRow("country code keeps its case and leading blank")
        << "a"
        << "b"
        << " Se "
        << "12"
        << QStringList{"!_a_b_ Se_*_.pdf", "!_!_b_ Se_*_.pdf", "!_a_!_ Se_*_.pdf", "!_!_!_ Se_*_.pdf",
                       "12_!_!_ Se_*_.pdf"};
    QTest::newRow("store id as held")
        << "a"
        << "b"
        << "0046"
        << "Kista 1"
        << QStringList{"!_a_b_0046_*_.pdf", "!_!_b_0046_*_.pdf", "!_a_!_0046_*_.pdf", "!_!_!_0046_*_.pdf",
                       "Kista 1_!_!_0046_*_.pdf"};
    // Lowering must reach non-ASCII letters too, and blanks inside or around a sort value stay in
    // the mask.
    QTest::newRow("sort values in lower case, blanks kept")
        << "Ö Ä "
        << " X"
        << "0046"
        << "12"
        << QStringList{"!_ö ä _ x_0046_*_.pdf", "!_!_ x_0046_*_.pdf", "!_ö ä _!_0046_*_.pdf",
                       "!_!_!_0046_*_.pdf", "12_!_!_0046_*_.pdf"};
}

void tst_DownloadMasks::storeMasks()
{
    QFETCH(QString, sort1);
    QFETCH(QString, sort2);
    QFETCH(QString, country);
    QFETCH(QString, storeId);
    QFETCH(QStringList, masks);
    QCOMPARE(DownloadMasks::storeMasks(sort1, sort2, country, storeId), masks);
}

void tst_DownloadMasks::fromState()
{
    AppState s;
    s.storeSort1 = "Standard";
    s.storeSort2 = "Stor";
    s.country = "0046 ";
    s.storeId = "12";
    // The blank after the country code in the state has to disappear here as well. Only the
    // agreement of the two overloads is compared; storeMasks() checks the strings themselves.
    QCOMPARE(DownloadMasks::storeMasks(s), DownloadMasks::storeMasks("Standard", "Stor", "0046", "12"));
}

void tst_DownloadMasks::groupMasks_data()
{
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QStringList>("masks");

    QTest::newRow("no groups") << QStringList{} << "0046" << QStringList{};
    QTest::newRow("in query order, lower case")
        << QStringList{"Norr", "ALLA", "syd"} << "0046"
        << QStringList{"norr_*_0046_*_.pdf", "alla_*_0046_*_.pdf", "syd_*_0046_*_.pdf"};
    // Unlike the store masks, group masks do not cut trailing blanks from the country code.
    QTest::newRow("country code as held, trailing blanks kept")
        << QStringList{"Norr"} << "0046  " << QStringList{"norr_*_0046  _*_.pdf"};
    QTest::newRow("country code keeps its case") << QStringList{"g"} << "SE" << QStringList{"g_*_SE_*_.pdf"};
}

void tst_DownloadMasks::groupMasks()
{
    QFETCH(QStringList, groups);
    QFETCH(QString, country);
    QFETCH(QStringList, masks);
    QCOMPARE(DownloadMasks::groupMasks(groups, country), masks);
    // groupMask() must agree with the list form. The guard is needed because first() may not be
    // called on an empty list.
    if (!groups.isEmpty())
        QCOMPARE(DownloadMasks::groupMask(groups.first(), country), masks.first());
}

void tst_DownloadMasks::selection_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("firstMask"); // 1-based, 0 = fetched by none

    // The part after the country code that "_*_.pdf" has to cover; "*" takes everything from
    // "kampanj" to "standard".
    const QString tail = "_kampanj_20210301_20210331_1001_standard_.pdf";
    QTest::newRow("first and second sort value") << "!_standard_stor_0046" + tail << 1;
    QTest::newRow("second sort value") << "!_!_stor_0046" + tail << 2;
    QTest::newRow("first sort value") << "!_standard_!_0046" + tail << 3;
    QTest::newRow("first sort value, server in upper case")
        << "!_STANDARD_!_0046_Kampanj_20210301_20210331_1001_Standard_.PDF" << 3;
    QTest::newRow("whole country") << "!_!_!_0046" + tail << 4;
    QTest::newRow("this store") << "12_!_!_0046" + tail << 5;
    // The first "*" in "norr_*_0046_*_.pdf" runs across the separator and takes "x_y".
    QTest::newRow("group, free fields 2 and 3") << "norr_x_y_0046" + tail << 6;
    // The store's own mask demands "!" in both sort fields, so a store id combined with a sort
    // value is fetched by no mask.
    QTest::newRow("store id with a sort value") << "12_standard_!_0046" + tail << 0;
    QTest::newRow("other store") << "13_!_!_0046" + tail << 0;
    QTest::newRow("other country") << "!_!_!_0047" + tail << 0;
    QTest::newRow("other sort value") << "!_small_!_0046" + tail << 0;
    QTest::newRow("other group") << "syd_!_!_0046" + tail << 0;
    QTest::newRow("not a pdf") << "!_!_!_0046_kampanj_20210301_20210331_1001_standard_.txt" << 0;
}

void tst_DownloadMasks::selection()
{
    QFETCH(QString, name);
    QFETCH(int, firstMask);
    // Store 12 with sort values Standard/Stor in country 0046, group Norr.
    QStringList masks = DownloadMasks::storeMasks("Standard", "Stor", "0046", "12");
    // Group masks come after the five store masks, which makes the single group mask number 6.
    masks += DownloadMasks::groupMasks({"Norr"}, "0046");
    int first = 0;
    // Stops at the first hit, so a name that several masks would pick is credited to the earliest
    // one.
    for (int i = 0; i < masks.size() && !first; ++i) {
        if (matches(masks[i], name))
            first = i + 1;
    }
    QCOMPARE(first, firstMask);
}

// Runs the slots without a GUI application. The .moc include has to follow because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(tst_DownloadMasks)
#include "tst_downloadmasks.moc"
