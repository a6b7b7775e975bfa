// A switch of the interface language reaches every open window at once: the
// real main window, offscreen, against the harness database, with the
// settings overview, the installation dialog and the add-track dialog open.

#include "TestDatabase.h"
#include "TestFiles.h"
#include "TestPdf.h"
#include "TestProgram.h"
#include "base/AppContext.h"
#include "base/Languages.h"
#include "store/ServerLayout.h"
#include "ui/AddTrackDialog.h"
#include "ui/InstallDialog.h"
#include "ui/MainWindow.h"
#include "ui/SettingsOverview.h"
#include "ui/TrackSelector.h"
#include "viewer/PdfThumbnailBar.h"
#include "viewer/PdfView.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// One customer and one store that share the identifier 11111-22222-33333. initTestCase() starts
// the program with that identifier and S1, and standardTrackFollowsLanguage() expects both in the
// selector text, so a change here has to be made in those places too.
const char kFixture[] = R"SQL(
-- @database customer
INSERT INTO Lumivara_Cid (Cid, CWpID, cWpUser) VALUES ('11111-22222-33333', '7', 'Demo Kedjan');
-- @database store
INSERT INTO Lumivara_Store (Scid, Sstore, Sname, Scountry, Sactive, Scity, Smail, Spassword, Ssort1, Ssort2) VALUES
 ('11111-22222-33333', 'S1', 'Butik Ett', 'SE', 1, 'Lund', 's1@example.net', NULL, 'A', 'B');
)SQL";

using Captions = QMap<QString, QString>;

// Finds a control by its object name at any depth below parent. Callers use the result without a
// null check, because a missing name ends the whole run through qFatal.
template <typename T> T *child(const QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// One caption of each kind, in every window the test keeps open.
Captions captions(const MainWindow &w)
{
    // The keys have to match those of kSwedish and english() exactly, since differences() pairs
    // the maps by key. The grid's header is read from an item in row 0, column 0, and that item
    // has to exist before this runs, as the pointer is used unchecked.
    return {
        {QStringLiteral("main window"), w.windowTitle()},
        {QStringLiteral("Arkiv1"), child<QMenu>(&w, "Arkiv1")->title()},
        {QStringLiteral("Stng1"), w.closeAction->text()},
        {QStringLiteral("miLang"), w.languagesMenu->title()},
        {QStringLiteral("SpeedButton1"), w.fetchButton->text()},
        {QStringLiteral("Label2"), w.kindCaption->text()},
        {QStringLiteral("tab 1"), w.statusTabs->tabText(1)},
        {QStringLiteral("grid header"), w.publicationGrid->item(0, 0)->text()},
        {QStringLiteral("thumbnails"), child<QToolButton>(w.viewer, "thumbnailsButton")->text()},
        {QStringLiteral("settings overview"), w.settingsOverview->windowTitle()},
        {QStringLiteral("OptDlg.SpeedButton1"), w.settingsOverview->saveButton->text()},
        {QStringLiteral("installation dialog"), w.installDialog->windowTitle()},
        {QStringLiteral("Form2.Button3"), w.installDialog->cancelButton->text()},
        {QStringLiteral("AddTrack.Label4"), w.addTrackDialog->headingLabel2->text()},
    };
}

// Expected texts are compared character by character, so the doubled blank before the last
// "Lumivara" counts. Two windows carry the same title here, and the map key is what tells them
// apart in a failure message.
const Captions kSwedish = {
    {QStringLiteral("main window"), QStringLiteral("Lumivara Publish Client")},
    {QStringLiteral("Arkiv1"), QStringLiteral("Arkiv")},
    {QStringLiteral("Stng1"), QStringLiteral("Stäng")},
    {QStringLiteral("miLang"), QStringLiteral("Språk")},
    {QStringLiteral("SpeedButton1"), QStringLiteral("Hämta PDF")},
    {QStringLiteral("Label2"), QStringLiteral("PDF Sortering")},
    {QStringLiteral("tab 1"), QStringLiteral("Aktuella")},
    {QStringLiteral("grid header"), QStringLiteral("Kampanj")},
    {QStringLiteral("thumbnails"), QStringLiteral("Miniatyrer")},
    {QStringLiteral("settings overview"), QStringLiteral("Inställningar")},
    {QStringLiteral("OptDlg.SpeedButton1"), QStringLiteral("Spara")},
    {QStringLiteral("installation dialog"), QStringLiteral("Inställningar")},
    {QStringLiteral("Form2.Button3"), QStringLiteral("Avbryt")},
    {QStringLiteral("AddTrack.Label4"), QStringLiteral("att installera nya Spår till  Lumivara")},
};

// Both English languages share these captions except the add-track heading, which the caller
// passes in as label4.
Captions english(const QString &label4)
{
    return {
        {QStringLiteral("main window"), QStringLiteral("Lumivara")},
        {QStringLiteral("Arkiv1"), QStringLiteral("File")},
        {QStringLiteral("Stng1"), QStringLiteral("Close")},
        {QStringLiteral("miLang"), QStringLiteral("Language")},
        {QStringLiteral("SpeedButton1"), QStringLiteral("Download PDF")},
        {QStringLiteral("Label2"), QStringLiteral("PDF Sorting")},
        {QStringLiteral("tab 1"), QStringLiteral("Current")},
        {QStringLiteral("grid header"), QStringLiteral("Sale")},
        {QStringLiteral("thumbnails"), QStringLiteral("Thumbnails")},
        {QStringLiteral("settings overview"), QStringLiteral("Options")},
        {QStringLiteral("OptDlg.SpeedButton1"), QStringLiteral("Save")},
        {QStringLiteral("installation dialog"), QStringLiteral("Options")},
        {QStringLiteral("Form2.Button3"), QStringLiteral("Cancel")},
        {QStringLiteral("AddTrack.Label4"), label4},
    };
}

// The captions that differ from the expected ones, as "name: shown"; empty when none do.
QString differences(const Captions &shown, const Captions &expected)
{
    QStringList out;
    // The walk follows the expected map: a key missing from shown reads as an empty string and is
    // reported, while a key found only in shown goes unnoticed. With "Arkiv" shown where "File" is
    // expected, the entry is Arkiv1: "Arkiv". Collecting all entries lets one failed comparison
    // name each wrong caption instead of just the first.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (shown.value(it.key()) != it.value())
            out << it.key() + QStringLiteral(": \"") + shown.value(it.key()) + QLatin1Char('"');
    }
    return out.join(QStringLiteral(", "));
}

