// What a screen reader finds: the accessibility tree of the real main window
// and its dialogs, offscreen, walked from each window down, in Swedish and in
// English; the grid's rows and print marks as words; the viewer's page and
// the text on it.

#include "TestDatabase.h"
#include "TestPdf.h"
#include "TestProgram.h"
#include "base/AppContext.h"
#include "base/Languages.h"
#include "store/PublicationList.h"
#include "ui/AboutBox.h"
#include "ui/AddTrackDialog.h"
#include "ui/DescriptionWindow.h"
#include "ui/InstallDialog.h"
#include "ui/MainWindow.h"
#include "ui/PublicationListView.h"
#include "ui/RemoveTrackDialog.h"
#include "ui/SettingsOverview.h"
#include "viewer/PdfPageView.h"
#include "viewer/PdfView.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// The ids here are the same two strings that initTestCase() hands to TestProgram as the command
// line's identity, so they have to be changed in both places. The "-- @database" lines are not
// mere remarks: the script loader reads them to send the first INSERT to the customer database and
// the second to the store database.
const char kFixture[] = R"SQL(
-- @database customer
INSERT INTO Lumivara_Cid (Cid, CWpID, cWpUser) VALUES ('11111-22222-33333', '7', 'Demo Kedjan');
-- @database store
INSERT INTO Lumivara_Store (Scid, Sstore, Sname, Scountry, Sactive, Scity, Smail, Spassword, Ssort1, Ssort2) VALUES
 ('11111-22222-33333', 'S1', 'Butik Ett', 'SE', 1, 'Lund', 's1@example.net', NULL, 'A', 'B');
)SQL";

// The switch reaches the windows as posted events; they are delivered here.
bool switchTo(const QString &language)
{
    if (!Languages::switchTo(language))
        return false;
    // Only LanguageChange events are delivered, to whatever object they wait for; other posted
    // events stay queued. Without this call a test that compares a name straight after the switch
    // would still read the text of the language before.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    return true;
}

// Something a person reaches with the keyboard or works with the mouse.
bool isInteractive(const QAccessibleInterface *iface)
{
    // These roles count whatever their focus state, so a button that takes no keyboard focus must
    // have a name too.
    switch (iface->role()) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::PageTab:
    case QAccessible::PageTabList:
    case QAccessible::MenuItem:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Link:
        return true;
    default:
        // Any other role, such as a widget of the program's own kind, counts only when it can take
        // the focus. Plain labels and frames are thus left out.
        return iface->state().focusable;
    }
}

// One step of the path printed for a control without a name: the object name, else the class name,
// else "#" and the child's position, followed by the role in hex. A text field named edFind gives
// "edFind[2a]"; the fourth child, a button without a QObject behind it, gives "#3[2b]".
QString segment(const QAccessibleInterface *iface, int index)
{
    const QObject *o = iface->object();
    QString name = o && !o->objectName().isEmpty() ? o->objectName()
                   : o                             ? QString::fromLatin1(o->metaObject()->className())
                                                   : QStringLiteral("#%1").arg(index);
    return name + QStringLiteral("[%1]").arg(int(iface->role()), 0, 16);
}

// The paths of the interactive objects below iface (itself included) that
// have no name. Table cells are the grid's rows and are looked at on their own.
void unnamed(QAccessibleInterface *iface, const QString &path, QSet<QAccessible::Id> &seen, QStringList *out)
{
    if (!iface || !iface->isValid())
        return;
    // The same object can be reached by more than one way. Its id is noted before the children are
    // visited, so it is reported once and a loop in the tree cannot recurse for ever.
    const QAccessible::Id id = QAccessible::uniqueId(iface);
    if (seen.contains(id))
        return;
    seen.insert(id);
    // A name of nothing but blanks counts as none, since nothing would be heard. The walk goes on
    // below an unnamed object, so one gap does not hide others beneath it.
    if (isInteractive(iface) && iface->text(QAccessible::Name).trimmed().isEmpty())
        *out << path;
    // This comes after the name check on purpose: the table itself needs a name, only its cells
    // are skipped.
    if (iface->role() == QAccessible::Table)
        return;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        if (child)
            unnamed(child, path + QLatin1Char('/') + segment(child, i), seen, out);
    }
}

