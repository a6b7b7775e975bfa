// The main window's tracks, offscreen, against the sandbox: the selector as
// the track file on the server makes it, and the switch to the partner's
// track and back, with the list, the fetch and the print marks following.
// The day is 2024-03-15.

#include "SandboxFixture.h"
#include "ScriptedPrompt.h"
#include "TestProgram.h"
#include "base/AppContext.h"
#include "session/Engine.h"
#include "session/SessionCore.h"
#include "ui/MainWindow.h"
#include "ui/AddTrackDialog.h"
#include "ui/FetchController.h"
#include "ui/PublicationListView.h"
#include "ui/RemoveTrackDialog.h"
#include "ui/TrackSelector.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

namespace {

const QString Cid = QString::fromLatin1(SandboxFixture::CustomerId);
const QString Store = QString::fromLatin1(SandboxFixture::StoreCentrum);
const QString Country = QString::fromLatin1(SandboxFixture::Country);
const QString PartnerCid = QString::fromLatin1(SandboxFixture::TrackCustomerId);
const QString PartnerStore = QString::fromLatin1(SandboxFixture::TrackStore);
const QDate Today(2024, 3, 15);
const QString Standard = Cid + QStringLiteral(";Standard Spår;") + Store;
const QString PasswordTrack = Cid + QStringLiteral(";Hamnen;") + QLatin1String(SandboxFixture::StoreHamnen);

} // namespace

class tst_TrackSwitch : public QObject
{
    Q_OBJECT

private:
    struct Program : TestProgram
    {
        Program(const Deployment &deploy) : TestProgram(deploy, {Cid, Store}) {}
        FixedClock clock{QDateTime(Today, QTime(12, 0))};
        QComboBox *selector() const { return form->trackSelector; }
        QStringList entries() const
        {
            QStringList out;
            for (int i = 0; i < selector()->count(); ++i)
                out << selector()->itemText(i);
            return out;
        }
        QStringList listed() const
        {
            QStringList out;
            for (int r = 1; r < form->publicationGrid->rowCount(); ++r)
                out << form->publicationGrid->item(r, PublicationListView::ColFile)->text();
            return out;
        }
        // Picks the entry as the user does and waits for the switch to end.
        bool pick(const QString &entry)
        {
            const int index = selector()->findText(entry);
            if (index < 0)
                return false;
            QSignalSpy done(form->tracks(), &TrackSelector::switched);
            selector()->setCurrentIndex(index);
            emit selector()->activated(index);
            return done.wait(60000) && done.first().first().toBool() && waitIdle();
        }
    };

    SandboxFixture m_sandbox;

    QString serverTrackFile() const
    {
        return m_sandbox.ftpRoot() + QStringLiteral("/%1/%2/reg/AddTrack_%1_%3.txt").arg(Cid, Country, Store);
    }
    std::unique_ptr<Program> start();
    // The track file's only entry: the store with a store password.
    bool writePasswordTrack() const
    {
        QFile f(serverTrackFile());
        return f.open(QIODevice::WriteOnly) &&
               f.write((PasswordTrack + QStringLiteral("\r\n")).toLatin1()) > 0;
    }

private slots:
    void initTestCase();
    void cleanup() { QVERIFY(m_sandbox.resetTree()); }
    void selector_data();
    void selector();
    void unreadableImageAtStartStillFillsSelector();
    void switchToPartnerAndBack();
    void selectorFollowsAddAndRemove();
    void entryWithoutIdsKeepsTrack_data();
    void entryWithoutIdsKeepsTrack();
    void unreadableImageStillSwitches();
    void inactiveTrackStoreEndsProgram();
    void storePasswordAskedWhileBusy();
    void windowClosedWhileStorePasswordAsked();
    void windowClosedBeforeQuestionShows();
    void noFetchUnderOldIdentityDuringSwitch();
};

void tst_TrackSwitch::initTestCase()
{
    QVERIFY2(m_sandbox.start(QStringLiteral("trackswitch"), Today), qPrintable(m_sandbox.errorString()));
    QVERIFY(QFile::exists(serverTrackFile()));
}

