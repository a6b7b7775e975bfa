// The settings overview offscreen: what it shows before and after a verified
// store, the interval text, the check box and "Spara".

#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "TestFiles.h"
#include "ThreadWarnings.h"
#include "base/AppContext.h"
#include "base/HandlerGuard.h"
#include "base/IniFile.h"
#include "base/SettingsFile.h"
#include "db/DbLoads.h"
#include "db/ServiceDatabase.h"
#include "db/Verification.h"
#include "ui/SettingsOverview.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

// The script fills two databases, switched by the "-- @database" lines. The country is stored as
// 'SE ' with a trailing blank, so showsTheVerifiedStore can tell text shown as stored from trimmed
// text. The sort names numbered 1 and 2 pair with Ssort1 and Ssort2: caption "Profil" with
// "Standard", caption "Storlek" with "Stor".
const char *const kFixture = R"SQL(
-- @database customer
INSERT INTO Lumivara_Cid (Cid, CWpID, cWpUser) VALUES ('11111-22222-33333', '7', 'Kund Ett AB');
-- @database store
INSERT INTO Lumivara_Store (Scid, Sstore, Sname, Scountry, Sactive, Scity, Smail, Spassword, Ssort1, Ssort2) VALUES
  ('11111-22222-33333', 'AB12', 'Butik Ett', 'SE ', 1, 'Västerås', 'ett@butik.example', NULL, 'Standard', 'Stor');
INSERT INTO Lumivara_SortName (Sort_CID, Sort_IDNo, Sort_Name) VALUES
  ('11111-22222-33333', '1', 'Profil'),
  ('11111-22222-33333', '2', 'Storlek');
)SQL";

} // namespace

// The database is created and filled once and shared by the tests. Folder, context and dialog are
// made anew by init() for each test function and for each row of a data-driven one, so a state or
// settings file changed by one test does not reach the next.
class TstOptDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void labelNamesBeforeSetConfig();
    void showsTheVerifiedStore();
    void intervalText_data();
    void intervalText();
    void activationSetsTheCheckBox_data();
    void activationSetsTheCheckBox();
    void save_data();
    void save();
    void saveWithUnreadableSettingsFileDoesNothing();
    void closeButtonHides();

private:
    // Usable between init() and cleanup(), as the folder exists only then.
    QString iniPath() const { return m_home->filePath(QStringLiteral("Lumivara_Store.ini")); }

    TestDatabase m_tdb;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<AppContext> m_ctx;
    ScriptedPrompt m_prompt;
    // Declared after the context and the folder, so that it is destroyed before them even when
    // cleanup() has not run.
    std::unique_ptr<SettingsOverview> m_dlg;
};

void TstOptDlg::initTestCase()
{
    ThreadWarnings::failOnThem();
    QVERIFY2(m_tdb.create(QStringLiteral("tst_optdlg")), qPrintable(m_tdb.errorString()));
    QVERIFY(m_tdb.loadScript(QString::fromUtf8(kFixture)));
}

void TstOptDlg::init()
{
    HandlerGuard::reset();
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // Assigning a new value empties the record but keeps the object's address, which the context
    // is given a few lines below.
    m_prompt = ScriptedPrompt();
    m_ctx = std::make_unique<AppContext>();
    m_ctx->programFolder = m_home->path();
    m_ctx->state.settingsFilePath = iniPath();
    m_ctx->prompt = &m_prompt;
    // The dialog works on this same context: the tests change its state later and see the change
    // after showConfiguration() or an activation.
    m_dlg = std::make_unique<SettingsOverview>(*m_ctx);
}

void TstOptDlg::cleanup()
{
    // The reverse of init(): the dialog goes before the context it reads, and the folder goes
    // last.
    m_dlg.reset();
    m_ctx.reset();
    m_home.reset();
    // The default locale belongs to the whole process. Without this, the locale of the last
    // intervalText row would carry over into the tests after it.
    QLocale::setDefault(QLocale::c());
}

