// The tool bar's search and page controls and the print caption, driven
// through real controls around a real viewer.

#include "ScriptedPrompt.h"
#include "TestPdf.h"
#include "ThreadWarnings.h"
#include "ui/ViewerToolbar.h"
#include "viewer/PdfPageView.h"
#include "viewer/PdfThumbnailBar.h"
#include "viewer/PdfView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

// Sends keys and clicks to real widgets and checks what the bar then shows in the page field,
// count label and buttons. One twelve-page document is written for the whole run, while init()
// builds a new window, viewer, prompt and bar for each test or data row and cleanup() deletes
// them, so no search text, page or mark carries over. Page numbers come in two kinds: goToPage(),
// hit().page and clickThumb() count from 0, whereas currentPage() and the page field count from 1.
// Page index 4 is therefore shown as "5".
class tst_ViewerToolbar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void searchButtonFollowsKeys();
    void searchContinuesOnlyWithSameText();
    void searchNotFoundSaysSo();
    void pageEntryTwelve();
    void pageEntryIgnoresNonsense_data();
    void pageEntryIgnoresNonsense();
    void pageDisplayFollowsViewer();
    void pageDisplayEmptyWithoutDocument();
    void printCaptionFollowsMarks();
    void printCaptionRefreshedByEveryNotification_data();
    void printCaptionRefreshedByEveryNotification();

private:
    void clickThumb(int page, Qt::KeyboardModifiers mods);

    QTemporaryDir m_dir;
    QString m_doc;
    QWidget *m_window = nullptr;
    QLineEdit *searchField = nullptr;
    QLineEdit *pageField = nullptr;
    QLabel *pageCountLabel = nullptr;
    QToolButton *searchButton = nullptr;
    QToolButton *printButton = nullptr;
    PdfView *viewer = nullptr;
    ScriptedPrompt *m_prompt = nullptr;
    ViewerToolbar *m_bar = nullptr;
};

void tst_ViewerToolbar::initTestCase()
{
    ThreadWarnings::failOnThem();
    QVERIFY(m_dir.isValid());
    m_doc = m_dir.filePath(QStringLiteral("Sample_12.pdf"));
    // The searches rely on where these pages hold "abc" in any letter case: twice on page 2, then
    // on page 5 and on page 12.
    QVERIFY(TestPdf::write(m_doc, TestPdf::standardPages()));
}

void tst_ViewerToolbar::init()
{
    // The controls as the main window designs them.
    m_window = new QWidget;
    printButton = new QToolButton(m_window);
    // This caption has a space before the dots, and the one the bar writes has none. The
    // difference shows whether the bar has touched the button yet.
    printButton->setText(QStringLiteral("Utskrift ..."));
    searchButton = new QToolButton(m_window);
    searchButton->setText(QStringLiteral("Sök"));
    // The button starts disabled, and the tests expect it to stay so until a key is released in a
    // field with text.
    searchButton->setEnabled(false);
    searchField = new QLineEdit(m_window);
    pageField = new QLineEdit(m_window);
    pageCountLabel = new QLabel(m_window);
    viewer = new PdfView(m_window);
    auto *bar = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(printButton), static_cast<QWidget *>(searchButton),
                       static_cast<QWidget *>(searchField), static_cast<QWidget *>(pageField),
                       static_cast<QWidget *>(pageCountLabel)})
        bar->addWidget(w);
    auto *outer = new QVBoxLayout(m_window);
    outer->addLayout(bar);
    outer->addWidget(viewer, 1);
    // Large enough for the thumbnails the tests click to lie in view; clickThumb() fails for one
    // whose centre does not.
    m_window->resize(900, 760);
    m_window->show();
    // The clicks use positions from the finished layout, so the window must be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));

    m_prompt = new ScriptedPrompt;
    // The order counts: the two line edits have the same type, as do the two buttons, so a swapped
    // pair would still compile.
    m_bar = new ViewerToolbar({searchField, pageField, pageCountLabel, searchButton, printButton, viewer},
                              m_prompt);
}

// The bar goes first, since it was given the controls and the prompt. Deleting the window then
// deletes the controls and the viewer, which are its children.
void tst_ViewerToolbar::cleanup()
{
    delete m_bar;
    delete m_window;
    delete m_prompt;
}

