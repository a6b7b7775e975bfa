// The add-track and remove-track dialogs, offscreen, against the sandbox: its
// databases and its publication server (proftpd, which tells names apart by
// letter case). The installation is store 1001 of the demo chain; the track
// in use is the chain's store 2001 in another country folder, so that the
// track file must go to the standard track's folder all the same.

#include "SandboxFixture.h"
#include "ScriptedPrompt.h"
#include "TestFiles.h"
#include "ThreadWarnings.h"
#include "base/AppContext.h"
#include "base/HandlerGuard.h"
#include "base/Languages.h"
#include "session/Engine.h"
#include "session/FetchCycle.h"
#include "session/SessionCore.h"
#include "session/StoreSession.h"
#include "ui/AddTrackDialog.h"
#include "ui/RemoveTrackDialog.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QtTest>
#include <memory>
#include <optional>

namespace {

const QString Cid = QString::fromLatin1(SandboxFixture::CustomerId);
const QString OwnStore = QString::fromLatin1(SandboxFixture::StoreCentrum);
const QString Partner = QString::fromLatin1(SandboxFixture::TrackCustomerId);
const QString PartnerPassword = QString::fromLatin1(SandboxFixture::TrackCustomerPassword);
const QString PartnerStore = QString::fromLatin1(SandboxFixture::TrackStore);
// Renamed for this suite: a letter outside ASCII shows the file's encoding.
const QString PartnerName = QStringLiteral("Nordisk Partner Öst AB");

// Written in mixed case because the server tells letter case apart: a track file that already
// exists must keep this spelling, while one the dialog creates arrives on the server in lower
// case.
const QString TrackFileName = QStringLiteral("AddTrack_10001-20002-30003_1001.txt");
// The register folder of the standard track, country 0046. The track in use publishes under 0047,
// so a file landing there would mean that the wrong identity was used.
const QString ServerRegister = QStringLiteral("10001-20002-30003/0046/reg");

// A track line is customer id, name and store id, parted by semicolons. The remove dialog shows
// the whole line as the list item, so these constants serve both as file content and as expected
// list entries.
const QString PartnerLine = QStringLiteral("20001-30002-40003;Nordisk Partner AB;5001");
const QString OtherLine = QStringLiteral("30001-40002-50003;Tredje Spåret;7001");
// The installation's own track, customer and store alike. The remove dialog leaves it out of its
// list, yet the line has to survive when another track is removed.
const QString StandardLine = QStringLiteral("10001-20002-30003;Standard Spår;1001");

// The encoder is made without the flag for a byte-order mark, so it writes none. A caller that
// needs one puts FF FE in front, and the bare result can be compared with a line appended in the
// middle of a file.
QByteArray utf16le(const QString &text)
{
    QStringEncoder e(QStringEncoder::Utf16LE);
    return e.encode(text);
}

// Lines as an installation on Windows writes them: the ANSI code page, CR LF.
QByteArray ansi(const QStringList &lines)
{
    QByteArray b;
    for (const QString &l : lines)
        b += l.toLatin1() + "\r\n"; // the letters used here are the same in Windows-1252
    return b;
}

// Far enough back to be older than any file the test writes now, which is what the server's
// two-second rule compares.
QDateTime anHourAgo()
{
    return QDateTime::currentDateTimeUtc().addSecs(-3600);
}

} // namespace

// Qt Test runs initTestCase() once, and init() and cleanup() around every test and every data row.
// The sandbox with its servers therefore lasts for the whole run, while the home folder, context,
// session and dialogs are new for each row. The tests drive the dialogs through their real widgets
// and read the outcome from the labels, the scripted prompt, the local folders and the server's
// tree.
class tst_TrackDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void check_data();
    void check();
    void storePassword_data();
    void storePassword();
    void editingAfterCheckDisablesAdd_data();
    void editingAfterCheckDisablesAdd();
    void returnFromBoxKeepsFields();
    void quitKey_data();
    void quitKey();
    void fetchAfterQuitKey();
    void addEndToEnd_data();
    void addEndToEnd();
    void addFileFailure_data();
    void addFileFailure();

    void list_data();
    void list();
    void remove_data();
    void remove();
    void removeLastTrack();
    void serverOutOfReach();

