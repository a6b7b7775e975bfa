// The hit list beside the viewer in the real main window, offscreen, against
// the sandbox: its publications lie in the publication folder as a fetch
// leaves them, the text index follows the folder from the sign-in on. Every
// sandbox page carries "Sökord: <NAME>". The day is 2024-03-15.

#include "SandboxFixture.h"
#include "TestProgram.h"

#include "session/StoreSession.h"
#include "ui/MainWindow.h"
#include "ui/SearchHitList.h"
#include "viewer/PdfPageView.h"
#include "viewer/PdfView.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

const QString Cid = QString::fromLatin1(SandboxFixture::CustomerId);
const QString Store = QString::fromLatin1(SandboxFixture::StoreCentrum);
const QDate Today(2024, 3, 15);

struct Program : TestProgram
{
    explicit Program(const Deployment &deploy) : TestProgram(deploy, {Cid, Store}) {}
    FixedClock clock{QDateTime(Today, QTime(12, 0))};
    QString pdfFolder() const { return home.filePath(QStringLiteral("pdf_") + Cid); }
    SearchHitList *hits() const { return form->hitList(); }
    PdfView *viewer() const { return form->viewer; }
};

// The words typed into the search field: key by key, as a person does, where
// the test's keyboard has the keys; letters it lacks (å, ä, ö) as one insertion.
void type(Program &p, const QString &words)
{
    p.form->searchField->clear();
    bool ascii = true;
    for (const QChar c : words)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        QTest::keyClicks(p.form->searchField, words);
    else
        p.form->searchField->insert(words);
}