// The dialog as built, with no showConfiguration() call. Labels are looked up by object name, so
// those names are part of what is checked here.
void TstOptDlg::labelNamesBeforeSetConfig()
{
    m_dlg->show();
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Inställningar"));
    const QList<std::pair<const char *, QString>> captions = {
        {"Label6", QStringLiteral("KundID")},        {"Label5", QStringLiteral("ButiksId")},
        {"Label1", QStringLiteral("ButiksNamn")},    {"Label2", QStringLiteral("Ort")},
        {"Label3", QStringLiteral("Email")},         {"Label4", QStringLiteral("Land")},
        {"Label10", QStringLiteral("Lokal sökväg")}, {"lbPDFTimer", QStringLiteral("Intervall PDF hämtning")},
        {"Label7", QStringLiteral("Ftp Sökväg")},    {"Label8", QStringLiteral("FTP Värd")},
        {"Label9", QStringLiteral("FTP Användare")},
    };
    for (const auto &[name, text] : captions) {
        auto *l = m_dlg->findChild<QLabel *>(QString::fromLatin1(name));
        // isVisible() also needs the ancestors to be visible, which is why the dialog is shown
        // first.
        QVERIFY2(l && l->isVisible(), name);
        QCOMPARE(l->text(), text);
    }
    // Until the configuration is shown, each of these value labels carries its own object name as
    // its text.
    for (const char *name : {"lbCId", "lbStoreId", "lbStoreName", "lbCity", "lbEmail", "lbSortName1",
                             "lbSort1", "lbSortName2", "lbSort2", "lbContry", "FtpLocDir"}) {
        auto *l = m_dlg->findChild<QLabel *>(QString::fromLatin1(name));
        QVERIFY2(l && l->isVisible(), name);
        QCOMPARE(l->text(), QString::fromLatin1(name));
    }
    // The interval differs from the other values: it starts empty, not with its object name.
    QVERIFY(m_dlg->intervalValue->text().isEmpty());
    for (QLabel *hidden : {m_dlg->ftpPathValue, m_dlg->ftpHostValue, m_dlg->ftpUserValue})
        QVERIFY(!hidden->isVisible());
    QCOMPARE(m_dlg->languageMenuBox->text(), QStringLiteral("Språkval via meny"));
    QCOMPARE(m_dlg->saveButton->text(), QStringLiteral("Spara"));
    QCOMPARE(m_dlg->closeButton->text(), QStringLiteral("Avsluta"));
    // Nothing has been ticked yet, so there is nothing to save.
    QVERIFY(!m_dlg->saveButton->isEnabled());
    QVERIFY(m_dlg->closeButton->isEnabled());
}

