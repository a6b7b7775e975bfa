// The publication list and the description window in the real main window,
// offscreen, against the sandbox: its databases, its FTP server (the print
// marks of store 1001) and its publications lying in the publication folder
// as a fetch leaves them. The day is 2024-03-15.

#include "SandboxFixture.h"
#include "ScriptedPrompt.h"
#include "TestProgram.h"
#include "base/AppContext.h"
#include "base/HandlerGuard.h"
#include "session/Engine.h"
#include "ui/DescriptionWindow.h"
#include "ui/MainWindow.h"
#include "ui/PublicationListView.h"
#include "viewer/PdfView.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

namespace {

// Drives the program through its own widgets and compares what the grid, viewer, print buttons,
// status line and description window show afterwards. The sandbox is set up once, with two extra
// descriptions added to its database. A test then builds its own program through start(), which
// puts settings and publications on disk, hooks in the clock and the status recorder, and
// activates the window. Mouse clicks go through helpers that wait for the engine, so results are
// read only once it has settled. Grid row 0 is a heading row, so publications begin at row 1.
const QString Cid = QString::fromLatin1(SandboxFixture::CustomerId);
const QString Store = QString::fromLatin1(SandboxFixture::StoreCentrum);
const QDate Today(2024, 3, 15);
// Text of the print column in a printed row: six spaces, not an empty string. An unprinted row has
// empty text there, so the two differ in a comparison although both look blank.
const QString Marked = QStringLiteral("      ");

// The status line as the list reports to it, passed on to the window.
class RecordingStatus : public StatusLine
{
public:
    // Both lists grow by one per call, so the same index in log and busy describes the same
    // message. Clear them together or they drift apart. Without an inner status line the call
    // reports success.
    bool showStatus(const QString &Text, bool Pg) override
    {
        log << Text;
        busy << Pg;
        return inner ? inner->showStatus(Text, Pg) : true;
    }
    // Not owned. It points to the main window once start() has created it; until then messages are
    // recorded and go no further.
    StatusLine *inner = nullptr;
    QStringList log;
    QList<bool> busy;
};

// The adjacent raw literals join without a line break. \'f6 and \'e4 are ö and ä in code page
// 1252, and the two HYPERLINK fields become the anchors that descriptionLinks() clicks. The
// closing \par must add no empty line to the plain text.
const char kVeckobladRtf[] =
    R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss Tahoma;}}\pard\f0\fs20{\b Veckans blad} f\'f6r alla )"
    R"(butiker.\par R\'e4kna: {\field{\*\fldinst HYPERLINK "file:///C:/Windows/System32/calc.exe"}{\fldrslt )"
    R"(Kalkylator}} eller {\field{\*\fldinst HYPERLINK "https://www.lumivara.example/vecka"}{\fldrslt )"
    R"(veckosidan}}\par})";
// UTF-8 bytes, so decode with fromUtf8. The braces, the web address and the line break must reach
// the window unchanged, which rowSelection() compares character by character.
const char kButiksbrevText[] = "Butiksbrev för butik {1001}: se www.lumivara.example\nRad två";

} // namespace

// Qt Test runs initTestCase() once before the tests, and a test with a matching _data function
// once per row. The sandbox and m_byName are shared by the whole run, while the program, its clock
// and its status log are new for each start().
class tst_ListView : public QObject
{
    Q_OBJECT

private:
    struct Program : TestProgram
    {
        Program(const Deployment &deploy) : TestProgram(deploy, {Cid, Store}) {}
        // Fixed at noon on Today, so which publications count as upcoming, current or ended
        // doesn't depend on the day the test runs.
        FixedClock clock{QDateTime(Today, QTime(12, 0))};
        RecordingStatus status;

        QTableWidget *grid() const { return form->publicationGrid; }
        PdfView *viewer() const { return form->viewer; }
        DescriptionWindow *memo() const { return form->descriptionWindow; }
        // Not the opposite of notPrinting(): if the button and the action disagree, both functions
        // return false. A test of either one therefore also catches a pair that was only half
        // updated.
        bool printing() const { return form->printButton->isEnabled() && form->printAction->isEnabled(); }
        bool notPrinting() const
        {
            return !form->printButton->isEnabled() && !form->printAction->isEnabled();
        }
        QString pdfFolder() const { return home.filePath(QStringLiteral("pdf_") + Cid); }
    };

