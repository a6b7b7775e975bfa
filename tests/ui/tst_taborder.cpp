// The Tab key in every window and dialog of the real program, offscreen:
// the round it makes, control by control, in reading order, and back to
// the first, never stopping on a hidden or disabled control and never
// caught in a part of the window.

#include "TestDatabase.h"
#include "TestPdf.h"
#include "TestProgram.h"
#include "ui/AddTrackDialog.h"
#include "ui/DescriptionWindow.h"
#include "ui/InstallDialog.h"
#include "ui/MainWindow.h"
#include "ui/RemoveTrackDialog.h"
#include "ui/SettingsOverview.h"
#include "viewer/PdfView.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

namespace {

// Rows for two databases, each part headed by its "-- @database" line. The customer id and store
// S1 are the same two values initTestCase hands to TestProgram, so change them together.
const char kFixture[] = R"SQL(
-- @database customer
INSERT INTO Lumivara_Cid (Cid, CWpID, cWpUser) VALUES ('11111-22222-33333', '7', 'Demo Kedjan');
-- @database store
INSERT INTO Lumivara_Store (Scid, Sstore, Sname, Scountry, Sactive, Scity, Smail, Spassword, Ssort1, Ssort2) VALUES
 ('11111-22222-33333', 'S1', 'Butik Ett', 'SE', 1, 'Lund', 's1@example.net', NULL, 'A', 'B');
)SQL";

QString describe(const QWidget *w)
{
    if (!w)
        return QStringLiteral("<none>");
    QString s =
        w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (!w->isVisible())
        s += QStringLiteral("[hidden]");
    if (!w->isEnabled())
        s += QStringLiteral("[disabled]");
    return s;
}

} // namespace

// One program instance, made in initTestCase, serves all rows of tabRound. Each row names a window
// by its object name and lists the stops expected there; the main window stays open from row to
// row, while a dialog is hidden again at the end of its row.
class tst_TabOrder : public QObject
{
    Q_OBJECT

    TestDatabase m_tdb;
    std::unique_ptr<TestProgram> m_p;
    QTemporaryDir m_dir;

    MainWindow *form() const { return m_p->form.get(); }
    // An unknown name gives nullptr, which tabRound reports as a failure before it touches the
    // window.
    QWidget *window(const QString &name) const
    {
        if (name == QLatin1String("Form1"))
            return form();
        for (QWidget *w :
             QList<QWidget *>{form()->installDialog, form()->settingsOverview, form()->addTrackDialog,
                              form()->removeTrackDialog, form()->descriptionWindow}) {
            if (w->objectName() == name)
                return w;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_tdb.create(QStringLiteral("taborder")), qPrintable(m_tdb.errorString()));
        QVERIFY2(m_tdb.loadScript(QString::fromUtf8(kFixture)), qPrintable(m_tdb.errorString()));
        m_p = std::make_unique<TestProgram>(
            m_tdb.deployment(), QStringList{QStringLiteral("11111-22222-33333"), QStringLiteral("S1")});
        QVERIFY(m_p->create());
        m_p->activate();
        QVERIFY(form()->firstActivationDone());
        const QString doc = m_dir.filePath(QStringLiteral("Sample_12.pdf"));
        QVERIFY(TestPdf::write(doc, TestPdf::standardPages()));
        QVERIFY(form()->viewer->load(doc));
        // The hit list beside the viewer shows while the field holds words.
        QTest::keyClicks(form()->searchField, QStringLiteral("abc"));
        // Shows that the typed words arrived; the main window's row counts on them, since its
        // round ends in searchHits.
        QVERIFY(form()->searchButton->isEnabled());
    }
    void cleanupTestCase()
    {
        // cleanupTestCase runs even when initTestCase failed early, and then there is no program
        // to wait for. Otherwise pending work ends before the program is destroyed, and that
        // happens while the database and the folder with the PDF still exist.
        if (m_p)
            QVERIFY(m_p->waitIdle());
        m_p.reset();
    }

    void tabRound_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("round"); // from the control the window opens on
        QTest::newRow("main window") << "Form1"
                                     << QStringList{"SpeedButton1",   "SpeedButton4",     "edFind",
                                                    "edPage",         "edPrintPages",     "ComboBox1",
                                                    "SpeedButton3",   "TabSet1",          "StringGrid1",
                                                    "timelineScroll", "thumbnailsButton", "zoomBox",
                                                    "pageView",       "searchScope",      "searchHits"};
        QTest::newRow("installation dialog")
            << "Form2" << QStringList{"edCId", "edPassw", "edStoreId", "Button3", "SpeedButton3"};
        QTest::newRow("settings overview") << "OptDlg" << QStringList{"CheckBox3", "SpeedButton2"};
        QTest::newRow("add track") << "AddTrack" << QStringList{"edCId", "edPassw", "edStoreId", "sbAbort"};
        QTest::newRow("remove track") << "DeleteTrack" << QStringList{"cbTrack", "SpeedButton2"};
        // A round of one: Tab and Shift+Tab must each leave the focus on Memo1.
        QTest::newRow("description") << "AddMemo" << QStringList{"Memo1"};
    }
    void tabRound()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, round);
        // The local variable window hides the method of that name, hence this->.
        QWidget *top = this->window(window);
        QVERIFY(top);
        top->show();
        top->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), top);
        if (auto *remove = qobject_cast<RemoveTrackDialog *>(top)) // its list comes from the server first
            QTRY_VERIFY(remove->closeButton->isEnabled());
        // The main window may have its focus anywhere by now, so the round is started by hand; the
        // next check demands that this button is the first name in the row.
        if (top == form())
            form()->fetchButton->setFocus(Qt::TabFocusReason);
        // A dialog opens where the work starts.
        QTRY_COMPARE(describe(QApplication::focusWidget()), round.first());

        QStringList seen{describe(QApplication::focusWidget())};
        // As many presses as controls, plus the starting entry, give one name more than the round.
        // For cbTrack, SpeedButton2 that is cbTrack, SpeedButton2, cbTrack. The focused widget is
        // asked for anew at each press, so the key goes where a user's would.
        for (int i = 0; i < round.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << describe(QApplication::focusWidget());
        }
        QCOMPARE(seen, round + QStringList{round.first()});
        // And back by Shift+Tab, the same controls the other way round.
        QStringList back{describe(QApplication::focusWidget())};
        for (int i = 0; i < round.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
            back << describe(QApplication::focusWidget());
        }
        // The way back starts on the first control, where the forward round ended, and the
        // reversed list ends on it again. Three controls A, B, C give A, C, B, A.
        QStringList reversed{round.first()};
        for (auto it = round.crbegin(); it != round.crend(); ++it)
            reversed << *it;
        QCOMPARE(back, reversed);
        if (top != form())
            top->hide();
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Without this, closing the last visible window would make the application quit.
    app.setQuitOnLastWindowClosed(false);
    // Made after the application object and so destroyed before it, as widgets need a living
    // QApplication.
    tst_TabOrder t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_taborder.moc"
