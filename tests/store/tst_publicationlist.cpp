/*
 * Checks how a customer's publication files, known by name alone, are sorted into the tabs for
 * upcoming, current and ended ones. The first tests call the static rules with a fixed time: the
 * two dates and the kind filter decide the tab, and build applies this to a list of names and adds
 * print marks, counts and skipped names. The later tests run rebuild over a real temporary folder,
 * with marks fetched from a fake server, a fixed clock and a removal hold. Expected rows are
 * compared as ordered lists of file names, so a change of order fails as surely as a missing row.
 */
#include "FakeMarkServer.h"

#include "base/AppContext.h"
#include "session/PrintMarks.h"
#include "store/PublicationList.h"
#include "store/PublicationName.h"
#include "store/RemovalHold.h"
#include "store/ServerLayout.h"

#include <QtTest>

namespace {

// The fields after 0046 are the name, start day, end day, customer id and kind. Most tests set the
// time to 15 March 2021, when a run from 1 to 31 March is current.
const QString kCur = "!_!_!_0046_alfa_20210301_20210331_k1_standard_.pdf";
const QString kCurKind = QString::fromUtf8("!_!_!_0046_beta_20210301_20210331_k1_kläder_.pdf");
// The kind itself is "!" here, which is a different matter from "!" used as a filter.
const QString kCurBang = "!_!_!_0046_gamma_20210301_20210331_k1_!_.pdf";
const QString kUp = "!_!_!_0046_delta_20210401_20210430_k1_standard_.pdf";
const QString kEnded = "!_!_!_0046_epsilon_20210201_20210228_k1_standard_.pdf";
const QString kOther = "!_!_!_0046_zeta_20210301_20210331_k2_standard_.pdf";
// Differs from the tested customer only in the case of the id, K1 against k1, and must count as
// another customer.
const QString kOtherCase = "!_!_!_0046_eta_20210301_20210331_K1_standard_.pdf";
const QString kBadDate = "!_!_!_0046_theta_2021031_20210331_k1_standard_.pdf";
const QString kBadEnd = "!_!_!_0046_iota_20210301_2021-3-31_k1_standard_.pdf";
// Both another customer's and badly dated: it must not turn up among the skipped names, which
// shows that the customer is checked before the dates.
const QString kBadOther = "!_!_!_0046_kappa_xx_20210331_k2_standard_.pdf";

// Must stay below the names it copies: objects in one source file are initialised in the order
// they are defined. The order also matters to the expected rows, which follow the folder list.
const QStringList kAll{kCur,   kCurKind,   kCurBang, kUp,     kEnded,
                       kOther, kOtherCase, kBadDate, kBadEnd, kBadOther};

// Noon is the default, well away from the midnights where a publication changes tab.
QDateTime at(int y, int m, int d, int h = 12, int min = 0, int s = 0, int ms = 0)
{
    // Without a time zone argument this is local time, which is what the tab limits and day counts
    // are measured in.
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

// Keeps the order of the rows, so that comparing the result checks both which rows are there and
// how they are ordered.
QStringList files(const QVector<PublicationRow> &rows)
{
    QStringList out;
    for (const PublicationRow &r : rows)
        out.append(r.fileName);
    return out;
}

} // namespace

// Qt Test runs a slot ending in _data first and then calls its partner once for each row that it
// added; a renamed slot must keep its partner's name.
class tst_PublicationList : public QObject
{
    Q_OBJECT

private slots:
    void tabsOf_data();
    void tabsOf();
    void kindPasses_data();
    void kindPasses();
    void build_data();
    void build();
    void rowColumns();
    void unprintedCounts_data();
    void unprintedCounts();
    void soonAndTodo_data();
    void soonAndTodo();
    void fillPdfList();
    void fillPdfListWithoutFolder();
    void rebuildInFolderOrder();
};

// The limits are local midnights: current from the start day's midnight up to, but not including,
// the end day's. For 1 to 31 March, 30 March 23:59:59.999 gives 2 and 31 March 00:00 gives 4. The
// numbers carry a u because the streamed type must match the unsigned column.
void tst_PublicationList::tabsOf_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("kindPass");
    QTest::addColumn<unsigned>("tabs"); // bit 0 Kommande, 1 Aktuella, 2 Avslutade