private:
    bool openAdd();
    bool openRemove();
    // Fills in the add dialog, presses its check button and returns when the check has ended. The
    // dialog must have been opened with openAdd() first.
    void checkWith(const QString &cid, const QString &password, const QString &store);
    // Marks the first listed track, queues the answer for the question about its files, saves, and
    // waits for the end. False means that the dialog's state after marking was wrong or that the
    // save never ended.
    bool markFirstAndSave(bool answer);
    QString data(const QString &relative) const
    {
        return m_home->filePath(QStringLiteral("data/") + relative);
    }
    // The local counterpart of ServerRegister. It carries the standard customer's id but no
    // country, and init() creates it empty.
    QString registerFolder() const { return data(QStringLiteral("reg_") + Cid); }
    // The files of a folder named like the track file in any letter case.
    static QStringList trackFiles(const QString &folder);
    QStringList serverTrackFiles() { return trackFiles(m_sandbox.ftp().filePath(ServerRegister)); }
    bool ageServerTrackFile();
    // Without a time the file keeps the one it got when it was written. A test that expects a
    // later upload to replace the file has to give an older time.
    bool putOnServer(const QString &relative, const QByteArray &bytes, const QDateTime &mtime = QDateTime())
    {
        return m_sandbox.ftp().putFile(relative, bytes) &&
               (!mtime.isValid() || TestFiles::setTime(m_sandbox.ftp().filePath(relative), mtime));
    }

    // Shared by all tests. init() puts its file tree back before each one, so a test may change or
    // delete files on the server.
    SandboxFixture m_sandbox;
    std::unique_ptr<QTemporaryDir> m_home;
    // The dialogs and the session are built on this context, so it has to outlive them. cleanup()
    // takes care of the order.
    std::unique_ptr<AppContext> m_ctx;
    // Stands in for the message boxes: answers are queued before the action that asks, and the
    // texts shown are read back afterwards. The context keeps its address, so init() assigns a new
    // value to it instead of making another object.
    ScriptedPrompt m_prompt;
    std::unique_ptr<StoreSession> m_session;
    std::unique_ptr<AddTrackDialog> m_add;
    std::unique_ptr<RemoveTrackDialog> m_remove;
    // Counts the calls of the function handed to the remove dialog, which the program would use to
    // close open documents.
    int m_documentsClosed = 0;
};

// The new name goes into the customer database once, before any test. The add dialog then shows it
// and writes it into the track file, where its Ö makes the encodings differ.
void tst_TrackDialogs::initTestCase()
{
    ThreadWarnings::failOnThem();
    QVERIFY2(m_sandbox.start(QStringLiteral("trackdialogs")), qPrintable(m_sandbox.errorString()));
    QVERIFY(m_sandbox.db().exec(TestDatabase::Customer,
                                QStringLiteral("UPDATE Lumivara_Cid SET cWpUser = :n WHERE Cid = :c"),
                                {{QStringLiteral("n"), PartnerName}, {QStringLiteral("c"), Partner}}));
}

void tst_TrackDialogs::init()
{
    HandlerGuard::reset();
    QVERIFY2(m_sandbox.resetTree(), qPrintable(m_sandbox.errorString()));
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    QVERIFY(QDir().mkpath(registerFolder()));

    // Drops the answers and recorded texts of the previous test. An unused answer left in the
    // queue would otherwise be given to the next test's first question.
    m_prompt = ScriptedPrompt();
    m_documentsClosed = 0;
    m_ctx = std::make_unique<AppContext>();
    m_ctx->deploy = m_sandbox.deployment();
    m_ctx->programFolder = m_home->path();
    m_ctx->prompt = &m_prompt;
    AppState &s = m_ctx->state;
    s.dataFolder = data(QString());
    // The default values describe the installation's own store 1001 in country 0046. The current
    // values below describe store 2001 in 0047 for the same customer, so code that mixes up the
    // two sets writes to a visibly different folder.
    s.defaultCustomerId = Cid;
    s.defaultStoreId = OwnStore;
    s.defaultPublicationPath = QStringLiteral("/10001-20002-30003/0046/");
    s.customerId = Cid;
    s.storeId = QString::fromLatin1(SandboxFixture::StoreOslo);
    s.publicationPath = QStringLiteral("/10001-20002-30003/0047/");
    s.storeName = QStringLiteral("Butik Oslo");
    s.country = QStringLiteral("0047");

    m_session = std::make_unique<StoreSession>(*m_ctx);
}

// Qt Test calls this after a failed test as well. The dialogs go first since they use the session
// and the context, then the session, then the context. The home folder goes last, and its files
// are deleted with it.
void tst_TrackDialogs::cleanup()
{
    m_add.reset();
    m_remove.reset();
    m_session.reset();
    m_ctx.reset();
    m_home.reset();
}

bool tst_TrackDialogs::openAdd()
{
    // The dialog is kept for the rest of the test, so a second call shows the same object again.
    // addEndToEnd() relies on this: its signal spies stay connected across both openings.
    if (!m_add)
        m_add = std::make_unique<AddTrackDialog>(*m_ctx, m_session.get());
    m_add->show();
    return QTest::qWaitForWindowActive(m_add.get());
}

bool tst_TrackDialogs::openRemove()
{
    m_remove = std::make_unique<RemoveTrackDialog>(*m_ctx, m_session.get(), [this] { ++m_documentsClosed; });
    // Connected before show(), because the list may be loaded while the window is still opening.
    // QSignalSpy::wait() only sees signals that come later, so the count is looked at first.
    QSignalSpy loaded(m_remove.get(), &RemoveTrackDialog::listLoaded);
    m_remove->show();
    return QTest::qWaitForWindowActive(m_remove.get()) && (loaded.count() > 0 || loaded.wait(60000));
}

// A failed QVERIFY in here leaves only this helper. The calling test goes on, although it is
// already marked as failed.
void tst_TrackDialogs::checkWith(const QString &cid, const QString &password, const QString &store)
{
    m_add->customerIdField->setText(cid);
    m_add->passwordField->setText(password);
    m_add->storeIdField->setText(store);
    QVERIFY(m_add->checkButton->isEnabled());
    QSignalSpy ended(m_add.get(), &AddTrackDialog::checkEnded);
    QTest::mouseClick(m_add->checkButton, Qt::LeftButton);
    // The check may end within the click or later, so both cases are accepted. Waiting alone would
    // run into the timeout if the signal had already come.
    QVERIFY(ended.count() > 0 || ended.wait(60000));
    QVERIFY(!m_add->busyBar->isVisible());
    // The check button stays off until a field is edited, so the same input is not checked twice.
    QVERIFY(!m_add->checkButton->isEnabled());
}

