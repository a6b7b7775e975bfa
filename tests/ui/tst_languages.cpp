// The interface language in the real main window, offscreen, against the
// harness database: the language menu, the choice remembered for the user
// from one run to the next, and the language a locale gets.

#include "TestDatabase.h"
#include "TestFiles.h"
#include "TestProgram.h"
#include "base/Languages.h"
#include "ui/MainWindow.h"
#include "ui/SettingsOverview.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char kFixture[] = R"SQL(
-- @database customer
INSERT INTO Lumivara_Cid (Cid, CWpID, cWpUser) VALUES ('11111-22222-33333', '7', 'Demo Kedjan');
-- @database store
INSERT INTO Lumivara_Store (Scid, Sstore, Sname, Scountry, Sactive, Scity, Smail, Spassword, Ssort1, Ssort2) VALUES
 ('11111-22222-33333', 'S1', 'Butik Ett', 'SE', 1, 'Lund', 's1@example.net', NULL, 'A', 'B');
)SQL";

QStringList entries(const QMenu *menu)
{
    QStringList out;
    for (const QAction *a : menu->actions())
        out << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString());
    return out;
}

} // namespace

class tst_Languages : public QObject
{
    Q_OBJECT

private:
    TestDatabase m_tdb;

    std::unique_ptr<TestProgram> start(bool menu)
    {
        auto p = std::make_unique<TestProgram>(m_tdb.deployment());
        if (!TestFiles::write(
                p->path(QStringLiteral("Lumivara_Store.ini")),
                QStringLiteral("[main]\r\nCid=11111-22222-33333\r\nStoreId=S1\r\nMenuLang=%1\r\n")
                    .arg(menu ? QStringLiteral("True") : QStringLiteral("False"))
                    .toLatin1()))
            return nullptr;
        if (!p->create())
            return nullptr;
        return p;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_tdb.create(QStringLiteral("languages")), qPrintable(m_tdb.errorString()));
        QVERIFY2(m_tdb.loadScript(QString::fromUtf8(kFixture)), qPrintable(m_tdb.errorString()));
    }
    void cleanup() { Languages::switchTo(QStringLiteral("Swedish")); }

    // With the menu on: the three languages by English name, the current one
    // checked; a choice switches at once and is in force at the next start.
    void menuChoiceRemembered()
    {
        auto first = start(true);
        QVERIFY(first);
        QMenu *menu = first->form->languagesMenu;
        QCOMPARE(entries(menu), (QStringList{QStringLiteral("Swedish *"), QStringLiteral("English"),
                                             QStringLiteral("English (United Kingdom)")}));
        menu->actions().at(2)->trigger();
        QCOMPARE(Languages::current(), QStringLiteral("English (United Kingdom)"));
        QCOMPARE(first->form->windowTitle(), QStringLiteral("Lumivara"));
        first.reset();
        Languages::switchTo(QStringLiteral("Swedish")); // as a new process starts

        auto second = start(true);
        QVERIFY(second);
        QCOMPARE(Languages::current(), QStringLiteral("English (United Kingdom)"));
        QCOMPARE(entries(second->form->languagesMenu),
                 (QStringList{QStringLiteral("Swedish"), QStringLiteral("English"),
                              QStringLiteral("English (United Kingdom) *")}));

        // The settings overview saving the switch on fills the menu afresh, once.
        emit second->form->settingsOverview->languageMenuRequested();
        QCOMPARE(second->form->languagesMenu->actions().size(), 3);
    }

    // With the menu off, the system's language rules (Swedish here) and the
    // menu stays empty.
    void noMenuFollowsSystem()
    {
        Languages::switchTo(QStringLiteral("English"), true);
        auto p = start(false);
        QVERIFY(p);
        QCOMPARE(Languages::current(), Languages::forLocale(QLocale::system()));
        QVERIFY(p->form->languagesMenu->actions().isEmpty());
    }

    // Qt's own buttons speak the interface language and follow a switch,
    // back to Swedish too.
    void qtButtonsFollowLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("Swedish") << "Swedish"
                                 << QStringList{QStringLiteral("&Ja"), QStringLiteral("&Nej"),
                                                QStringLiteral("Avbryt")};
        QTest::newRow("English") << "English"
                                 << QStringList{QStringLiteral("&Yes"), QStringLiteral("&No"),
                                                QStringLiteral("Cancel")};
        QTest::newRow("British") << "English (United Kingdom)"
                                 << QStringList{QStringLiteral("&Yes"), QStringLiteral("&No"),
                                                QStringLiteral("Cancel")};
    }
    void qtButtonsFollowLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, texts);
        QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No |
                             QDialogButtonBox::Cancel);
        // From the other side, so the row's language is a real switch.
        QVERIFY(Languages::switchTo(language == QLatin1String("Swedish")
                                        ? QStringLiteral("English")
                                        : QStringLiteral("Swedish")));
        QVERIFY(Languages::switchTo(language));
        QCOMPARE((QStringList{box.button(QDialogButtonBox::Yes)->text(),
                              box.button(QDialogButtonBox::No)->text(),
                              box.button(QDialogButtonBox::Cancel)->text()}),
                 texts);
    }

    void forLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("language");
        QTest::newRow("sv_SE") << QLocale(QLocale::Swedish, QLocale::Sweden) << "Swedish";
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "English";
        QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom)
                               << "English (United Kingdom)";
        QTest::newRow("nb_NO: no translation")
            << QLocale(QLocale::NorwegianBokmal, QLocale::Norway) << "Swedish";
    }
    void forLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, language);
        QCOMPARE(Languages::forLocale(locale), language);
    }
};

int main(int argc, char *argv[])
{
    // The remembered language lives in the user's settings: a folder of the test's own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("LC_ALL", "sv_SE.UTF-8");
    QApplication app(argc, argv);
    tst_Languages t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_languages.moc"