    SandboxFixture m_sandbox;
    // Inserting a name again replaces the earlier entry, so the tests rely on names being unique
    // within the customer and country.
    QMap<QString, SandboxFixture::Publication> m_byName; // name field, lower case

    std::unique_ptr<Program> start();
    QString localName(const QString &name) const { return m_byName.value(name).fileName().toLower(); }
    static QStringList names(const Program &p);
    static QStringList row(const Program &p, int r);
    static int rowOf(const Program &p, const QString &name);
    static void clickRow(const Program &p, int r);
    static void clickTab(const Program &p, int index);
    // Canonical paths resolve links and relative parts, so two spellings of one file match. The
    // empty check keeps a viewer without a document from counting as a match.
    static bool sameFile(const QString &a, const QString &b)
    {
        return !a.isEmpty() && QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath();
    }
    static int countPixels(const QImage &img, const QRect &rect, const std::function<bool(QRgb)> &match);

private slots:
    void initTestCase();
    void firstActivationListsCurrent();
    void tabChange_data();
    void tabChange();
    void kindChoice();
    void rowSelection_data();
    void rowSelection();
    void descriptionLinks();
    void headerRowKeepsDocument();
};

void tst_ListView::initTestCase()
{
    QVERIFY2(m_sandbox.start(QStringLiteral("listview"), Today), qPrintable(m_sandbox.errorString()));
    // Field 4 is the name: in "!_!_!_0046_sortiment_20200101_20991231_…", counting from 0 between
    // the underscores, index 4 is "sortiment". Keys are lower case because the tests look names up
    // that way.
    for (const SandboxFixture::Publication &pub :
         m_sandbox.publicationsIn(Cid, QString::fromLatin1(SandboxFixture::Country)))
        m_byName.insert(pub.fields.value(4).toLower(), pub);
    // value() on the map doesn't report a missing name, so a sandbox without this publication is
    // caught here rather than as a puzzling mismatch later.
    QVERIFY(m_byName.contains(QStringLiteral("veckoblad")));

    // Descriptions besides the seed's: links that may and may not be
    // opened, and a text that is not RTF.
    const QString insert =
        QStringLiteral("INSERT INTO Lumivara_Print (P_CID, P_AddFileName, P_AddText) VALUES (:c, :f, :t)");
    // The file name stored with a description is the lower-case local one, the same text the grid
    // holds in its hidden file column. The rows are inserted before the first start(), so every
    // test's program finds them.
    QVERIFY(m_sandbox.db().exec(TestDatabase::Store, insert,
                                {{QStringLiteral("c"), Cid},
                                 {QStringLiteral("f"), localName(QStringLiteral("veckoblad"))},
                                 {QStringLiteral("t"), QString::fromUtf8(kVeckobladRtf)}}));
    QVERIFY(m_sandbox.db().exec(TestDatabase::Store, insert,
                                {{QStringLiteral("c"), Cid},
                                 {QStringLiteral("f"), localName(QStringLiteral("butiksbrev"))},
                                 {QStringLiteral("t"), QString::fromUtf8(kButiksbrevText)}}));
}

// An installed store 1001 started with its ids as the two arguments, the
// country folder's publications fetched (lower-case names), then activated.
std::unique_ptr<tst_ListView::Program> tst_ListView::start()
{
    auto p = std::make_unique<Program>(m_sandbox.deployment());
    if (!p->writeSettings(Cid, Store, QString::fromLatin1(SandboxFixture::Country)))
        return nullptr;
    // The files have to be in place before activation, which lists them and opens the first one in
    // the viewer.
    QDir().mkpath(p->pdfFolder());
    for (const SandboxFixture::Publication &pub : qAsConst(m_byName))
        QFile::copy(m_sandbox.ftpRoot() + QLatin1Char('/') + pub.path,
                    p->pdfFolder() + QLatin1Char('/') + pub.fileName().toLower());

    // Set before create(), so nothing built there works with the real date.
    p->ctx.clock = &p->clock;
    if (!p->create())
        return nullptr;
    // The window exists only after create(), and activation already reports messages that
    // firstActivationListsCurrent() looks for. The recorder therefore has to be hooked in between
    // the two calls.
    p->status.inner = p->form.get();
    p->ctx.status = &p->status;
    p->activate();
    // Activation can fail by ending the program or by showing an error box, which the scripted
    // prompt records instead of displaying. Either way the caller gets null and its QVERIFY(p)
    // stops the test.
    if (p->ended() || !p->prompt.texts(QStringLiteral("error")).isEmpty()) {
        qWarning() << "activation failed:" << p->prompt.texts(QStringLiteral("error"));
        return nullptr;
    }
    return p;
}

