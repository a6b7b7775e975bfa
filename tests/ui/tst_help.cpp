// Help in the real main window, offscreen, against the sandbox: the help
// document fetched for the store's country at the first activation and
// opened by the interface language, the online help address, the about box.

#include "SandboxFixture.h"
#include "TestProgram.h"
#include "base/AppContext.h"
#include "base/BuildInfo.h"
#include "session/HelpDocuments.h"
#include "ui/AboutBox.h"
#include "base/Languages.h"
#include "ui/MainWindow.h"
#include "viewer/PdfView.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QToolButton>
#include <QtTest>

namespace {

// The same customer, store and country reach the program twice in start(), as start arguments and
// in the settings file, so both must come from these constants.
const QString Cid = QString::fromLatin1(SandboxFixture::CustomerId);
const QString Store = QString::fromLatin1(SandboxFixture::StoreCentrum);
const QString Country = QString::fromLatin1(SandboxFixture::Country);

} // namespace

// Each test that needs the program starts its own against the one sandbox, drives the window's
// actions and reads the result from the viewer, the data folder or the texts the scripted prompt
// recorded. The language is shared by the whole process, so it has to be put back between tests.
class tst_Help : public QObject
{
    Q_OBJECT

private:
    // Started once in initTestCase(). Every start() takes its deployment from here, so the sandbox
    // must be up before the first test.
    SandboxFixture m_sandbox;