// Clicks the middle of a thumbnail, in the viewport's coordinates. A failed check in here returns
// from this helper only; the calling test goes on but counts as failed.
void tst_ViewerToolbar::clickThumb(int page, Qt::KeyboardModifiers mods)
{
    PdfThumbnailBar *thumbs = viewer->thumbnailBar();
    const QRect r = thumbs->thumbRectInViewport(page);
    QVERIFY(thumbs->viewport()->rect().contains(r.center()));
    QTest::mouseClick(thumbs->viewport(), Qt::LeftButton, mods, r.center());
}

void tst_ViewerToolbar::searchButtonFollowsKeys()
{
    // Text put in without a key (pasted with the mouse) leaves it disabled.
    searchField->insert(QStringLiteral("abc"));
    QVERIFY(!searchButton->isEnabled());
    // End changes no text, so it must be the key itself that makes the bar look at the field and
    // enable the button. Disabling, by contrast, follows the text, as clear() below shows without
    // any key.
    QTest::keyClick(searchField, Qt::Key_End);
    QVERIFY(searchButton->isEnabled());
    // Emptying the field disables it at once.
    searchField->clear();
    QVERIFY(!searchButton->isEnabled());
    QTest::keyClicks(searchField, QStringLiteral("x"));
    QVERIFY(searchButton->isEnabled());
    QTest::keyClick(searchField, Qt::Key_Backspace);
    QVERIFY(!searchButton->isEnabled());
    // A key released in an empty field keeps it disabled.
    QTest::keyClick(searchField, Qt::Key_Shift);
    QVERIFY(!searchButton->isEnabled());
}

void tst_ViewerToolbar::searchContinuesOnlyWithSameText()
{
    QVERIFY(viewer->load(m_doc));
    QTest::keyClicks(searchField, QStringLiteral("abc"));
    QVERIFY(searchButton->isEnabled());
    const PdfPageView *view = viewer->pageView();

    QTest::mouseClick(searchButton, Qt::LeftButton);
    // The remembered text decides what the next click does: the same text goes on from the last
    // hit, another one starts anew.
    QCOMPARE(m_bar->lastSearch, QStringLiteral("abc"));
    // The search begins at the page shown, page 1, which has no match. The first hit is on page
    // index 1, the second page.
    QCOMPARE(view->hit().page, 1);
    QCOMPARE(view->hit().index, 0);
    QTest::mouseClick(searchButton, Qt::LeftButton);
    QCOMPARE(view->hit().page, 1);
    QCOMPARE(view->hit().index, 1);
    QTest::mouseClick(searchButton, Qt::LeftButton);
    QCOMPARE(view->hit().page, 4); // "ABC" on page 5: letter case ignored
    QCOMPARE(pageField->text(), QStringLiteral("5"));
    QCOMPARE(pageCountLabel->text(), QStringLiteral("/12"));
    QTest::mouseClick(searchButton, Qt::LeftButton);
    QCOMPARE(view->hit().page, 11);
    QTest::mouseClick(searchButton, Qt::LeftButton); // past the last: round to the first
    QCOMPARE(view->hit().page, 1);
    QCOMPARE(view->hit().index, 0);
    QTest::mouseClick(searchButton, Qt::LeftButton);
    QCOMPARE(view->hit().index, 1);

    // Another text (here only in letter case) starts anew, at the page shown.
    searchField->setText(QStringLiteral("ABC"));
    QTest::mouseClick(searchButton, Qt::LeftButton);
    QCOMPARE(m_bar->lastSearch, QStringLiteral("ABC"));
    // The last hit was the second one on this page. Going on from there would have led to page
    // index 4; starting anew at the page shown finds the first one again.
    QCOMPARE(view->hit().page, 1);
    QCOMPARE(view->hit().index, 0);
    // Going round from the last match to the first gives no message.
    QVERIFY(m_prompt->shown.isEmpty());
    // Override cursors are stacked, so each search must take back the one it set. A single one
    // left over from all these clicks would show here.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr); // hourglass gone again
}