QStringList tst_ListView::names(const Program &p)
{
    // Skips the heading row, so index i in the result is grid row i + 1.
    QStringList out;
    for (int r = 1; r < p.grid()->rowCount(); ++r)
        out << p.grid()->item(r, PublicationListView::ColName)->text();
    return out;
}

QStringList tst_ListView::row(const Program &p, int r)
{
    QStringList out;
    for (int c = 0; c < PublicationListView::ColumnCount; ++c) {
        // A cell without an item counts as empty text, which keeps the result at ColumnCount
        // entries and lets whole rows be compared.
        const QTableWidgetItem *item = p.grid()->item(r, c);
        out << (item ? item->text() : QString());
    }
    return out;
}

int tst_ListView::rowOf(const Program &p, const QString &name)
{
    // "sortiment" at index 0 gives row 1. A name that isn't listed gives -1 + 1 = 0, the heading
    // row, so check for a result above 0 where absence matters.
    return names(p).indexOf(name) + 1;
}

void tst_ListView::clickRow(const Program &p, int r)
{
    // visualRect() answers in viewport coordinates, so the click has to be sent to the viewport
    // and not to the table itself.
    const QRect cell = p.grid()->visualRect(p.grid()->model()->index(r, PublicationListView::ColName));
    QTest::mouseClick(p.grid()->viewport(), Qt::LeftButton, {}, cell.center());
    // The description comes from the session.
    QTRY_VERIFY(!p.form->engine()->busy());
}

void tst_ListView::clickTab(const Program &p, int index)
{
    QTest::mouseClick(p.form->statusTabs, Qt::LeftButton, {}, p.form->statusTabs->tabRect(index).center());
    // The list follows once the engine has fetched the print marks.
    QVERIFY(p.waitIdle());
}

int tst_ListView::countPixels(const QImage &img, const QRect &rect, const std::function<bool(QRgb)> &match)
{
    int n = 0;
    // QRect's bottom and right are inclusive, and the area is clipped to the image: with a height
    // of 27, rows -3 to 30 become 0 to 26. An area wholly outside counts 0. The bool from match
    // adds 1 or 0.
    for (int y = qMax(0, rect.top()); y <= qMin(img.height() - 1, rect.bottom()); ++y)
        for (int x = qMax(0, rect.left()); x <= qMin(img.width() - 1, rect.right()); ++x)
            n += match(img.pixel(x, y));
    return n;
}

