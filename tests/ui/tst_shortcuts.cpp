// The keyboard alone in the real main window, offscreen: each shortcut
// reaches its control wherever the focus is, and the keys are shown.

#include "TestDatabase.h"
#include "TestPdf.h"
#include "TestProgram.h"
#include "ui/FetchTimeLine.h"
#include "ui/MainWindow.h"
#include "viewer/PdfPageView.h"
#include "viewer/PdfView.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

namespace {

// Sends synthetic key presses to one real main window and checks which control, tab, zoom, fetch
// or menu they reach. The setup fills a test database from this script, starts the program against
// it and loads a PDF into the viewer. The tests share that window and whatever state earlier ones
// left, so those that press keys first put the focus on the page view. Effects that may arrive
// through the event loop are polled with the QTRY macros, the others are compared directly after
// the key press.
const char kFixture[] = R"SQL(
-- @database customer
INSERT INTO Lumivara_Cid (Cid, CWpID, cWpUser) VALUES ('11111-22222-33333', '7', 'Demo Kedjan');
-- @database store
INSERT INTO Lumivara_Store (Scid, Sstore, Sname, Scountry, Sactive, Scity, Smail, Spassword, Ssort1, Ssort2) VALUES
 ('11111-22222-33333', 'S1', 'Butik Ett', 'SE', 1, 'Lund', 's1@example.net', NULL, 'A', 'B');
)SQL";

} // namespace

class tst_Shortcuts : public QObject
{
    Q_OBJECT

private:
    TestDatabase m_tdb;
    QTemporaryDir m_dir;
    // Declared after the database and the folder, so even without the reset in cleanupTestCase it
    // is destroyed before them.
    std::unique_ptr<TestProgram> m_p;

