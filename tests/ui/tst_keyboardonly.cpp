// The whole day's work by the keyboard alone, in the real main window
// offscreen against the sandbox and the CUPS test queue: sign in, open a
// current publication, search a word, go to the next hit, print page 2,
// switch tabs. Not one mouse event reaches the program; keys go to the
// control with the focus, and the focus moves by Tab.

#include "CupsTestQueue.h"
#include "PrintTestPdf.h"
#include "SandboxFixture.h"
#include "TestPrintSeam.h"
#include "TestProgram.h"
#include "ui/InstallDialog.h"
#include "ui/MainWindow.h"
#include "ui/PdfPrinter.h"
#include "ui/PrintCommands.h"
#include "ui/PublicationListView.h"
#include "ui/SearchHitList.h"
#include "viewer/PdfPageView.h"
#include "viewer/PdfView.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

const QString Cid = QString::fromLatin1(SandboxFixture::CustomerId);
const QDate Today(2024, 3, 15);
const QDateTime Now(Today, QTime(10, 20, 30));

// Counts every mouse event that reaches any object of the program.
class MouseWatch : public QObject
{
public:
    int seen = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            ++seen;
            break;
        default:
            break;
        }
        return false;
    }
};

QWidget *focused()
{
    return QApplication::focusWidget();
}

// A key as a person presses it: to the control with the focus.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (!focused()) {
        qWarning("no control has the focus for key %x; the active window is %s", key,
                 QApplication::activeWindow() ? qPrintable(QApplication::activeWindow()->objectName())
                                              : "none");
        return;
    }
    QTest::keyClick(focused(), Qt::Key(key), modifiers);
}

void type(const QString &text)
{
    QTest::keyClicks(focused(), text);
}

// Tab (or Shift+Tab) until the focus is on target; false when a whole round
// of the window passes without reaching it.
bool tabTo(QWidget *target, bool back = false)
{
    for (int i = 0; i < 40 && focused() != target; ++i)
        press(Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    return focused() == target;
}

} // namespace

class tst_KeyboardOnly : public QObject
{
    Q_OBJECT

    SandboxFixture m_sandbox;
    CupsTestQueue m_cups;
    bool m_haveCups = false;
    QString m_noCups;

    struct Program : TestProgram
    {
        using TestProgram::TestProgram;
        FixedClock clock{Now};
        TestPrintSeam seam;
    };

    // The installation dialog, by keys: the three fields, the check, the
    // activation.
    static void signIn(InstallDialog *dialog, bool *done)
    {
        QTRY_COMPARE(QApplication::activeModalWidget(), dialog);
        QTRY_COMPARE(focused(), dialog->customerIdField);
        type(Cid);
        press(Qt::Key_Tab);
        type(QString::fromLatin1(SandboxFixture::CustomerPassword));
        press(Qt::Key_Tab);
        type(QString::fromLatin1(SandboxFixture::StoreCentrum));
        QVERIFY(tabTo(dialog->checkButton));
        press(Qt::Key_Space);
        QTRY_VERIFY(!dialog->waiting());
        QTRY_VERIFY2(dialog->activateButton->isEnabled(), qPrintable(dialog->errorText->text()));
        QVERIFY(tabTo(dialog->activateButton, true));
        press(Qt::Key_Space);
        *done = true;
    }

private slots:
    void initTestCase()
    {
        m_haveCups = m_cups.open(&m_noCups);
        QVERIFY2(m_sandbox.start(QStringLiteral("keyboardonly"), Today), qPrintable(m_sandbox.errorString()));
    }