// "Aktuella" with the first kind ("Standard"), print marks from the server,
// the first publication open in the viewer.
void tst_ListView::firstActivationListsCurrent()
{
    auto p = start();
    QVERIFY(p);
    QTabBar *tabs = p->form->statusTabs;
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Kommande"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Aktuella"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("Avslutade"));
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(p->form->kindFilter->currentText(), QStringLiteral("Standard"));
    QVERIFY(p->status.log.contains(QStringLiteral("Kontrollerar utskriftsmarkeringar. 1")));

    QCOMPARE(row(*p, 0), (QStringList{QStringLiteral("Kampanj"), QStringLiteral("Start"),
                                      QStringLiteral("Slut"), QStringLiteral("P"), QString()}));
    QCOMPARE(names(*p),
             (QStringList{QStringLiteral("sortiment"), QStringLiteral("veckoblad"), QStringLiteral("premium"),
                          QStringLiteral("butiksbrev"), QStringLiteral("hamnbrev")}));
    QCOMPARE(row(*p, 1),
             (QStringList{QStringLiteral("sortiment"), QStringLiteral("2020/01/01"),
                          QStringLiteral("2099/12/31"), Marked, localName(QStringLiteral("sortiment"))}));
    // Today, 15 March, lies between 12 and 19 March, which makes this publication current. Its
    // printed mark is also what the check for green pixels below relies on.
    QCOMPARE(row(*p, 2),
             (QStringList{QStringLiteral("veckoblad"), QStringLiteral("2024/03/12"),
                          QStringLiteral("2024/03/19"), Marked, localName(QStringLiteral("veckoblad"))}));
    QCOMPARE(row(*p, 3).value(PublicationListView::ColPrinted), QString());

    QCOMPARE(p->grid()->currentRow(), 1);
    QVERIFY(sameFile(p->viewer()->fileName(),
                     p->pdfFolder() + QLatin1Char('/') + localName(QStringLiteral("sortiment"))));
    QCOMPARE(p->viewer()->pageCount(), 12);
    QCOMPARE(p->form->pageCountLabel->text(), QStringLiteral("/12"));
    QVERIFY(p->printing());
    QVERIFY(!p->memo()->isVisible()); // making the row current closes the description again
    QVERIFY(p->grid()->isColumnHidden(PublicationListView::ColFile));
    QCOMPARE(p->grid()->columnWidth(0), 349);
    QCOMPARE(p->grid()->rowHeight(1), 27);

    // The icons drawn in column 3: the printer over the header, the green
    // check over printed rows only.
    const QImage shot = p->grid()->viewport()->grab().toImage();
    // These rectangles fit the grabbed image pixel for pixel as long as the device pixel ratio is
    // 1.
    auto cell = [&](int r) {
        return p->grid()->visualRect(p->grid()->model()->index(r, PublicationListView::ColPrinted));
    };
    auto green = [](QRgb c) { return qGreen(c) > 120 && qRed(c) < 110 && qBlue(c) < 110; };
    // Matches a mid grey with a blue tint: (120, 130, 135) passes because blue exceeds red by 15,
    // while a neutral (120, 120, 120) fails. Plain grey edges of the heading text are thus not
    // counted as printer.
    auto printerBody = [](QRgb c) {
        return qRed(c) > 60 && qRed(c) < 170 && qBlue(c) - qRed(c) >= 6 && qGreen(c) < 175;
    };
    QVERIFY(countPixels(shot, cell(0), printerBody) > 40);
    // Row 2 is printed but not current, so the highlight of the selected row plays no part. The
    // zero for unprinted row 3 shows that the green comes from the icon and not from the way rows
    // are painted.
    QVERIFY(countPixels(shot, cell(2), green) > 40);
    QCOMPARE(countPixels(shot, cell(3), green), 0);
}

void tst_ListView::tabChange_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("Kommande") << 0
                              << QStringList{QStringLiteral("sommarrea"), QStringLiteral("helg"),
                                             QStringLiteral("sommarfest")};
    QTest::newRow("Avslutade") << 2
                               << QStringList{QStringLiteral("vinterrea"), QStringLiteral("kampanj"),
                                              QStringLiteral("medlemsvecka")};
}

// Other tabs ignore the kind filter; the first row opens.
void tst_ListView::tabChange()
{
    QFETCH(int, tab);
    QFETCH(QStringList, expected);
    auto p = start();
    QVERIFY(p);
    // Drops the messages from activation, so that index 0 below is the first one caused by the
    // click.
    p->status.log.clear();
    p->status.busy.clear();

    clickTab(*p, tab);
    QCOMPARE(p->form->statusTabs->currentIndex(), tab);
    QCOMPARE(p->status.log.value(0), QStringLiteral("Tabchange%1").arg(tab));
    QCOMPARE(p->status.busy.value(0), true);
    QCOMPARE(p->status.log.value(1), QStringLiteral("Kontrollerar utskriftsmarkeringar. %1").arg(tab));
    QCOMPARE(names(*p), expected);
    QCOMPARE(p->grid()->currentRow(), 1);
    QVERIFY(
        sameFile(p->viewer()->fileName(), p->pdfFolder() + QLatin1Char('/') + localName(expected.first())));
    QVERIFY(p->printing());

    // A click on the selected tab changes nothing.
    const int logged = p->status.log.size();
    clickTab(*p, tab);
    QCOMPARE(p->status.log.size(), logged);

    clickTab(*p, 1);
    QCOMPARE(names(*p).value(0), QStringLiteral("sortiment"));
}