// Returns every match instead of the first. On a server that knows letter case, an upload under
// another spelling would leave two files side by side, and the callers' size checks and list
// comparisons catch that. A folder that does not exist gives an empty list.
QStringList tst_TrackDialogs::trackFiles(const QString &folder)
{
    QStringList out;
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        if (name.compare(TrackFileName, Qt::CaseInsensitive) == 0)
            out << name;
    }
    return out;
}

bool tst_TrackDialogs::ageServerTrackFile()
{
    // The server keeps a copy that is not older than the local file by more
    // than two seconds; a person's next change comes later than that.
    const QStringList names = serverTrackFiles();
    // Requires exactly one file, so it also fails when the track file is absent or lies there
    // under two spellings.
    return names.size() == 1 &&
           TestFiles::setTime(m_sandbox.ftp().filePath(ServerRegister + QLatin1Char('/') + names.first()),
                              anHourAgo());
}

// ---- add-track dialog ----

void tst_TrackDialogs::check_data()
{
    QTest::addColumn<QString>("cid");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("store");
    // This column holds either the customer's name or the refusal, and check() tells from it
    // whether the customer passed. An empty country means that the check as a whole failed.
    QTest::addColumn<QString>("customerText");
    QTest::addColumn<QString>("storeText");
    QTest::addColumn<QString>("country");

    const QString badCustomer = QStringLiteral("Felaktigt ID eller Lösen");
    const QString badStore = QStringLiteral("ButiksId felaktigt eller Id ej Aktivt");
    const QString demoPassword = QString::fromLatin1(SandboxFixture::CustomerPassword);
    QTest::newRow("wrong password") << Partner << "partner98" << PartnerStore << badCustomer << ""
                                    << "";
    QTest::newRow("unknown customer")
        << "20001-30002-40004" << PartnerPassword << PartnerStore << badCustomer << ""
        << "";
    // The id holds a path that would lead back to the partner's own folder. It has to be refused
    // like an unknown id and not be resolved.
    QTest::newRow("customer id leaving its folder")
        << "../" + Partner << PartnerPassword << PartnerStore << badCustomer << ""
        << "";
    QTest::newRow("partner store") << Partner << PartnerPassword << PartnerStore << PartnerName
                                   << "Partnerbutik Centrum"
                                   << "0046";
    // The customer password is accepted whatever its letter case, and the field keeps the text as
    // it was typed.
    QTest::newRow("password in other letter case")
        << Partner << "PARTNER99" << PartnerStore << PartnerName << "Partnerbutik Centrum"
        << "0046";
    QTest::newRow("store of another customer")
        << Partner << PartnerPassword << "1002" << PartnerName << badStore << "";
    QTest::newRow("inactive store") << Cid << demoPassword << "1003"
                                    << "Lumivara Demo AB" << badStore << "";
    // Id, password and store are all valid, yet the store is refused because it is the one this
    // installation already publishes for.
    QTest::newRow("the installation's own store")
        << Cid << demoPassword << OwnStore << "Lumivara Demo AB" << badStore << "";
    QTest::newRow("store id leaving its folder")
        << Partner << PartnerPassword << "../" + PartnerStore << PartnerName << badStore << "";
}

// The expected state of the fields follows from two facts, whether the customer passed and whether
// the whole check passed. A refused customer empties id and password, a refused store empties only
// the store id, and a passed check empties nothing.
void tst_TrackDialogs::check()
{
    QFETCH(QString, cid);
    QFETCH(QString, password);
    QFETCH(QString, store);
    QFETCH(QString, customerText);
    QFETCH(QString, storeText);
    QFETCH(QString, country);

    QVERIFY(openAdd());
    checkWith(cid, password, store);

    QCOMPARE(m_add->customerNameValue->text(), customerText);
    QCOMPARE(m_add->storeNameValue->text(), storeText);
    QCOMPARE(m_add->countryValue->text(), country);
    const bool customerPassed = customerText != QStringLiteral("Felaktigt ID eller Lösen");
    const bool passed = !country.isEmpty();
    QCOMPARE(m_add->addButton->isEnabled(), passed);
    QCOMPARE(m_add->customerIdField->text(), customerPassed ? cid : QString());
    QCOMPARE(m_add->passwordField->text(), customerPassed ? password : QString());
    // The condition groups as (passed or customer refused). For store 1002 under the partner's id
    // the customer passes and the store does not, so the field is emptied. With a wrong password
    // the store was not to blame and its id stays.
    QCOMPARE(m_add->storeIdField->text(), passed || !customerPassed ? store : QString());
    // The refusals appear in the dialog's own labels, never as a message box.
    QVERIFY(m_prompt.shown.isEmpty());
    // The identity in use and its store's details stay.
    const AppState &s = m_ctx->state;
    QCOMPARE(s.customerId, Cid);
    QCOMPARE(s.storeId, QStringLiteral("2001"));
    QCOMPARE(s.storeName, QStringLiteral("Butik Oslo"));
    QCOMPARE(s.country, QStringLiteral("0047"));
    QCOMPARE(s.publicationPath, QStringLiteral("/10001-20002-30003/0047/"));
}