// With LMV_SEARCH_SHOTS set to a folder, a picture of the window there, for looking at.
void shot(const Program &p, const QString &name)
{
    const QString folder = qEnvironmentVariable("LMV_SEARCH_SHOTS");
    if (!folder.isEmpty())
        p.form->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

class tst_SearchHits : public QObject
{
    Q_OBJECT

private:
    SandboxFixture m_sandbox;
    std::unique_ptr<Program> m_p;
    QMap<QString, QString> m_files; // name field -> local file name

private slots:
    void initTestCase()
    {
        QVERIFY2(m_sandbox.start(QStringLiteral("searchhits"), Today), qPrintable(m_sandbox.errorString()));
        m_p = std::make_unique<Program>(m_sandbox.deployment());
        QVERIFY(m_p->writeSettings(Cid, Store, QString::fromLatin1(SandboxFixture::Country)));
        QDir().mkpath(m_p->pdfFolder());
        for (const SandboxFixture::Publication &pub : m_sandbox.publicationsIn(Cid, QStringLiteral("0046"))) {
            const QString local = pub.fileName().toLower();
            QVERIFY(QFile::copy(m_sandbox.ftpRoot() + QLatin1Char('/') + pub.path,
                                m_p->pdfFolder() + QLatin1Char('/') + local));
            m_files.insert(pub.fields.value(4), local);
        }
        m_p->ctx.clock = &m_p->clock;
        QVERIFY(m_p->create());
        m_p->activate();
        QVERIFY(!m_p->ended());
        QVERIFY(m_p->prompt.texts(QStringLiteral("error")).isEmpty());
        // What was in the folder at the sign-in is indexed in the background.
        QTRY_VERIFY_WITH_TIMEOUT(m_p->form->session()->textSearch().pending() == 0, 120000);
        QVERIFY(QFileInfo::exists(StoreSession::textIndexFile(m_p->home.path())));
    }

    void cleanupTestCase() { m_p.reset(); }

    // Every hit in the open publication, a row per hit with its page; picking
    // one shows that page with the hit highlighted.
    void hitsInOpenPublication()
    {
        SearchHitList *list = m_p->hits();
        list->setScope(SearchHitList::ThisPublication);
        QVERIFY(m_p->viewer()->pageCount() > 1);
        const int pages = m_p->viewer()->pageCount();
        QSignalSpy answered(list, &SearchHitList::answered);
        type(*m_p, QStringLiteral("SOKORD")); // "Sökord" on every page, whatever the case and accents
        QVERIFY(list->isVisible());
        QTRY_VERIFY(list->hitTree->topLevelItemCount() == pages && list->query() == QLatin1String("SOKORD"));
        QStringList shownPages;
        for (int i = 0; i < pages; ++i) {
            QTreeWidgetItem *item = list->hitTree->topLevelItem(i);
            shownPages << item->text(0);
            const QString context = item->data(1, SearchHitList::ContextRole).toString();
            QVERIFY2(context.contains(QString(QChar(TextIndex::MarkStart)) + QStringLiteral("Sökord")), qPrintable(context));
        }
        QStringList expected;
        for (int i = 1; i <= pages; ++i)
            expected << QString::number(i);
        QCOMPARE(shownPages, expected);

        list->pick(list->hitTree->topLevelItem(pages - 1));
        shot(*m_p, QStringLiteral("hits-in-publication"));
        QCOMPARE(m_p->viewer()->currentPage(), pages);
        QCOMPARE(m_p->viewer()->pageView()->hit().page, pages - 1);
        QVERIFY(!m_p->viewer()->pageView()->hit().rects.isEmpty());

        // No hit: an empty list that says so; no words: no list.
        type(*m_p, QStringLiteral("zebrahund"));
        QTRY_COMPARE(list->summary->text(), QStringLiteral("Inga träffar"));
        QCOMPARE(list->hitTree->topLevelItemCount(), 0);
        m_p->form->searchField->clear();
        QVERIFY(!list->isVisible());
    }

    // "Sök i alla": every publication and page holding the words, grouped by
    // tab (current, upcoming, ended); a hit in another publication opens it
    // at its page.
    void acrossPublications()
    {
        SearchHitList *list = m_p->hits();
        list->setScope(SearchHitList::AllPublications);
        type(*m_p, QStringLiteral("sökord"));
        QTRY_VERIFY2(list->hitTree->topLevelItemCount() >= 3 && list->query() == QStringLiteral("sökord"),
                     qPrintable(list->query() + QLatin1Char(' ') + list->summary->text()));
        QStringList groups;
        for (int i = 0; i < list->hitTree->topLevelItemCount(); ++i)
            groups << list->hitTree->topLevelItem(i)->text(0).section(QLatin1Char(' '), 0, 0);
        QCOMPARE(groups.mid(0, 3), (QStringList{"Aktuella", "Kommande", "Avslutade"}));

        // Vinterrea ended weeks ago; its second page.
        const QString wanted = m_files.value(QStringLiteral("Vinterrea"));
        QVERIFY(!wanted.isEmpty());
        QTreeWidgetItem *ended = list->hitTree->topLevelItem(2), *hit = nullptr;
        for (int i = 0; i < ended->childCount() && !hit; ++i) {
            QTreeWidgetItem *pub = ended->child(i);
            if (pub->childCount() > 1 && QFileInfo(pub->child(1)->data(0, SearchHitList::PathRole).toString()).fileName() == wanted)
                hit = pub->child(1);
        }
        QVERIFY(hit);
        list->pick(hit);
        list->hitTree->setCurrentItem(hit);
        shot(*m_p, QStringLiteral("hits-across-publications"));
        QCOMPARE(QFileInfo(m_p->viewer()->fileName()).fileName(), wanted);
        QCOMPARE(m_p->viewer()->currentPage(), 2);
        QCOMPARE(m_p->viewer()->pageView()->hit().page, 1);
        // A publication the list does not show is not printed from the viewer.
        QVERIFY(!m_p->form->printButton->isEnabled());

        // Only publications holding every word: the Norwegian folder's and other words' pages are not there.
        type(*m_p, QStringLiteral("vinterrea sokord"));
        QTRY_VERIFY(list->query() == QLatin1String("vinterrea sokord") && list->hitTree->topLevelItemCount() == 1);
        QCOMPARE(list->hitTree->topLevelItem(0)->childCount(), 1);
        m_p->form->searchField->clear();
    }

    // A publication that arrives is found without a restart.
    void arrivalFound()
    {
        SearchHitList *list = m_p->hits();
        list->setScope(SearchHitList::AllPublications);
        const QString copy = m_p->pdfFolder() + QStringLiteral("/!_!_!_0046_Extrablad_20240301_20240331_") + Cid +
                             QStringLiteral("_Standard_.pdf");
        QVERIFY(QFile::copy(m_p->pdfFolder() + QLatin1Char('/') + m_files.value(QStringLiteral("Helg")), copy));
        type(*m_p, QStringLiteral("helg"));
        QTRY_VERIFY(list->query() == QLatin1String("helg") && list->hitTree->topLevelItemCount() > 0);
        emit m_p->form->session()->fileFetched(QFileInfo(copy).fileName());
        // The index takes the new file; the list asks again by itself.
        QTRY_VERIFY_WITH_TIMEOUT(list->summary->text().contains(QStringLiteral("publikationer: 2")), 30000);
        m_p->form->searchField->clear();
    }
};

QTEST_MAIN(tst_SearchHits)
#include "tst_searchhits.moc"
