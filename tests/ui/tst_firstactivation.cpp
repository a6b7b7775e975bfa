// The real main window's first activation, offscreen, against the harness database.

#include "ScriptedPrompt.h"
#include "TestDatabase.h"
#include "TestProgram.h"
#include "base/AppContext.h"
#include "base/Clock.h"
#include "base/HandlerGuard.h"
#include "session/SignIn.h"
#include "ui/FetchController.h"
#include "ui/InstallDialog.h"
#include "ui/MainWindow.h"
#include "ui/RemoveTrackDialog.h"
#include "ui/SettingsOverview.h"
#include "ui/AddTrackDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

// Each store drives one path: S1 is active without a password, S2 needs kod42, and S3 is inactive
// although it has a password. The country of S1 carries a trailing blank, 'SE ', while the
// expected publication path contains /SE/, so the blank must be gone by then. Change a row here
// and the texts and counts expected below change with it.
const char kFixture[] = R"SQL(
-- @database customer
INSERT INTO Lumivara_Cid (Cid, CWpID, cWpUser) VALUES ('11111-22222-33333', '7', 'Demo Kedjan');
-- @database webshop
INSERT INTO wp_usermeta (user_id, meta_key, meta_value) VALUES ('7', 'billing_lmv_client', 'hemligt');
-- @database store
INSERT INTO Lumivara_Store (Scid, Sstore, Sname, Scountry, Sactive, Scity, Smail, Spassword, Ssort1, Ssort2) VALUES
 ('11111-22222-33333', 'S1', 'Butik Ett', 'SE ', 1, 'Lund', 's1@example.net', NULL, 'A', 'B'),
 ('11111-22222-33333', 'S2', 'Butik Två', 'SE', 1, 'Malmö', 's2@example.net', 'kod42', 'A', 'B'),
 ('11111-22222-33333', 'S3', 'Butik Tre', 'SE', 0, 'Ystad', 's3@example.net', 'kod43', 'A', 'B');
INSERT INTO Lumivara_SortName (Sort_CID, Sort_IDNo, Sort_Name, Sort_Country) VALUES
 ('11111-22222-33333', '1', 'Region', 'SE'), ('11111-22222-33333', '2', 'Storlek', 'SE');
INSERT INTO Lumivara_AddSort (AddSort_CID, AddSort_SortName) VALUES
 ('11111-22222-33333', 'Affisch'), ('11111-22222-33333', 'Folder');
)SQL";

} // namespace

// Each test builds its own Program on the shared database, usually calls create() and then
// activate(), and reads the outcome from the form, the context's state and the recorded prompts.
// Where a modal dialog may open, a callback is queued before activate(), because that call does
// not return until the dialog is closed. The two tests of a failing start call create() on the
// form itself to get at the error text.
class tst_FirstActivation : public QObject
{
    Q_OBJECT

private:
    // Filled once and not reset between tests, so a row added by one test is there for those that
    // run after it; namesArePlainText() leaves store S4 behind.
    TestDatabase m_tdb;

    struct Program : TestProgram
    {
        using TestProgram::TestProgram;
        bool folderExists(const QString &name) const { return QDir(home.path()).exists(name); }
    };

private Q_SLOTS:
    // A failure here keeps Qt Test from running any of the test functions, which would be
    // meaningless without the fixture rows.
    void initTestCase()
    {
        QVERIFY2(m_tdb.create(QStringLiteral("firstactivation")), qPrintable(m_tdb.errorString()));
        QVERIFY2(m_tdb.loadScript(QString::fromUtf8(kFixture)), qPrintable(m_tdb.errorString()));
    }