    const QDate s(2021, 3, 1), e(2021, 3, 31);
    QTest::newRow("last instant before the start day")
        << s << e << at(2021, 2, 28, 23, 59, 59, 999) << true << 1u;
    QTest::newRow("midnight of the start day") << s << e << at(2021, 3, 1, 0, 0) << true << 2u;
    // The same moment told in UTC must give the same tab; in a zone ahead of UTC that clock still
    // reads 28 February.
    QTest::newRow("start day, UTC clock") << s << e << at(2021, 3, 1, 0, 0).toUTC() << true << 2u;
    QTest::newRow("mid-run") << s << e << at(2021, 3, 15) << true << 2u;
    QTest::newRow("last instant before the end day")
        << s << e << at(2021, 3, 30, 23, 59, 59, 999) << true << 2u;
    QTest::newRow("midnight of the end day") << s << e << at(2021, 3, 31, 0, 0) << true << 4u;
    QTest::newRow("on the end day") << s << e << at(2021, 3, 31, 0, 0, 0, 1) << true << 4u;
    QTest::newRow("years later") << s << e << at(2030, 1, 1) << true << 4u;
    // The filter takes away the current bit alone, so a filtered publication may have no tab at
    // all, while the rows below keep theirs.
    QTest::newRow("kind filtered out: current in no tab") << s << e << at(2021, 3, 15) << false << 0u;
    QTest::newRow("kind filter ignored before the start") << s << e << at(2021, 2, 1) << false << 1u;
    QTest::newRow("kind filter ignored after the end") << s << e << at(2021, 4, 1) << false << 4u;

    const QDate d(2021, 3, 10);
    QTest::newRow("same day: before") << d << d << at(2021, 3, 9, 23, 59, 59, 999) << true << 1u;
    // With equal days the end is reached at the same midnight as the start, which leaves no time
    // in between to be current.
    QTest::newRow("same day: its midnight") << d << d << at(2021, 3, 10, 0, 0) << true << 4u;
    QTest::newRow("same day: never current") << d << d << at(2021, 3, 10, 12, 0) << true << 4u;

    const QDate late(2021, 3, 20), early(2021, 3, 10);
    // The upcoming and ended bits are decided separately. On 15 March a start on the 20th is still
    // ahead (1) and an end on the 10th has passed (4), so the publication is in both tabs: 1 + 4 =
    // 5.
    QTest::newRow("end before start: between") << late << early << at(2021, 3, 15) << true << 5u;
    QTest::newRow("end before start: before both") << late << early << at(2021, 3, 5) << true << 1u;
    QTest::newRow("end before start: after both") << late << early << at(2021, 3, 25) << true << 4u;
    QTest::newRow("end before start: end day") << late << early << at(2021, 3, 10, 0, 0) << true << 5u;
}

void tst_PublicationList::tabsOf()
{
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QDateTime, now);
    QFETCH(bool, kindPass);
    QFETCH(unsigned, tabs);
    QCOMPARE(PublicationList::tabsOf(start, end, now, kindPass), tabs);
}

void tst_PublicationList::kindPasses_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("passes");

    QTest::newRow("all kinds") << "standard"
                               << "*.*" << true;
    QTest::newRow("bang passes all") << "standard"
                                     << "!" << true;
    QTest::newRow("same") << "standard"
                          << "standard" << true;
    QTest::newRow("filter in upper case") << "standard"
                                          << "STANDARD" << true;
    // Ä and ä must match too, so a comparison that folds ASCII letters alone would fail here.
    QTest::newRow("non-ASCII upper case")
        << QString::fromUtf8("kläder") << QString::fromUtf8("KLÄDER") << true;
    QTest::newRow("other kind") << "standard"
                                << "kläder" << false;
    QTest::newRow("prefix only") << "standard"
                                 << "stand" << false;
    // "*.*" and "!" are whole-filter tokens for all kinds; nothing else is matched as a pattern,
    // so a lone star is compared as an ordinary name.
    QTest::newRow("star is no wildcard") << "standard"
                                         << "*" << false;
    QTest::newRow("empty filter") << "standard"
                                  << "" << false;
    // "!" opens up everything as a filter but not as a kind: such a publication is hidden as soon
    // as a named kind is chosen.
    QTest::newRow("bang kind under a name") << "!"
                                            << "standard" << false;
}

void tst_PublicationList::kindPasses()
{
    QFETCH(QString, kind);
    QFETCH(QString, filter);
    QFETCH(bool, passes);
    QCOMPARE(PublicationList::kindPasses(kind, filter), passes);
}

