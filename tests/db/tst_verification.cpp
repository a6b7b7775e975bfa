// Customer check, store check with its password prompt, and marking a store
// installed, against the test MariaDB server.

#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "db/DatabaseError.h"
#include "db/ServiceDatabase.h"
#include "db/Verification.h"

#include <QtTest>
#include <memory>

namespace {

// Owner of S1 to S5 and Abc in the fixture. kC3 owns S9 and a second S3, so a store id alone does
// not identify a store: the tests need both ids to pick a row.
const QString kC1 = QStringLiteral("11111-AAAAA-33333");
const QString kC3 = QStringLiteral("33333-CCCCC-55555");
// Marker put into fields before a call. It differs from each value in the fixture, so a field that
// still holds it was not written.
const QString kBefore = QStringLiteral("före");
// Stands for a cancelled prompt in the answers column. getStoreId() turns it into a null QString,
// which keeps it apart from "", an empty entry that was confirmed.
const QString kCancel = QStringLiteral("<cancel>");

// The rows carry the edge cases: a customer with an empty CWpID, one whose CWpID 11 has no
// usermeta row, two password rows for user 9, and NULL as well as empty store passwords. The raw
// string passes the \t in 'DK\t ' on as two characters; SQL's own escape makes the tab.
const char *const kFixture = R"SQL(
-- @database customer
INSERT INTO Lumivara_Cid (Cid, CWpID, cWpUser) VALUES
  ('11111-AAAAA-33333', '7', 'Kund Ett'),
  ('22222-BBBBB-44444', '', 'Kund Utan'),
  ('33333-CCCCC-55555', '9', 'Kund Tre'),
  ('44444-DDDDD-66666', '11', 'Kund Fyra');
-- @database webshop
INSERT INTO wp_usermeta (user_id, meta_key, meta_value) VALUES
  ('7', 'billing_first_name', 'Anna'),
  ('7', 'billing_lmv_client', 'Lösen7'),
  ('8', 'billing_lmv_client', 'Lösen8'),
  ('9', 'billing_lmv_client', 'först'),
  ('9', 'billing_lmv_client', 'sen');
-- @database store
INSERT INTO Lumivara_Store (Scid, Sstore, Sname, Scountry, Sactive, Scity, Smail, Spassword, Ssort1, Ssort2) VALUES
  ('11111-AAAAA-33333', 'S1', 'Butik Ett', 'SE ', 1, 'Umeå', 's1@butik.example', NULL, 'Stor', 'Norr'),
  ('11111-AAAAA-33333', 'S2', 'Butik Två', 'SE', 1, 'Luleå', 's2@butik.example', '', 'Liten', 'Norr'),
  ('11111-AAAAA-33333', 'S3', 'Butik Tre', 'NO', 1, 'Oslo', 's3@butik.example', 'Hemligt', 'Stor', 'Syd'),
  ('11111-AAAAA-33333', 'S4', 'Butik Fyra', 'SE', 0, 'Kiruna', '', 'Hemligt', '', ''),
  ('11111-AAAAA-33333', 'S5', 'Butik Fem', 'SE', 0, 'Kiruna', '', NULL, '', ''),
  ('11111-AAAAA-33333', 'Abc', 'Butik Abc', 'DK\t ', 1, 'Köpenhamn', '', NULL, '', ''),
  ('33333-CCCCC-55555', 'S3', 'Tredje kundens butik', 'FI', 1, 'Åbo', '', NULL, '', ''),
  ('33333-CCCCC-55555', 'S9', 'Butik Nio', 'FI', 1, 'Åbo', '', NULL, '', '');
)SQL";

} // namespace

// Runs the customer check, the store check and the install mark of Verification on one fixture
// that is loaded once and shared by the tests. State, scripted prompt and service connection are
// made anew for each test and each data row, so accepted passwords and broken connections do not
// carry over. Changes to the tables do carry over, which is why storeInst() resets its column
// first. Tests put ids into the shared state or a form, make the call, then compare the result,
// the prompts shown and the fields written.
class TstVerification : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test pairs a slot with the one of the same name plus _data and runs it once per row;
    // renaming only one of them breaks the pair.
    void getCId_data();
    void getCId();
    void getStoreId_data();
    void getStoreId();
    void storeDetailsAreCopied();
    void savedPasswordSpansChecks();
    void updIniFillsTheDialogLabels_data();
    void updIniFillsTheDialogLabels();
    void storeInst_data();
    void storeInst();
    void lostConnectionDuringStoreCheck();

