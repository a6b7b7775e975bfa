// The installation dialog driven offscreen against the test databases: the
// buttons' enabling rules, the checks, activation, abort and the quit key.

#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "ThreadWarnings.h"
#include "base/AppContext.h"
#include "base/HandlerGuard.h"
#include "base/IniFile.h"
#include "base/SettingsFile.h"
#include "session/StoreSession.h"
#include "ui/AppHotKey.h"
#include "ui/InstallDialog.h"
#include "ui/SplashScreen.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

// Rows are tied together by value: customer 11111-22222-33333 has CWpID 7, and user_id 7 holds the
// password "lösen1". The stores cover one case each: AB12 is active and has a trailing blank in
// its country, CD34 is inactive, EF56 belongs to the other customer, and GH78 asks for a store
// password. Changing a row changes the expected texts in the tests below.
const char *const kFixture = R"SQL(
-- @database customer
INSERT INTO Lumivara_Cid (Cid, CWpID, cWpUser) VALUES
  ('11111-22222-33333', '7', 'Kund Ett AB'),
  ('44444-55555-66666', '8', 'Kund Två AB');
-- @database webshop
INSERT INTO wp_usermeta (user_id, meta_key, meta_value) VALUES
  ('7', 'billing_lmv_client', 'lösen1'),
  ('8', 'billing_lmv_client', 'annat2');
-- @database store
INSERT INTO Lumivara_Store (Scid, Sstore, Sname, Scountry, Sactive, Spassword) VALUES
  ('11111-22222-33333', 'AB12', 'Butik Ett', 'SE ', 1, NULL),
  ('11111-22222-33333', 'CD34', 'Butik Stängd', 'SE', 0, NULL),
  ('44444-55555-66666', 'EF56', 'Annans butik', 'NO', 1, NULL),
  ('11111-22222-33333', 'GH78', 'Butik Lösen', 'DK', 1, 'hemlig');
)SQL";

const QString kCid = QStringLiteral("11111-22222-33333");
// The letter outside ASCII is deliberate material for the check: it has to survive the script, the
// database and the comparison.
const QString kPassword = QStringLiteral("lösen1");
const QString kStore = QStringLiteral("AB12");
const QString kUrl = QStringLiteral("https://www.lumivara.example/client");

} // namespace

// Every test gets freshly loaded tables, an empty home folder and a new context, session and
// dialog from init(). The tests fill the fields, click, wait for the session's answer, then
// compare the dialog with the settings file, the store table and what the prompt recorded. Qt Test
// runs the slots in the order they are declared, which is what the note on the last one relies on.
class TstSetupStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void initialState();
    void checkButtonFollowsTheFields_data();
    void checkButtonFollowsTheFields();
    void activationDisablesCheckAndTakesTheQuitKey();
    void failedCustomerCheck_data();
    void failedCustomerCheck();
    void failedStoreCheck_data();
    void failedStoreCheck();
    void storeIdInOtherLetterCase();
    void fullActivation_data();
    void fullActivation();
    void editingAfterCheckDisablesActivation_data();
    void editingAfterCheckDisablesActivation();
    void abort_data();
    void abort();
    void abortWithUnwritableSettingsFileStillAborts();
    void quitKey_data();
    void quitKey();
    void quitKeyOutlivesTheDialog();
    void quitKeyIsHeldOnce();
    void escapeAndEnterDoNothing();
    void webSiteButton();
    void productLinksOnlyToWebSites_data();
    void productLinksOnlyToWebSites();
    void storePasswordAccepted();
    // Ends the program: keep it last.
    void refusedStorePasswordLeavesNoOutcome();

private:
    // These helpers contain test macros, and a failing macro returns from the helper only. The
    // calling test goes on to its next line with the failure already recorded.
    void fill(const QString &cid, const QString &password, const QString &store);
    void clickAndWait(QAbstractButton *button);
    void checkWith(const QString &cid, const QString &password, const QString &store);
    // Lies in the temporary home folder, so no test sees the settings file of another.
    QString iniPath() const { return m_home->filePath(QStringLiteral("Lumivara_Store.ini")); }
    // Value of a key of section "main"; null when the key is missing.
    QString setting(const QString &key) const;

    // Created once for the whole run; init() empties and refills its tables for each test.
    TestDatabase m_tdb;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<AppContext> m_ctx;
    // A plain member, because the context holds a pointer to it. init() renews it by assignment,
    // which keeps its address.
    ScriptedPrompt m_prompt;
    std::unique_ptr<StoreSession> m_session;
    // Works on the session and the context through what init() hands it, so it has to go before
    // both of them.
    std::unique_ptr<InstallDialog> m_form;
};