void tst_ViewerToolbar::searchNotFoundSaysSo()
{
    QVERIFY(viewer->load(m_doc));
    QTest::keyClicks(searchField, QStringLiteral("xyzzy"));
    QTest::mouseClick(searchButton, Qt::LeftButton);
    QCOMPARE(m_prompt->texts(QStringLiteral("message")),
             QStringList{QStringLiteral("Hittar ej texten: xyzzy")});
    // The text is remembered even though it was not found, and the second click must still give
    // the message again.
    QCOMPARE(m_bar->lastSearch, QStringLiteral("xyzzy"));
    QTest::mouseClick(searchButton, Qt::LeftButton);
    QCOMPARE(m_prompt->texts(QStringLiteral("message")).size(), 2);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // Nothing else changed.
    QCOMPARE(viewer->currentPage(), 1);
    QCOMPARE(searchField->text(), QStringLiteral("xyzzy"));
}

void tst_ViewerToolbar::pageEntryTwelve()
{
    QVERIFY(viewer->load(m_doc));
    // The index counts from 0, so this is the fifth page and the field shows "5".
    viewer->goToPage(4);
    m_bar->updateStatus();
    QCOMPARE(pageField->text(), QStringLiteral("5"));
    QCOMPARE(pageCountLabel->text(), QStringLiteral("/12"));

    pageField->setFocus();
    // Selects the old "5" so that the digit replaces it instead of being added to it.
    QTest::keyClick(pageField, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(pageField, Qt::Key_1);
    // The viewer moves with each key, not on Enter: "1" already leads to page 1. When the bar then
    // updates the field, the cursor has to stay behind the digit, or the "2" would make "21"
    // instead of "12".
    QCOMPARE(viewer->currentPage(), 1);
    QCOMPARE(pageField->text(), QStringLiteral("1"));
    QTest::keyClick(pageField, Qt::Key_2);
    QCOMPARE(viewer->currentPage(), 12);
    QCOMPARE(pageField->text(), QStringLiteral("12"));
}

// "shown" counts from 1. A 3 means the viewer stayed where goToPage(2) had put it, and the typed
// text is then left as it is. Only a number beyond the end moves it, to page 12, and is rewritten.
void tst_ViewerToolbar::pageEntryIgnoresNonsense_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("field");
    QTest::newRow("letters") << "x" << 3 << "x";
    QTest::newRow("zero") << "0" << 3 << "0";
    QTest::newRow("negative") << "-2" << 3 << "-2";
    QTest::newRow("beyond the last") << "99" << 12 << "12";
}

void tst_ViewerToolbar::pageEntryIgnoresNonsense()
{
    QFETCH(QString, typed);
    QFETCH(int, shown);
    QFETCH(QString, field);
    QVERIFY(viewer->load(m_doc));
    viewer->goToPage(2);
    // setText() emits textChanged() but not textEdited(), so the bar has to react to changes made
    // by the program as well as to typing.
    pageField->setText(typed);
    QCOMPARE(viewer->currentPage(), shown);
    QCOMPARE(pageField->text(), field);
}

// Never calls updateStatus(): the field has to follow from what the viewer itself reports, whether
// the page changes by key or by thumbnail.
void tst_ViewerToolbar::pageDisplayFollowsViewer()
{
    QVERIFY(viewer->load(m_doc));
    QCOMPARE(pageField->text(), QStringLiteral("1"));
    QCOMPARE(pageCountLabel->text(), QStringLiteral("/12"));
    QTest::keyClick(viewer->pageView(), Qt::Key_PageDown);
    QCOMPARE(pageField->text(), QStringLiteral("2"));
    QTest::keyClick(viewer->pageView(), Qt::Key_End);
    QCOMPARE(pageField->text(), QStringLiteral("12"));
    clickThumb(10, Qt::NoModifier); // the thumbnails followed to the end
    QCOMPARE(pageField->text(), QStringLiteral("11"));
}

void tst_ViewerToolbar::pageDisplayEmptyWithoutDocument()
{
    QVERIFY(viewer->load(m_doc));
    // Makes sure there was something to empty, so that the blank fields below mean something.
    QCOMPARE(pageCountLabel->text(), QStringLiteral("/12"));
    viewer->load(QString());
    m_bar->updateStatus();
    QVERIFY(pageCountLabel->text().isEmpty());
    QVERIFY(pageField->text().isEmpty());

    const QString junk = m_dir.filePath(QStringLiteral("junk.pdf"));
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("no pdf");
    // Closing writes the buffered bytes out, so the viewer finds the text that is no PDF and not
    // an empty file.
    f.close();
    // A good document is loaded first so that the fields are filled again; only the failed load
    // can then have emptied them.
    QVERIFY(viewer->load(m_doc));
    viewer->load(junk);
    m_bar->updateStatus();
    QVERIFY(pageCountLabel->text().isEmpty());
    QVERIFY(pageField->text().isEmpty());
}