// Counts iface itself as well, so a window with nothing in it gives 1, and a null interface gives
// 0. Unlike unnamed(), it goes into tables. The caller passes an empty set, which keeps an object
// from being counted twice.
int countBelow(QAccessibleInterface *iface, QSet<QAccessible::Id> &seen)
{
    if (!iface || seen.contains(QAccessible::uniqueId(iface)))
        return 0;
    seen.insert(QAccessible::uniqueId(iface));
    int n = 1;
    for (int i = 0; i < iface->childCount(); ++i)
        n += countBelow(iface->child(i), seen);
    return n;
}

// Records the events the widgets send to assistive technology.
QList<std::pair<QObject *, QAccessible::Event>> g_events;
// Qt takes a plain function pointer here, which is why the events land in a global list. The
// object pointers are kept only to be compared; they may outlive their objects and must not be
// dereferenced.
void recordEvent(QAccessibleEvent *event)
{
    g_events << std::make_pair(event->object(), event->type());
}

} // namespace

// All tests share one database set and one program, built once in initTestCase(). Each test starts
// in Swedish, which cleanup() sees to, but the viewer, the grid and the labels stay as the
// previous test left them, so a test sets up what it reads.
class tst_Accessibility : public QObject
{
    Q_OBJECT

private:
    // Declared before m_program and so destroyed after it: the databases are not dropped while the
    // program may still hold connections to them.
    TestDatabase m_tdb;
    // A pointer, because the program can be built only once the databases exist and deployment()
    // can name them.
    std::unique_ptr<TestProgram> m_program;
    QTemporaryDir m_dir;