private:
    void setBefore();

    TestDatabase m_tdb;
    AppContext m_ctx;
    ScriptedPrompt m_prompt;
    // Declared after m_tdb and so destroyed before it.
    std::unique_ptr<ServiceDatabase> m_db;
};

// Runs once. If it fails, Qt Test skips the tests, since none could work without the fixture.
void TstVerification::initTestCase()
{
    QVERIFY2(m_tdb.create(QStringLiteral("tst_verification")), qPrintable(m_tdb.errorString()));
    QVERIFY(m_tdb.loadScript(QString::fromUtf8(kFixture)));
}

void TstVerification::init()
{
    // Assigning in place drops leftover answers and recorded prompts while the object keeps the
    // address that m_ctx.prompt points to.
    m_prompt = ScriptedPrompt();
    // Also forgets acceptedStorePassword. Left over from another test, "Hemligt" would let S3 pass
    // without the prompt.
    m_ctx.state = AppState();
    m_ctx.prompt = &m_prompt;
    m_db = std::make_unique<ServiceDatabase>(m_tdb.deployment(), 5);
    const ServiceDatabase::OpenResult r = m_db->open();
    QVERIFY2(r.ok, qPrintable(r.driverText));
    setBefore();
}

void TstVerification::cleanup()
{
    // Qt Test calls this after a failed test too, so a connection killed by
    // lostConnectionDuringStoreCheck() is not reused.
    m_db.reset();
}

void TstVerification::setBefore()
{
    AppState &s = m_ctx.state;
    s.storeName = s.storeCity = s.storeEmail = s.storeSort1 = s.storeSort2 = s.country = kBefore;
}

// In refused rows the name column is only a filler: getCId() then expects the marker to be still
// there.
void TstVerification::getCId_data()
{
    QTest::addColumn<QString>("cid");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("name");

    // Traced through the fixture: the id leads to CWpID 7, user 7's billing_lmv_client is
    // "Lösen7", and the name comes from cWpUser, not from billing_first_name.
    QTest::newRow("right id and password") << kC1 << "Lösen7" << true << "Kund Ett";
    QTest::newRow("id in other letter case") << "11111-aaaaa-33333"
                                             << "Lösen7" << false << "";
    // Many SQL collations ignore trailing blanks and letter case in a comparison. This row and the
    // one before it demand an exact match, so a plain SQL "=" may not be enough.
    QTest::newRow("id with trailing blank") << kC1 + " "
                                            << "Lösen7" << false << "";
    QTest::newRow("unknown id") << "99999-99999-99999"
                                << "Lösen7" << false << "";
    QTest::newRow("password in other letter case") << kC1 << "lösen7" << false << "";
    QTest::newRow("password of another user") << kC1 << "Lösen8" << false << "";
    // Right user, wrong meta_key: "Anna" is stored under billing_first_name.
    QTest::newRow("value of another key") << kC1 << "Anna" << false << "";
    QTest::newRow("empty CWpID, typed password") << "22222-BBBBB-44444"
                                                 << "x" << false << "";
    QTest::newRow("empty CWpID, empty password") << "22222-BBBBB-44444"
                                                 << "" << false << "";
    // CWpID 11 finds no password at all. Were the missing value treated as empty text, the empty
    // entry would match it and be accepted.
    QTest::newRow("no usermeta row, empty password") << "44444-DDDDD-66666"
                                                     << "" << false << "";
    QTest::newRow("several usermeta rows: first counts") << kC3 << "först" << true << "Kund Tre";
    QTest::newRow("several usermeta rows: second refused") << kC3 << "sen" << false << "";
}