// A kind refills "Aktuella" without making a row current; "*.*" typed in
// lists every kind at the next rebuild.
void tst_ListView::kindChoice()
{
    auto p = start();
    QVERIFY(p);
    const QString shown = p->viewer()->fileName();
    QComboBox *kinds = p->form->kindFilter;
    const int affisch = kinds->findText(QStringLiteral("Affisch"));
    QVERIFY(affisch >= 0);
    kinds->setCurrentIndex(affisch);
    // setCurrentIndex() doesn't emit activated(), which Qt reserves for a choice by the user, so
    // the test emits it itself.
    emit kinds->activated(affisch);
    QVERIFY(p->waitIdle());

    QCOMPARE(names(*p), (QStringList{QStringLiteral("smaformat"), QStringLiteral("storformat"),
                                     QStringLiteral("kedjeblad")}));
    // Row 0 is the heading, meaning no publication is selected. Printing goes off, yet the viewer
    // keeps the 12 pages it already had.
    QCOMPARE(p->grid()->currentRow(), 0);
    QVERIFY(p->notPrinting());
    QCOMPARE(p->viewer()->fileName(), shown);
    QCOMPARE(p->viewer()->pageCount(), 12);
    QCOMPARE(p->form->statusTabs->currentIndex(), 1);

    kinds->setEditText(QStringLiteral("*.*"));
    // Typing a kind doesn't rebuild the list, and a click on the selected tab does nothing, so the
    // test leaves "Aktuella" and comes back.
    clickTab(*p, 0);
    clickTab(*p, 1);
    // The five "Standard" and three "Affisch" publications seen before, plus "storbutik", which
    // neither of those kinds listed: nine in total.
    QCOMPARE(
        names(*p),
        (QStringList{QStringLiteral("sortiment"), QStringLiteral("veckoblad"), QStringLiteral("smaformat"),
                     QStringLiteral("storformat"), QStringLiteral("premium"), QStringLiteral("storbutik"),
                     QStringLiteral("butiksbrev"), QStringLiteral("hamnbrev"), QStringLiteral("kedjeblad")}));
}

void tst_ListView::rowSelection_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("description"); // empty: no window
    QTest::newRow("RTF description") << "sortiment" << 12
                                     << QStringLiteral(
                                            "Sortimentet för hela året i alla butiker.\n"
                                            "Skriv ut sidorna med ändrade priser och sätt upp dem vid "
                                            "kassan.\nLäs mer: https://www.lumivara.example/sortiment");
    QTest::newRow("not RTF") << "butiksbrev" << 2 << QString::fromUtf8(kButiksbrevText);
    QTest::newRow("no description") << "premium" << 2 << QString();
}

// Selecting a row loads it, enables printing, refreshes the page display and
// shows its description; the next selection closes the window again.
void tst_ListView::rowSelection()
{
    QFETCH(QString, name);
    QFETCH(int, pages);
    QFETCH(QString, description);
    auto p = start();
    QVERIFY(p);
    // Activation has already made "sortiment" current. Moving to a row without a description first
    // makes the click under test a real change of row for that case too.
    clickRow(*p, rowOf(*p, QStringLiteral("hamnbrev")));
    QVERIFY(!p->memo()->isVisible());

    const int r = rowOf(*p, name);
    QVERIFY(r > 0);
    clickRow(*p, r);
    QCOMPARE(p->grid()->currentRow(), r);
    QVERIFY(sameFile(p->viewer()->fileName(), p->pdfFolder() + QLatin1Char('/') + localName(name)));
    QCOMPARE(p->viewer()->pageCount(), pages);
    QCOMPARE(p->form->pageCountLabel->text(), QStringLiteral("/%1").arg(pages));
    QCOMPARE(p->form->pageField->text(), QStringLiteral("1"));
    QVERIFY(p->printing());
    QCOMPARE(p->memo()->isVisible(), !description.isEmpty());
    if (!description.isEmpty()) {
        QCOMPARE(p->memo()->windowTitle(), QStringLiteral("Beskrivning PDF"));
        QCOMPARE(p->memo()->descriptionText->toPlainText(), description);
        QVERIFY(p->memo()->descriptionText->isReadOnly());
    }

    clickRow(*p, rowOf(*p, QStringLiteral("hamnbrev")));
    QVERIFY(!p->memo()->isVisible());
    QVERIFY(p->form->firstActivationDone());
}