// Follows the values along their whole way: the settings file and the two databases fill the
// context, and showConfiguration() brings the context into the labels.
void TstOptDlg::showsTheVerifiedStore()
{
    WRITE_FILE(iniPath(), "[main]\nCid=11111-22222-33333\nStoreId=AB12\nFtpPath_Text=/11111-22222-33333/SE/\n"
                          "FtpLocDir_Text=/srv/lumivara/data\nPDFTimer=5\nFtpHost_Text=ftp.lumivara.example\n"
                          "FtpUsername_Text=butik\nFtpPassword_Text=hemligt\n");
    // Read before the store is verified, because checkStore() gets no ids as arguments: customer
    // and store come from the context.
    SettingsFile::readSettings(*m_ctx);
    ServiceDatabase db(m_tdb.deployment(), 5);
    const ServiceDatabase::OpenResult r = db.open();
    QVERIFY2(r.ok, qPrintable(r.object + QLatin1String(": ") + r.driverText));
    DbLoads loads(*m_ctx, db);
    loads.loadSortNames();
    QVERIFY(Verification(*m_ctx, db).checkStore(false));
    // loadSortNames() gives no result where it is called; this later call is the one that tells
    // whether the names arrived.
    QVERIFY(loads.takeSortNames());

    m_dlg->showConfiguration();
    m_dlg->show();

    const QList<std::pair<QLabel *, QString>> shown = {
        {m_dlg->customerIdValue, QStringLiteral("11111-22222-33333")},
        {m_dlg->storeIdValue, QStringLiteral("AB12")},
        {m_dlg->storeNameValue, QStringLiteral("Butik Ett")},
        {m_dlg->cityValue, QStringLiteral("Västerås")},
        {m_dlg->emailValue, QStringLiteral("ett@butik.example")},
        {m_dlg->sort1Caption, QStringLiteral("Profil")},
        {m_dlg->sort1Value, QStringLiteral("Standard")},
        {m_dlg->sort2Caption, QStringLiteral("Storlek")},
        {m_dlg->sort2Value, QStringLiteral("Stor")},
        {m_dlg->countryValue, QStringLiteral("SE ")}, // as stored
        {m_dlg->dataFolderValue, QStringLiteral("/srv/lumivara/data")},
        {m_dlg->intervalValue, QStringLiteral("5 Minuter")},
        {m_dlg->ftpPathValue, QStringLiteral("/11111-22222-33333/SE/")},
        {m_dlg->ftpHostValue, QStringLiteral("ftp.lumivara.example")},
        {m_dlg->ftpUserValue, QStringLiteral("butik")},
    };
    for (const auto &[label, text] : shown)
        QCOMPARE(label->text(), text);
    // The FTP labels have just been found filled with text; they must stay hidden all the same.
    for (QLabel *hidden : {m_dlg->ftpPathValue, m_dlg->ftpHostValue, m_dlg->ftpUserValue})
        QVERIFY(!hidden->isVisible());
    // The FTP password is not among the labels.
    for (QLabel *l : m_dlg->findChildren<QLabel *>())
        QVERIFY(!l->text().contains(QLatin1String("hemligt")));
}

// The interval is given in milliseconds and shown in minutes, a whole number without decimals and
// a fraction with the decimal mark of the default locale.
void TstOptDlg::intervalText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<uint>("ms");
    QTest::addColumn<QString>("text");
    // Zero gets words of its own instead of "0 Minuter".
    QTest::newRow("manual only") << "sv_SE" << 0u << "Endast manuell hämtning";
    QTest::newRow("5 minutes") << "sv_SE" << 300000u << "5 Minuter";
    // 71582 * 60000 = 4294920000 is the last whole minute that fits in 32 unsigned bits (at most
    // 4294967295); one minute more would wrap around. The u suffixes matter, since the product
    // would overflow a signed int.
    QTest::newRow("largest count, no grouping") << "sv_SE" << 71582u * 60000u << "71582 Minuter";
    // 90000 / 60000 = 1.5, written with a comma here and with a point in the English row.
    QTest::newRow("half minute, Swedish") << "sv_SE" << 90000u << "1,5 Minuter";
    QTest::newRow("half minute, English") << "en_US" << 90000u << "1.5 Minuter";
    QTest::newRow("whole minutes, English") << "en_US" << 600000u << "10 Minuter";
}

void TstOptDlg::intervalText()
{
    QFETCH(QString, locale);
    QFETCH(uint, ms);
    QFETCH(QString, text);

    // Set before showConfiguration(), which composes the text with the default locale of that
    // moment. cleanup() sets it back.
    QLocale::setDefault(QLocale(locale));
    m_ctx->state.fetchIntervalMs = ms;
    m_dlg->showConfiguration();
    QCOMPARE(m_dlg->intervalValue->text(), text);
}

void TstOptDlg::activationSetsTheCheckBox_data()
{
    QTest::addColumn<bool>("menuLang");
    QTest::newRow("MenuLang true") << true;
    QTest::newRow("MenuLang false") << false;
}