void TstSetupStore::initTestCase()
{
    // Switched on ahead of the database creation, so that work is covered too.
    ThreadWarnings::failOnThem();
    QVERIFY2(m_tdb.create(QStringLiteral("tst_setupstore")), qPrintable(m_tdb.errorString()));
}

void TstSetupStore::init()
{
    // A refused store password leaves the guard in its ending state. The test that causes it
    // resets the guard on its last line, but a check failing before that would skip the reset, so
    // it is done here as well.
    HandlerGuard::reset();
    // Emptied before loading, because activation writes to the store table. fullActivation() runs
    // once per row and expects exactly one installed store each time.
    QVERIFY(m_tdb.clear());
    QVERIFY(m_tdb.loadScript(QString::fromUtf8(kFixture)));

    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // Also throws away answers an earlier test queued but did not use; they would otherwise answer
    // the wrong question.
    m_prompt = ScriptedPrompt();
    m_ctx = std::make_unique<AppContext>();
    m_ctx->programFolder = m_home->path();
    m_ctx->state.settingsFilePath = iniPath();
    m_ctx->deploy.productUrl = kUrl;
    m_ctx->prompt = &m_prompt;

    m_ctx->deploy = m_tdb.deployment();
    // Must follow the assignment above, which replaces the whole deployment including the product
    // address.
    m_ctx->deploy.productUrl = kUrl;
    m_session = std::make_unique<StoreSession>(*m_ctx);

    m_form = std::make_unique<InstallDialog>(*m_ctx);
    m_form->setSession(m_session.get());
    m_form->show();
    // The tests send keys, and the quit key depends on the window being active, so nothing may
    // start before that.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

// Taken down in the reverse order of init(): the dialog uses the session, and the session was
// built on the context. The folder goes last, since destroying it deletes the files in it.
void TstSetupStore::cleanup()
{
    m_form.reset();
    m_session.reset();
    m_ctx.reset();
    m_home.reset();
}

// setText() emits textChanged() but not textEdited(), so the dialog's button rules have to react
// to changes made by code as well as to typing.
void TstSetupStore::fill(const QString &cid, const QString &password, const QString &store)
{
    m_form->customerIdField->setText(cid);
    m_form->passwordField->setText(password);
    m_form->storeIdField->setText(store);
}

// A click that asks the session: the answer has come once the dialog no longer waits.
void TstSetupStore::clickAndWait(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    // The click itself must already have made waiting() true, since a false value ends this loop
    // at once. Until then the macro runs the event loop, which is how the session's answer gets
    // in.
    QTRY_VERIFY(!m_form->waiting());
}

// Runs a complete check and verifies what holds for every result: the busy bar is gone and the
// check button is off, even after a success. What the answer was is left to the caller.
void TstSetupStore::checkWith(const QString &cid, const QString &password, const QString &store)
{
    fill(cid, password, store);
    QVERIFY(m_form->checkButton->isEnabled());
    clickAndWait(m_form->checkButton);
    QVERIFY(!m_form->busyBar->isVisible());
    QVERIFY(!m_form->checkButton->isEnabled());
}

// Reads the file anew on each call, so it shows what has reached the disk and not what the context
// remembers.
QString TstSetupStore::setting(const QString &key) const
{
    // An unreadable file and a missing key give the same null string.
    IniFile ini(m_ctx->codec);
    if (ini.load(iniPath()) != IniFile::LoadResult::Loaded || !ini.hasKey(QStringLiteral("main"), key))
        return QString();
    const QString v = ini.value(QStringLiteral("main"), key);
    // Keeps a present but empty key apart from a missing one: "CId=" must give an empty string
    // that is not null. abort() depends on the difference.
    return v.isNull() ? QLatin1String("") : v;
}

// Looks at the dialog as init() leaves it, shown and active but with nothing typed.
void TstSetupStore::initialState()
{
    InstallDialog &f = *m_form;
    QCOMPARE(f.windowTitle(), QStringLiteral("Inställningar"));
    // With these hints off, the window frame offers no way to close, so leaving goes through the
    // cancel button or the quit key.
    const Qt::WindowFlags flags = f.windowFlags();
    for (Qt::WindowType hint :
         {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
          Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint})
        QVERIFY(!flags.testFlag(hint));

    const QList<std::pair<const char *, QString>> texts = {
        {"Label3", QStringLiteral("Ange följande uppgifter för att installera Lumivara Client")},
        {"Label8", QStringLiteral("Användarnamn:")},
        {"Label9", QStringLiteral("Landskod:")},
        {"Label10", QStringLiteral("Butiks ID:")},
        {"Label11", QStringLiteral("Ange installations ID 15 positioner (xxxxx-xxxxx-xxxxx).")},
        {"Label12", QStringLiteral("Ange lösenord för installation av Lumivara Client.")},
        {"Label13", QStringLiteral("Ange butiks ID.")},
        {"lbCName", QString()},
        {"lbCountry", QString()},
        {"lbStoreId", QString()},
        {"lbError", QString()},
    };
    // Labels are looked up by object name, so renaming one in the dialog fails here with that name
    // as the message.
    for (const auto &[name, text] : texts) {
        auto *l = f.findChild<QLabel *>(QString::fromLatin1(name));
        QVERIFY2(l, name);
        QCOMPARE(l->text(), text);
    }
    QCOMPARE(f.findChild<QToolButton *>(QStringLiteral("SpeedButton3"))->text(),
             QStringLiteral("Lumivara web"));
    QCOMPARE(f.checkButton->text(), QStringLiteral("Kontrollera Uppgifter"));
    QCOMPARE(f.activateButton->text(), QStringLiteral("Aktivera Konto"));
    QCOMPARE(f.cancelButton->text(), QStringLiteral("Avbryt"));
    QVERIFY(f.checkButton->isFlat());
    QVERIFY(!f.checkButton->isEnabled());
    QVERIFY(!f.activateButton->isEnabled());
    QVERIFY(f.cancelButton->isEnabled());
    QCOMPARE(f.passwordField->echoMode(), QLineEdit::Password);
    QVERIFY(!f.busyBar->isVisible());
    QCOMPARE(f.busyBar->maximum(), 0); // marquee
    QCOMPARE(f.errorText->palette().color(QPalette::WindowText), QColor(Qt::red));
    // One flag per field; all three must be off before the first text comes in.
    QVERIFY(!f.customerIdTyped && !f.passwordTyped && !f.storeIdTyped);
    QCOMPARE(f.outcome(), InstallDialog::Outcome::None);
}

void TstSetupStore::checkButtonFollowsTheFields_data()
{
    QTest::addColumn<QString>("cid");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("store");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("all three") << "1"
                               << "p"
                               << "s" << true;
    QTest::newRow("no customer id") << ""
                                    << "p"
                                    << "s" << false;
    QTest::newRow("no password") << "1"
                                 << ""
                                 << "s" << false;
    QTest::newRow("no store id") << "1"
                                 << "p"
                                 << "" << false;
    // Blanks are not trimmed away: a single space in each field is enough to enable the button.
    QTest::newRow("blank counts as text") << " "
                                          << " "
                                          << " " << true;
    QTest::newRow("none") << ""
                          << ""
                          << "" << false;
}

void TstSetupStore::checkButtonFollowsTheFields()
{
    QFETCH(QString, cid);
    QFETCH(QString, password);
    QFETCH(QString, store);
    QFETCH(bool, enabled);

    // Typed, as a person would, after all three fields held text once.
    QTest::keyClicks(m_form->customerIdField, QStringLiteral("x"));
    QTest::keyClicks(m_form->passwordField, QStringLiteral("x"));
    QTest::keyClicks(m_form->storeIdField, QStringLiteral("x"));
    QVERIFY(m_form->checkButton->isEnabled());
    // Each field is emptied again by keys, so the rows also cover the way back from filled to
    // empty. A rule that merely remembered that a field was once filled would fail at the next
    // check.
    for (QLineEdit *e : {m_form->customerIdField, m_form->passwordField, m_form->storeIdField}) {
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
    }
    QVERIFY(!m_form->checkButton->isEnabled());
    // Typing an empty string sends no keys. In the row "no password" the password field thus stays
    // empty while the other two get "1" and "s".
    QTest::keyClicks(m_form->customerIdField, cid);
    QTest::keyClicks(m_form->passwordField, password);
    QTest::keyClicks(m_form->storeIdField, store);

    QCOMPARE(m_form->checkButton->isEnabled(), enabled);
    // Typing alone must not open activation, whatever the row; that takes a check.
    QVERIFY(!m_form->activateButton->isEnabled());
}

void TstSetupStore::activationDisablesCheckAndTakesTheQuitKey()
{
    fill(kCid, kPassword, kStore);
    QVERIFY(m_form->checkButton->isEnabled());
    // Called directly. It turns the check button off although all three fields still hold text,
    // and one more typed character turns it on again.
    m_form->onActivated();
    QVERIFY(!m_form->checkButton->isEnabled());
    // The pointer is tested first because the key object is created by the dialog itself.
    QVERIFY(m_form->hotKey && m_form->hotKey->isRegistered());
    QTest::keyClicks(m_form->storeIdField, QStringLiteral("3"));
    QVERIFY(m_form->checkButton->isEnabled());
}

void TstSetupStore::failedCustomerCheck_data()
{
    QTest::addColumn<QString>("cid");
    QTest::addColumn<QString>("password");
    QTest::newRow("wrong password") << kCid << "lösen2";
    // The password is compared with letter case, unlike the store ID, which the database matches
    // without it.
    QTest::newRow("password in other letter case") << kCid << "LÖSEN1";
    QTest::newRow("unknown customer") << "99999-22222-33333" << kPassword;
    // "annat2" is a valid password, but of user 8. It must not open customer 11111-22222-33333,
    // who is user 7.
    QTest::newRow("password of another customer") << kCid << "annat2";
}

// All rows end alike: one message that does not tell which of the two values was wrong, both
// customer fields emptied, and the store ID kept for the next try.
void TstSetupStore::failedCustomerCheck()
{
    QFETCH(QString, cid);
    QFETCH(QString, password);

    checkWith(cid, password, kStore);

    QCOMPARE(m_form->errorText->text(), QStringLiteral("Felaktigt ID eller Lösen"));
    QVERIFY(m_form->customerIdField->text().isEmpty());
    QVERIFY(m_form->passwordField->text().isEmpty());
    QCOMPARE(m_form->storeIdField->text(), kStore);
    QVERIFY(m_form->customerNameValue->text().isEmpty());
    QVERIFY(!m_form->activateButton->isEnabled());
    // The identity goes to the settings file only after the customer has passed; compare
    // failedStoreCheck(), where it is there.
    QVERIFY(!QFile::exists(iniPath())); // nothing written
    // Both customer fields must be typed again.
    m_form->customerIdField->setText(cid);
    // The password is still empty at this point, so the customer ID alone does not enable the
    // button.
    QVERIFY(!m_form->checkButton->isEnabled());
    m_form->passwordField->setText(password);
    QVERIFY(m_form->checkButton->isEnabled());
}

// Unknown, inactive and foreign stores are refused with the same text.
void TstSetupStore::failedStoreCheck_data()
{
    QTest::addColumn<QString>("store");
    QTest::newRow("unknown store") << "ZZ99";
    QTest::newRow("inactive store") << "CD34";
    QTest::newRow("store of another customer") << "EF56";
}

// The customer passes and the store does not, which shows the order of the work: the customer's
// name is displayed and the identity saved before the store is judged. Only the store ID has to be
// typed again.
void TstSetupStore::failedStoreCheck()
{
    QFETCH(QString, store);

    checkWith(kCid, kPassword, store);

    QCOMPARE(m_form->errorText->text(), QStringLiteral("ButiksId felaktigt eller Id ej Aktivt"));
    QVERIFY(m_form->storeIdField->text().isEmpty());
    QCOMPARE(m_form->customerIdField->text(), kCid);
    QCOMPARE(m_form->customerNameValue->text(), QStringLiteral("Kund Ett AB"));
    QVERIFY(m_form->storeNameValue->text().isEmpty());
    QVERIFY(m_form->countryValue->text().isEmpty());
    QVERIFY(!m_form->activateButton->isEnabled());
    QVERIFY(m_prompt.shown.isEmpty()); // refused without a password prompt
    // The typed identity is already in the settings file.
    QCOMPARE(setting(QStringLiteral("CId")), kCid);
    QCOMPARE(setting(QStringLiteral("StoreId")), store);
    // Null means the key is missing, not empty: the publication path is written after the store
    // has been accepted.
    QVERIFY(setting(QStringLiteral("FtpPath_Text")).isNull());
}

// The store typed as "ab12" is found as AB12, so activation opens and the context gets the store's
// name. The dialog's own labels stay empty, the settings file keeps the ID as typed, and no
// publication path is written.
void TstSetupStore::storeIdInOtherLetterCase()
{
    checkWith(kCid, kPassword, QStringLiteral("ab12"));

    // The database matched it, the dialog's exact comparison did not.
    QVERIFY(m_form->activateButton->isEnabled());
    QVERIFY(m_form->errorText->text().isEmpty());
    QVERIFY(m_form->storeNameValue->text().isEmpty());
    QVERIFY(m_form->countryValue->text().isEmpty());
    QCOMPARE(m_ctx->state.storeName, QStringLiteral("Butik Ett"));
    QCOMPARE(setting(QStringLiteral("StoreId")), QStringLiteral("ab12"));
    QVERIFY(setting(QStringLiteral("FtpPath_Text")).isNull());
}

void TstSetupStore::fullActivation_data()
{
    QTest::addColumn<QString>("registerFile"); // relative to the data folder; empty for none
    QTest::newRow("Kundreg.txt") << "reg_11111-22222-33333/Kundreg.txt";
    // Folder and file name both differ in case from the usual spelling, and the file must still be
    // found and removed.
    QTest::newRow("other letter case") << "REG_11111-22222-33333/KUNDREG.TXT";
    // Activation must not depend on the file being there.
    QTest::newRow("no register file") << "";
}

// Follows the whole path: check, then activation, with the state examined after each. The check
// fills the labels, the context and the settings file; activation marks the store as installed,
// removes the register file and closes the dialog.
void TstSetupStore::fullActivation()
{
    QFETCH(QString, registerFile);

    const QString dataFolder = m_home->filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(dataFolder));
    {
        // Written before the check so that the data folder is known by then. The inner block
        // closes the file, which puts its content on disk. PDFTimer is there to prove later that
        // saving leaves other keys alone.
        QFile ini(iniPath());
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[main]\nFtpLocDir_Text=%1\nPDFTimer=5\n").arg(dataFolder).toUtf8());
    }
    QString registerPath, keptPath;
    if (!registerFile.isEmpty()) {
        registerPath = QDir(dataFolder).filePath(registerFile);
        QVERIFY(QDir().mkpath(QFileInfo(registerPath).path()));
        // A neighbour in the same folder. It must survive, which shows that the register file is
        // removed alone and not with its folder.
        keptPath = QFileInfo(registerPath).path() + QStringLiteral("/store_11111-22222-33333.txt");
        for (const QString &p : {registerPath, keptPath}) {
            // Opening for writing creates the file, and the end of each turn closes it, leaving it
            // empty.
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    }

    checkWith(kCid, kPassword, kStore);
    QVERIFY(m_form->errorText->text().isEmpty());
    QCOMPARE(m_form->customerNameValue->text(), QStringLiteral("Kund Ett AB"));
    QCOMPARE(m_form->storeNameValue->text(), QStringLiteral("Butik Ett"));
    QCOMPARE(m_form->countryValue->text(), QStringLiteral("SE")); // trailing blank off
    QVERIFY(m_form->activateButton->isEnabled());
    QCOMPARE(setting(QStringLiteral("FtpPath_Text")), QStringLiteral("/11111-22222-33333/SE/"));
    QCOMPARE(m_ctx->state.publicationPath, QStringLiteral("/11111-22222-33333/SE/"));
    // The context keeps the country as the database gave it, "SE " with its blank, while the label
    // and the publication path use "SE".
    QCOMPARE(m_ctx->state.country, QStringLiteral("SE "));
    // A check alone does not mark the store as installed. The fixture sets no value, and a NULL
    // would read as 0 here too.
    QCOMPARE(m_tdb
                 .value(TestDatabase::Store,
                        QStringLiteral("SELECT Sinstall FROM Lumivara_Store WHERE Sstore='AB12'"))
                 .toInt(),
             0);

    clickAndWait(m_form->activateButton);

    QCOMPARE(m_form->outcome(), InstallDialog::Outcome::Activated);
    QVERIFY(!m_form->isVisible());
    // Closing by activation counts as accepted for whoever ran the dialog.
    QCOMPARE(m_form->result(), int(QDialog::Accepted));
    QCOMPARE(setting(QStringLiteral("CId")), kCid);
    QCOMPARE(setting(QStringLiteral("StoreId")), kStore);
    QCOMPARE(setting(QStringLiteral("FtpPath_Text")), QStringLiteral("/11111-22222-33333/SE/"));
    QCOMPARE(setting(QStringLiteral("PDFTimer")), QStringLiteral("5")); // other keys untouched
    QCOMPARE(m_ctx->state.customerId, kCid);
    QCOMPARE(m_ctx->state.storeId, kStore);
    // Selects every installed store instead of asking for AB12, so marking a second one by mistake
    // would be seen.
    const QList<QVariantMap> installed =
        m_tdb.rows(TestDatabase::Store, QStringLiteral("SELECT Sstore FROM Lumivara_Store WHERE Sinstall=1"));
    QCOMPARE(installed.size(), 1);
    QCOMPARE(installed.first().value(QStringLiteral("Sstore")).toString(), kStore);
    if (!registerFile.isEmpty()) {
        QVERIFY(!QFile::exists(registerPath));
        QVERIFY(QFile::exists(keptPath));
    }
    QVERIFY(m_prompt.shown.isEmpty());
}

// The values are object names of the fields, used with findChild() below.
void TstSetupStore::editingAfterCheckDisablesActivation_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("customer id") << "edCId";
    QTest::newRow("password") << "edPassw";
    QTest::newRow("store id") << "edStoreId";
}