void TstVerification::getCId()
{
    QFETCH(QString, cid);
    QFETCH(QString, password);
    QFETCH(bool, ok);
    QFETCH(QString, name);

    SetupFields form;
    form.customerId = cid;
    form.password = password;
    form.customerName = kBefore;
    Verification v(m_ctx, *m_db);
    QCOMPARE(v.checkCustomer(form), ok);
    QCOMPARE(form.customerName, ok ? name : kBefore);
    QVERIFY(m_prompt.shown.isEmpty());
}

// An empty savedAfter means that the accepted password must stay as it was in saved. The outcome
// has three values because a failed prompt throws instead of returning false.
void TstVerification::getStoreId_data()
{
    QTest::addColumn<QString>("cid");
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("outcome"); // "ok", "refused", "ended"
    QTest::addColumn<int>("prompts");
    QTest::addColumn<bool>("warned");
    QTest::addColumn<QString>("savedAfter");

    QTest::newRow("NULL password") << kC1 << "S1"
                                   << "" << QStringList{} << "ok" << 0 << false << "";
    QTest::newRow("empty password") << kC1 << "S2"
                                    << "" << QStringList{} << "ok" << 0 << false << "";
    QTest::newRow("password, right entry") << kC1 << "S3"
                                           << "" << QStringList{"Hemligt"} << "ok" << 1 << false << "Hemligt";
    QTest::newRow("password equals SavedPassword")
        << kC1 << "S3"
        << "Hemligt" << QStringList{} << "ok" << 0 << false << "Hemligt";
    // A saved password that does not match is no refusal: the prompt appears, and the right entry
    // "Hemligt" replaces "Annat".
    QTest::newRow("password differs from SavedPassword")
        << kC1 << "S3"
        << "Annat" << QStringList{"Hemligt"} << "ok" << 1 << false << "Hemligt";
    QTest::newRow("entry in other letter case ends")
        << kC1 << "S3"
        << "" << QStringList{"hemligt"} << "ended" << 1 << true << "";
    // An empty entry counts as a wrong password and brings the warning; the cancel in the next row
    // ends the program without one.
    QTest::newRow("empty entry ends") << kC1 << "S3"
                                      << "" << QStringList{""} << "ended" << 1 << true << "";
    QTest::newRow("cancel ends") << kC1 << "S3"
                                 << "" << QStringList{kCancel} << "ended" << 1 << false << "";
    // S4 is inactive and has a password. Zero prompts shows that an inactive store is refused
    // before anyone is asked.
    QTest::newRow("inactive with password") << kC1 << "S4"
                                            << "" << QStringList{} << "refused" << 0 << false << "";
    QTest::newRow("inactive") << kC1 << "S5"
                              << "" << QStringList{} << "refused" << 0 << false << "";
    QTest::newRow("unknown store") << kC1 << "S99"
                                   << "" << QStringList{} << "refused" << 0 << false << "";
    QTest::newRow("store of another customer") << kC1 << "S9"
                                               << "" << QStringList{} << "refused" << 0 << false << "";
    QTest::newRow("customer id in other letter case") << "11111-aaaaa-33333"
                                                      << "S3"
                                                      << "" << QStringList{} << "refused" << 0 << false << "";
    // Store ids match regardless of letter case, so "abc" finds "Abc", while the customer id in
    // the row above must match exactly.
    QTest::newRow("store id in other letter case") << kC1 << "abc"
                                                   << "" << QStringList{} << "ok" << 0 << false << "";
    QTest::newRow("empty store id") << kC1 << ""
                                    << "" << QStringList{} << "refused" << 0 << false << "";
}