// The box takes its state from the context when the window becomes active, not when the dialog is
// built, so the test waits for the activation before it looks.
void TstOptDlg::activationSetsTheCheckBox()
{
    QFETCH(bool, menuLang);

    m_ctx->state.languageMenu = menuLang;
    m_dlg->show();
    QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
    QCOMPARE(m_dlg->languageMenuBox->isChecked(), menuLang);
    // Ticked by the activation counts as a click.
    QCOMPARE(m_dlg->saveButton->isEnabled(), menuLang);
    // The click turns the box over in both rows, from ticked to unticked or the other way. Either
    // direction is a change that can be saved.
    QTest::mouseClick(m_dlg->languageMenuBox, Qt::LeftButton);
    QVERIFY(m_dlg->saveButton->isEnabled());
}

void TstOptDlg::save_data()
{
    QTest::addColumn<bool>("tick");
    QTest::newRow("ticked") << true;
    QTest::newRow("unticked") << false;
}

void TstOptDlg::save()
{
    QFETCH(bool, tick);

    WRITE_FILE(iniPath(), "[main]\nCid=11111-22222-33333\nMenuLang=False\nPDFTimer=5\n");
    // The opposite of the wanted value, so that setChecked() below is a real change. Setting a
    // check box to the value it already has emits nothing, and "Spara" would not be enabled by it.
    m_ctx->state.languageMenu = !tick;
    m_dlg->show();
    // Called directly, so the box takes the state over without waiting for the window system to
    // activate the window.
    m_dlg->onActivated();
    QSignalSpy menu(m_dlg.get(), &SettingsOverview::languageMenuRequested);

    m_dlg->languageMenuBox->setChecked(tick);
    QVERIFY(m_dlg->saveButton->isEnabled());
    QTest::mouseClick(m_dlg->saveButton, Qt::LeftButton);

    QCOMPARE(m_ctx->state.languageMenu, tick);
    // The menu is asked for when the box is saved ticked; saving it unticked emits nothing.
    QCOMPARE(menu.count(), tick ? 1 : 0);
    QVERIFY(m_dlg->saveButton->isEnabled()); // stays enabled
    // Read back from the disk. In the unticked row the file said False from the start, so there it
    // is the state, true before the click, that shows the save took place.
    IniFile ini;
    QCOMPARE(ini.load(iniPath()), IniFile::LoadResult::Loaded);
    QCOMPARE(ini.value(QStringLiteral("main"), QStringLiteral("MenuLang")),
             tick ? QStringLiteral("True") : QStringLiteral("False"));
    // Saving changes one key; the others in the section keep their values.
    QCOMPARE(ini.value(QStringLiteral("main"), QStringLiteral("Cid")), QStringLiteral("11111-22222-33333"));
    QCOMPARE(ini.value(QStringLiteral("main"), QStringLiteral("PDFTimer")), QStringLiteral("5"));
    QVERIFY(m_prompt.shown.isEmpty());
}

void TstOptDlg::saveWithUnreadableSettingsFileDoesNothing()
{
    QVERIFY(QDir().mkpath(iniPath())); // a folder where the file should be
    QSignalSpy menu(m_dlg.get(), &SettingsOverview::languageMenuRequested);
    // Ticking enables "Spara", so the click below does reach the save and it is the save itself
    // that gives up.
    m_dlg->languageMenuBox->setChecked(true);
    QTest::mouseClick(m_dlg->saveButton, Qt::LeftButton);

    // The box is ticked but the state stays false: without a readable file neither state, signal
    // nor prompt comes of the click.
    QVERIFY(!m_ctx->state.languageMenu);
    QCOMPARE(menu.count(), 0);
    QVERIFY(m_prompt.shown.isEmpty());
    QVERIFY(QFileInfo(iniPath()).isDir());
}

void TstOptDlg::closeButtonHides()
{
    m_dlg->show();
    QTest::mouseClick(m_dlg->closeButton, Qt::LeftButton);
    // Closing hides the dialog and does not delete it.
    QVERIFY(!m_dlg->isVisible());
    QVERIFY(m_dlg->findChild<QLabel *>(QStringLiteral("lbCId"))); // kept for the run
}

QTEST_MAIN(TstOptDlg)
#include "tst_settingsoverview.moc"