// A check is valid for exactly the values it was made with. Any edit closes activation and opens
// the check button, and undoing the edit does not bring the old answer back.
void TstSetupStore::editingAfterCheckDisablesActivation()
{
    QFETCH(QString, field);

    checkWith(kCid, kPassword, kStore);
    QVERIFY(m_form->activateButton->isEnabled());

    auto *edit = m_form->findChild<QLineEdit *>(field);
    QVERIFY(edit);
    const QString checked = edit->text();
    // The cursor stands at the end after setText(), so the "9" is appended and the Backspace below
    // removes just that character.
    QTest::keyClicks(edit, QStringLiteral("9"));
    QVERIFY(!m_form->activateButton->isEnabled());
    QVERIFY(m_form->checkButton->isEnabled());
    // Typing the checked value back is not enough; checking again is.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), checked);
    QVERIFY(!m_form->activateButton->isEnabled());
    // The fields hold the checked values again, so this check succeeds and activation opens as
    // before.
    clickAndWait(m_form->checkButton);
    QVERIFY(m_form->activateButton->isEnabled());
}

void TstSetupStore::abort_data()
{
    QTest::addColumn<bool>("afterCheck");
    QTest::newRow("after a successful check") << true;
    // Here no settings file exists when the button is clicked, so aborting has to create it with
    // the empty keys.
    QTest::newRow("without settings file") << false;
}