void TstVerification::getStoreId()
{
    QFETCH(QString, cid);
    QFETCH(QString, store);
    QFETCH(QString, saved);
    QFETCH(QStringList, answers);
    QFETCH(QString, outcome);
    QFETCH(int, prompts);
    QFETCH(bool, warned);
    QFETCH(QString, savedAfter);

    m_ctx.state.customerId = cid;
    m_ctx.state.storeId = store;
    m_ctx.state.acceptedStorePassword = saved;
    // The answers must be queued before checkStore() runs, as it prompts during the call.
    for (const QString &a : answers)
        m_prompt.inputAnswers.enqueue(a == kCancel ? QString() : a);

    Verification v(m_ctx, *m_db);
    QString got;
    // ProgramEnd is turned into a third outcome word, so returning true, returning false and
    // ending can be compared in one place.
    try {
        got = v.checkStore(false) ? QStringLiteral("ok") : QStringLiteral("refused");
    } catch (const ProgramEnd &) {
        got = QStringLiteral("ended");
    }
    QCOMPARE(got, outcome);

    const QStringList inputs = m_prompt.texts(QStringLiteral("input"));
    QCOMPARE(inputs.size(), prompts);
    // Without a prompt the list is empty, and first() must not be called on it.
    if (prompts) {
        QCOMPARE(inputs.first(), QStringLiteral("Lösenord|Ange lösenord för att logga in"));
        QVERIFY(m_prompt.lastInputMasked);
    }
    // Comparing the whole list also catches a second or unexpected warning.
    QCOMPARE(m_prompt.texts(QStringLiteral("warning")),
             warned ? QStringList{QStringLiteral("Felaktigt lösenord, programmet avslutas")} : QStringList{});
    QCOMPARE(m_ctx.state.acceptedStorePassword, savedAfter.isEmpty() ? saved : savedAfter);
    // Only a passed check touches the store details.
    QCOMPARE(m_ctx.state.storeName == kBefore, outcome != QLatin1String("ok"));
    QCOMPARE(m_ctx.state.country == kBefore, outcome != QLatin1String("ok"));
}

// S1 has a NULL password, so the check passes without an answer in the queue.
void TstVerification::storeDetailsAreCopied()
{
    m_ctx.state.customerId = kC1;
    m_ctx.state.storeId = QStringLiteral("S1");
    Verification v(m_ctx, *m_db);
    QVERIFY(v.checkStore(false));
    const AppState &s = m_ctx.state;
    QCOMPARE(s.storeName, QStringLiteral("Butik Ett"));
    QCOMPARE(s.storeCity, QStringLiteral("Umeå"));
    QCOMPARE(s.storeEmail, QStringLiteral("s1@butik.example"));
    QCOMPARE(s.storeSort1, QStringLiteral("Stor"));
    QCOMPARE(s.storeSort2, QStringLiteral("Norr"));
    QCOMPARE(s.country, QStringLiteral("SE ")); // as stored
}

void TstVerification::savedPasswordSpansChecks()
{
    // The first check of a store with a password asks, a later one does not.
    m_ctx.state.customerId = kC1;
    m_ctx.state.storeId = QStringLiteral("S3");
    // One answer is queued for three checks, so only the first may ask.
    m_prompt.inputAnswers.enqueue(QStringLiteral("Hemligt"));
    Verification v(m_ctx, *m_db);
    QVERIFY(v.checkStore(false));
    // S1 needs no password. Checking it in between must leave the accepted "Hemligt" alone, or the
    // return to S3 would prompt again.
    m_ctx.state.storeId = QStringLiteral("S1");
    QVERIFY(v.checkStore(false));
    m_ctx.state.storeId = QStringLiteral("S3");
    QVERIFY(v.checkStore(false));
    QCOMPARE(m_prompt.texts(QStringLiteral("input")).size(), 1);
    QCOMPARE(m_ctx.state.acceptedStorePassword, QStringLiteral("Hemligt"));
}

void TstVerification::updIniFillsTheDialogLabels_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("updIni");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("lbStoreId");
    QTest::addColumn<QString>("lbCountry");

    QTest::newRow("typed as stored") << "S1" << true << true << "Butik Ett"
                                     << "SE";
    // "s1" finds the store and the check passes, yet the labels stay untouched: they are filled
    // only if the typed id equals the stored one exactly.
    QTest::newRow("typed in other letter case") << "s1" << true << true << kBefore << kBefore;
    QTest::newRow("UpdIni false") << "S1" << false << true << kBefore << kBefore;
    // The stored country is "DK", a tab and a blank; the label gets "DK".
    QTest::newRow("control character and blank trimmed") << "Abc" << true << true << "Butik Abc"
                                                         << "DK";
    QTest::newRow("inactive store") << "S5" << true << false << kBefore << kBefore;
}