// Links in a description: http(s) opens with either button, a file address
// does nothing.
void tst_ListView::descriptionLinks()
{
    auto p = start();
    QVERIFY(p);
    clickRow(*p, rowOf(*p, QStringLiteral("veckoblad")));
    DescriptionWindow *memo = p->memo();
    QVERIFY(memo->isVisible());
    // Positions in the text are only reliable once the window has been shown and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(memo));
    QTextBrowser *m = memo->descriptionText;
    QCOMPARE(m->toPlainText(),
             QStringLiteral("Veckans blad för alla butiker.\nRäkna: Kalkylator eller veckosidan"));
    QCOMPARE(m->document()->firstBlock().begin().fragment().charFormat().fontWeight(), int(QFont::Bold));

    // Puts the cursor after the second character of the text, then steps one pixel right so the
    // point lies on the third: for "Kalkylator", on the "l". Both cursorRect() and anchorAt() use
    // viewport coordinates.
    auto pointAt = [m](const QString &text) {
        QTextCursor c = m->document()->find(text);
        c.setPosition(c.selectionStart() + 2);
        return m->cursorRect(c).center() + QPoint(1, 0);
    };
    const QPoint calc = pointAt(QStringLiteral("Kalkylator"));
    const QPoint web = pointAt(QStringLiteral("veckosidan"));
    // The file link is still an anchor in the document, so the clicks below do hit a link, and
    // nothing happening is the program's decision.
    QCOMPARE(m->anchorAt(calc), QStringLiteral("file:///C:/Windows/System32/calc.exe"));
    QCOMPARE(m->anchorAt(web), QStringLiteral("https://www.lumivara.example/vecka"));

    QTest::mouseClick(m->viewport(), Qt::LeftButton, {}, calc);
    QTest::mouseClick(m->viewport(), Qt::RightButton, {}, calc);
    // Addresses the program wants to open arrive at the scripted prompt under "url", so no browser
    // is needed.
    QVERIFY(p->prompt.texts(QStringLiteral("url")).isEmpty());
    QTest::mouseClick(m->viewport(), Qt::LeftButton, {}, web);
    QTest::mouseClick(m->viewport(), Qt::RightButton, {}, web);
    // One entry per mouse button. The exact list also shows that the earlier clicks on the file
    // link added nothing late.
    QCOMPARE(p->prompt.texts(QStringLiteral("url")),
             QStringList(2, QStringLiteral("https://www.lumivara.example/vecka")));
}

void tst_ListView::headerRowKeepsDocument()
{
    auto p = start();
    QVERIFY(p);
    const QString shown = p->viewer()->fileName();
    clickRow(*p, rowOf(*p, QStringLiteral("veckoblad")));
    QVERIFY(p->memo()->isVisible());
    // The heading is an ordinary grid row and can become current. That turns printing off and
    // closes the description, but the document stays open.
    clickRow(*p, 0);
    QCOMPARE(p->grid()->currentRow(), 0);
    QVERIFY(p->notPrinting());
    QVERIFY(!p->memo()->isVisible());
    QVERIFY(sameFile(p->viewer()->fileName(),
                     p->pdfFolder() + QLatin1Char('/') + localName(QStringLiteral("veckoblad"))));
    QCOMPARE(p->viewer()->pageCount(), 4);
    // Activation opened another publication, so the viewer must still hold the clicked "veckoblad"
    // and not have fallen back to the first one.
    QVERIFY(shown != p->viewer()->fileName());
}

// The class with Q_OBJECT lives in this source file, so its generated moc code has to be included
// after it.
QTEST_MAIN(tst_ListView)
#include "tst_listview.moc"