// The cancel button wipes the saved identity, whether or not a check had written one. The quit key
// differs in this: see quitKey().
void TstSetupStore::abort()
{
    QFETCH(bool, afterCheck);

    if (afterCheck) {
        checkWith(kCid, kPassword, kStore);
        QCOMPARE(setting(QStringLiteral("CId")), kCid);
    }
    QTest::mouseClick(m_form->cancelButton, Qt::LeftButton);

    QCOMPARE(m_form->outcome(), InstallDialog::Outcome::Aborted);
    QVERIFY(!m_form->isVisible());
    for (const char *key : {"CId", "StoreId", "FtpPath_Text"}) {
        // The helper returns null for a missing key, so both conditions are needed to prove that
        // the key was written with no value.
        const QString v = setting(QString::fromLatin1(key));
        QVERIFY2(!v.isNull() && v.isEmpty(), key); // present and empty
    }
    // So the next start shows the dialog again.
    AppContext next;
    next.state.settingsFilePath = iniPath();
    SettingsFile::readSettings(next);
    QVERIFY(next.state.customerId.isEmpty() && next.state.storeId.isEmpty());
}

void TstSetupStore::abortWithUnwritableSettingsFileStillAborts()
{
    // The folder "missing" does not exist, so the file cannot be created.
    m_ctx->state.settingsFilePath = m_home->filePath(QStringLiteral("missing/Lumivara_Store.ini"));
    QTest::mouseClick(m_form->cancelButton, Qt::LeftButton);

    // The failed write is reported once and does not keep the dialog open.
    QCOMPARE(m_prompt.texts(QStringLiteral("error")).size(), 1);
    QCOMPARE(m_form->outcome(), InstallDialog::Outcome::Aborted);
    QVERIFY(!m_form->isVisible());
}