void tst_TrackDialogs::storePassword_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("refusal"); // the warning for a wrong answer
    const QString right = QString::fromLatin1(SandboxFixture::StoreHamnenPassword);
    const QString swedish = QStringLiteral("Felaktigt lösenord, programmet avslutas");
    // The dialog's own wording, not the main window's "program is closed".
    const QString english = QStringLiteral("Incorrect password, the program will be terminated");
    // The refusal text in this row is not compared, since a right answer must give no warning at
    // all.
    QTest::newRow("right") << right << "Swedish" << swedish;
    QTest::newRow("wrong") << "hamn41"
                           << "Swedish" << swedish;
    QTest::newRow("wrong, English") << "hamn41"
                                    << "English" << english;
    QTest::newRow("wrong, British") << "hamn41"
                                    << "English (United Kingdom)" << english;
}

// Some stores ask for a password of their own, on top of the customer's. A wrong answer warns and
// marks the program as ending, and the add button stays off. A right one lets the check finish as
// usual.
void tst_TrackDialogs::storePassword()
{
    QFETCH(QString, answer);
    QFETCH(QString, language);
    QFETCH(QString, refusal);
    const bool right = answer == QLatin1String(SandboxFixture::StoreHamnenPassword);
    QVERIFY(Languages::switchTo(language));
    // The language holds for the whole program, and a failed comparison returns at once. The guard
    // switches back on every way out, since the other tests compare Swedish texts.
    auto swedishAgain = qScopeGuard([] { Languages::switchTo(QStringLiteral("Swedish")); });

    QVERIFY(openAdd());
    // Queued before the check starts, because the question comes up while checkWith() is still
    // waiting for the end.
    m_prompt.inputAnswers.enqueue(answer);
    checkWith(Cid, QString::fromLatin1(SandboxFixture::CustomerPassword),
              QString::fromLatin1(SandboxFixture::StoreHamnen));

    QCOMPARE(m_prompt.texts(QStringLiteral("input")).size(), 1);
    if (language == QLatin1String("Swedish"))
        QCOMPARE(m_prompt.texts(QStringLiteral("input")),
                 QStringList{QStringLiteral("Lösenord|Ange lösenord för att logga in")});
    QVERIFY(m_prompt.lastInputMasked);
    QCOMPARE(m_add->addButton->isEnabled(), right);
    QCOMPARE(HandlerGuard::ending(), !right);
    QCOMPARE(m_prompt.texts(QStringLiteral("warning")), right ? QStringList() : QStringList{refusal});
    if (right)
        QCOMPARE(m_add->storeNameValue->text(), QStringLiteral("Butik Hamnen"));
    // Takes back the ending state that a wrong answer sets. init() does the same, which covers the
    // case where a comparison above returned early.
    HandlerGuard::reset();
}

void tst_TrackDialogs::editingAfterCheckDisablesAdd_data()
{
    // The column holds object names, by which the test finds the line edits inside the dialog.
    QTest::addColumn<QString>("field");
    QTest::newRow("customer id") << "edCId";
    QTest::newRow("password") << "edPassw";
    QTest::newRow("store id") << "edStoreId";
}

void tst_TrackDialogs::editingAfterCheckDisablesAdd()
{
    QFETCH(QString, field);

    QVERIFY(openAdd());
    checkWith(Partner, PartnerPassword, PartnerStore);
    QVERIFY(m_add->addButton->isEnabled());
    auto *edit = m_add->findChild<QLineEdit *>(field);
    QVERIFY(edit);
    // Typed as real key presses, not set by the program. One added character has to undo the
    // passed check: adding is switched off and checking is offered again, so a track that was not
    // checked cannot be added.
    QTest::keyClicks(edit, QStringLiteral("9"));
    QVERIFY(!m_add->addButton->isEnabled());
    QVERIFY(m_add->checkButton->isEnabled());
}

void tst_TrackDialogs::returnFromBoxKeepsFields()
{
    QVERIFY(openAdd());
    m_add->customerIdField->setText(Partner);
    {
        // A box over the dialog (a question, the store password prompt).
        QDialog box(m_add.get());
        box.setModal(true);
        // exec() blocks until the box closes, so the timer is set beforehand and fires inside the
        // box's own event loop. It waits until the box is active, because the dialog must really
        // have lost the focus for the test to mean anything.
        QTimer::singleShot(0, &box, [&box] {
            if (QTest::qWaitForWindowActive(&box))
                box.accept();
        });
        box.exec();
    }
    m_add->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_add.get()));
    QCOMPARE(m_add->customerIdField->text(), Partner);

    // Another window of the program and back: a new opening.
    QWidget other;
    other.show();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    m_add->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_add.get()));
    QVERIFY(m_add->customerIdField->text().isEmpty());
}

void tst_TrackDialogs::quitKey_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("Yes") << true;
    QTest::newRow("No") << false;
}