    // Valid only from a successful create() in initTestCase() until cleanupTestCase(); there is no
    // check for null.
    MainWindow &window() const { return *m_program->form; }
    // The tree walks and the lookups by object name go through this list, so a new dialog is
    // tested only once it is added here. The about box is missing because everyControlHasAName()
    // makes its own.
    QList<QWidget *> windows() const
    {
        MainWindow &w = window();
        return {&w,
                w.installDialog,
                w.settingsOverview,
                w.addTrackDialog,
                w.removeTrackDialog,
                w.descriptionWindow};
    }

private slots:
    void initTestCase()
    {
        QAccessible::installUpdateHandler(recordEvent);
        // The bridge switches on once it has reached the accessibility bus.
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 30000);
        QVERIFY2(m_tdb.create(QStringLiteral("accessibility")), qPrintable(m_tdb.errorString()));
        QVERIFY2(m_tdb.loadScript(QString::fromUtf8(kFixture)), qPrintable(m_tdb.errorString()));
        // The language is set before the program is built, so that the windows come up in Swedish,
        // the language the tests expect to start from.
        QVERIFY(switchTo(QStringLiteral("Swedish")));
        m_program = std::make_unique<TestProgram>(
            m_tdb.deployment(), QStringList{QStringLiteral("11111-22222-33333"), QStringLiteral("S1")});
        QVERIFY(m_program->create());
        m_program->activate();
        QVERIFY(!m_program->ended());
        for (QWidget *w : windows())
            w->show();
        // A publication in the viewer and the hit list in view: their
        // controls are in the tree too.
        const QString pdf = m_dir.filePath(QStringLiteral("Sample_12.pdf"));
        QVERIFY(TestPdf::write(pdf, TestPdf::standardPages()));
        QVERIFY(window().viewer->load(pdf));
        window().searchField->setText(QStringLiteral("abc"));
    }
    // Runs after each test and each data row, failed ones included. valueHeardWithCaption() and
    // gridRowsAsWords() end in English and rely on this.
    void cleanup() { QVERIFY(switchTo(QStringLiteral("Swedish"))); }
    void cleanupTestCase()
    {
        // The program goes here by hand, while the databases still exist and events sent by
        // closing windows still have a handler.
        m_program.reset();
        QAccessible::installUpdateHandler(nullptr);
    }

    // The tree is Qt's real one, not an empty stand-in.
    void treeIsReal()
    {
        for (QWidget *w : windows()) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
            QVERIFY2(iface && iface->isValid(), qPrintable(w->objectName()));
            QVERIFY2(iface->childCount() > 0, qPrintable(w->objectName()));
            QSet<QAccessible::Id> seen;
            // The window counts as one, so this asks for at least three objects below it.
            QVERIFY2(countBelow(iface, seen) > 3, qPrintable(w->objectName()));
        }
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(window().publicationGrid);
        // gridRowsAsWords() reads its cells through this interface.
        QVERIFY(grid && grid->tableInterface());
    }

    // A name can be present in one language and missing in another, so the whole walk is done once
    // for each.
    void everyControlHasAName_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("Swedish") << QStringLiteral("Swedish");
        QTest::newRow("English") << QStringLiteral("English");
        QTest::newRow("British") << QStringLiteral("English (United Kingdom)");
    }
    void everyControlHasAName()
    {
        QFETCH(QString, language);
        QVERIFY(switchTo(language));
        QList<QWidget *> all = windows();
        // With the product's address, which the box shows as a link.
        m_program->ctx.deploy.productUrl = QStringLiteral("https://www.example.net/lumivara");
        // On the stack although it has a parent: it is destroyed at the end of this function,
        // before the main window, and takes itself off the parent's list of children.
        AboutBox about(m_program->ctx, &window());
        about.show();
        all << &about;
        QStringList missing;
        // The paths of all windows are gathered before the verdict, so one run lists every gap
        // instead of stopping at the first.
        for (QWidget *w : all) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
            QVERIFY(iface);
            // A fresh set for each window; an object seen under one window does not count as
            // visited under the next.
            QSet<QAccessible::Id> seen;
            unnamed(iface, segment(iface, 0), seen, &missing);
        }
        for (const QString &path : missing)
            qWarning("no name: %s", qPrintable(path));
        // value(0) gives an empty string for an empty list, so the message can be built even when
        // nothing is missing.
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("%1 without a name, the first: %2")
                                                   .arg(missing.size())
                                                   .arg(missing.value(0))));
    }

    void namesFollowLanguage_data()
    {
        // The first two columns are object names: the top-level window's, then that of the control
        // inside it.
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("swedishName");
        QTest::addColumn<QString>("englishName");
        QTest::addColumn<QString>("englishDescription");
        QTest::newRow("search field") << "Form1"
                                      << "edFind"
                                      << "Söka i PDF"
                                      << "Search PDF"
                                      << "Words to find in the publication shown (Ctrl+F)";
        QTest::newRow("page field") << "Form1"
                                    << "edPage"
                                    << "Sida"
                                    << "Page"
                                    << "The page shown; type a number and press Enter to go there (Ctrl+L)";
        QTest::newRow("grid") << "Form1"
                              << "StringGrid1"
                              << "Publikationer"
                              << "Publications"
                              << "The publications of the tab chosen: name, start, end and print mark";
        QTest::newRow("installation id") << "Form2"
                                         << "edCId"
                                         << "Installations ID"
                                         << "Installation ID"
                                         << "Enter the Installation ID 15 digits (xxxxx-xxxxx-xxxxx).";
        QTest::newRow("track to remove") << "DeleteTrack"
                                         << "cbTrack"
                                         << "Spår"
                                         << "Track"
                                         << "The track to remove";
        QTest::newRow("viewer pages") << "Form1"
                                      << "pageView"
                                      << "Publikationens sidor"
                                      << "Publication pages"
                                      << "";
    }
    // A name set in one language is replaced, not kept, after a switch.
    void namesFollowLanguage()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, control);
        QFETCH(QString, swedishName);
        QFETCH(QString, englishName);
        QFETCH(QString, englishDescription);
        // The window has to be chosen first, since control names repeat: lbStoreId, for one,
        // exists in three of the dialogs. When nothing matches, w stays null and the check below
        // stops the row.
        QWidget *w = nullptr;
        for (QWidget *top : windows()) {
            if (top->objectName() == dialog)
                w = top->findChild<QWidget *>(control);
        }
        QVERIFY2(w, qPrintable(control));
        // With a publication loaded the description would hold page text, and the row's empty
        // description could not match. The viewer stays empty afterwards; viewerReadsThePage()
        // loads the file again.
        if (control == QLatin1String("pageView"))
            window().viewer->load(QString()); // its description is the page's text
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        QVERIFY(iface);
        // The same interface is asked three times, in Swedish, English and Swedish again. The last
        // comparison catches a name that changes once and then sticks.
        QCOMPARE(iface->text(QAccessible::Name), swedishName);
        QVERIFY(switchTo(QStringLiteral("English")));
        QCOMPARE(iface->text(QAccessible::Name), englishName);
        QCOMPARE(iface->text(QAccessible::Description), englishDescription);
        QVERIFY(switchTo(QStringLiteral("Swedish")));
        QCOMPARE(iface->text(QAccessible::Name), swedishName);
    }

    void valueHeardWithCaption_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("swedish");
        QTest::addColumn<QString>("english");
        QTest::newRow("installation, store") << "Form2"
                                             << "Butik Ett"
                                             << "Butiks ID: Butik Ett"
                                             << "Store ID: Butik Ett";
        // Without a value the caption is heard alone, with no colon left hanging after it.
        QTest::newRow("installation, nothing found yet") << "Form2"
                                                         << ""
                                                         << "Butiks ID"
                                                         << "Store ID";
        QTest::newRow("settings") << "OptDlg"
                                  << "S1"
                                  << "ButiksId: S1"
                                  << "Store ID: S1";
        QTest::newRow("track, a caption of its own") << "AddTrack"
                                                     << "Butik Ett"
                                                     << "Butiksnamn: Butik Ett"
                                                     << "Store name: Butik Ett";
    }
    // A value shown beside its caption is heard with it, in the language in use.
    void valueHeardWithCaption()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, value);
        QFETCH(QString, swedish);
        QFETCH(QString, english);
        QLabel *label = nullptr;
        for (QWidget *top : windows()) {
            if (top->objectName() == dialog)
                label = top->findChild<QLabel *>(QStringLiteral("lbStoreId"));
        }
        QVERIFY(label);
        // The value is put straight into the label, so no database lookup is involved. The name is
        // then caption, colon and value: "Butik Ett" becomes "Butiks ID: Butik Ett", and after the
        // switch only the caption part changes.
        label->setText(value);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), swedish);
        QVERIFY(switchTo(QStringLiteral("English")));
        QCOMPARE(iface->text(QAccessible::Name), english);
    }

    void gridRowsAsWords_data()
    {
        QTest::addColumn<bool>("printed");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("englishMark");
        QTest::newRow("not printed") << false << false << "ej utskriven"
                                     << "not printed";
        QTest::newRow("printed") << true << false << "utskriven"
                                 << "printed";
        QTest::newRow("changed since printed") << true << true << "utskriven, ändrad sedan utskrift"
                                               << "printed, changed since printed";
    }
    // The mark that is only drawn (an icon over blanks, an orange disc) is
    // heard as words, and the row's first cell tells the whole row.
    void gridRowsAsWords()
    {
        QFETCH(bool, printed);
        QFETCH(bool, changed);
        QFETCH(QString, mark);
        QFETCH(QString, englishMark);
        PublicationRow row;
        row.name = QStringLiteral("Vårkampanj");
        row.start = QStringLiteral("2027/01/01");
        row.end = QStringLiteral("2027/01/31");
        row.printed = printed;
        row.changedSincePrinted = changed;
        row.fileName = QStringLiteral("Vårkampanj_20270101_20270131.pdf");
        // The listing is made by hand and shown directly, so each row's marks are exactly those of
        // the data row and nothing has to be fetched.
        StoreSession::Listing listing;
        listing.tab = 1;
        listing.list.rows = {row};
        window().publicationList()->show(listing);

        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(window().publicationGrid);
        QVERIFY(grid && grid->tableInterface());
        // The cell is looked up anew at each call, so no cell pointer is held across the language
        // switch. A missing cell turns into a text that fails the comparison instead of a crash.
        auto cellText = [&](int r, int c, QAccessible::Text t) {
            QAccessibleInterface *cell = grid->tableInterface()->cellAt(r, c);
            return cell ? cell->text(t) : QStringLiteral("<no cell>");
        };
        // Row 0 holds the column headings, so the single publication is in row 1.
        QCOMPARE(cellText(1, PublicationListView::ColPrinted, QAccessible::Name), mark);
        QCOMPARE(cellText(1, PublicationListView::ColName, QAccessible::Name), row.name);
        const QString summary = cellText(1, PublicationListView::ColName, QAccessible::Description);
        // Only the parts are looked for, not the full sentence, so the wording around them may
        // change. The end date is the one cell text here that neither the name nor the mark
        // supplies.
        QVERIFY2(summary.contains(row.name) && summary.contains(mark) &&
                     summary.contains(QStringLiteral("2027/01/31")),
                 qPrintable(summary));
        QCOMPARE(cellText(0, PublicationListView::ColPrinted, QAccessible::Name),
                 QStringLiteral("Utskriven"));

        QVERIFY(switchTo(QStringLiteral("English")));
        // The listing is not shown again after the switch; the words must follow the language by
        // themselves.
        QCOMPARE(cellText(1, PublicationListView::ColPrinted, QAccessible::Name), englishMark);
        QVERIFY(cellText(1, PublicationListView::ColName, QAccessible::Description).contains(englishMark));
    }

    // The viewer tells the page shown and reads its text; a change of page
    // is announced.
    void viewerReadsThePage()
    {
        PdfView *viewer = window().viewer;
        // Loaded again because namesFollowLanguage() leaves the viewer empty.
        QVERIFY(viewer->load(m_dir.filePath(QStringLiteral("Sample_12.pdf"))));
        PdfPageView *pages = viewer->pageView();
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(pages);
        QVERIFY(iface);
        QVERIFY(iface->textInterface());
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("Sida 1 av 12"));
        // The texts are read off the window's thread; the page's comes when it is there.
        QTRY_VERIFY_WITH_TIMEOUT(iface->text(QAccessible::Description).contains(QStringLiteral("Sida 1")),
                                 30000);

        // Drops the events of loading and of page 1, so that the check further down can be met
        // only by the change of page.
        g_events.clear();
        // The argument counts from 0 and the result from 1: 6 leads to page 7, the number that the
        // value, the name and the value interface then give.
        QCOMPARE(viewer->goToPage(6), 7);
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("Sida 7 av 12"));
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Publikationens sidor, Sida 7 av 12"));
        QVERIFY(iface->valueInterface());
        QCOMPARE(iface->valueInterface()->currentValue().toInt(), 7);
        QCOMPARE(iface->valueInterface()->maximumValue().toInt(), 12);
        // The word is in small letters on page 7 only; page 9 has it in capitals, which this
        // case-sensitive search does not match.
        QTRY_VERIFY_WITH_TIMEOUT(iface->text(QAccessible::Description).contains(QStringLiteral("räksallad")),
                                 30000);
        QAccessibleTextInterface *text = iface->textInterface();
        const QString all = text->text(0, text->characterCount());
        QVERIFY2(all.contains(QStringLiteral("Sida 7")) && all.contains(QStringLiteral("räksallad")),
                 qPrintable(all));
        // The text must be that of the page shown alone, not joined with its neighbour's.
        QVERIFY(!all.contains(QStringLiteral("Sida 6")));
        // Both events are needed, as the page number is part of the value and of the name. Their
        // order and number do not matter.
        for (QAccessible::Event type : {QAccessible::ValueChanged, QAccessible::NameChanged}) {
            const bool told = std::any_of(g_events.cbegin(), g_events.cend(), [pages, type](const auto &e) {
                return e.first == pages && e.second == type;
            });
            QVERIFY2(told, qPrintable(QString::number(type, 16)));
        }
        // A reader may turn the page itself.
        iface->valueInterface()->setCurrentValue(3);
        // The value interface and currentPage() both count from 1, so 3 stays 3, unlike the
        // argument of goToPage().
        QCOMPARE(viewer->currentPage(), 3);

        QVERIFY(switchTo(QStringLiteral("English")));
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("Page 3 of 12"));
        // An empty path empties the viewer. Value and text must then be empty too, so that a
        // reader does not go on telling of page 3.
        viewer->load(QString());
        QCOMPARE(iface->text(QAccessible::Value), QString());
        QCOMPARE(iface->textInterface()->characterCount(), 0);
    }
};

// Supplies main() with the application object the widgets need. The moc file has to be included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_Accessibility)
#include "tst_accessibility.moc"