// The any column tells whether the customer has a usable publication in some tab, not whether the
// asked tab has rows. Thus kUp alone gives no rows in tab 1 but any is true, while badly dated or
// other customers' names leave it false.
void tst_PublicationList::build_data()
{
    QTest::addColumn<QStringList>("folder");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("any");

    QTest::newRow("current, all kinds")
        << kAll << 1 << "*.*" << QStringList{kCur, kCurKind, kCurBang} << true;
    QTest::newRow("current, bang") << kAll << 1 << "!" << QStringList{kCur, kCurKind, kCurBang} << true;
    QTest::newRow("current, one kind") << kAll << 1 << "standard" << QStringList{kCur} << true;
    QTest::newRow("current, kind in other case")
        << kAll << 1 << QString::fromUtf8("KLÄDER") << QStringList{kCurKind} << true;
    QTest::newRow("current, unknown kind") << kAll << 1 << "affisch" << QStringList{} << true;
    QTest::newRow("upcoming ignores the filter") << kAll << 0 << "affisch" << QStringList{kUp} << true;
    QTest::newRow("ended ignores the filter") << kAll << 2 << "affisch" << QStringList{kEnded} << true;
    QTest::newRow("folder order kept")
        << QStringList{kCurBang, kCur} << 1 << "*.*" << QStringList{kCurBang, kCur} << true;
    QTest::newRow("only in another tab still counts")
        << QStringList{kUp, kOther} << 1 << "*.*" << QStringList{} << true;
    QTest::newRow("other customers only")
        << QStringList{kOther, kOtherCase, kBadOther} << 1 << "*.*" << QStringList{} << false;
    QTest::newRow("bad dates only") << QStringList{kBadDate, kBadEnd} << 1 << "*.*" << QStringList{} << false;
    QTest::newRow("empty folder") << QStringList{} << 1 << "*.*" << QStringList{} << false;
}

// The skipped names must come back in folder order and whatever the tab or filter, since the
// expected list is gathered from the folder without looking at either.
void tst_PublicationList::build()
{
    QFETCH(QStringList, folder);
    QFETCH(int, tab);
    QFETCH(QString, filter);
    QFETCH(QStringList, rows);
    QFETCH(bool, any);

    const auto r = PublicationList::build(folder, "k1", tab, filter, at(2021, 3, 15), {});
    QCOMPARE(files(r.rows), rows);
    QCOMPARE(r.any, any);
    QStringList skipped;
    for (const QString &f : folder) {
        if (f == kBadDate || f == kBadEnd)
            skipped.append(f);
    }
    QCOMPARE(r.skipped, skipped); // other customers' names are not looked at
}

void tst_PublicationList::rowColumns()
{
    // The second mark is the whole file name in upper case, extension included, to show that marks
    // are matched exactly, unlike the kind filter.
    const QSet<QString> marks{kCur, kCurKind.toUpper(), "alfa"};
    const auto r = PublicationList::build({kCur, kCurKind}, "k1", 1, "*.*", at(2021, 3, 15), marks);
    QCOMPARE(r.rows.size(), 2);
    const PublicationRow &a = r.rows[0];
    QCOMPARE(a.name, QStringLiteral("alfa"));
    QCOMPARE(a.start, QStringLiteral("2021/03/01"));
    QCOMPARE(a.end, QStringLiteral("2021/03/31"));
    QVERIFY(a.printed);
    // A printed row's cell holds six spaces, so it is told from an unprinted one by being
    // non-empty though it shows no text.
    QCOMPARE(a.printedCell(), QStringLiteral("      "));
    QCOMPARE(a.fileName, kCur);
    // A mark in other letter case marks nothing.
    QVERIFY(!r.rows[1].printed);
    QCOMPARE(r.rows[1].printedCell(), QString());
}