void TstSetupStore::quitKey_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

// The quit key asks first and, when confirmed, ends with the outcome Aborted like the cancel
// button, but it leaves the settings file as the check wrote it.
void TstSetupStore::quitKey()
{
    QFETCH(bool, yes);

    checkWith(kCid, kPassword, kStore);
    // Queued before the key press, because the question is answered from this queue while the key
    // is being handled.
    m_prompt.confirmAnswers.enqueue(yes);
    // Ctrl+A normally selects all text in a line edit, so sending it to a filled field shows who
    // gets the key first.
    QTest::keyClick(m_form->customerIdField, Qt::Key_A, Qt::ControlModifier);

    QCOMPARE(m_prompt.texts(QStringLiteral("confirm")), QStringList{QStringLiteral("Avsluta?")});
    // The question must offer No as its default, so that a careless Enter does not end the
    // program.
    QVERIFY(!m_prompt.lastConfirmDefaultYes);
    QVERIFY(!m_form->customerIdField->hasSelectedText()); // the key did not select all
    QCOMPARE(m_form->outcome(), yes ? InstallDialog::Outcome::Aborted : InstallDialog::Outcome::None);
    QCOMPARE(m_form->isVisible(), !yes);
    // The settings file keeps the checked identity either way.
    QCOMPARE(setting(QStringLiteral("CId")), kCid);
    QCOMPARE(setting(QStringLiteral("StoreId")), kStore);
    QCOMPARE(setting(QStringLiteral("FtpPath_Text")), QStringLiteral("/11111-22222-33333/SE/"));
}