void TstVerification::updIniFillsTheDialogLabels()
{
    QFETCH(QString, typed);
    QFETCH(bool, updIni);
    QFETCH(bool, ok);
    QFETCH(QString, lbStoreId);
    QFETCH(QString, lbCountry);

    // The dialog has written the typed store id to the settings and read it back.
    m_ctx.state.customerId = kC1;
    m_ctx.state.storeId = typed;
    SetupFields form;
    form.customerId = kC1;
    form.storeId = typed;
    form.storeName = form.country = kBefore;
    Verification v(m_ctx, *m_db);
    QCOMPARE(v.checkStore(updIni, &form), ok);
    QCOMPARE(form.storeName, lbStoreId);
    QCOMPARE(form.country, lbCountry);
    // Holds for the rows with "s1" and with UpdIni false as well: the state is filled on each
    // passed check, whatever happens to the labels.
    if (ok)
        QVERIFY(m_ctx.state.country != kBefore); // the run's copy keeps its blanks
}

void TstVerification::storeInst_data()
{
    QTest::addColumn<QString>("cid");
    QTest::addColumn<QString>("store");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("installed");

    // The other customer has an S3 too. An update by store id alone would mark both and make the
    // list longer than expected.
    QTest::newRow("store of the customer") << kC1 << "S3" << true << kC1 + "/S3";
    QTest::newRow("store id in other letter case") << kC1 << "s3" << true << kC1 + "/S3";
    QTest::newRow("inactive store is marked too") << kC1 << "S5" << true << kC1 + "/S5";
    QTest::newRow("no such store") << kC1 << "S9" << false << "";
    QTest::newRow("store of another customer") << "33333-CCCCC-55555"
                                               << "S1" << false << "";
}

void TstVerification::storeInst()
{
    QFETCH(QString, cid);
    QFETCH(QString, store);
    QFETCH(bool, ok);
    QFETCH(QString, installed);

    // The marks stay in the table between rows. Without the reset, the S5 row would still find S3
    // marked by the rows before it.
    QVERIFY(m_tdb.exec(TestDatabase::Store, QStringLiteral("UPDATE Lumivara_Store SET Sinstall = 0")));
    m_ctx.state.customerId = cid;
    m_ctx.state.storeId = store;
    Verification v(m_ctx, *m_db);
    QCOMPARE(v.markStoreInstalled(), ok);
    // Lists each marked store, so one mark too many fails the comparison. With none marked
    // GROUP_CONCAT gives NULL, which reads as the empty text the refused rows expect.
    const QVariant marked = m_tdb.value(
        TestDatabase::Store,
        QStringLiteral(
            "SELECT GROUP_CONCAT(CONCAT(Scid, '/', Sstore)) FROM Lumivara_Store WHERE Sinstall <> 0"));
    QCOMPARE(marked.toString(), installed);
    QVERIFY(m_prompt.shown.isEmpty());
}

void TstVerification::lostConnectionDuringStoreCheck()
{
    // Must come after init() has opened the connection, so that the loss shows only when the check
    // uses it.
    QVERIFY(m_tdb.killClientConnections(TestDatabase::Store));

    m_ctx.state.customerId = kC1;
    m_ctx.state.storeId = QStringLiteral("S3");
    Verification v(m_ctx, *m_db);
    try {
        v.checkStore(false);
        // Reached only if checkStore() returns, which would mean the loss went unnoticed.
        QFAIL("no error");
    } catch (const DatabaseError &e) {
        QVERIFY(e.connectionLost());
        QVERIFY(e.text().startsWith(QStringLiteral("Förbindelsen med databasen bröts.")));
    }
    // S3 has a password, so an empty list shows that the error came before the prompt and was
    // reported by the exception alone.
    QVERIFY(m_prompt.shown.isEmpty());
    QCOMPARE(m_ctx.state.storeName, kBefore);
    // A second use of the same connection fails as well: the loss is not silently repaired between
    // calls.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, v.markStoreInstalled());

    // The customer check still answers from the customers held and the web-shop connection.
    SetupFields form;
    form.customerId = kC1;
    form.password = QStringLiteral("Lösen7");
    QVERIFY(v.checkCustomer(form));
}

QTEST_MAIN(TstVerification)
#include "tst_verification.moc"
