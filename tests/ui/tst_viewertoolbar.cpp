// The tool bar's search and page controls and the print caption, driven
// through real controls around a real viewer.

#include "ScriptedPrompt.h"
#include "TestPdf.h"
#include "viewer/PdfPageView.h"
#include "viewer/PdfThumbnailBar.h"
#include "ui/ViewerToolbar.h"
#include "viewer/PdfView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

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

private:
    void clickThumb(int page, Qt::KeyboardModifiers mods);

    QTemporaryDir m_dir;
    QString m_doc;
    QWidget *m_window = nullptr;
    QLineEdit *edFind = nullptr;
    QLineEdit *edPage = nullptr;
    QLabel *NumPages = nullptr;
    QToolButton *SpeedButton4 = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    PdfView *WPViewPDF1 = nullptr;
    ScriptedPrompt *m_prompt = nullptr;
    ViewerToolbar *m_bar = nullptr;
};

void tst_ViewerToolbar::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_doc = m_dir.filePath(QStringLiteral("Sample_12.pdf"));
    QVERIFY(TestPdf::write(m_doc, TestPdf::standardPages()));
}

void tst_ViewerToolbar::init()
{
    // The controls as the main window designs them.
    m_window = new QWidget;
    SpeedButton2 = new QToolButton(m_window);
    SpeedButton2->setText(QStringLiteral("Utskrift ..."));
    SpeedButton4 = new QToolButton(m_window);
    SpeedButton4->setText(QStringLiteral("Sök"));
    SpeedButton4->setEnabled(false);
    edFind = new QLineEdit(m_window);
    edPage = new QLineEdit(m_window);
    NumPages = new QLabel(m_window);
    WPViewPDF1 = new PdfView(m_window);
    auto *bar = new QHBoxLayout;
    for (QWidget *w :
         {static_cast<QWidget *>(SpeedButton2), static_cast<QWidget *>(SpeedButton4),
          static_cast<QWidget *>(edFind), static_cast<QWidget *>(edPage), static_cast<QWidget *>(NumPages)})
        bar->addWidget(w);
    auto *outer = new QVBoxLayout(m_window);
    outer->addLayout(bar);
    outer->addWidget(WPViewPDF1, 1);
    m_window->resize(900, 760);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));

    m_prompt = new ScriptedPrompt;
    m_bar = new ViewerToolbar({edFind, edPage, NumPages, SpeedButton4, SpeedButton2, WPViewPDF1}, m_prompt);
}

void tst_ViewerToolbar::cleanup()
{
    delete m_bar;
    delete m_window;
    delete m_prompt;
}

void tst_ViewerToolbar::clickThumb(int page, Qt::KeyboardModifiers mods)
{
    PdfThumbnailBar *thumbs = WPViewPDF1->thumbnailBar();
    const QRect r = thumbs->thumbRectInViewport(page);
    QVERIFY(thumbs->viewport()->rect().contains(r.center()));
    QTest::mouseClick(thumbs->viewport(), Qt::LeftButton, mods, r.center());
}

void tst_ViewerToolbar::searchButtonFollowsKeys()
{
    // Text put in without a key (pasted with the mouse) leaves it disabled.
    edFind->insert(QStringLiteral("abc"));
    QVERIFY(!SpeedButton4->isEnabled());
    QTest::keyClick(edFind, Qt::Key_End);
    QVERIFY(SpeedButton4->isEnabled());
    // Emptying the field disables it at once.
    edFind->clear();
    QVERIFY(!SpeedButton4->isEnabled());
    QTest::keyClicks(edFind, QStringLiteral("x"));
    QVERIFY(SpeedButton4->isEnabled());
    QTest::keyClick(edFind, Qt::Key_Backspace);
    QVERIFY(!SpeedButton4->isEnabled());
    // A key released in an empty field keeps it disabled.
    QTest::keyClick(edFind, Qt::Key_Shift);
    QVERIFY(!SpeedButton4->isEnabled());
}

void tst_ViewerToolbar::searchContinuesOnlyWithSameText()
{
    QVERIFY(WPViewPDF1->LoadFromFile(m_doc));
    QTest::keyClicks(edFind, QStringLiteral("abc"));
    QVERIFY(SpeedButton4->isEnabled());
    const PdfPageView *view = WPViewPDF1->pageView();

    QTest::mouseClick(SpeedButton4, Qt::LeftButton);
    QCOMPARE(m_bar->LastFind, QStringLiteral("abc"));
    QCOMPARE(view->hit().page, 1);
    QCOMPARE(view->hit().index, 0);
    QTest::mouseClick(SpeedButton4, Qt::LeftButton);
    QCOMPARE(view->hit().page, 1);
    QCOMPARE(view->hit().index, 1);
    QTest::mouseClick(SpeedButton4, Qt::LeftButton);
    QCOMPARE(view->hit().page, 4); // "ABC" on page 5: letter case ignored
    QCOMPARE(edPage->text(), QStringLiteral("5"));
    QCOMPARE(NumPages->text(), QStringLiteral("/12"));
    QTest::mouseClick(SpeedButton4, Qt::LeftButton);
    QCOMPARE(view->hit().page, 11);
    QTest::mouseClick(SpeedButton4, Qt::LeftButton); // past the last: round to the first
    QCOMPARE(view->hit().page, 1);
    QCOMPARE(view->hit().index, 0);
    QTest::mouseClick(SpeedButton4, Qt::LeftButton);
    QCOMPARE(view->hit().index, 1);

    // Another text (here only in letter case) starts anew, at the page shown.
    edFind->setText(QStringLiteral("ABC"));
    QTest::mouseClick(SpeedButton4, Qt::LeftButton);
    QCOMPARE(m_bar->LastFind, QStringLiteral("ABC"));
    QCOMPARE(view->hit().page, 1);
    QCOMPARE(view->hit().index, 0);
    QVERIFY(m_prompt->shown.isEmpty());
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr); // hourglass gone again
}