    void wholeDayByKeys()
    {
        REQUIRE_CUPS();
        MouseWatch mouse;
        qApp->installEventFilter(&mouse);

        // No settings file: the program opens on the installation dialog.
        Program p(m_sandbox.deployment());
        p.ctx.clock = &p.clock;
        QVERIFY(p.create());
        p.form->resize(1400, 900);
        bool signedIn = false;
        QTimer::singleShot(0, p.form.get(), [&] {
            signIn(p.form->installDialog, &signedIn);
            if (!signedIn) // the dialog would wait for ever
                p.form->installDialog->cancelButton->click();
        });
        p.activate();
        QVERIFY(signedIn);
        QVERIFY2(!p.ended(), qPrintable(p.prompt.texts(QStringLiteral("error")).join(QLatin1Char('\n'))));
        QVERIFY(p.form->firstActivationDone());
        // The window manager gives the window back the keyboard.
        p.form->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), p.form.get());
        QVERIFY(p.waitIdle());
        QVERIFY(p.form->printing());
        p.seam.queue = m_cups.queue();
        p.form->printing()->printer().setDialogSeam(&p.seam);
        p.form->printing()->printer().setMaxRenderDpi(150);

        // The current publications, fetched from the server.
        QTableWidget *grid = p.form->publicationGrid;
        QCOMPARE(p.form->statusTabs->currentIndex(), 1);
        QTRY_VERIFY(grid->rowCount() > 1);

        // Open the first publication of the list: Tab to the list, arrows.
        if (!focused())
            press(Qt::Key_Tab);
        QVERIFY(tabTo(grid));
        press(Qt::Key_Home);
        press(Qt::Key_Down);
        const int row = grid->currentRow();
        QVERIFY(row > 0);
        const QString name = grid->item(row, PublicationListView::ColName)->text();
        PdfView *viewer = p.form->viewer;
        QTRY_VERIFY(viewer->pageCount() >= 2);
        QVERIFY2(viewer->fileName().contains(name, Qt::CaseInsensitive), qPrintable(viewer->fileName()));
        QVERIFY(p.form->printButton->isEnabled());

        // Search a word on every page, then the next hit: page 1, then 2.
        press(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(focused(), p.form->searchField);
        type(QStringLiteral("Erbjudanden"));
        press(Qt::Key_F3);
        QTRY_COMPARE(viewer->pageView()->hit().page, 0);
        press(Qt::Key_F3);
        QTRY_COMPARE(viewer->pageView()->hit().page, 1);
        QCOMPARE(viewer->currentPage(), 2);

        // The hit list beside the viewer: back by Shift+Tab, the last hit by
        // End, Enter shows its page.
        QTreeWidget *hits = p.form->hitList()->hitTree;
        QTRY_COMPARE(hits->topLevelItemCount(), viewer->pageCount());
        QVERIFY(tabTo(hits, true));
        press(Qt::Key_End);
        press(Qt::Key_Return);
        QTRY_COMPARE(viewer->currentPage(), viewer->pageCount());
        QCOMPARE(viewer->pageView()->hit().page, viewer->pageCount() - 1);

        // Page 2 into the print field (Enter marks it), then Ctrl+P.
        QVERIFY(tabTo(p.form->printRangeField));
        type(QStringLiteral("2"));
        press(Qt::Key_Return);
        QCOMPARE(viewer->selectedPages(), QList<int>{1});
        const QStringList before = m_cups.outputs();
        press(Qt::Key_P, Qt::ControlModifier);
        QVERIFY(p.waitIdle());
        QVERIFY2(p.prompt.shown.isEmpty(),
                 qPrintable(p.prompt.texts(QStringLiteral("error")).join(QLatin1Char('\n'))));
        // The printer chosen where the dialog asks; the marked page printed.
        QCOMPARE(p.seam.setups + p.seam.dialogs, 1);
        const QString pdf = m_cups.waitForNewOutput(before);
        QVERIFY2(!pdf.isEmpty(), "no PDF came out of the queue");
        QCOMPARE(PrintTestPdf::textPagesOf(pdf), QList<int>{2});

        // Back in the list on the printed row; another document in the
        // viewer (the help, as from its menu entry); Enter on the row shows
        // the publication again.
        QVERIFY(tabTo(grid));
        press(Qt::Key_Home);
        for (int i = 0; i < grid->rowCount() &&
                        grid->item(grid->currentRow(), PublicationListView::ColName)->text() != name;
             ++i)
            press(Qt::Key_Down);
        QTRY_VERIFY(viewer->fileName().contains(name, Qt::CaseInsensitive));
        p.form->helpAction->trigger();
        QTRY_VERIFY(!viewer->fileName().contains(name, Qt::CaseInsensitive));
        QCOMPARE(focused(), grid);
        press(Qt::Key_Return);
        QTRY_VERIFY(viewer->fileName().contains(name, Qt::CaseInsensitive));
        QVERIFY2(focused(), "the focus went nowhere");

        // The other tabs: Tab to the tab bar, arrows; and Alt+1.
        QVERIFY(tabTo(p.form->statusTabs));
        press(Qt::Key_Right);
        QTRY_COMPARE(p.form->statusTabs->currentIndex(), 2);
        QVERIFY(p.waitIdle());
        press(Qt::Key_1, Qt::AltModifier);
        QTRY_COMPARE(p.form->statusTabs->currentIndex(), 0);
        QVERIFY(p.waitIdle());

        // The printed row offers to print the same pages again, by the Menu
        // key and by Shift+F10; Escape closes the menu. Last, as the
        // offscreen platform leaves no window active once a menu has closed.
        press(Qt::Key_2, Qt::AltModifier);
        QTRY_COMPARE(p.form->statusTabs->currentIndex(), 1);
        QVERIFY(p.waitIdle());
        QVERIFY(tabTo(grid));
        press(Qt::Key_Home);
        for (int i = 0; i < grid->rowCount() &&
                        grid->item(grid->currentRow(), PublicationListView::ColName)->text() != name;
             ++i)
            press(Qt::Key_Down);
        QCOMPARE(grid->item(grid->currentRow(), PublicationListView::ColName)->text(), name);
        for (const QKeyCombination keys :
             {QKeyCombination(Qt::Key_Menu), QKeyCombination(Qt::ShiftModifier, Qt::Key_F10)}) {
            press(keys.key(), keys.keyboardModifiers());
            QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
            QVERIFY(
                QApplication::activePopupWidget()->findChild<QAction *>(QStringLiteral("printAgainAction")));
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
            QTRY_VERIFY(!QApplication::activePopupWidget());
        }

        qApp->removeEventFilter(&mouse);
        QCOMPARE(mouse.seen, 0);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    tst_KeyboardOnly t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_keyboardonly.moc"
