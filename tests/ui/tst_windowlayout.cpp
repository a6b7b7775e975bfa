// The real main window, offscreen, remembering its layout for the user:
// closed in one run, as it was left in the next.

#include "TestDatabase.h"
#include "TestProgram.h"
#include "base/UserSettings.h"
#include "ui/MainWindow.h"
#include "ui/WindowLayout.h"
#include "viewer/PdfPageView.h"
#include "viewer/PdfView.h"

#include <QApplication>
#include <QSplitter>
#include <QTabBar>
#include <QtTest>

namespace {

// The "@database" lines say which database the statements after them belong to. The customer id
// has to be the same in both tables.
const char kFixture[] = R"SQL(
-- @database customer
INSERT INTO Lumivara_Cid (Cid, CWpID, cWpUser) VALUES ('11111-22222-33333', '7', 'Demo Kedjan');
-- @database store
INSERT INTO Lumivara_Store (Scid, Sstore, Sname, Scountry, Sactive, Scity, Smail, Spassword, Ssort1, Ssort2) VALUES
 ('11111-22222-33333', 'S1', 'Butik Ett', 'SE', 1, 'Lund', 's1@example.net', NULL, 'A', 'B');
)SQL";

// Has to match the customer id and the store code in the rows above.
const QStringList kIdentity{QStringLiteral("11111-22222-33333"), QStringLiteral("S1")};

} // namespace

// Each round trip closes one program, which stores its layout in the user settings, and starts a
// second that reads it. The settings and the database are shared by all tests; the programs are
// not.
class tst_WindowLayout : public QObject
{
    Q_OBJECT

private:
    TestDatabase m_tdb;

    // Returns a program that is created but not yet activated, or null if that failed, so callers
    // check before using it.
    std::unique_ptr<TestProgram> started()
    {
        auto p = std::make_unique<TestProgram>(m_tdb.deployment(), kIdentity);
        if (!p->create())
            return nullptr;
        return p;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_tdb.create(QStringLiteral("windowlayout")), qPrintable(m_tdb.errorString()));
        QVERIFY2(m_tdb.loadScript(QString::fromUtf8(kFixture)), qPrintable(m_tdb.errorString()));
    }
    // Removes what the last row stored. defaults() depends on this, since it expects nothing to be
    // remembered.
    void cleanup() { userSettings().remove(QStringLiteral("Window")); }

    // Size and place, the splitter, the zoom mode and the tab, as left.
    void roundTrip_data()
    {
        QTest::addColumn<int>("zoomMode");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("tab");
        QTest::newRow("fit page, first tab") << int(PdfPageLayout::ZoomMode::FitPage) << 100 << 0;
        // Tabs 0 and 2 both differ from the default, 1, so a tab that was not restored cannot pass
        // unnoticed.
        QTest::newRow("150 %, last tab") << int(PdfPageLayout::ZoomMode::Percent) << 150 << 2;
    }
    void roundTrip()
    {
        QFETCH(int, zoomMode);
        QFETCH(int, percent);
        QFETCH(int, tab);
        const QRect place(30, 40, 1000, 560);
        QList<int> sizes, bodySizes;
        {
            auto first = started();
            QVERIFY(first);
            first->activate();
            QVERIFY(first->form->firstActivationDone());
            first->form->setGeometry(place);
            first->form->listSplitter->setSizes({150, 250});
            // A splitter fits the sizes asked for to the room it has. What it really took is read
            // back and compared later, not 150 and 250.
            sizes = first->form->listSplitter->sizes();
            first->form->bodySplitter->setSizes({450, 550});
            bodySizes = first->form->bodySplitter->sizes();
            first->form->viewer->setZoom(PdfPageLayout::ZoomMode(zoomMode), percent);
            first->form->statusTabs->setCurrentIndex(tab);
            QVERIFY(first->form->close());
        }
        auto second = started();
        QVERIFY(second);
        // Place and zoom are expected as soon as the program is created, the tab and the splitters
        // only after activate().
        QCOMPARE(second->form->geometry(), place);
        QCOMPARE(int(second->form->viewer->pageView()->zoomMode()), zoomMode);
        QCOMPARE(qRound(second->form->viewer->zoomPercent()), percent);
        second->activate();
        QCOMPARE(second->form->statusTabs->currentIndex(), tab);
        QCOMPARE(second->form->listSplitter->sizes(), sizes);
        QCOMPARE(second->form->bodySplitter->sizes(), bodySizes);
    }

    // Nothing remembered: the designed size and the "Aktuella" tab.
    void defaults()
    {
        auto p = started();
        QVERIFY(p);
        QCOMPARE(p->form->width(), 1144);
        p->form->show();
        QVERIFY(QTest::qWaitForWindowExposed(p->form.get()));
        // The panel gets its width from the layout, so it is measured only once the window is
        // exposed.
        QCOMPARE(p->form->listPanel->width(), 618);
        p->activate();
        QCOMPARE(p->form->statusTabs->currentIndex(), 1);
    }

    // A place on no screen (one since unplugged) is ignored; the size is kept.
    void placeOffEveryScreen_data()
    {
        QTest::addColumn<QPoint>("place");
        QTest::addColumn<bool>("kept");
        QTest::newRow("on the screen") << QPoint(20, 30) << true;
        QTest::newRow("right of every screen") << QPoint(9000, 30) << false;
        QTest::newRow("above every screen") << QPoint(20, -4000) << false;
        // Five pixels above the edge is enough to drop the place, although nearly all of the
        // window would be visible.
        QTest::newRow("title bar above the top") << QPoint(20, -5) << false;
    }
    void placeOffEveryScreen()
    {
        QFETCH(QPoint, place);
        QFETCH(bool, kept);
        const QRect saved(place, QSize(1000, 560));
        {
            auto first = started();
            QVERIFY(first);
            first->form->setGeometry(saved);
            first->form->show();
            QVERIFY(first->form->close());
        }
        auto second = started();
        QVERIFY(second);
        QCOMPARE(second->form->size(), saved.size());
        // Compares two truths, so the rows with false also fail if the bad place was used after
        // all.
        QCOMPARE(second->form->pos() == saved.topLeft(), kept);
        QCOMPARE(WindowLayout::onSomeScreen(saved), kept);
    }
};

// Written out instead of QTEST_MAIN because the tests close the main window and go on with
// another. By default, closing the last window would ask the application to quit.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    tst_WindowLayout t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_windowlayout.moc"