void tst_ViewerToolbar::searchNotFoundSaysSo()
{
    QVERIFY(WPViewPDF1->LoadFromFile(m_doc));
    QTest::keyClicks(edFind, QStringLiteral("xyzzy"));
    QTest::mouseClick(SpeedButton4, Qt::LeftButton);
    QCOMPARE(m_prompt->texts(QStringLiteral("message")),
             QStringList{QStringLiteral("Hittar ej texten: xyzzy")});
    QCOMPARE(m_bar->LastFind, QStringLiteral("xyzzy"));
    QTest::mouseClick(SpeedButton4, Qt::LeftButton);
    QCOMPARE(m_prompt->texts(QStringLiteral("message")).size(), 2);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // Nothing else changed.
    QCOMPARE(WPViewPDF1->GetViewPage(), 1);
    QCOMPARE(edFind->text(), QStringLiteral("xyzzy"));
}

void tst_ViewerToolbar::pageEntryTwelve()
{
    QVERIFY(WPViewPDF1->LoadFromFile(m_doc));
    WPViewPDF1->CommandEx(PdfView::COMPDF_GotoPage, 4);
    m_bar->UpdateStatus();
    QCOMPARE(edPage->text(), QStringLiteral("5"));
    QCOMPARE(NumPages->text(), QStringLiteral("/12"));

    edPage->setFocus();
    QTest::keyClick(edPage, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edPage, Qt::Key_1);
    QCOMPARE(WPViewPDF1->GetViewPage(), 1);
    QCOMPARE(edPage->text(), QStringLiteral("1"));
    QTest::keyClick(edPage, Qt::Key_2);
    QCOMPARE(WPViewPDF1->GetViewPage(), 12);
    QCOMPARE(edPage->text(), QStringLiteral("12"));
}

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
    QVERIFY(WPViewPDF1->LoadFromFile(m_doc));
    WPViewPDF1->CommandEx(PdfView::COMPDF_GotoPage, 2);
    edPage->setText(typed);
    QCOMPARE(WPViewPDF1->GetViewPage(), shown);
    QCOMPARE(edPage->text(), field);
}

void tst_ViewerToolbar::pageDisplayFollowsViewer()
{
    QVERIFY(WPViewPDF1->LoadFromFile(m_doc));
    QCOMPARE(edPage->text(), QStringLiteral("1"));
    QCOMPARE(NumPages->text(), QStringLiteral("/12"));
    QTest::keyClick(WPViewPDF1->pageView(), Qt::Key_PageDown);
    QCOMPARE(edPage->text(), QStringLiteral("2"));
    QTest::keyClick(WPViewPDF1->pageView(), Qt::Key_End);
    QCOMPARE(edPage->text(), QStringLiteral("12"));
    clickThumb(10, Qt::NoModifier); // the thumbnails followed to the end
    QCOMPARE(edPage->text(), QStringLiteral("11"));
}

void tst_ViewerToolbar::pageDisplayEmptyWithoutDocument()
{
    QVERIFY(WPViewPDF1->LoadFromFile(m_doc));
    QCOMPARE(NumPages->text(), QStringLiteral("/12"));
    WPViewPDF1->LoadFromFile(QString());
    m_bar->UpdateStatus();
    QVERIFY(NumPages->text().isEmpty());
    QVERIFY(edPage->text().isEmpty());

    const QString junk = m_dir.filePath(QStringLiteral("junk.pdf"));
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("no pdf");
    f.close();
    QVERIFY(WPViewPDF1->LoadFromFile(m_doc));
    WPViewPDF1->LoadFromFile(junk);
    m_bar->UpdateStatus();
    QVERIFY(NumPages->text().isEmpty());
    QVERIFY(edPage->text().isEmpty());
}

void tst_ViewerToolbar::printCaptionFollowsMarks()
{
    QCOMPARE(SpeedButton2->text(), QStringLiteral("Utskrift ..."));
    QVERIFY(WPViewPDF1->LoadFromFile(m_doc));
    QCOMPARE(SpeedButton2->text(), QStringLiteral("Utskrift..."));

    clickThumb(0, Qt::NoModifier);
    QCOMPARE(SpeedButton2->text(), QStringLiteral("Antal markerade:1"));
    clickThumb(1, Qt::ControlModifier);
    clickThumb(2, Qt::ControlModifier);
    QCOMPARE(SpeedButton2->text(), QStringLiteral("Antal markerade:3"));
    QTest::keyClick(WPViewPDF1->pageView(), Qt::Key_Escape);
    QCOMPARE(SpeedButton2->text(), QStringLiteral("Utskrift..."));

    clickThumb(1, Qt::NoModifier);
    QCOMPARE(SpeedButton2->text(), QStringLiteral("Antal markerade:1"));
    clickThumb(1, Qt::NoModifier); // the only marked page: unmarked again
    QCOMPARE(SpeedButton2->text(), QStringLiteral("Utskrift..."));

    clickThumb(0, Qt::NoModifier);
    clickThumb(2, Qt::ShiftModifier);
    QCOMPARE(SpeedButton2->text(), QStringLiteral("Antal markerade:3"));
    QVERIFY(WPViewPDF1->LoadFromFile(m_doc)); // a new document has no marks
    QCOMPARE(SpeedButton2->text(), QStringLiteral("Utskrift..."));
}

QTEST_MAIN(tst_ViewerToolbar)
#include "tst_viewertoolbar.moc"