std::unique_ptr<tst_TrackSwitch::Program> tst_TrackSwitch::start()
{
    auto p = std::make_unique<Program>(m_sandbox.deployment());
    if (!p->writeSettings(Cid, Store, Country))
        return nullptr;
    p->ctx.clock = &p->clock;
    if (!p->create())
        return nullptr;
    p->activate();
    if (!p->waitIdle() || p->ended() || !p->prompt.texts(QStringLiteral("error")).isEmpty()) {
        qWarning() << "activation failed:" << p->prompt.texts(QStringLiteral("error"));
        return nullptr;
    }
    return p;
}

void tst_TrackSwitch::selector_data()
{
    QTest::addColumn<QByteArray>("file"); // on the server; null: none there
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QStringList>("entries");

    // A track's folders are made when it is picked, never at the start.
    const QString partner = PartnerCid + QStringLiteral(";Nordisk Partner AB;") + PartnerStore;
    QTest::newRow("no track file") << QByteArray() << false << QStringList();
    QTest::newRow("empty track file") << QByteArray("") << true << QStringList{Standard};
    QTest::newRow("partner, an empty line and a line without ids")
        << (partner.toLatin1() + "\r\n\r\n;Utan id;\r\n") << true
        << QStringList{partner, QString(), QStringLiteral(";Utan id;"), Standard};
    QTest::newRow("the standard track's own line is shown once")
        << (Cid + QStringLiteral(";Egen;") + Store + QStringLiteral("\r\n")).toLatin1() << true
        << QStringList{Standard};
    QTest::newRow("ids that cannot name a folder")
        << QByteArray("..;Bort;1\r\nx/y;Bort;2\r\n") << true
        << QStringList{QStringLiteral("..;Bort;1"), QStringLiteral("x/y;Bort;2"), Standard};
    QByteArray many;
    QStringList manyEntries;
    for (int i = 0; i < 4000; ++i) {
        manyEntries << QStringLiteral("9%1-1-1;Kund %1;%2").arg(i, 4, 10, QLatin1Char('0')).arg(i);
        many += manyEntries.last().toLatin1() + "\r\n";
    }
    QTest::newRow("4,000 tracks") << many << true << manyEntries + QStringList{Standard};
}