void tst_TrackDialogs::quitKey()
{
    QFETCH(bool, yes);

    QVERIFY(openAdd());
    checkWith(Partner, PartnerPassword, PartnerStore);
    m_prompt.confirmAnswers.enqueue(yes);
    // Ctrl+A normally selects all text in a line edit. The dialog has to take the key before the
    // field does, which the check for selected text below confirms.
    QTest::keyClick(m_add->customerIdField, Qt::Key_A, Qt::ControlModifier);

    QCOMPARE(m_prompt.texts(QStringLiteral("confirm")), QStringList{QStringLiteral("Avsluta?")});
    // The question must be preset to No, so that an accidental Enter does not quit.
    QVERIFY(!m_prompt.lastConfirmDefaultYes);
    QVERIFY(!m_add->customerIdField->hasSelectedText());
    QCOMPARE(m_add->isVisible(), !yes);
    // After No the dialog goes on as if the key had not been pressed, with the passed check still
    // valid.
    if (!yes)
        QVERIFY(m_add->addButton->isEnabled());
}

// The quit key's Yes ends the work under way; a fetch asked for afterwards
// runs as any other, on the track in use, instead of ending "Cancelled".
// The add-track dialog's quit key cancels the engine's transfer; a fetch
// asked for afterwards runs in full.
void tst_TrackDialogs::fetchAfterQuitKey()
{
    QVERIFY(openAdd());
    m_prompt.confirmAnswers.enqueue(true);
    QTest::keyClick(m_add->customerIdField, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(m_prompt.texts(QStringLiteral("confirm")), QStringList{QStringLiteral("Avsluta?")});
    QVERIFY(!m_add->isVisible());

    Engine *engine = &m_session->engine();
    QSignalSpy failed(engine, &Engine::transferFailed);
    // Empty until the second function passed to post() delivers the outcome, so a fetch that never
    // reported differs from one that reported nothing fetched.
    std::optional<FetchCycle::Result> result;
    engine->post(
        [](SessionCore &side) {
            side.cycle.manualFetch();
            return side.cycle.result();
        },
        [&result](const FetchCycle::Result &r) { result = r; });
    QTRY_VERIFY_WITH_TIMEOUT(!engine->busy(), 120000);
    QVERIFY(result);
    QVERIFY2(result->failedTransfers == 0 && failed.isEmpty(),
             qPrintable(result->lastFailure + QLatin1Char('|') +
                        (failed.isEmpty() ? QString() : failed.first().first().toString())));
    // A fetch that was cancelled early could also end without failed transfers. Only a non-empty
    // list shows that files really came.
    QVERIFY(!result->fetched.isEmpty());
}

void tst_TrackDialogs::addEndToEnd_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before"); // the track file locally and on the server
    // Compared byte by byte after the old content. The Ö is D6 in ANSI, C3 96 in UTF-8 and D6 00
    // in UTF-16, so a line in the wrong encoding is noticed. No row repeats the byte-order mark
    // here, since it belongs only at the start of the file.
    QTest::addColumn<QByteArray>("line");   // the added line as the file's encoding writes it

    const QString old = OtherLine + QStringLiteral("\r\n");
    const QString added =
        Partner + QLatin1Char(';') + PartnerName + QLatin1Char(';') + PartnerStore + QStringLiteral("\r\n");
    QTest::newRow("ANSI") << true << old.toLatin1() << added.toLatin1();
    QTest::newRow("UTF-8 with byte-order mark") << true << "\xEF\xBB\xBF" + old.toUtf8() << added.toUtf8();
    QTest::newRow("UTF-16 with byte-order mark") << true << "\xFF\xFE" + utf16le(old) << utf16le(added);
    // With no file to take the encoding from, the line is expected in ANSI.
    QTest::newRow("no track file yet") << false << QByteArray() << added.toLatin1();
    // Too long to be a track, yet another installation's line all the same.
    QTest::newRow("a line too long to be a track")
        << true << QByteArray(5000, 'x') + "\r\n" + old.toLatin1() << added.toLatin1();
}