    MainWindow *form() const { return m_p->form.get(); }
    // As a person types it: to the control that has the focus.
    void press(const QKeySequence &keys)
    {
        // With no focus widget the window itself receives the keys, so the target is never null
        // once the form exists.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : form();
        QTest::keySequence(target, keys);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_tdb.create(QStringLiteral("shortcuts")), qPrintable(m_tdb.errorString()));
        QVERIFY2(m_tdb.loadScript(QString::fromUtf8(kFixture)), qPrintable(m_tdb.errorString()));
        // The two arguments must match the customer and store rows of kFixture.
        m_p = std::make_unique<TestProgram>(
            m_tdb.deployment(), QStringList{QStringLiteral("11111-22222-33333"), QStringLiteral("S1")});
        QVERIFY(m_p->create());
        m_p->activate();
        QVERIFY(form()->firstActivationDone());
        form()->activateWindow();
        // Qt reports a focus widget and matches window shortcuts only while the window is active,
        // so the tests cannot begin earlier.
        QVERIFY(QTest::qWaitForWindowActive(form()));
        const QString doc = m_dir.filePath(QStringLiteral("Sample_12.pdf"));
        QVERIFY(TestPdf::write(doc, TestPdf::standardPages()));
        QVERIFY(form()->viewer->load(doc));
    }
    void cleanupTestCase()
    {
        // Null when the setup failed before the program was made. A fetch still running is allowed
        // to finish before the window goes.
        if (m_p)
            QVERIFY(m_p->waitIdle());
        m_p.reset();
    }

    void keysReachTheirControl_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("what");
        // Its meaning depends on "what": for focus 0 is the search field and 1 the page field, for
        // tab it is the index, for zoom a percentage, for fetch the number of clicks.
        QTest::addColumn<int>("value");
        QTest::newRow("Ctrl+F: search field") << QKeySequence(QKeySequence::Find) << "focus" << 0;
        QTest::newRow("Ctrl+L: page field") << QKeySequence(QStringLiteral("Ctrl+L")) << "focus" << 1;
        QTest::newRow("Alt+1") << QKeySequence(QStringLiteral("Alt+1")) << "tab" << 0;
        QTest::newRow("Alt+2") << QKeySequence(QStringLiteral("Alt+2")) << "tab" << 1;
        QTest::newRow("Alt+3") << QKeySequence(QStringLiteral("Alt+3")) << "tab" << 2;
        // 125 and 75 only give the direction: the check asks for above or below 100, so the zoom
        // step may change freely.
        QTest::newRow("Ctrl+plus") << QKeySequence(QKeySequence::ZoomIn) << "zoom" << 125;
        QTest::newRow("Ctrl+minus") << QKeySequence(QKeySequence::ZoomOut) << "zoom" << 75;
        QTest::newRow("Ctrl+0") << QKeySequence(QStringLiteral("Ctrl+0")) << "zoom" << 100;
        QTest::newRow("F5: fetch") << QKeySequence(QStringLiteral("F5")) << "fetch" << 1;
    }
    void keysReachTheirControl()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(QString, what);
        QFETCH(int, value);
        // From the pages, another tab, another zoom.
        form()->viewer->pageView()->setFocus();
        QTRY_VERIFY(form()->viewer->pageView()->hasFocus());
        // Starts on a tab other than the wanted one, or the key would prove nothing: 0 starts on
        // 1, 1 on 2, and 2 on 0.
        form()->statusTabs->setCurrentIndex((value + 1) % 3);
        // Ctrl+0 starts from 150 so that the return to 100 shows; the other rows start from 100,
        // the mark their result is compared with.
        form()->viewer->setZoom(PdfPageLayout::ZoomMode::Percent, value == 100 ? 150 : 100);
        // A disabled button would swallow the click, and F5 would then seem not to reach it.
        QVERIFY(form()->fetchButton->isEnabled());
        QSignalSpy fetched(form()->fetchButton, &QToolButton::clicked);

        press(keys);

        if (what == QLatin1String("focus")) {
            QLineEdit *field = value == 0 ? form()->searchField : form()->pageField;
            QTRY_COMPARE(QApplication::focusWidget(), field);
        } else if (what == QLatin1String("tab")) {
            QCOMPARE(form()->statusTabs->currentIndex(), value);
        } else if (what == QLatin1String("zoom")) {
            if (value == 100)
                QCOMPARE(qRound(form()->viewer->zoomPercent()), 100);
            else
                QVERIFY(value > 100 ? form()->viewer->zoomPercent() > 100 : form()->viewer->zoomPercent() < 100);
        } else {
            QCOMPARE(fetched.count(), value);
            // The fetch must end here, as the next test uses the same window.
            QVERIFY(m_p->waitIdle());
            // The line below the list tells of it; without a server, never as a success.
            QTRY_VERIFY2(form()->fetchTimeLine->text().startsWith(QStringLiteral("Senast ")),
                         qPrintable(form()->fetchTimeLine->text()));
            QVERIFY(!form()->fetchTimeLine->text().contains(QStringLiteral("nya")));
        }
    }

    // Ctrl+F, a word, F3 twice, Shift+F3: the hits in order and back.
    void searchByKeys()
    {
        // Drops prompts left by earlier tests, so the check at the end covers this search alone.
        m_p->prompt.shown.clear();
        form()->viewer->pageView()->setFocus();
        press(QKeySequence::Find);
        QTRY_COMPARE(QApplication::focusWidget(), form()->searchField);
        QTest::keyClicks(form()->searchField, QStringLiteral("abc"));
        QVERIFY(form()->searchButton->isEnabled());
        // Page counted from 1, then the hit's index within that page, which starts again at 0 on
        // each page.
        QList<QPair<int, int>> hits;
        for (const QKeySequence &keys : {QKeySequence(QStringLiteral("F3")), QKeySequence(QStringLiteral("F3")),
                                         QKeySequence(QStringLiteral("F3")), QKeySequence(QStringLiteral("Shift+F3"))}) {
            // The hit is read straight after the key, so the search has to finish within the key
            // press. F3 three times gives 2/0, 2/1 and 5/0; Shift+F3 steps back to 2/1.
            press(keys);
            hits << qMakePair(form()->viewer->currentPage(), form()->viewer->pageView()->hit().index);
        }
        // abc: twice on page 2, once on 5 and 12.
        QCOMPARE(hits, (QList<QPair<int, int>>{{2, 0}, {2, 1}, {5, 0}, {2, 1}}));
        QVERIFY(m_p->prompt.shown.isEmpty());
    }

    // F10 opens the first menu; the arrows walk the menus, Escape leaves.
    void menuBarByKeys()
    {
        form()->viewer->pageView()->setFocus();
        QTRY_VERIFY(form()->viewer->pageView()->hasFocus());
        press(QKeySequence(QStringLiteral("F10")));
        QMenuBar *bar = form()->menuBar();
        QTRY_VERIFY(bar->activeAction() != nullptr);
        // Menus are told apart by object name, not by visible title, so renaming the object breaks
        // this check.
        QCOMPARE(bar->activeAction()->menu()->objectName(), QStringLiteral("Arkiv1"));
        QTRY_VERIFY(bar->activeAction()->menu()->isVisible());
        // An open popup takes the keyboard, so the key goes to it and not through press(), which
        // aims at the focus widget.
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
        QTRY_COMPARE(bar->activeAction()->menu()->objectName(), QStringLiteral("Instllningar1"));
        // Waits until the second menu is the active popup; Escape would otherwise go to the one
        // being closed.
        QTRY_VERIFY(QApplication::activePopupWidget() == bar->activeAction()->menu());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        // Sent only if a popup is still open after the first Escape, since keyClick needs a
        // widget.
        if (QApplication::activePopupWidget())
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }

    // The keys in the tool tips, and Ctrl+P in the menu's print entry.
    void keysShown()
    {
        QCOMPARE(form()->printAction->shortcut(), QKeySequence(QKeySequence::Print));
        const QString fetchTip = form()->fetchButton->toolTip();
        QVERIFY2(fetchTip.endsWith(QStringLiteral("(F5)")), qPrintable(fetchTip));
        QVERIFY2(form()->searchButton->toolTip().contains(QStringLiteral("Shift+F3")),
                 qPrintable(form()->searchButton->toolTip()));
        QVERIFY(form()->searchField->toolTip().endsWith(QStringLiteral("(Ctrl+F)")));
        QVERIFY(form()->pageField->toolTip().endsWith(QStringLiteral("(Ctrl+L)")));
        // Tab indexes count from 0 and the keys from 1, so index 2 carries Alt+3.
        QCOMPARE(form()->statusTabs->tabToolTip(2), QStringLiteral("Avslutade (Alt+3)"));
        QVERIFY(form()->viewer->zoomInAction()->shortcuts().contains(QKeySequence(QKeySequence::ZoomIn)));
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Otherwise closing the last window would ask the application to quit while tests still run
    // their event loops.
    app.setQuitOnLastWindowClosed(false);
    // Made after the application and so destroyed before it, as widgets must not outlive
    // QApplication.
    tst_Shortcuts t;
    // The number of failed tests becomes the exit code, 0 when all pass.
    return QTest::qExec(&t, argc, argv);
}

#include "tst_shortcuts.moc"