// Activation hides the dialog without destroying it, and the key lives as long as the object does.
// It therefore works in another window and turns the outcome from Activated into Aborted.
void TstSetupStore::quitKeyOutlivesTheDialog()
{
    QWidget other;
    // Owned by the window on the stack and deleted along with it.
    auto *edit = new QLineEdit(QStringLiteral("text"), &other);
    checkWith(kCid, kPassword, kStore);
    clickAndWait(m_form->activateButton);
    QVERIFY(!m_form->isVisible());

    other.show();
    // The key press has to arrive in an active window that is not the dialog.
    QVERIFY(QTest::qWaitForWindowActive(&other));
    m_prompt.confirmAnswers.enqueue(true);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);

    QCOMPARE(m_prompt.texts(QStringLiteral("confirm")), QStringList{QStringLiteral("Avsluta?")});
    QCOMPARE(m_form->outcome(), InstallDialog::Outcome::Aborted);
    QVERIFY(!edit->hasSelectedText());
    QCOMPARE(setting(QStringLiteral("CId")), kCid);

    // Released with the dialog at the end of the run.
    m_form.reset();
    m_prompt.shown.clear();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(m_prompt.shown.isEmpty());
    QCOMPARE(edit->selectedText(), QStringLiteral("text"));
}

void TstSetupStore::quitKeyIsHeldOnce()
{
    // A combination already held elsewhere stays with its holder.
    m_form.reset();
    AppHotKey holder(QKeyCombination(Qt::ControlModifier, Qt::Key_A));
    QVERIFY(holder.registerKey());
    // A dialog without a session is enough, as no check is made here.
    InstallDialog form(*m_ctx);
    form.show();
    form.onActivated();
    // The dialog has its key object but did not get the combination, and it carries on without it.
    QVERIFY(form.hotKey && !form.hotKey->isRegistered());
    QSignalSpy held(&holder, &AppHotKey::activated);
    QTest::keyClick(form.customerIdField, Qt::Key_A, Qt::ControlModifier);
    // The press reaches the first holder once, and the dialog asks no question.
    QCOMPARE(held.count(), 1);
    QVERIFY(m_prompt.shown.isEmpty());
}