    // No settings file and no arguments: the installation dialog comes first,
    // before any folder is made.
    void noSettingsShowsInstallationDialog()
    {
        Program p(m_tdb.deployment(), {});
        QVERIFY(p.create());
        // Both flags start at the failing value, so the test cannot pass when the callback never
        // runs.
        bool sawDialog = false;
        bool folderBeforeDialog = true;
        // Queued now, the callback runs once events are processed, which is inside the dialog's
        // own event loop while activate() is still waiting. Looking at the folders from there
        // shows their state before the user has answered.
        QTimer::singleShot(0, p.form.get(), [&] {
            QWidget *modal = QApplication::activeModalWidget();
            sawDialog = modal && modal->objectName() == QLatin1String("Form2");
            folderBeforeDialog = !QDir(p.home.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
            // If the button is not found the dialog is closed instead; left open, it would keep
            // activate() from returning and hang the test.
            if (auto *abort =
                    modal ? modal->findChild<QAbstractButton *>(QStringLiteral("Button3")) : nullptr)
                abort->click();
            else if (modal)
                modal->close();
        });
        p.activate();
        QVERIFY(sawDialog);
        QVERIFY(!folderBeforeDialog);
        QCOMPARE(p.form->installDialog->windowTitle(), QStringLiteral("Inställningar"));
        // Aborted: the program ends without folders.
        QVERIFY(p.ended());
        QVERIFY(!p.folderExists(QStringLiteral("reg_")));
        QVERIFY(QDir(p.home.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }

    // Two arguments: no dialog, the store is verified, folders made, the
    // settings file untouched.
    void twoArgumentsSkipDialog()
    {
        Program p(m_tdb.deployment(), {QStringLiteral("11111-22222-33333"), QStringLiteral("S1")});
        QVERIFY(p.create());
        bool sawModal = false;
        // No dialog is expected. Should one open all the same, closing it turns a hang into a
        // failed check of sawModal.
        QTimer::singleShot(0, p.form.get(), [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                sawModal = true;
                modal->close();
            }
        });
        p.activate();
        QVERIFY(!sawModal);
        QVERIFY(!p.ended());
        QVERIFY(p.form->firstActivationDone());
        QVERIFY(p.folderExists(QStringLiteral("reg_11111-22222-33333")));
        QVERIFY(p.folderExists(QStringLiteral("pdf_11111-22222-33333")));
        QVERIFY(!QFile::exists(p.home.filePath(QStringLiteral("Lumivara_Store.ini"))));
        QCOMPARE(p.ctx.state.storeName, QStringLiteral("Butik Ett"));
        QCOMPARE(p.ctx.state.defaultCustomerId, QStringLiteral("11111-22222-33333"));
        QCOMPARE(p.ctx.state.defaultStoreId, QStringLiteral("S1"));
        // No settings file: the verified store's folder serves this run.
        QCOMPARE(p.ctx.state.publicationPath, QStringLiteral("/11111-22222-33333/SE/"));
        // Region is the fixture's sort name number 1 for this customer and country. The filter's
        // two entries are the two Lumivara_AddSort rows, with Affisch selected.
        QCOMPARE(p.ctx.state.sortName1, QStringLiteral("Region"));
        QCOMPARE(p.form->kindFilter->count(), 2);
        QCOMPARE(p.form->kindFilter->currentText(), QStringLiteral("Affisch"));
        QVERIFY(p.form->fetchButton->isEnabled());
        QCOMPARE(p.form->statusText->text(), QStringLiteral("Butiksid OK!"));
        // S1 has a NULL password, so signing in must not ask for one.
        QVERIFY(p.prompt.shown.isEmpty());
    }

    // A computer clock ten minutes ahead of the database server's: the
    // first activation ends with the warning in the status line (where it
    // stays until the next status) and a line in the activity log.
    void clockAheadWarned()
    {
        Program p(m_tdb.deployment(), {QStringLiteral("11111-22222-33333"), QStringLiteral("S1")});
        // The offset is added to this machine's time but the program compares with the database
        // server's, so the expected ten minutes require those two clocks to agree.
        FixedClock clock(QDateTime::currentDateTime().addSecs(10 * 60));
        p.ctx.clock = &clock;
        QVERIFY(p.create());
        p.activate();
        // Pending work has to finish before the status line is read, or the warning might not be
        // there yet.
        QVERIFY(p.waitIdle());
        QVERIFY(p.form->firstActivationDone());
        QCOMPARE(p.form->statusText->text(), SignIn::clockWarningText(10 * 60));
        // The comparison above takes its text from the program, so it would follow a change of
        // wording; this one pins the Swedish words and the conversion of 600 seconds to 10
        // minutes.
        QVERIFY(p.form->statusText->text().startsWith(
            QStringLiteral("Varning: datorns klocka skiljer sig 10 minuter")));
        QVERIFY(!p.ctx.activityLog.lines()
                     .filter(QStringLiteral("Clock check: this computer's clock is"))
                     .isEmpty());
        QVERIFY(p.prompt.shown.isEmpty());
    }

    // A fetch interval longer than one wait of a timer can hold (40000
    // minutes) still ticks: in two equal steps, the second one fetching.
    void longFetchIntervalTicks()
    {
        Program p(m_tdb.deployment(), {QStringLiteral("11111-22222-33333"), QStringLiteral("S1")});
        QVERIFY(p.create());
        // 2,400,000,000 ms is more than a signed 32-bit int holds (2,147,483,647) but fits an
        // unsigned one, hence the u suffixes. It is set before activate(), which starts the timer.
        p.ctx.state.fetchIntervalMs = 40000u * 60000u;
        p.activate();
        QTimer *timer = p.form->fetchTimer;
        QVERIFY(timer->isActive());
        FetchController *fetch = p.form->fetchController();
        // The first tick comes at the store's own point of the interval, at
        // most a tenth of it later.
        QVERIFY(fetch->scheduledDelayMs() > 0 && fetch->scheduledDelayMs() <= qint64(44000) * 60000);
        // A whole interval's wait.
        fetch->scheduleIn(qint64(40000) * 60000);
        // Each step is 1,200,000,000 ms, which fits the timer's int. The products are computed in
        // qint64 because they would overflow an int.
        QCOMPARE(qint64(timer->interval()) * 2, qint64(40000) * 60000);
        // Emits the signal by name instead of waiting almost 14 days. The call is direct within
        // this thread, so running() can be checked right after it. The first tick only uses up
        // half of the wait.
        QMetaObject::invokeMethod(timer, "timeout");
        QVERIFY(!fetch->running());
        QMetaObject::invokeMethod(timer, "timeout");
        QVERIFY(fetch->running());
        // Lets the fetch just started finish before the Program is destroyed.
        QVERIFY(p.waitIdle());
    }

    // The tool bar from the left: fetch, print, search button, search field,
    // "Sida", page field, page count; the search field 118 pixels wide, the
    // page field 26 unless a three-digit page would be cut off.
    void toolbarOrderAndWidths()
    {
        Program p(m_tdb.deployment(), {QStringLiteral("11111-22222-33333"), QStringLiteral("S1")});
        QVERIFY(p.create());
        p.activate();
        MainWindow &w = *p.form;
        const QList<QWidget *> order = {w.fetchButton, w.printButton, w.searchButton,  w.searchField,
                                        w.pageCaption, w.pageField,   w.pageCountLabel};
        // Left edges are compared in the tool bar's coordinates, so the check holds even for
        // widgets nested in different parents. Despite their names, left and right are both left
        // edges, of the earlier and the later widget.
        for (int i = 1; i < order.size(); ++i) {
            const int left = order.at(i - 1)->mapTo(w.toolBar, QPoint(0, 0)).x();
            const int right = order.at(i)->mapTo(w.toolBar, QPoint(0, 0)).x();
            QVERIFY2(left < right, qPrintable(order.at(i)->objectName()));
        }
        QCOMPARE(w.pageCaption->text(), QStringLiteral("Sida"));
        QCOMPARE(w.searchField->width(), 118);
        QVERIFY(w.pageField->width() >= 26);
        // A wider field may exceed 26 by less than one digit plus 12 pixels: with a digit 8 pixels
        // wide, anything below 46 passes. The digit's width depends on the font in use.
        QVERIFY(w.pageField->width() == 26 ||
                w.pageField->width() <
                    26 + w.pageField->fontMetrics().horizontalAdvance(QStringLiteral("0")) + 12);
        qInfo("page field: %d px", w.pageField->width());
    }

    // A store id that is present but empty must count the same as one that is absent: both rows
    // lead to the installation dialog.
    void singleArgumentIgnored_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("one") << QStringList{QStringLiteral("11111-22222-33333")};
        QTest::newRow("second empty") << QStringList{QStringLiteral("11111-22222-33333"), QString()};
    }
    void singleArgumentIgnored()
    {
        QFETCH(QStringList, args);
        Program p(m_tdb.deployment(), args);
        QVERIFY(p.create());
        bool sawDialog = false;
        QTimer::singleShot(0, p.form.get(), [&] {
            // Whatever modal is open gets closed so that activate() returns, but only Form2 counts
            // as the expected dialog.
            if (QWidget *modal = QApplication::activeModalWidget()) {
                sawDialog = modal->objectName() == QLatin1String("Form2");
                modal->close();
            }
        });
        p.activate();
        QVERIFY(sawDialog);
    }

    // S3 has a password too, so this also fixes the order of the checks: activity comes before the
    // password. The message box names the store id, the status line does not.
    void inactiveStoreEndsProgram()
    {
        Program p(m_tdb.deployment(), {QStringLiteral("11111-22222-33333"), QStringLiteral("S3")});
        QVERIFY(p.create());
        p.activate();
        QVERIFY(p.ended());
        QCOMPARE(p.prompt.texts(QStringLiteral("message")),
                 QStringList{QStringLiteral("ButiksID ej aktiverat. (S3)")});
        QVERIFY(p.prompt.texts(QStringLiteral("input")).isEmpty()); // never asks a password
        QCOMPARE(p.form->statusText->text(), QStringLiteral("ButiksID ej aktiverat."));
        QVERIFY(!p.form->firstActivationDone());
    }

    // The null QString stands for a cancelled prompt, as opposed to an answer that was typed.
    void storePassword_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ends");
        QTest::newRow("right") << QStringLiteral("kod42") << false;
        QTest::newRow("wrong") << QStringLiteral("kod41") << true;
        QTest::newRow("cancelled") << QString() << true;
    }
    void storePassword()
    {
        QFETCH(QString, answer);
        QFETCH(bool, ends);
        Program p(m_tdb.deployment(), {QStringLiteral("11111-22222-33333"), QStringLiteral("S2")});
        QVERIFY(p.create());
        // Has to be queued before activate(), since the password is asked for during that call.
        p.prompt.inputAnswers.enqueue(answer);
        p.activate();
        // The list has exactly one entry in all three rows, so a wrong password is not followed by
        // a second try.
        QCOMPARE(p.prompt.texts(QStringLiteral("input")),
                 QStringList{QStringLiteral("Lösenord|Ange lösenord för att logga in")});
        QVERIFY(p.prompt.lastInputMasked);
        QCOMPARE(p.ended(), ends);
        QCOMPARE(p.form->firstActivationDone(), !ends);
        // Only a wrong answer is checked for the warning; the cancelled row skips this, as its
        // answer is null.
        if (ends && !answer.isNull())
            QCOMPARE(p.prompt.texts(QStringLiteral("warning")),
                     QStringList{QStringLiteral("Felaktigt lösenord, programmet avslutas")});
    }