void tst_TrackDialogs::addEndToEnd()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, line);

    FtpTestServer &ftp = m_sandbox.ftp();
    const QString serverFile = ServerRegister + QLatin1Char('/') + TrackFileName;
    if (exists) {
        // The local and the server copy start with the same bytes and about the same age. The old
        // time lets the upload after the add replace the server's copy.
        WRITE_FILE(QDir(registerFolder()).filePath(TrackFileName), before, anHourAgo());
        QVERIFY(putOnServer(serverFile, before, anHourAgo()));
    } else {
        // The sandbox's tree already holds a track file, which has to go first. The local register
        // folder is still empty at this point.
        QVERIFY(QFile::remove(ftp.filePath(serverFile)));
    }
    const QString groupList = QStringLiteral("grouplist_") + Partner + QStringLiteral(".txt");
    // The new track's group list must be fetched along with its image, so the partner's register
    // folder gets one to find.
    QVERIFY(putOnServer(Partner + QStringLiteral("/0046/reg/") + groupList, "Nordisk\r\n"));

    QVERIFY(openAdd());
    checkWith(Partner, PartnerPassword, PartnerStore);
    QVERIFY(m_add->addButton->isEnabled());
    QSignalSpy done(m_add.get(), &AddTrackDialog::transfersDone);
    QSignalSpy changed(m_add.get(), &AddTrackDialog::trackFileChanged);
    QTest::mouseClick(m_add->addButton, Qt::LeftButton);
    // The dialog closes and reports the changed file within the click itself, while the transfers
    // still run. Only their end has to be waited for.
    QVERIFY(!m_add->isVisible());
    QCOMPARE(changed.count(), 1);
    QVERIFY(done.wait(60000));
    // Besides finding exactly one file, this ages the server's copy, so its time would not hold
    // back an upload in the second round. The bytes compared at the end then tell whether one was
    // made.
    QVERIFY(ageServerTrackFile());

    // The old bytes must come through untouched, with the new line simply appended. This covers
    // the byte-order mark and the line of 5000 characters too.
    const QByteArray expected = before + line;
    const QStringList onServer = serverTrackFiles();
    QCOMPARE(onServer, QStringList{exists ? TrackFileName : TrackFileName.toLower()});
    QCOMPARE(ftp.readFile(ServerRegister + QLatin1Char('/') + onServer.first()), expected);
    const QStringList local = trackFiles(registerFolder());
    QCOMPARE(local.size(), 1);
    QCOMPARE(TestFiles::read(QDir(registerFolder()).filePath(local.first())), expected);
    // Not in the folder of the track in use.
    QVERIFY(trackFiles(ftp.filePath(QStringLiteral("10001-20002-30003/0047/reg"))).isEmpty());

    const QString image = QStringLiteral("track_") + Partner + QStringLiteral(".wmf");
    // The track image belongs directly in the program folder, unlike the group list below, which
    // goes to the partner's own register folder under the data folder.
    QCOMPARE(TestFiles::read(m_home->filePath(image)), ftp.readFile(Partner + QLatin1Char('/') + image));
    QCOMPARE(TestFiles::read(data(QStringLiteral("reg_") + Partner + QLatin1Char('/') + groupList)),
             QByteArray("Nordisk\r\n"));
    QVERIFY(m_prompt.texts(QStringLiteral("error")).isEmpty());
    QCOMPARE(m_ctx->state.storeId, QStringLiteral("2001"));

    // The same track again: refused with a message, nothing written or sent.
    QVERIFY(openAdd());
    checkWith(Partner, PartnerPassword, PartnerStore);
    QVERIFY(m_add->addButton->isEnabled());
    QTest::mouseClick(m_add->addButton, Qt::LeftButton);
    QCOMPARE(m_prompt.texts(QStringLiteral("message")),
             QStringList{QStringLiteral("Spåret finns redan och läggs inte till igen: ") + Partner +
                         QLatin1Char(';') + PartnerName + QLatin1Char(';') + PartnerStore});
    QVERIFY(m_add->isVisible());
    QVERIFY(!m_add->addButton->isEnabled());
    QVERIFY(!m_session->busy());
    // The spy has been counting since before the first add, so the count staying at one means that
    // the second attempt did not report a change.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(TestFiles::read(QDir(registerFolder()).filePath(local.first())), expected);
    QCOMPARE(ftp.readFile(ServerRegister + QLatin1Char('/') + onServer.first()), expected);
    QVERIFY(m_prompt.texts(QStringLiteral("error")).isEmpty());
}

// The expected text is only the start of the message, because more text follows it, which the test
// does not compare.
void tst_TrackDialogs::addFileFailure_data()
{
    QTest::addColumn<bool>("registerFolder");
    QTest::addColumn<QString>("said");
    QTest::newRow("no register folder: cannot write") << false << "Kan inte skriva filen: ";
    // Beyond the size a track file is read up to.
    QTest::newRow("a file too big: cannot read") << true << "Kan inte läsa filen: ";
}

void tst_TrackDialogs::addFileFailure()
{
    QFETCH(bool, registerFolder);
    QFETCH(QString, said);
    // The fetched flag hides the method of the same name, hence this-> wherever the folder's path
    // is meant.
    const QString local = QDir(this->registerFolder()).filePath(TrackFileName);
    if (registerFolder)
        WRITE_FILE(local, QByteArray(17 * 1024 * 1024, 'x'));
    else
        QVERIFY(QDir(this->registerFolder()).removeRecursively());
    const QByteArray localBefore = TestFiles::read(local);
    const QByteArray server = m_sandbox.ftp().readFile(ServerRegister + QLatin1Char('/') + TrackFileName);

    QVERIFY(openAdd());
    checkWith(Partner, PartnerPassword, PartnerStore);
    QTest::mouseClick(m_add->addButton, Qt::LeftButton);

    const QStringList errors = m_prompt.texts(QStringLiteral("error"));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(said), qPrintable(errors.first().left(200)));
    QVERIFY(m_add->isVisible());
    QVERIFY(!m_session->busy()); // nothing sent or fetched
    // A failed add must not create the register folder on its way.
    QCOMPARE(QDir(this->registerFolder()).exists(), registerFolder);
    QVERIFY(TestFiles::read(local) == localBefore);
    QCOMPARE(m_sandbox.ftp().readFile(ServerRegister + QLatin1Char('/') + TrackFileName), server);
}

// ---- remove-track dialog ----

void tst_TrackDialogs::list_data()
{
    QTest::addColumn<bool>("local");
    QTest::addColumn<QStringList>("listed");
    // The server holds the sandbox's file: the partner's track only.
    QTest::newRow("local copy") << true << QStringList{PartnerLine, OtherLine};
    QTest::newRow("fetched when missing") << false << QStringList{PartnerLine};
}