void tst_ViewerToolbar::printCaptionFollowsMarks()
{
    QCOMPARE(printButton->text(), QStringLiteral("Utskrift ..."));
    QVERIFY(viewer->load(m_doc));
    QCOMPARE(printButton->text(), QStringLiteral("Utskrift..."));

    clickThumb(0, Qt::NoModifier);
    QCOMPARE(printButton->text(), QStringLiteral("Antal markerade:1"));
    // With Ctrl a click adds to the marks already there: one plus two gives the 3 in the caption.
    clickThumb(1, Qt::ControlModifier);
    clickThumb(2, Qt::ControlModifier);
    QCOMPARE(printButton->text(), QStringLiteral("Antal markerade:3"));
    QTest::keyClick(viewer->pageView(), Qt::Key_Escape);
    QCOMPARE(printButton->text(), QStringLiteral("Utskrift..."));

    clickThumb(1, Qt::NoModifier);
    QCOMPARE(printButton->text(), QStringLiteral("Antal markerade:1"));
    clickThumb(1, Qt::NoModifier); // the only marked page: unmarked again
    QCOMPARE(printButton->text(), QStringLiteral("Utskrift..."));

    clickThumb(0, Qt::NoModifier);
    // With Shift the click marks the whole range from the page clicked before: indexes 0, 1 and 2,
    // hence 3.
    clickThumb(2, Qt::ShiftModifier);
    QCOMPARE(printButton->text(), QStringLiteral("Antal markerade:3"));
    QVERIFY(viewer->load(m_doc)); // a new document has no marks
    QCOMPARE(printButton->text(), QStringLiteral("Utskrift..."));
}

// The action is a word that the test below turns into a call on the viewer; one it does not know
// fails the row. Marking is the only action that leaves a count in the caption.
void tst_ViewerToolbar::printCaptionRefreshedByEveryNotification_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::newRow("document loaded") << "load"
                                     << "Utskrift...";
    QTest::newRow("document cleared") << "clear"
                                      << "Utskrift...";
    QTest::newRow("load failed") << "load missing"
                                 << "Utskrift...";
    QTest::newRow("selection changed") << "mark"
                                       << "Antal markerade:1";
    QTest::newRow("zoom changed") << "zoom"
                                  << "Utskrift...";
    QTest::newRow("text found") << "find abc"
                                << "Utskrift...";
    QTest::newRow("text not found") << "find xyzzy"
                                    << "Utskrift...";
}

// Whatever the viewer tells, the print caption is made again.
void tst_ViewerToolbar::printCaptionRefreshedByEveryNotification()
{
    QFETCH(QString, action);
    QFETCH(QString, caption);
    QVERIFY(viewer->load(m_doc));
    // The bar never writes this caption itself. If it is still there after the action, the
    // viewer's notification did not reach the print button.
    printButton->setText(QStringLiteral("stale"));
    if (action == QLatin1String("load"))
        QVERIFY(viewer->load(m_doc));
    else if (action == QLatin1String("clear"))
        viewer->clear();
    else if (action == QLatin1String("load missing"))
        QVERIFY(!viewer->load(m_dir.filePath(QStringLiteral("gone.pdf"))));
    else if (action == QLatin1String("mark"))
        clickThumb(0, Qt::NoModifier);
    else if (action == QLatin1String("zoom"))
        viewer->setZoom(PdfPageLayout::ZoomMode::Percent, 50);
    else if (action == QLatin1String("find abc"))
        QCOMPARE(viewer->findText(QStringLiteral("abc"), PdfView::FindOption::CaseInsensitive), 2);
    else if (action == QLatin1String("find xyzzy"))
        QCOMPARE(viewer->findText(QStringLiteral("xyzzy"), PdfView::FindOption::CaseInsensitive), -1);
    else
        QFAIL("unknown action");
    QCOMPARE(printButton->text(), caption);
}

QTEST_MAIN(tst_ViewerToolbar)
#include "tst_viewertoolbar.moc"