    // Names from the database are shown as they are written, never taken
    // for markup: every label of the window and of its dialogs is plain text.
    void namesArePlainText()
    {
        const QString storeName = QStringLiteral("<b>Butik</b> <a href=\"file:///etc/passwd\">Fyra</a>");
        // Binding the name and city spares escaping the quotes in the markup. S4 is active and has
        // no password, so activation reaches the overview without a prompt.
        QVERIFY(m_tdb.exec(TestDatabase::Store,
                           QStringLiteral("INSERT INTO Lumivara_Store (Scid, Sstore, Sname, Scountry, Sactive, "
                                          "Scity, Smail, Spassword, Ssort1, Ssort2) VALUES ('11111-22222-33333', "
                                          "'S4', :name, 'SE', 1, :city, 's4@example.net', NULL, 'A', 'B')"),
                           {{QStringLiteral("name"), storeName}, {QStringLiteral("city"), QStringLiteral("<i>Lund</i>")}}));
        Program p(m_tdb.deployment(), {QStringLiteral("11111-22222-33333"), QStringLiteral("S4")});
        QVERIFY(p.create());
        p.activate();
        QVERIFY(!p.ended());
        QCOMPARE(p.form->settingsOverview->storeNameValue->text(), storeName);
        QCOMPARE(p.form->settingsOverview->cityValue->text(), QStringLiteral("<i>Lund</i>"));
        // text() returns the markup unchanged even for a label that renders it, so the comparisons
        // above are not enough and the format of each label is checked as well. Offenders are
        // collected so that one failure names them all as window/label.
        QStringList rich;
        for (QWidget *w : QList<QWidget *>{p.form.get(), p.form->installDialog, p.form->settingsOverview,
                                           p.form->addTrackDialog, p.form->removeTrackDialog}) {
            for (const QLabel *l : w->findChildren<QLabel *>()) {
                // QLabel's default is Qt::AutoText, which guesses whether a string is markup, so a
                // label passes only if it was set to plain text. Labels that show a picture are
                // exempt.
                if (l->textFormat() != Qt::PlainText && l->pixmap().isNull())
                    rich << w->objectName() + QLatin1Char('/') + l->objectName();
            }
        }
        QVERIFY2(rich.isEmpty(), qPrintable(rich.join(QStringLiteral(", "))));
    }