// The file on disk holds the standard track in the middle, and the list must skip it while keeping
// the order of the others. Without a local file the dialog fetches the server's copy into the
// register folder, so one local file exists at the end in both cases.
void tst_TrackDialogs::list()
{
    QFETCH(bool, local);
    QFETCH(QStringList, listed);

    if (local)
        WRITE_FILE(QDir(registerFolder()).filePath(TrackFileName),
                   ansi({PartnerLine, StandardLine, OtherLine}));
    QVERIFY(openRemove());

    RemoveTrackDialog &d = *m_remove;
    QCOMPARE(d.windowTitle(), QStringLiteral("Ta bort Spår"));
    QCOMPARE(d.headingLabel->text(), QStringLiteral("Välj spår att ta bort."));
    QCOMPARE(d.trackCaption->text(), QStringLiteral("Spår"));
    // The caption has its text set but stays hidden, so the text alone does not show that it is
    // displayed.
    QVERIFY(!d.trackCaption->isVisible());
    QStringList items;
    for (int i = 0; i < d.trackList->count(); ++i)
        items << d.trackList->itemText(i);
    QCOMPARE(items, listed);
    QCOMPARE(d.trackList->currentIndex(), 0);
    QVERIFY(d.markButton->isEnabled());
    // Saving becomes possible only once a track has been marked.
    QVERIFY(!d.saveButton->isEnabled());
    QVERIFY(m_documentsClosed > 0);
    QCOMPARE(trackFiles(registerFolder()).size(), 1);
}

void tst_TrackDialogs::remove_data()
{
    QTest::addColumn<QStringList>("lines"); // the partner's track first
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("clutter"); // a link and a folder among the files
    QTest::addColumn<bool>("asked");

    const QStringList lines{PartnerLine, OtherLine, StandardLine};
    QTest::newRow("Yes") << lines << true << true << true;
    QTest::newRow("Yes, files only") << lines << true << false << true;
    QTest::newRow("No") << lines << false << true << true;
    QTest::newRow("a line too long to be a track stays")
        << QStringList{PartnerLine, OtherLine, QString(5000, QLatin1Char('x'))} << true << false << true;
    // The customer keeps a second track, store 5002, after 5001 is removed. Its files are still
    // needed, so no question may come and nothing is deleted.
    QTest::newRow("another track of the same customer")
        << QStringList{PartnerLine, OtherLine, QStringLiteral("20001-30002-40003;Partner Väst;5002")} << true
        << true << false;
}

// Removes the first line and looks at three things separately: the track file on both sides, the
// question about the customer's files, and what is left in the customer's folders. The track file
// changes whatever the answer is.
void tst_TrackDialogs::remove()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, yes);
    QFETCH(bool, clutter);
    QFETCH(bool, asked);

    WRITE_FILE(QDir(registerFolder()).filePath(TrackFileName), ansi(lines));
    QVERIFY(ageServerTrackFile());

    const QString pdf = data(QStringLiteral("Pdf_") + Partner);
    const QString reg = data(QStringLiteral("reg_") + Partner);
    const QString outside = m_home->filePath(QStringLiteral("outside"));
    // Mixed letter case in the extensions, since files named .PDF and .TXT have to be deleted as
    // well.
    for (const QString &f : {QStringLiteral("a.pdf"), QStringLiteral("B.PDF")})
        WRITE_FILE(pdf + QLatin1Char('/') + f, "%PDF-1.4");
    for (const QString &f : {QStringLiteral("grouplist_20001-30002-40003.txt"), QStringLiteral("P_5001.TXT")})
        WRITE_FILE(reg + QLatin1Char('/') + f, "x\r\n");
    const QString image = m_home->filePath(QStringLiteral("track_") + Partner + QStringLiteral(".wmf"));
    WRITE_FILE(image, "wmf");
    if (clutter) {
        WRITE_FILE(outside + QStringLiteral("/kept.pdf"), "%PDF-1.4");
        WRITE_FILE(outside + QStringLiteral("/kept.txt"), "kept");
        WRITE_FILE(pdf + QStringLiteral("/old.pdf/inner.pdf"), "%PDF-1.4");
        // The links lead to files outside the customer's folders, and old.pdf is a folder despite
        // its name. Deletion has to take plain files only, leaving the links, the files they lead
        // to and the folder with its content.
        QVERIFY(QFile::link(outside + QStringLiteral("/kept.pdf"), pdf + QStringLiteral("/link.pdf")));
        QVERIFY(QFile::link(outside + QStringLiteral("/kept.txt"), reg + QStringLiteral("/link.txt")));
    }
    // Taken after the clutter is in place, so these lists are the exact state expected when
    // nothing is deleted.
    const QStringList pdfBefore = TestFiles::entries(pdf);
    const QStringList regBefore = TestFiles::entries(reg);

    QVERIFY(openRemove());
    QVERIFY(markFirstAndSave(yes));

    QVERIFY(!m_remove->isVisible());
    QVERIFY(m_prompt.texts(QStringLiteral("error")).isEmpty());
    // The partner's line comes first in each row, so dropping the first element gives the expected
    // file. The other lines keep their order and bytes.
    const QByteArray remaining = ansi(lines.mid(1));
    QCOMPARE(serverTrackFiles(), QStringList{TrackFileName});
    QCOMPARE(m_sandbox.ftp().readFile(ServerRegister + QLatin1Char('/') + TrackFileName), remaining);
    QCOMPARE(TestFiles::read(QDir(registerFolder()).filePath(TrackFileName)), remaining);

    QCOMPARE(m_prompt.texts(QStringLiteral("confirmWarning")),
             asked ? QStringList{QStringLiteral("Vill ta bort alla filer för Spår: Nordisk Partner AB")}
                   : QStringList());
    QVERIFY(!m_prompt.lastConfirmDefaultYes || !asked);
    if (!asked || !yes) {
        QCOMPARE(TestFiles::entries(pdf), pdfBefore);
        QCOMPARE(TestFiles::entries(reg), regBefore);
    } else if (clutter) {
        QCOMPARE(TestFiles::entries(pdf),
                 (QStringList{QStringLiteral("link.pdf"), QStringLiteral("old.pdf")}));
        QCOMPARE(TestFiles::entries(reg), QStringList{QStringLiteral("link.txt")});
        QCOMPARE(TestFiles::entries(pdf + QStringLiteral("/old.pdf")),
                 QStringList{QStringLiteral("inner.pdf")});
    } else {
        // Once the last file is gone the emptied folder is removed too. With clutter inside, the
        // folder stays.
        QVERIFY(!QFileInfo::exists(pdf));
        QVERIFY(!QFileInfo::exists(reg));
    }
    if (clutter)
        QCOMPARE(TestFiles::entries(outside),
                 (QStringList{QStringLiteral("kept.pdf"), QStringLiteral("kept.txt")}));
    // The image depends on whether the question was asked, not on the answer. In the "No" row the
    // PDF and register files stay but the image is gone, because the customer has no track left.
    // With store 5002 remaining, the image stays.
    QCOMPARE(QFileInfo::exists(image), !asked);
}