// The switch reaches the windows as posted events; they are delivered here.
bool switchTo(const QString &language)
{
    // A refused language returns false before any event is delivered, and the callers turn that
    // into a test failure.
    if (!Languages::switchTo(language))
        return false;
    // A null receiver means every object with events waiting in this thread, and the type limits
    // delivery to language changes, so other posted events stay queued. Without this call a test
    // would read the captions before the windows had handled the switch.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    return true;
}

} // namespace

// One running program serves all the tests: initTestCase() builds it on the fixture database in
// Swedish, each test switches language and reads the texts back, and cleanup() returns to Swedish.
// A test may therefore rely on a Swedish start, but not on an untouched status line, viewer or
// track list.
class tst_Retranslate : public QObject
{
    Q_OBJECT

private:
    // Declared before m_program, so it is destroyed after it and the database outlasts the program
    // that uses it.
    TestDatabase m_tdb;
    std::unique_ptr<TestProgram> m_program;
    // Holds the PDF that printCaptionFollowsLanguage() writes; the folder is removed together with
    // this object.
    QTemporaryDir m_dir;

    // Valid only while m_program is set, from initTestCase() until cleanupTestCase().
    MainWindow &window() const { return *m_program->form; }

private slots:
    void initTestCase()
    {
        // The order matters from here on: the script needs the database, and the program needs
        // both. A failing QVERIFY returns at once, so no later step runs on a half-made setup.
        QVERIFY2(m_tdb.create(QStringLiteral("retranslate")), qPrintable(m_tdb.errorString()));
        QVERIFY2(m_tdb.loadScript(QString::fromUtf8(kFixture)), qPrintable(m_tdb.errorString()));
        // Set before the program is built, so that its windows start out with the captions in
        // kSwedish.
        QVERIFY(switchTo(QStringLiteral("Swedish")));
        // The two arguments are the customer and store identifiers from kFixture.
        m_program = std::make_unique<TestProgram>(
            m_tdb.deployment(), QStringList{QStringLiteral("11111-22222-33333"), QStringLiteral("S1")});
        QVERIFY(m_program->create());
        m_program->activate();
        // Confirms that the start has not already finished the program before its windows are
        // used.
        QVERIFY(!m_program->ended());
        // These three stay open for the whole run, so each switch has to reach them while they are
        // showing.
        window().settingsOverview->show();
        window().installDialog->show();
        window().addTrackDialog->show();
    }
    // Runs after every test function and every data row, failed ones included. A check that fails
    // while English is active would otherwise leave the next row starting in the wrong language.
    void cleanup() { QVERIFY(switchTo(QStringLiteral("Swedish"))); }
    void cleanupTestCase() { m_program.reset(); }