// The badges beside the tabs count the publications each tab lists that are
// not printed, whichever tab was asked for; ended ones count apart.
void tst_PublicationList::unprintedCounts_data()
{
    QTest::addColumn<QStringList>("folder");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("upcoming");
    QTest::addColumn<int>("current");

    QTest::newRow("nothing printed") << kAll << QStringList{} << "*.*" << 1 << 3;
    QTest::newRow("one current printed") << kAll << QStringList{kCur} << "*.*" << 1 << 2;
    QTest::newRow("every one printed")
        << kAll << QStringList{kCur, kCurKind, kCurBang, kUp} << "*.*" << 0 << 0;
    // Of the three current ones only kCur has the kind "standard", so the current count falls from
    // 3 to 1, while the upcoming one stays at 1.
    QTest::newRow("kind filter narrows current only") << kAll << QStringList{} << "standard" << 1 << 1;
    QTest::newRow("ended and other customers' do not count")
        << QStringList{kEnded, kOther, kOtherCase} << QStringList{} << "*.*" << 0 << 0;
    QTest::newRow("printed mark of another letter case does not count")
        << QStringList{kUp} << QStringList{kUp.toUpper()} << "*.*" << 1 << 0;
    QTest::newRow("empty folder") << QStringList{} << QStringList{} << "*.*" << 0 << 0;
}

void tst_PublicationList::unprintedCounts()
{
    QFETCH(QStringList, folder);
    QFETCH(QStringList, printed);
    QFETCH(QString, filter);
    QFETCH(int, upcoming);
    QFETCH(int, current);
    const QSet<QString> marks(printed.begin(), printed.end());
    // The same counts are expected on each pass: asking for one tab must not change the badge of
    // another.
    for (int tab = 0; tab < 3; ++tab) {
        const auto r = PublicationList::build(folder, "k1", tab, filter, at(2021, 3, 15), marks);
        QCOMPARE(r.unprinted[PublicationList::Kommande], upcoming);
        QCOMPARE(r.unprinted[PublicationList::Aktuella], current);
        // The upcoming and current rows come along for the timeline, whatever the tab.
        const auto up = PublicationList::build(folder, "k1", 0, filter, at(2021, 3, 15), marks);
        const auto cur = PublicationList::build(folder, "k1", 1, filter, at(2021, 3, 15), marks);
        // Printed rows are in ahead as well, so it can be longer than the two counts together.
        // Both lists are sorted before comparing because expected puts the upcoming names first,
        // whereas in kAll the current ones come first.
        QStringList ahead = files(r.ahead), expected = files(up.rows) + files(cur.rows);
        ahead.sort();
        expected.sort();
        QCOMPARE(ahead, expected); // in folder order, as the rows
    }
}

// Days to start and end count local days; "soon" is within two days ahead,
// and what needs doing is upcoming or current and not printed.
void tst_PublicationList::soonAndTodo_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("printed");
    QTest::addColumn<int>("startsIn");
    QTest::addColumn<int>("endsIn");
    QTest::addColumn<bool>("startsSoon");
    QTest::addColumn<bool>("endsSoon");
    QTest::addColumn<bool>("todo");

    QTest::newRow("upcoming, starts in 3 days")
        << at(2021, 3, 29) << kUp << false << 3 << 32 << false << false << true;
    QTest::newRow("upcoming, starts in 2 days")
        << at(2021, 3, 30) << kUp << false << 2 << 31 << true << false << true;
    // One second before midnight still counts as a whole day: dates are subtracted, not hours, so
    // 31 March to 1 April is 1.
    QTest::newRow("upcoming, starts tomorrow, late evening")
        << at(2021, 3, 31, 23, 59, 59) << kUp << false << 1 << 30 << true << false << true;
    QTest::newRow("upcoming, printed") << at(2021, 3, 31) << kUp << true << 1 << 30 << true << false << false;
    QTest::newRow("current, ends in 3 days")
        << at(2021, 3, 28) << kCur << false << -27 << 3 << false << false << true;
    // The end day itself already belongs to the ended tab, so 30 March is the last current day and
    // endsIn is 1, not 0.
    QTest::newRow("current, last day")
        << at(2021, 3, 30) << kCur << false << -29 << 1 << false << true << true;
    QTest::newRow("current, printed, 2 days left")
        << at(2021, 3, 29) << kCur << true << -28 << 2 << false << true << false;
    // Negative days are not soon: with the end 2 days past, endsIn is -2 and both soon flags are
    // false.
    QTest::newRow("ended: nothing to do")
        << at(2021, 4, 2) << kCur << false << -32 << -2 << false << false << false;
}