bool tst_TrackDialogs::markFirstAndSave(bool answer)
{
    RemoveTrackDialog &d = *m_remove;
    const QString first = d.trackList->itemText(0);
    QTest::mouseClick(d.markButton, Qt::LeftButton);
    // Marking takes the line off the list and leaves nothing selected, so a second click cannot
    // mark another track unnoticed. The line moves to the marked ones, and saving is switched on.
    if (d.trackList->findText(first) >= 0 || d.trackList->currentIndex() != -1 || d.markButton->isEnabled() ||
        !d.saveButton->isEnabled() || d.markedLines() != QStringList{first})
        return false;
    // Queued even where no question is expected. The caller checks afterwards which questions were
    // really asked.
    m_prompt.confirmAnswers.enqueue(answer);
    QSignalSpy ended(&d, &RemoveTrackDialog::saveEnded);
    QTest::mouseClick(d.saveButton, Qt::LeftButton);
    return ended.wait(60000);
}

// When no line is left, the track file itself is deleted, locally and on the server, instead of
// staying behind empty. The answer No concerns only the customer's files and does not prevent
// this.
void tst_TrackDialogs::removeLastTrack()
{
    WRITE_FILE(QDir(registerFolder()).filePath(TrackFileName), ansi({PartnerLine}));
    QVERIFY(ageServerTrackFile());

    QVERIFY(openRemove());
    QVERIFY(markFirstAndSave(false));

    QVERIFY(m_prompt.texts(QStringLiteral("error")).isEmpty());
    QVERIFY(!m_remove->isVisible());
    QVERIFY(trackFiles(registerFolder()).isEmpty());
    QVERIFY(serverTrackFiles().isEmpty());
}

void tst_TrackDialogs::serverOutOfReach()
{
    const QByteArray before = ansi({PartnerLine, OtherLine});
    WRITE_FILE(QDir(registerFolder()).filePath(TrackFileName), before);
    const QString pdf = data(QStringLiteral("Pdf_") + Partner + QStringLiteral("/a.pdf"));
    WRITE_FILE(pdf, "%PDF-1.4");
    // Set before the dialog opens. The list still loads, because the register folder has a local
    // copy, and only the save needs the server.
    m_ctx->state.ftpPort = QStringLiteral("1"); // nothing listens there

    QVERIFY(openRemove());
    QVERIFY(markFirstAndSave(true));

    QCOMPARE(m_prompt.texts(QStringLiteral("error")).size(), 1);
    // The question about the customer's files comes only after the server has taken the change.
    // Here the save fails first, so the PDF stays and the local track file keeps its old content.
    QVERIFY(m_prompt.texts(QStringLiteral("confirmWarning")).isEmpty());
    QVERIFY(m_remove->isVisible());
    QVERIFY(!m_remove->saveButton->isEnabled());
    QCOMPARE(TestFiles::read(QDir(registerFolder()).filePath(TrackFileName)), before);
    QVERIFY(QFileInfo::exists(pdf));
}

// Sets up a QApplication, which the widgets need, and runs the test slots. The class with Q_OBJECT
// is declared in this source file, so its moc file has to be included after it.
QTEST_MAIN(tst_TrackDialogs)
#include "tst_trackdialogs.moc"