    // Gives a program that has been created, activated and has gone idle, or null as soon as one
    // step fails. Callers therefore check the pointer before touching the form. The settings text
    // is appended as it stands, so each line in it needs its own line end.
    std::unique_ptr<TestProgram> start(const QString &settings = QString())
    {
        auto p = std::make_unique<TestProgram>(m_sandbox.deployment(), QStringList{Cid, Store});
        if (!p->writeSettings(Cid, Store, Country))
            return nullptr;
        // The extra lines must be in the file before create(), and leaving this block closes the
        // file, which flushes them to disk.
        if (!settings.isEmpty()) {
            QFile f(p->path(QStringLiteral("Lumivara_Store.ini")));
            if (!f.open(QIODevice::Append) || f.write(settings.toLatin1()) < 0)
                return nullptr;
        }
        if (!p->create())
            return nullptr;
        p->activate();
        // The first activation starts the fetch of the help document, so a test may look in the
        // Help folder only after the program is idle. An error shown on the way counts as a failed
        // start.
        if (!p->waitIdle() || p->ended() || !p->prompt.texts(QStringLiteral("error")).isEmpty())
            return nullptr;
        return p;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_sandbox.start(QStringLiteral("help")), qPrintable(m_sandbox.errorString()));
    }
    // Runs after failed tests too. supportBundle() compares Swedish texts and would break if an
    // earlier test left English in force.
    void cleanup() { Languages::switchTo(QStringLiteral("Swedish")); }

    // Fetched for the store's country; opened for the interface language:
    // an English interface asks for "0044" even in a Swedish store.
    void documentByLanguage()
    {
        auto p = start();
        QVERIFY(p);
        const QString help = p->path(QStringLiteral("Help"));
        // The whole list is compared, so a second document, such as one for 0044, would fail here
        // as well.
        QCOMPARE(QDir(help).entryList(QDir::Files), QStringList{QStringLiteral("lumivara_client_0046.pdf")});

        // Viewer and print button are put in a known empty state first. Otherwise a document
        // opened earlier could hide whether the help action did anything.
        p->form->viewer->load(QString());
        p->form->printButton->setEnabled(false);
        Languages::switchTo(QStringLiteral("English"));
        p->form->helpAction->trigger();
        QCOMPARE(p->form->viewer->pageCount(), 0); // no "0044" document here
        QVERIFY(!p->form->printButton->isEnabled());

        // Same program and same folder: the language alone decides that the action now finds its
        // document.
        Languages::switchTo(QStringLiteral("Swedish"));
        p->form->helpAction->trigger();
        QCOMPARE(QFileInfo(p->form->viewer->fileName()).fileName(),
                 QStringLiteral("lumivara_client_0046.pdf"));
        QVERIFY(p->form->viewer->pageCount() > 0);
        QVERIFY(p->form->printButton->isEnabled() && p->form->printAction->isEnabled());

        // The name is spelled with capitals here while the fetched one is all lower case, and the
        // action has to find both. QFile::copy() refuses to overwrite, so this also fails if a
        // 0044 file of that name had already arrived.
        QVERIFY(QFile::copy(m_sandbox.ftpRoot() + QStringLiteral("/client_help/Lumivara_Client_0044.pdf"),
                            help + QStringLiteral("/Lumivara_Client_0044.pdf")));
        // British English shares code 0044 with plain English.
        Languages::switchTo(QStringLiteral("English (United Kingdom)"));
        p->form->helpAction->trigger();
        QCOMPARE(QFileInfo(p->form->viewer->fileName()).fileName(),
                 QStringLiteral("Lumivara_Client_0044.pdf"));
    }

    // The columns menu and button hold the address each of the two ways should open. An empty one
    // means that nothing may open.
    void onlineAddress_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("button");
        const QString partner = QStringLiteral("https://partner.lumivara.example/");
        const QString product = QStringLiteral("https://www.lumivara.example/");
        // Without settings the two ways differ: the menu goes to the partner site, the button to
        // the product site.
        QTest::newRow("no settings: the fixed addresses") << QString() << "Swedish" << partner << product;
        QTest::newRow("path without file: the fixed addresses")
            << QStringLiteral("HelpUrlPath=https://help.example/client\r\n") << "Swedish" << partner
            << product;
        const QString both =
            QStringLiteral("HelpUrlPath=https://help.example/client\r\nHelpUrlFile=.html\r\n");
        QTest::newRow("both, Swedish") << both << "Swedish"
                                       << "https://help.example/client_0046.html"
                                       << "https://help.example/client_0046.html";
        QTest::newRow("both, English") << both << "English"
                                       << "https://help.example/client_0044.html"
                                       << "https://help.example/client_0044.html";
        // Both settings are present, so the fixed addresses do not step in for the refused one.
        QTest::newRow("not a web address: nothing opens")
            << QStringLiteral("HelpUrlPath=file:///etc/passwd\r\nHelpUrlFile=x\r\n") << "Swedish" << QString()
            << QString();
    }
    void onlineAddress()
    {
        QFETCH(QString, settings);
        QFETCH(QString, language);
        QFETCH(QString, menu);
        QFETCH(QString, button);
        auto p = start(settings);
        QVERIFY(p);
        // Switched after the start, so the address must follow the language in force when the user
        // asks, not the one at start.
        Languages::switchTo(language);
        p->form->onlineHelpAction->trigger();
        p->form->onlineHelpButton->click();
        QStringList expected;
        // A refused address leaves no entry at all in the prompt's list, so empty columns are left
        // out rather than expected as empty strings.
        for (const QString &a : {menu, button}) {
            if (!a.isEmpty())
                expected << a;
        }
        QCOMPARE(p->prompt.texts(QStringLiteral("url")), expected);
    }

    // Help -> "Skapa supportpaket": the archive in the data folder, said by
    // a message once written off the window's thread.
    void supportBundle()
    {
        auto p = start();
        QVERIFY(p);
        QCOMPARE(p->form->supportBundleAction->text(), QStringLiteral("Skapa supportpaket"));
        // Drops what the start may have shown, so the count below is of this action's messages
        // alone.
        p->prompt.shown.clear();
        p->form->supportBundleAction->trigger();
        // The archive is written on another thread. The macro keeps the event loop running while
        // it waits, which lets the finishing message through.
        QTRY_COMPARE(p->prompt.texts(QStringLiteral("message")).size(), 1);
        QVERIFY(p->prompt.texts(QStringLiteral("error")).isEmpty());
        const QString text = p->prompt.texts(QStringLiteral("message")).first();
        QVERIFY(text.startsWith(QStringLiteral("Supportpaketet är sparat:\n")));
        // Everything after the first line break is the path, in native separators:
        // "...sparat:\n/a/b.zip" gives "/a/b.zip".
        const QString file = QDir::fromNativeSeparators(text.section(QLatin1Char('\n'), 1));
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
        QVERIFY(file.endsWith(QLatin1String(".zip")));
        QVERIFY(p->form->supportBundleAction->isEnabled());
        QFile zip(file);
        QVERIFY(zip.open(QIODevice::ReadOnly));
        const QByteArray bytes = zip.readAll();
        // Zip files with entries begin with these two bytes.
        QVERIFY(bytes.startsWith("PK"));
        // The archive's own names are plain; the entries themselves are read
        // one by one in tst_status.
        QVERIFY(bytes.contains("status.json"));
        QVERIFY(bytes.contains("Lumivara_Store.ini"));
    }

    // Needs neither the sandbox nor a running program: a bare context with the product address is
    // enough for the box.
    void aboutBox()
    {
        AppContext ctx;
        ctx.deploy.productUrl = QStringLiteral("https://www.lumivara.example/");
        AboutBox box(ctx);
        QCOMPARE(box.windowTitle(), QStringLiteral("About"));
        QCOMPARE(box.font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(box.nameLabel->text(), QStringLiteral("Lumivara Publish Client"));
        QVERIFY(box.versionLabel->text().contains(BuildInfo::version()));
        // Every string contains the empty one, so the check above would pass for a missing version
        // without this line.
        QVERIFY(!BuildInfo::version().isEmpty());
        QVERIFY(box.addressLabel->text().contains(ctx.deploy.productUrl));
    }
};

QTEST_MAIN(tst_Help)
#include "tst_help.moc"