// The row is built through build rather than by hand, so the day counts under test are those that
// the list really fills in.
void tst_PublicationList::soonAndTodo()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, file);
    QFETCH(bool, printed);
    QFETCH(int, startsIn);
    QFETCH(int, endsIn);
    QFETCH(bool, startsSoon);
    QFETCH(bool, endsSoon);
    QFETCH(bool, todo);
    QSet<QString> marks;
    if (printed)
        marks.insert(file);
    // The row as any tab lists it.
    PublicationRow row;
    bool found = false;
    // Each of these files ends after it starts and so falls in one tab; the search stops there.
    // Without the check of found below, a default row would be compared instead.
    for (int tab = 0; tab < 3 && !found; ++tab) {
        const auto r = PublicationList::build({file}, "k1", tab, "*.*", now, marks);
        if (!r.rows.isEmpty()) {
            row = r.rows.first();
            found = true;
        }
    }
    QVERIFY(found);
    QCOMPARE(row.startsInDays, startsIn);
    QCOMPARE(row.endsInDays, endsIn);
    QCOMPARE(row.startsSoon(), startsSoon);
    QCOMPARE(row.endsSoon(), endsSoon);
    QCOMPARE(row.needsDoing(), todo);
    // Changed since printed brings a printed publication back.
    row.changedSincePrinted = printed;
    QCOMPARE(row.needsDoing(), todo || (printed && endsIn > 0));
}

// Runs the whole path from the folder and the server's mark file to the rows, twice with the same
// objects, to see what is remembered between rebuilds, and then with a removal hold in the folder.
void tst_PublicationList::fillPdfList()
{
    QTemporaryDir tmp;
    AppContext ctx;
    NullStatusLine status;
    FixedClock clock(at(2021, 3, 15));
    ctx.state.customerId = "k1";
    ctx.state.storeId = "7";
    ctx.state.publicationPath = "/k1/0046/";
    ctx.state.dataFolder = tmp.path() + "/data/";
    ctx.status = &status;
    ctx.clock = &clock;
    QVERIFY(QDir().mkpath(tmp.path() + "/data/PDF_k1"));
    for (const QString &f : kAll) {
        // Empty files will do, as the rows are made from the names. Each is closed at the end of
        // its pass.
        QFile file(tmp.path() + "/data/PDF_k1/" + f);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir().mkpath(tmp.path() + "/server/k1/0046/reg"));
    {
        // The 7 and K1 in the name are the store and customer set above. The enclosing block
        // closes the file, and so flushes it, before the server reads it.
        QFile marks(tmp.path() +
                    "/server/k1/0046/reg/P_7_K1.TXT"); // names compared without case on the server
        QVERIFY(marks.open(QIODevice::WriteOnly));
        // The mark is written twice, with CRLF line ends, and must still mark its one publication.
        marks.write((kCurBang + "\r\n" + kCurBang + "\r\n").toUtf8());
    }
    FakeMarkServer server(tmp.path() + "/server");
    PrintMarks marks(ctx, server);
    PublicationList list(ctx);

    for (int round = 0; round < 2; ++round) {
        // Each call swallows one matching message, and the test fails if none comes. Being inside
        // the loop, they require a warning at every rebuild, while the activity log below gets
        // each name once.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("skipped.*theta"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("skipped.*iota"));
        const auto r = list.rebuild(1, "*.*", marks.fetchForList(1));
        QVERIFY(r.any);
        QCOMPARE(files(r.rows), QStringList({kCur, kCurKind, kCurBang}));
        QCOMPARE(r.rows[2].printed, true);
        QCOMPARE(r.rows[0].printed, false);
        // The status line must be left empty and not busy once the rebuild is over.
        QCOMPARE(status.last, QString());
        QCOMPARE(status.busy, false);
    }
    // Skipped names reach the activity log once per run.
    QCOMPARE(ctx.activityLog.lines().size(), 2);
    QVERIFY(ctx.activityLog.lines().at(0).endsWith(kBadEnd)); // folder order: "iota" before "theta"
    QVERIFY(ctx.activityLog.lines().at(1).endsWith(kBadDate));
    // Each rebuild asked the server: the first fetched its copy, the second
    // found it unchanged in the listing.
    QCOMPARE(server.downloads, 1);
    QCOMPARE(server.listings, 1);

    // Another store's publications held back from removal are not listed
    // meanwhile; a hold another store's cycle wrote hides nothing here.
    for (const QString &store : {QStringLiteral("8"), QStringLiteral("7")}) {
        RemovalHold hold;
        hold.storeId = store;
        hold.since = at(2021, 3, 15).toUTC();
        // Only notSelected hides a row. kCur, listed under gone, stays visible, so store 7 sees
        // kCur and kCurBang while store 8's hold leaves all three.
        hold.notSelected = {kCurKind};
        hold.gone = {kCur};
        QVERIFY(hold.save(tmp.path() + "/data/PDF_k1"));
        // The same list object must notice the newly saved hold, so the hold has to be read at
        // each rebuild and not kept from an earlier one.
        const auto r = list.rebuild(1, "*.*", {});
        const QStringList want =
            store == "7" ? QStringList({kCur, kCurBang}) : QStringList({kCur, kCurKind, kCurBang});
        QCOMPARE(files(r.rows), want);
    }
}