void tst_TrackSwitch::selector()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, shown);
    QFETCH(QStringList, entries);
    QFile::remove(serverTrackFile());
    if (!file.isNull()) {
        QFile f(serverTrackFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    auto p = start();
    QVERIFY(p);
    QCOMPARE(p->selector()->isVisibleTo(p->form.get()), shown);
    QCOMPARE(p->form->trackCaption->isVisibleTo(p->form.get()), shown);
    QCOMPARE(p->entries(), entries);
    QCOMPARE(p->selector()->currentIndex(), -1);
    QStringList made = QDir(p->home.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    made.removeAll(QStringLiteral("reg_") + Cid);
    made.removeAll(QStringLiteral("pdf_") + Cid);
    made.removeAll(QStringLiteral("Help"));
    QCOMPARE(made, QStringList());
    // The standard track's image is shown.
    QVERIFY(!p->form->trackImage->pixmap().isNull());
}

// The standard track's image that is not a metafile gets its error box; the
// selector is filled all the same.
void tst_TrackSwitch::unreadableImageAtStartStillFillsSelector()
{
    QFile image(m_sandbox.ftpRoot() + QStringLiteral("/%1/track_%1.wmf").arg(Cid));
    QVERIFY(image.open(QIODevice::WriteOnly | QIODevice::Truncate));
    image.write("not a picture");
    image.close();
    Program p(m_sandbox.deployment());
    QVERIFY(p.writeSettings(Cid, Store, Country));
    p.ctx.clock = &p.clock;
    QVERIFY(p.create());
    p.activate();
    QVERIFY(p.waitIdle());
    QVERIFY(!p.ended());
    const QStringList errors = p.prompt.texts(QStringLiteral("error"));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(QStringLiteral("Kan inte visa spårbilden")), qPrintable(errors.first()));
    QVERIFY(p.selector()->isVisibleTo(p.form.get()));
    QCOMPARE(p.entries(), (QStringList{PartnerCid + QStringLiteral(";Nordisk Partner AB;") + PartnerStore,
                                       Standard}));
    QVERIFY(p.pick(p.entries().value(0)));
    QCOMPARE(p.ctx.state.customerId, PartnerCid);
}

void tst_TrackSwitch::switchToPartnerAndBack()
{
    auto p = start();
    QVERIFY(p);
    const QStringList standardList = p->listed();
    QFile settings(p->path(QStringLiteral("Lumivara_Store.ini")));
    const QByteArray settingsBefore = settings.open(QIODevice::ReadOnly) ? settings.readAll() : QByteArray();
    settings.close();
    const QString partner = p->entries().value(0);
    QVERIFY2(partner.startsWith(PartnerCid), qPrintable(partner));
    const QStringList partnerFolders{QStringLiteral("reg_") + PartnerCid, QStringLiteral("pdf_") + PartnerCid};
    for (const QString &folder : partnerFolders)
        QVERIFY(!QFileInfo::exists(p->path(folder)));

    QVERIFY(p->pick(partner));
    // Picked and checked: now its folders are there.
    for (const QString &folder : partnerFolders)
        QVERIFY2(QFileInfo(p->path(folder)).isDir(), qPrintable(folder));
    const AppState &s = p->ctx.state;
    QCOMPARE(s.customerId, PartnerCid);
    QCOMPARE(s.storeId, PartnerStore);
    // The country code of the path in use stays.
    QCOMPARE(s.publicationPath, QStringLiteral("/%1/%2/").arg(PartnerCid, Country));
    QCOMPARE(s.defaultCustomerId, Cid);
    QCOMPARE(s.storeName, QStringLiteral("Partnerbutik Centrum"));
    QCOMPARE(p->form->statusText->text(), QStringLiteral("Butiksid OK!"));
    QVERIFY(p->form->fetchButton->isEnabled());
    QVERIFY(p->listed().isEmpty()); // nothing fetched for the partner yet
    QCOMPARE(p->form->kindFilter->itemText(1), QStringLiteral("Katalog"));

    // The fetch button fetches the partner's publications for store 5001.
    p->form->fetchButton->click();
    QVERIFY(p->waitIdle());
    QTRY_VERIFY(p->form->fetchButton->isEnabled());
    const QStringList partnerFiles =
        QDir(p->path(QStringLiteral("pdf_") + PartnerCid)).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    QVERIFY(!partnerFiles.isEmpty());
    for (const QString &name : partnerFiles)
        QVERIFY2(name.contains(PartnerCid), qPrintable(name));
    QVERIFY(!p->listed().isEmpty());
    for (const QString &name : p->listed())
        QVERIFY2(partnerFiles.contains(name), qPrintable(name));

    // The standard entry goes back.
    QVERIFY(p->pick(Standard));
    QCOMPARE(s.customerId, Cid);
    QCOMPARE(s.storeId, Store);
    QCOMPARE(s.publicationPath, QStringLiteral("/%1/%2/").arg(Cid, Country));
    QCOMPARE(p->listed(), standardList);

    // Nothing of the switch reached the settings: the next start is on the standard track.
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll(), settingsBefore);
    QVERIFY(p->prompt.texts(QStringLiteral("error")).isEmpty());
}

// A track added or removed in the dialogs shows in the selector at once; the
// track picked stays picked.
void tst_TrackSwitch::selectorFollowsAddAndRemove()
{
    auto p = start();
    QVERIFY(p);
    const QString partner = p->entries().value(0);
    QVERIFY(p->pick(partner));

    // Another store of the installation's own customer, as a track.
    AddTrackDialog *add = p->form->addTrackDialog;
    add->show();
    QVERIFY(QTest::qWaitForWindowActive(add));
    // The dialog empties its fields when it is activated; typing follows that.
    QCoreApplication::processEvents();
    add->customerIdField->setText(Cid);
    add->passwordField->setText(QString::fromLatin1(SandboxFixture::CustomerPassword));
    add->storeIdField->setText(QString::fromLatin1(SandboxFixture::StoreOslo));
    add->checkButton->click();
    QTRY_VERIFY(add->addButton->isEnabled());
    add->addButton->click();
    const QString added = Cid + QStringLiteral(";Lumivara Demo AB;") + QLatin1String(SandboxFixture::StoreOslo);
    QTRY_COMPARE(p->entries(), (QStringList{partner, added, Standard}));
    QCOMPARE(p->selector()->currentText(), partner);
    QVERIFY(p->waitIdle());

    // The partner's track taken out again; its files are kept.
    RemoveTrackDialog *remove = p->form->removeTrackDialog;
    QSignalSpy loaded(remove, &RemoveTrackDialog::listLoaded);
    remove->show();
    QVERIFY(QTest::qWaitForWindowActive(remove));
    QVERIFY(loaded.count() > 0 || loaded.wait(60000));
    remove->trackList->setCurrentIndex(remove->trackList->findText(partner));
    remove->markButton->click();
    p->prompt.confirmAnswers.enqueue(false);
    QSignalSpy saved(remove, &RemoveTrackDialog::saveEnded);
    remove->saveButton->click();
    QVERIFY(saved.wait(60000));
    QTRY_COMPARE(p->entries(), (QStringList{added, Standard}));
    QCOMPARE(p->selector()->currentIndex(), -1);
    QVERIFY(p->waitIdle());
    QVERIFY(p->prompt.texts(QStringLiteral("error")).isEmpty());
}

