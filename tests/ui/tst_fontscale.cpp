// The system's font scale in the real windows, offscreen: with the desktop's
// font half as large again, every window's texts grow with it and no label,
// button, field, tab or list row is given less room than its text needs.

#include "TestDatabase.h"
#include "TestProgram.h"
#include "ui/AddTrackDialog.h"
#include "ui/DescriptionWindow.h"
#include "ui/InstallDialog.h"
#include "ui/MainWindow.h"
#include "ui/RemoveTrackDialog.h"
#include "ui/SettingsOverview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTableWidget>
#include <QTextBrowser>
#include <QtTest>

namespace {

// The customer id and the store S1 are also the arguments initTestCase starts the program with;
// change them together.
const char kFixture[] = R"SQL(
-- @database customer
INSERT INTO Lumivara_Cid (Cid, CWpID, cWpUser) VALUES ('11111-22222-33333', '7', 'Demo Kedjan');
-- @database store
INSERT INTO Lumivara_Store (Scid, Sstore, Sname, Scountry, Sactive, Scity, Smail, Spassword, Ssort1, Ssort2) VALUES
 ('11111-22222-33333', 'S1', 'Butik Ett', 'SE', 1, 'Lund', 's1@example.net', NULL, 'A', 'B');
)SQL";

double designedPoints = 0; // the application's font before it was enlarged

// The controls of top that have less room than their text needs.
QStringList cutControls(QWidget *top)
{
    QStringList cut;
    const QList<QWidget *> all = top->findChildren<QWidget *>();
    for (QWidget *w : all) {
        // The search also goes down into dialogs that are children of top; those are windows of
        // their own and are measured in their own row. Hidden controls may not have been laid out
        // yet.
        if (!w->isVisible() || w->window() != top)
            continue;
        const bool text = qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w) ||
                          qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w);
        // An editable combo box's field is sized by the box, which is checked.
        if (!text || qobject_cast<QComboBox *>(w->parentWidget()))
            continue;
        // A label that is empty or shows a picture has no text to cut.
        if (auto *l = qobject_cast<QLabel *>(w); l && (l->text().isEmpty() || !l->pixmap().isNull()))
            continue;
        // The hint follows the control's current font and text, so it grows with the enlarged font
        // while a fixed size would not.
        const QSize need = w->minimumSizeHint();
        const bool wraps = qobject_cast<QLabel *>(w) && static_cast<QLabel *>(w)->wordWrap();
        // A wrapping label may be narrower than its hint, as its text breaks into more lines; only
        // its height counts. Any other control 80x18 that needs 95x18 is listed as "name 80x18 <
        // 95x18".
        if (w->height() < need.height() || (!wraps && w->width() < need.width()))
            cut << QStringLiteral("%1 %2x%3 < %4x%5")
                       .arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                      : w->objectName())
                       .arg(w->width())
                       .arg(w->height())
                       .arg(need.width())
                       .arg(need.height());
    }
    return cut;
}

} // namespace

class tst_FontScale : public QObject
{
    Q_OBJECT

    TestDatabase m_tdb;
    // Made in initTestCase, as it needs the deployment of a database already created. Declared
    // after m_tdb, so it is destroyed before it.
    std::unique_ptr<TestProgram> m_p;

    MainWindow *form() const { return m_p->form.get(); }

private slots:
    void initTestCase()
    {
        // The database and its rows must be there before the program starts on them. A failure
        // here keeps the other tests from running, so they can count on form().
        QVERIFY2(m_tdb.create(QStringLiteral("fontscale")), qPrintable(m_tdb.errorString()));
        QVERIFY2(m_tdb.loadScript(QString::fromUtf8(kFixture)), qPrintable(m_tdb.errorString()));
        m_p = std::make_unique<TestProgram>(
            m_tdb.deployment(), QStringList{QStringLiteral("11111-22222-33333"), QStringLiteral("S1")});
        QVERIFY(m_p->create());
        m_p->activate();
        QVERIFY(form()->firstActivationDone());
    }
    void cleanupTestCase()
    {
        // Still null when initTestCase failed early. Pending work must end before the program is
        // destroyed.
        if (m_p)
            QVERIFY(m_p->waitIdle());
        m_p.reset();
    }

    void nothingCut_data()
    {
        QTest::addColumn<QString>("window");
        // The second value is the window's object name, which nothingCut looks for; a name that
        // matches none fails the row.
        QTest::newRow("main window") << "Form1";
        QTest::newRow("installation dialog") << "Form2";
        QTest::newRow("settings overview") << "OptDlg";
        QTest::newRow("add track") << "AddTrack";
        QTest::newRow("remove track") << "DeleteTrack";
        QTest::newRow("description") << "AddMemo";
    }
    void nothingCut()
    {
        QFETCH(QString, window);
        QWidget *top = nullptr;
        for (QWidget *w :
             QList<QWidget *>{form(), form()->installDialog, form()->settingsOverview, form()->addTrackDialog,
                              form()->removeTrackDialog, form()->descriptionWindow}) {
            if (w->objectName() == window)
                top = w;
        }
        QVERIFY(top);
        top->show();
        // Controls count as visible, and have their final sizes, only once the window is shown;
        // measured earlier, they would be skipped and the row would pass for nothing.
        QVERIFY(QTest::qWaitForWindowExposed(top));
        const QStringList cut = cutControls(top);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        // The main window stays open for the rows and tests that follow.
        if (top != form())
            top->hide();
    }

    // The texts the program sizes itself grow with the system's font.
    void designedSizesGrow()
    {
        // 9 * 1.5 is 13.5 points; the 0.01 allows for rounding.
        QVERIFY(form()->font().pointSizeF() >= 9 * 1.5 - 0.01);
        QTabBar *tabs = form()->statusTabs;
        QVERIFY(tabs->count() == 3);
        for (int i = 0; i < tabs->count(); ++i) {
            const QRect r = tabs->tabRect(i);
            // The tab must fit in its bar and be taller than its text: text 22, tab 28 and bar 28
            // pass, but a tab of 22 fails.
            QVERIFY2(r.height() <= tabs->height() && tabs->fontMetrics().height() < r.height(),
                     qPrintable(QStringLiteral("tab %1: %2 high in a bar of %3, text %4")
                                    .arg(i)
                                    .arg(r.height())
                                    .arg(tabs->height())
                                    .arg(tabs->fontMetrics().height())));
        }
        QTableWidget *grid = form()->publicationGrid;
        QVERIFY(grid->verticalHeader()->defaultSectionSize() > grid->fontMetrics().height());
        QTextBrowser *text = form()->descriptionWindow->findChild<QTextBrowser *>(QStringLiteral("Memo1"));
        QVERIFY(text);
        // 16 * 1.5 is 24 pixels, less one for rounding. A font sized in points reports -1 here and
        // fails.
        QVERIFY(text->font().pixelSize() >= 16 * 1.5 - 1);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    // The desktop's font half as large again, before any window is made.
    QFont f = QApplication::font();
    designedPoints = f.pointSizeF();
    // A fixed 13.5 points, not a multiple of the platform's own font, so the limits in
    // designedSizesGrow hold on any desktop.
    f.setPointSizeF(9 * 1.5);
    QApplication::setFont(f);
    tst_FontScale t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_fontscale.moc"