// In a plain QDialog, Escape rejects and Enter presses the default button. The check beforehand
// leaves the activate button enabled, so Enter would have something to set off if the dialog let
// it through.
void TstSetupStore::escapeAndEnterDoNothing()
{
    checkWith(kCid, kPassword, kStore);
    QTest::keyClick(m_form->storeIdField, Qt::Key_Return);
    QTest::keyClick(m_form->storeIdField, Qt::Key_Escape);
    QVERIFY(m_form->isVisible());
    QCOMPARE(m_form->outcome(), InstallDialog::Outcome::None);
    QCOMPARE(setting(QStringLiteral("CId")), kCid);
}

// The prompt records the address instead of opening a browser, so the test can compare it.
void TstSetupStore::webSiteButton()
{
    QTest::mouseClick(m_form->webButton, Qt::LeftButton);
    QCOMPARE(m_prompt.texts(QStringLiteral("url")), QStringList{kUrl});
}

// The product's address opens from the splash and from this dialog only
// when it is a web site's, as every other link of the program.
void TstSetupStore::productLinksOnlyToWebSites_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    QTest::newRow("https") << kUrl << true;
    QTest::newRow("http") << "http://www.lumivara.example/" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    // A bare path has no scheme at all and is refused like the wrong schemes.
    QTest::newRow("program path") << "/usr/bin/xterm" << false;
    QTest::newRow("mailto") << "mailto:info@lumivara.example" << false;
    // Not an address but markup; it matters for how the splash shows the text.
    QTest::newRow("markup") << "<b>x</b>" << false;
}