void tst_TrackSwitch::entryWithoutIdsKeepsTrack_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("no customer id") << QByteArray(";Utan kund;5001");
    QTest::newRow("no store id") << (PartnerCid.toLatin1() + ";Utan butik;");
    QTest::newRow("a customer id that cannot name a folder") << QByteArray("../x;Bort;5001");
}

// The track in use is checked again as it is.
void tst_TrackSwitch::entryWithoutIdsKeepsTrack()
{
    QFETCH(QByteArray, line);
    QFile f(serverTrackFile());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(line + "\r\n");
    f.close();
    auto p = start();
    QVERIFY(p);
    p->form->statusText->clear();
    QVERIFY(p->pick(QString::fromLatin1(line)));
    QCOMPARE(p->ctx.state.customerId, Cid);
    QCOMPARE(p->ctx.state.storeId, Store);
    QCOMPARE(p->form->statusText->text(), QStringLiteral("Butiksid OK!"));
}

// A track image that is not a metafile gets the error box; the switch still
// moves the list and the fetch to the track.
void tst_TrackSwitch::unreadableImageStillSwitches()
{
    QFile image(m_sandbox.ftpRoot() + QStringLiteral("/%1/track_%1.wmf").arg(PartnerCid));
    QVERIFY(image.open(QIODevice::WriteOnly | QIODevice::Truncate));
    image.write("not a picture");
    image.close();
    auto p = start();
    QVERIFY(p);
    QVERIFY(p->pick(p->entries().value(0)));
    QCOMPARE(p->ctx.state.customerId, PartnerCid);
    const QStringList errors = p->prompt.texts(QStringLiteral("error"));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(QStringLiteral("Kan inte visa spårbilden")),
             qPrintable(errors.first()));
    // The reason in the interface's language too; the log keeps the reader's own words.
    QVERIFY2(errors.first().endsWith(QStringLiteral(": filen är inte en Windows Metafile")),
             qPrintable(errors.first()));
    QCOMPARE(p->form->statusText->text(), QStringLiteral("Butiksid OK!"));
}

void tst_TrackSwitch::inactiveTrackStoreEndsProgram()
{
    QFile f(serverTrackFile());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write((Cid + QStringLiteral(";Norr;") + QLatin1String(SandboxFixture::StoreInactive) +
             QStringLiteral("\r\n"))
                .toLatin1());
    f.close();
    auto p = start();
    QVERIFY(p);
    const int index = p->selector()->findText(Cid + QStringLiteral(";Norr;1003"));
    QVERIFY(index >= 0);
    emit p->selector()->activated(index);
    QTRY_VERIFY_WITH_TIMEOUT(p->ended(), 60000);
    QCOMPARE(p->prompt.texts(QStringLiteral("message")),
             QStringList{QStringLiteral("ButiksID ej aktiverat. (1003)")});
}

// The store password of the picked track is asked while the engine works on
// the switch: the window shows its busy cursor meanwhile, and the answer
// finishes the switch.
void tst_TrackSwitch::storePasswordAskedWhileBusy()
{
    QVERIFY(writePasswordTrack());
    auto p = start();
    QVERIFY(p);
    QCOMPARE(p->form->cursor().shape(), Qt::ArrowCursor);
    Qt::CursorShape whileAsked = Qt::ArrowCursor;
    p->prompt.inputAnswers.enqueue(QString::fromLatin1(SandboxFixture::StoreHamnenPassword));
    p->prompt.whileAsking = [&] { whileAsked = p->form->cursor().shape(); };
    QVERIFY(p->pick(PasswordTrack));
    QCOMPARE(p->prompt.texts(QStringLiteral("input")).size(), 1);
    QCOMPARE(whileAsked, Qt::BusyCursor);
    QCOMPARE(p->ctx.state.storeId, QLatin1String(SandboxFixture::StoreHamnen));
    QCOMPARE(p->form->cursor().shape(), Qt::ArrowCursor);
}

