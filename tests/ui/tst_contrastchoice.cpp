// The View menu's contrast choice: which scheme the viewer gets for each
// choice and desktop palette, that the choice is kept for the user, and that
// following the desktop follows a palette changed while the program runs.

#include "ui/ContrastChoice.h"
#include "viewer/PdfView.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSettings>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QPalette paletteOf(bool highContrast)
{
    QPalette p = QApplication::style()->standardPalette();
    if (highContrast) {
        p.setColor(QPalette::Window, Qt::black);
        p.setColor(QPalette::WindowText, Qt::white);
    }
    return p;
}

} // namespace

class tst_ContrastChoice : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

private slots:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    }
    void cleanup() { QApplication::setPalette(paletteOf(false)); }

    void schemeForChoice_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("systemHigh");
        QTest::addColumn<bool>("high");
        QTest::newRow("system, light desktop") << int(ContrastChoice::Mode::FollowSystem) << false << false;
        QTest::newRow("system, high-contrast desktop")
            << int(ContrastChoice::Mode::FollowSystem) << true << true;
        QTest::newRow("normal, high-contrast desktop") << int(ContrastChoice::Mode::Normal) << true << false;
        QTest::newRow("high, light desktop") << int(ContrastChoice::Mode::High) << false << true;
    }
    void schemeForChoice()
    {
        QFETCH(int, mode);
        QFETCH(bool, systemHigh);
        QFETCH(bool, high);
        QApplication::setPalette(paletteOf(systemHigh));
        {
            PdfView viewer;
            QMenu menu;
            ContrastChoice choice(&viewer, &menu);
            choice.action(ContrastChoice::Mode(mode))->trigger();
            QCOMPARE(viewer.highContrast(), high);
            QVERIFY(choice.action(ContrastChoice::Mode(mode))->isChecked());
        }
        // Kept for the user: a new window starts with it.
        QCOMPARE(int(ContrastChoice::savedMode()), mode);
        PdfView viewer;
        QMenu menu;
        ContrastChoice again(&viewer, &menu);
        QCOMPARE(int(again.mode()), mode);
        QCOMPARE(viewer.highContrast(), high);
        QVERIFY(again.action(ContrastChoice::Mode(mode))->isChecked());
    }

    // The desktop switched to a high-contrast theme and back, while shown.
    void followsPaletteChange()
    {
        PdfView viewer;
        QMenu menu;
        ContrastChoice choice(&viewer, &menu);
        choice.setMode(ContrastChoice::Mode::FollowSystem);
        QVERIFY(!viewer.highContrast());
        QApplication::setPalette(paletteOf(true));
        QTRY_VERIFY(viewer.highContrast());
        QApplication::setPalette(paletteOf(false));
        QTRY_VERIFY(!viewer.highContrast());
        // A fixed choice is not overruled by the desktop.
        choice.setMode(ContrastChoice::Mode::Normal);
        QApplication::setPalette(paletteOf(true));
        QVERIFY(!viewer.highContrast());
    }
};

QTEST_MAIN(tst_ContrastChoice)
#include "tst_contrastchoice.moc"