    void captionsFollowLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<Captions>("expected");
        QTest::newRow("English") << QStringLiteral("English")
                                 << english(QStringLiteral("to install a new track to Lumivara"));
        // Differs from the row above only by the second blank after "install". Showing the plain
        // English heading for the British language would fail here.
        QTest::newRow("British") << QStringLiteral("English (United Kingdom)")
                                 << english(QStringLiteral("to install  a new track to Lumivara"));
    }
    // All open windows change together, and going back restores the Swedish.
    void captionsFollowLanguage()
    {
        QFETCH(QString, language);
        QFETCH(Captions, expected);
        // Establishes the starting point. Each caption differs between kSwedish and the expected
        // English, so a window that missed the switch is named by the next comparison.
        QCOMPARE(differences(captions(window()), kSwedish), QString());
        QVERIFY(switchTo(language));
        QCOMPARE(differences(captions(window()), expected), QString());
        // The way back is tested in its own right, not left to cleanup(), since a caption could
        // change once and then stick.
        QVERIFY(switchTo(QStringLiteral("Swedish")));
        QCOMPARE(differences(captions(window()), kSwedish), QString());
    }

    void statusFollowsLanguage_data()
    {
        QTest::addColumn<QString>("swedish");
        QTest::addColumn<QString>("english");
        QTest::newRow("store check") << "Kontrollerar ButiksID"
                                     << "Verifies Store ID";
        QTest::newRow("store ok") << "Butiksid OK!"
                                  << "Store id OK!";
        QTest::newRow("fetch") << "Letar efter nya PDF filer!"
                               << "Looking for new PDF files!";
        // The tab number after the known text is carried over unchanged while the text before it
        // is translated.
        QTest::newRow("print marks of a tab") << "Kontrollerar utskriftsmarkeringar. 1"
                                              << "Verifies print marks. 1";
        QTest::newRow("print marks cleared") << "Rensar utskriftsmarkeringar."
                                             << "Clears the print marks.";
        // A text with no translation passes through as it is.
        QTest::newRow("a value") << "S1"
                                 << "S1";
        // Trailing text is not accepted after every known text: "Butiksid OK!" alone is
        // translated, but with " S1" behind it the whole line stays Swedish.
        QTest::newRow("a known text with more after it") << "Butiksid OK! S1"
                                                         << "Butiksid OK! S1";
    }
    // The status line shows the text it shows in the new language.
    void statusFollowsLanguage()
    {
        QFETCH(QString, swedish);
        QFETCH(QString, english);
        m_program->ctx.showStatus(swedish, false);
        QVERIFY(switchTo(QStringLiteral("English")));
        QCOMPARE(window().statusText->text(), english);
        QVERIFY(switchTo(QStringLiteral("Swedish")));
        // The exact Swedish text has to return, so the translation must not replace the only
        // record of what was shown.
        QCOMPARE(window().statusText->text(), swedish);
    }

    // A download's progress shown over the status while the language
    // changes: the earlier text given back comes in the new language.
    void statusGivenBackAfterSwitch()
    {
        // Three messages play out the sequence: a status, a progress text that covers it, and the
        // first status given again in Swedish after the switch. The progress text stays as it was,
        // while the repeated status appears in English although its caller still passes the
        // Swedish wording. The test ends in English and leaves the return to cleanup().
        m_program->ctx.showStatus(QStringLiteral("Letar efter nya PDF filer!"), true);
        m_program->ctx.showStatus(QStringLiteral("Hämtar a.pdf 50%"), true);
        QVERIFY(switchTo(QStringLiteral("English")));
        QCOMPARE(window().statusText->text(), QStringLiteral("Hämtar a.pdf 50%"));
        m_program->ctx.showStatus(QStringLiteral("Letar efter nya PDF filer!"), true);
        QCOMPARE(window().statusText->text(), QStringLiteral("Looking for new PDF files!"));
    }

    void printCaptionFollowsLanguage_data()
    {
        QTest::addColumn<int>("marked");
        QTest::addColumn<QString>("swedish");
        QTest::addColumn<QString>("english");
        QTest::newRow("none marked") << 0 << "Utskrift..."
                                     << "Printer ...";
        // The count is part of the caption, so the switch has to rebuild it with the current
        // number and not just swap a fixed text.
        QTest::newRow("two marked") << 2 << "Antal markerade:2"
                                    << "Number selected:2";
    }
    void printCaptionFollowsLanguage()
    {
        QFETCH(int, marked);
        QFETCH(QString, swedish);
        QFETCH(QString, english);
        const QString pdf = m_dir.filePath(QStringLiteral("Sample_12.pdf"));
        QVERIFY(TestPdf::write(pdf, TestPdf::standardPages()));
        PdfView *viewer = window().viewer;
        QVERIFY(viewer->load(pdf));
        PdfThumbnailBar *thumbs = viewer->thumbnailBar();
        // The first click is plain and starts the selection; later ones hold Ctrl to add to it.
        // For marked = 2, page 0 is clicked plainly and page 1 with Ctrl; for 0 the loop does not
        // run.
        for (int page = 0; page < marked; ++page)
            QTest::mouseClick(thumbs->viewport(), Qt::LeftButton, page ? Qt::ControlModifier : Qt::NoModifier,
                              thumbs->thumbRectInViewport(page).center());
        // Checked before the caption, so that clicks that missed are not mistaken for a wrong
        // text.
        QCOMPARE(viewer->selectedPageCount(), marked);
        QCOMPARE(window().printButton->text(), swedish);
        QVERIFY(switchTo(QStringLiteral("English")));
        QCOMPARE(window().printButton->text(), english);
        QVERIFY(switchTo(QStringLiteral("Swedish")));
        QCOMPARE(window().printButton->text(), swedish);
    }

    // The selector's standard entry follows the language; the pick stays.
    void standardTrackFollowsLanguage()
    {
        const AppState &s = m_program->ctx.state;
        // The track file belongs in the customer's register folder and is named after customer and
        // store, so the path is built from the running program's own state.
        const QString trackFile =
            ServerLayout::localFile(ServerLayout::registerFolder(s.dataFolder, s.defaultCustomerId),
                                    ServerLayout::trackFileName(s.defaultCustomerId, s.defaultStoreId));
        QVERIFY(TestFiles::write(trackFile, "22222-33333-44444;Partner;P1\r\n"));
        window().tracks()->refresh();
        QComboBox *selector = window().trackSelector;
        // Waits with the event loop running, as the list need not be filled when refresh()
        // returns. Two entries are expected: the track from the file and the standard one.
        QTRY_COMPARE(selector->count(), 2);
        // Picks the standard entry, whose text changes with the language, so the index checks
        // below show that renaming it does not move the selection.
        selector->setCurrentIndex(1);
        QVERIFY(switchTo(QStringLiteral("English")));
        QCOMPARE(selector->itemText(0), QStringLiteral("22222-33333-44444;Partner;P1"));
        // The blank before the second semicolon belongs to the English text; the Swedish one has
        // none.
        QCOMPARE(selector->itemText(1), QStringLiteral("11111-22222-33333;Default Track ;S1"));
        QCOMPARE(selector->currentIndex(), 1);
        QVERIFY(switchTo(QStringLiteral("Swedish")));
        QCOMPARE(selector->itemText(1), QStringLiteral("11111-22222-33333;Standard Spår;S1"));
        QCOMPARE(selector->currentIndex(), 1);
    }
};

// Creates the application object before the test object, which the windows need. The moc include
// below is required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_Retranslate)
#include "tst_retranslate.moc"