// The window goes while the engine waits for the store password: the
// question gets the refusing answer, and the engine ends with the window
// instead of waiting for an answer nobody can give.
void tst_TrackSwitch::windowClosedWhileStorePasswordAsked()
{
    QVERIFY(writePasswordTrack());
    auto p = start();
    QVERIFY(p);
    QSignalSpy engineGone(p->form->engine(), &QObject::destroyed);
    bool asked = false;
    p->prompt.whileAsking = [&] {
        asked = true;
        p->form.reset();
    };
    const int index = p->selector()->findText(PasswordTrack);
    QVERIFY(index >= 0);
    emit p->selector()->activated(index);
    QTRY_VERIFY_WITH_TIMEOUT(asked, 60000);
    QCOMPARE(engineGone.count(), 1);
    QVERIFY(!p->form);
}

// The window goes after the engine asked but before the window got to the
// question: the question is refused, never shown, and the engine ends.
void tst_TrackSwitch::windowClosedBeforeQuestionShows()
{
    auto p = start();
    QVERIFY(p);
    QSignalSpy engineGone(p->form->engine(), &QObject::destroyed);
    QSemaphore asking;
    int answered = -1; // read after the engine's thread has ended
    p->form->engine()->post([&asking, &answered](SessionCore &side) {
        asking.release();
        QString entry;
        answered = side.ctx.prompt->input(QStringLiteral("Lösenord"), QStringLiteral("Ange lösenord för att logga in"),
                                          true, entry);
    });
    asking.acquire(); // the window's thread takes no event until it goes
    p->form.reset();
    QCOMPARE(engineGone.count(), 1);
    QCOMPARE(answered, 0);
    QVERIFY(p->prompt.texts(QStringLiteral("input")).isEmpty());
}

// A fetch that ends while a track switch waits on the engine leaves the
// fetch button disabled, and neither a click nor a tick starts a cycle
// under the identity the switch replaces; after the switch the list shows
// the new track's publications, and the button works for it.
void tst_TrackSwitch::noFetchUnderOldIdentityDuringSwitch()
{
    auto p = start();
    QVERIFY(p);
    FetchController *fetch = p->form->fetchController();
    Engine *engine = p->form->engine();
    QSemaphore first, second;
    engine->post([&first](SessionCore &) { first.acquire(); });
    QSignalSpy cycles(fetch, &FetchController::cycleFinished);
    p->form->fetchButton->click(); // waits behind the first piece
    engine->post([&second](SessionCore &) { second.acquire(); });
    QSignalSpy done(p->form->tracks(), &TrackSelector::switched);
    const QString partner = p->entries().value(0);
    QVERIFY(partner.startsWith(PartnerCid));
    const int index = p->selector()->findText(partner);
    p->selector()->setCurrentIndex(index);
    emit p->selector()->activated(index); // waits behind the second piece
    first.release();
    QTRY_COMPARE_WITH_TIMEOUT(cycles.count(), 1, 60000);
    // The switch has not run yet: the cycle's end must not free the button.
    QCOMPARE(done.count(), 0);
    QVERIFY(!p->form->fetchButton->isEnabled());
    p->form->fetchButton->click();
    fetch->onTimerTick();
    second.release();
    QVERIFY(done.wait(60000));
    QVERIFY(done.first().first().toBool());
    QVERIFY(p->waitIdle());
    QCOMPARE(cycles.count(), 1); // no cycle started under the old identity
    QCOMPARE(p->ctx.state.customerId, PartnerCid);
    QVERIFY(p->listed().isEmpty()); // nothing of the old store's on the partner's list
    QVERIFY(p->form->fetchButton->isEnabled());
    p->form->fetchButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(cycles.count(), 2, 60000);
    QVERIFY(!p->listed().isEmpty());
    for (const QString &name : p->listed())
        QVERIFY2(name.contains(PartnerCid), qPrintable(name));
}

QTEST_MAIN(tst_TrackSwitch)
#include "tst_trackswitch.moc"