    // A settings file beyond the bound: creation fails with the reason, the
    // file is left as it is.
    void oversizedSettingsFile()
    {
        Program p(m_tdb.deployment(), {});
        const QString path = p.home.filePath(QStringLiteral("Lumivara_Store.ini"));
        // The settings at the start are complete, with the active store S1, so size is what gets
        // the file refused: 43 bytes of settings plus 4,194,304 newlines is 43 bytes over 4 MiB.
        const QByteArray bytes = QByteArray("[main]\r\nCid=11111-22222-33333\r\nStoreId=S1\r\n") +
                                 QByteArray(4 << 20, '\n');
        {
            // The inner scope destroys this QFile, which flushes and closes it before create()
            // reads the same path.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(bytes), qint64(bytes.size()));
        }
        QString err;
        QVERIFY(!p.form->create(&err));
        QCOMPARE(err, QStringLiteral("Kan inte läsa inställningsfilen %1: filen är större än 4 MiB")
                          .arg(QDir::toNativeSeparators(path)));
        QFile f(path);
        // Opened without the Text flag, so the \r\n line ends are compared byte for byte.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
    }

    // A database that cannot be reached: creation fails with a clear message.
    void unreachableDatabase()
    {
        // Changing the port on a copy leaves the shared database's own settings alone for the
        // other tests.
        Deployment d = m_tdb.deployment();
        d.dbPort = 1; // nothing listens there
        Program p(d, {});
        QString err;
        QVERIFY(!p.form->create(&err));
        // Only the beginning is fixed; whatever follows it in the message is left open.
        QVERIFY(err.startsWith(QStringLiteral("Kan inte ansluta till databasen. Programmet avslutas.")));
    }
};

QTEST_MAIN(tst_FirstActivation)
#include "tst_firstactivation.moc"