void TstSetupStore::productLinksOnlyToWebSites()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);
    // Changed after the dialog was built, so the button must read the address when it is clicked.
    m_ctx->deploy.productUrl = address;
    const QStringList expected = opens ? QStringList{address} : QStringList();

    QTest::mouseClick(m_form->webButton, Qt::LeftButton);
    QCOMPARE(m_prompt.texts(QStringLiteral("url")), expected);

    // The list still holds the dialog's entry, which would otherwise be counted with those of the
    // splash.
    m_prompt.shown.clear();
    SplashScreen splash(address, &m_prompt);
    // A refused address is shown as plain text, so "<b>x</b>" appears letter by letter. An
    // accepted one becomes a rich text link and must be escaped there.
    QCOMPARE(splash.productLink->textFormat(), opens ? Qt::RichText : Qt::PlainText);
    QVERIFY(splash.productLink->text().contains(opens ? address.toHtmlEscaped() : address));
    // The splash can open the address in two ways, by the link in the label and by its click slot.
    // Both are called, so an accepted address is expected twice and a refused one not at all.
    emit splash.productLink->linkActivated(address);
    splash.onProductLinkClicked();
    const QStringList twice = opens ? QStringList{address, address} : QStringList();
    QCOMPARE(m_prompt.texts(QStringLiteral("url")), twice);
}

void TstSetupStore::storePasswordAccepted()
{
    // Must be queued before the check, which asks for the store's password while it runs. It
    // matches the Spassword of GH78 in the fixture.
    m_prompt.inputAnswers.enqueue(QStringLiteral("hemlig"));
    checkWith(kCid, kPassword, QStringLiteral("GH78"));

    QCOMPARE(m_prompt.texts(QStringLiteral("input")),
             QStringList{QStringLiteral("Lösenord|Ange lösenord för att logga in")});
    QVERIFY(m_prompt.lastInputMasked);
    QVERIFY(m_form->activateButton->isEnabled());
    QCOMPARE(m_form->countryValue->text(), QStringLiteral("DK"));
    // The accepted password is kept in the context after the dialog has finished asking.
    QCOMPARE(m_ctx->state.acceptedStorePassword, QStringLiteral("hemlig"));
}

// A wrong store password ends the program instead of giving another try. The dialog reports
// neither Activated nor Aborted, so the end has to be read from the guard.
void TstSetupStore::refusedStorePasswordLeavesNoOutcome()
{
    m_prompt.inputAnswers.enqueue(QStringLiteral("fel"));
    checkWith(kCid, kPassword, QStringLiteral("GH78"));

    QCOMPARE(m_prompt.texts(QStringLiteral("warning")),
             QStringList{QStringLiteral("Felaktigt lösenord, programmet avslutas")});
    QVERIFY(HandlerGuard::ending());
    QCOMPARE(m_form->outcome(), InstallDialog::Outcome::None);
    QVERIFY(!m_form->activateButton->isEnabled());
    // Takes back the ending state, so that cleanup() and whatever follows do not run in a program
    // that counts as ending.
    HandlerGuard::reset();
}

// Builds the application object before the test object, which the dialog's widgets need, and
// returns the number of failures as the exit code.
QTEST_MAIN(TstSetupStore)
#include "tst_installdialog.moc"