// Neither the customer's PDF folder nor anything on the server has been created; the result must
// be an empty list, not a failure.
void tst_PublicationList::fillPdfListWithoutFolder()
{
    QTemporaryDir tmp;
    AppContext ctx;
    ctx.state.customerId = "k1";
    ctx.state.storeId = "7";
    ctx.state.publicationPath = "/k1/0046/";
    ctx.state.dataFolder = tmp.path();
    FakeMarkServer server(tmp.path() + "/server");
    PrintMarks marks(ctx, server);
    PublicationList list(ctx);
    const auto r = list.rebuild(0, "*.*", marks.fetchForList(0));
    QVERIFY(!r.any);
    QVERIFY(r.rows.isEmpty());
}

void tst_PublicationList::rebuildInFolderOrder()
{
    // Names whose upper-cased order differs from their own and from the
    // order a directory read gives: the "_" after a shorter name sorts
    // between the upper- and lower-case letters; Latin-1 and other letters,
    // "ß" (two letters upper-cased), names alike but for letter case.
    QTemporaryDir tmp;
    AppContext ctx;
    FixedClock clock(at(2021, 3, 15));
    ctx.state.customerId = "k1";
    ctx.state.storeId = "7";
    ctx.state.publicationPath = "/k1/0046/";
    ctx.state.dataFolder = tmp.path();
    ctx.clock = &clock;
    const QString folder = tmp.path() + "/PDF_k1";
    QVERIFY(QDir().mkpath(folder));
    // Names alike but for case stand next to each other and so get different dates below, which
    // keeps their files apart even on a file system that ignores case.
    const QStringList names{"zeta",    "Zeta",  "abc",   "ab", "aB", "äpple", "Äpple", "straße",
                            "strasse", "Ωmega", "omega", "x",  "Y",  "y",     "abd"};
    QStringList created;
    for (int i = 0; i < names.size(); ++i) {
        // Current, upcoming and ended in turn.
        const QString dates = i % 3 == 0   ? "20210301_20210331"
                              : i % 3 == 1 ? "20210401_20210430"
                                           : "20210201_20210228";
        const QString name = QStringLiteral("!_!_!_0046_%1_%2_k1_standard_.pdf").arg(names[i], dates);
        QFile file(folder + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        created.append(name);
    }
    // The expected order is taken from publicationFiles, so rebuild must agree with it for every
    // tab. The size check shows that no file was lost on the way.
    const QStringList sorted = ServerLayout::publicationFiles(folder);
    QCOMPARE(sorted.size(), created.size());
    for (int tab = 0; tab < 3; ++tab) {
        PublicationList list(ctx);
        const auto r = list.rebuild(tab, "*.*", {});
        QStringList want;
        QStringList wantAhead;
        for (const QString &f : sorted) {
            // The true stands for the "*.*" filter, which lets every kind pass.
            const unsigned tabs = PublicationList::tabsOf(
                PublicationName::parse(f).startDay(), PublicationName::parse(f).endDay(), clock.now(), true);
            if (tabs & (1u << tab))
                want.append(f);
            // The mask is 1 + 2 = 3 whichever tab is asked for: ahead covers upcoming and current
            // ones, here in folder order and unsorted.
            if (tabs & ((1u << PublicationList::Kommande) | (1u << PublicationList::Aktuella)))
                wantAhead.append(f);
        }
        // Guards against a pass where two empty lists compare equal and prove nothing.
        QVERIFY(!want.isEmpty());
        QCOMPARE(files(r.rows), want);
        QCOMPARE(files(r.ahead), wantAhead);
    }
}

// Starts a QCoreApplication without a GUI. The .moc include after it is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_PublicationList)
#include "tst_publicationlist.moc"
