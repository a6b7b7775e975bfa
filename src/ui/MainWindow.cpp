#include "ui/MainWindow.h"

#include "base/AppContext.h"
#include "base/HandlerGuard.h"
#include "base/Languages.h"
#include "base/LmvError.h"
#include "base/LocalPaths.h"
#include "base/ProgramFolder.h"
#include "base/SettingsFile.h"
#include "session/FetchCycle.h"
#include "session/HelpDocuments.h"
#include "session/PrintRecorder.h"
#include "session/SignIn.h"
#include "session/StoreSession.h"
#include "session/SupportBundle.h"
#include "session/Tracks.h"
#include "store/PublicationList.h"
#include "store/ServerLayout.h"
#include "ui/AboutBox.h"
#include "ui/AddTrackDialog.h"
#include "ui/BusyBar.h"
#include "ui/CampaignTimeline.h"
#include "ui/ContrastChoice.h"
#include "ui/DescriptionWindow.h"
#include "ui/DesktopNotice.h"
#include "ui/FetchController.h"
#include "ui/FetchTimeLine.h"
#include "ui/FontScale.h"
#include "ui/InstallDialog.h"
#include "ui/OfflineBanner.h"
#include "ui/PageRangeField.h"
#include "ui/PrintCommands.h"
#include "ui/PublicationListView.h"
#include "ui/RemoveTrackDialog.h"
#include "ui/SearchHitList.h"
#include "ui/SettingsOverview.h"
#include "ui/TimelinePanel.h"
#include "ui/TodoReminder.h"
#include "ui/TrackSelector.h"
#include "ui/UpdateController.h"
#include "ui/ViewerToolbar.h"
#include "ui/WindowLayout.h"
#include "viewer/AccessibleText.h"
#include "viewer/PdfPageSelection.h"
#include "viewer/PdfView.h"
#include "viewer/ShortcutText.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTableWidget>
#include <QThreadPool>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcFtpNotes, "lumivara.ftp.notes")

namespace {

QToolButton *toolButton(QWidget *parent, const char *name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    b->setMinimumHeight(FontScale::pixels(40));
    return b;
}

// The page field's width: 26 pixels unless the style's frame and margins
// would cut off a three-digit page.
int pageFieldWidth(const QLineEdit *field)
{
    QStyleOptionFrame opt;
    opt.initFrom(field);
    opt.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, field);
    const QMargins m = field->textMargins();
    const QSize text(field->fontMetrics().horizontalAdvance(QStringLiteral("300")) + m.left() + m.right() + 4,
                     field->fontMetrics().height());
    const QSize needed = field->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, text, field);
    return std::max(26, needed.width());
}

// Labels show their text as it is: names from the database never become markup.
QLabel *label(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The texts the status line is given, by the context that translates them.
// A numbered one may be followed by a number (with or without a blank).
struct StatusSource
{
    const char *context;
    const char *source;
    bool numbered;
};
const StatusSource kStatusSources[] = {
    {"MainWindow", "Kontrollerar ButiksID", false},
    {"MainWindow", "ButiksID ej aktiverat.", false},
    {"MainWindow", "Butiksid OK!", false},
    {"TrackSelector", "Kontrollerar ButiksID", false},
    {"TrackSelector", "ButiksID ej aktiverat.", false},
    {"TrackSelector", "Butiksid OK!", false},
    {"FetchCycle", "Letar efter nya PDF filer!", false},
    {"PrintMarks", "Kontrollerar utskriftsmarkeringar.", true},
    {"PrintMarks", "Rensar utskriftsmarkeringar.", false},
    {"PublicationListView", "Tabchange", true},
    {"PrintRecorder", "Utskriften är sparad och skickas när tjänsten svarar.", false},
};

bool isNumber(QStringView text)
{
    if (text.startsWith(u' '))
        text = text.mid(1);
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

MainWindow::MainWindow(AppContext &ctx, std::function<void(int)> progress)
    : m_ctx(ctx), m_progress(std::move(progress))
{
    setObjectName(QStringLiteral("Form1"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSizeF(FontScale::points(9));
    setFont(f);

    buildMenu();
    buildToolbar();
    buildBody();
    buildShortcuts();
    m_contrast = new ContrastChoice(viewer, m_viewMenu->addMenu(QString()), this);
    retranslate();

    m_session = std::make_unique<StoreSession>(m_ctx);
    connect(m_session.get(), &StoreSession::note, this, &MainWindow::addNote);
    connect(m_session.get(), &StoreSession::changed, offlineBanner, &OfflineBanner::follow);
    // The busy cursor while the session works: the window itself stays usable.
    connect(m_session.get(), &StoreSession::busyChanged, this, [this](bool busy) {
        if (busy)
            setCursor(Qt::BusyCursor);
        else
            unsetCursor();
    });
    m_hitList = new SearchHitList(
        m_ctx, *m_session, viewer,
        [this](const QString &path) { return m_listView && m_listView->openFile(path); }, viewerPanel);
    m_hitList->setFixedWidth(FontScale::pixels(280));
    m_hitList->hide();
    viewerPanel->layout()->addWidget(m_hitList);
    setTabOrderOfControls();
    connect(searchField, &QLineEdit::textChanged, m_hitList, [this](const QString &text) {
        m_hitList->setQuery(text);
        m_hitList->setVisible(!text.trimmed().isEmpty());
    });
    m_updates = new UpdateController(
        m_ctx, *m_session, ProgramFolder::installationRoot(QCoreApplication::applicationDirPath()), this);
    m_updates->buildFolder = ProgramFolder::isBuildFolder(QCoreApplication::applicationDirPath());
    connect(updateAction, &QAction::triggered, m_updates, &UpdateController::checkFromMenu);

    fetchTimer = new QTimer(this);
    fetchTimer->setObjectName(QStringLiteral("Timer1"));
    fetchTimer->setInterval(0);

    resize(FontScale::pixels(1144), FontScale::pixels(614) + menuBar()->sizeHint().height());
    // As the user left it, where that is known.
    WindowLayout::restore({this, listSplitter, bodySplitter, viewer, nullptr});
    m_ctx.status = this;
}

Engine *MainWindow::engine() const
{
    return &m_session->engine();
}

MainWindow::~MainWindow()
{
    saveLogAndClear();
    if (m_ctx.status == this)
        m_ctx.status = nullptr;
}

void MainWindow::buildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    m_fileMenu = bar->addMenu(QString());
    m_fileMenu->setObjectName(QStringLiteral("Arkiv1"));
    closeAction = m_fileMenu->addAction(QString());
    closeAction->setObjectName(QStringLiteral("Stng1"));
    printAction = m_fileMenu->addAction(QString());
    printAction->setObjectName(QStringLiteral("Skrivut1"));
    printAction->setEnabled(false);

    m_toolsMenu = bar->addMenu(QString());
    m_toolsMenu->setObjectName(QStringLiteral("Instllningar1"));
    settingsAction = m_toolsMenu->addAction(QString());
    settingsAction->setObjectName(QStringLiteral("Instllningar2"));
    addTrackAction = m_toolsMenu->addAction(QString());
    addTrackAction->setObjectName(QStringLiteral("AdderaSpr1"));
    removeTrackAction = m_toolsMenu->addAction(QString());
    removeTrackAction->setObjectName(QStringLiteral("abortSpr1"));

    m_viewMenu = bar->addMenu(QString());
    m_viewMenu->setObjectName(QStringLiteral("viewMenu"));

    m_helpMenu = bar->addMenu(QString());
    m_helpMenu->setObjectName(QStringLiteral("Hjlp1"));
    helpAction = m_helpMenu->addAction(QString());
    helpAction->setObjectName(QStringLiteral("Hjlp2"));
    onlineHelpAction = m_helpMenu->addAction(QString());
    onlineHelpAction->setObjectName(QStringLiteral("HjlpOnline1"));
    updateAction = m_helpMenu->addAction(QString());
    updateAction->setObjectName(QStringLiteral("Uppdatering1"));
    languagesMenu = m_helpMenu->addMenu(QString());
    languagesMenu->setObjectName(QStringLiteral("miLang"));
    supportBundleAction = m_helpMenu->addAction(QString());
    supportBundleAction->setObjectName(QStringLiteral("supportBundleAction"));
    m_helpMenu->addSeparator()->setObjectName(QStringLiteral("N1"));
    aboutAction = m_helpMenu->addAction(QString());
    aboutAction->setObjectName(QStringLiteral("OmLumivaraClient1"));

    connect(closeAction, &QAction::triggered, this, &MainWindow::onCloseClicked);
    connect(settingsAction, &QAction::triggered, this, &MainWindow::onSettingsClicked);
    connect(addTrackAction, &QAction::triggered, this, &MainWindow::onAddTrackClicked);
    connect(removeTrackAction, &QAction::triggered, this, &MainWindow::onRemoveTrackClicked);
    connect(helpAction, &QAction::triggered, this, &MainWindow::onHelpClicked);
    connect(onlineHelpAction, &QAction::triggered, this, [this] { onOnlineHelpClicked(true); });
    connect(aboutAction, &QAction::triggered, this, &MainWindow::onAboutClicked);
    connect(supportBundleAction, &QAction::triggered, this, &MainWindow::onSupportBundleClicked);
}

void MainWindow::buildToolbar()
{
    toolBar = new QWidget(this);
    toolBar->setObjectName(QStringLiteral("JvSpeedBar1"));
    toolBar->setFixedHeight(FontScale::pixels(65));
    auto *row = new QHBoxLayout(toolBar);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(8);

    fetchButton = toolButton(toolBar, "SpeedButton1");
    fetchButton->setEnabled(false);
    printButton = toolButton(toolBar, "SpeedButton2");
    searchButton = toolButton(toolBar, "SpeedButton4");
    searchButton->setEnabled(false);
    onlineHelpButton = toolButton(toolBar, "SpeedButton3");
    connect(onlineHelpButton, &QToolButton::clicked, this, [this] { onOnlineHelpClicked(false); });

    searchCaption = label(toolBar, "Label3");
    searchField = new QLineEdit(toolBar);
    searchField->setObjectName(QStringLiteral("edFind"));
    searchField->setFixedWidth(FontScale::pixels(118));
    pageCaption = label(toolBar, "Label1");
    pageField = new QLineEdit(toolBar);
    pageField->setObjectName(QStringLiteral("edPage"));
    // 26 pixels, or what a three-digit page needs in the frame of this style.
    pageField->setFixedWidth(pageFieldWidth(pageField));
    pageCountLabel = label(toolBar, "NumPages");
    pageCountLabel->setMinimumWidth(FontScale::pixels(40));
    printRangeCaption = label(toolBar, "lbPrintPages");
    printRangeField = new QLineEdit(toolBar);
    printRangeField->setObjectName(QStringLiteral("edPrintPages"));
    printRangeField->setFixedWidth(FontScale::pixels(90));
    kindCaption = label(toolBar, "Label2");
    kindFilter = new QComboBox(toolBar);
    kindFilter->setObjectName(QStringLiteral("ComboBox1"));
    kindFilter->setMinimumWidth(FontScale::pixels(140));
    trackCaption = label(toolBar, "lbTrack");
    trackCaption->hide();
    trackSelector = new QComboBox(toolBar);
    trackSelector->setObjectName(QStringLiteral("cbTrack"));
    trackSelector->setMinimumWidth(FontScale::pixels(140));
    // Its standard entry changes with the language; the width follows.
    trackSelector->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    trackSelector->hide();
    trackImage = label(toolBar, "imTrack");
    // Room for the wide logos track images usually are.
    trackImage->setFixedSize(120, 48);

    auto stacked = [this](QLabel *caption, QWidget *field, QWidget *extra = nullptr) {
        auto *box = new QWidget(toolBar);
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        v->addWidget(caption);
        if (extra) {
            auto *h = new QHBoxLayout;
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(field);
            h->addWidget(extra);
            v->addLayout(h);
        } else {
            v->addWidget(field);
        }
        return box;
    };

    // Left to right: fetch, print, search button, search field (its caption
    // above it), "Sida", page field, page count.
    row->addWidget(fetchButton);
    row->addWidget(printButton);
    row->addWidget(searchButton);
    row->addWidget(stacked(searchCaption, searchField));
    row->addWidget(pageCaption, 0, Qt::AlignBottom);
    row->addWidget(pageField, 0, Qt::AlignBottom);
    row->addWidget(pageCountLabel, 0, Qt::AlignBottom);
    row->addWidget(stacked(printRangeCaption, printRangeField));
    row->addSpacing(8);
    row->addWidget(stacked(kindCaption, kindFilter));
    row->addWidget(stacked(trackCaption, trackSelector));
    row->addWidget(trackImage);
    row->addStretch();
    row->addWidget(onlineHelpButton);
}

void MainWindow::buildBody()
{
    auto *central = new QWidget(this);
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(toolBar);
    offlineBanner = new OfflineBanner(central);
    v->addWidget(offlineBanner);

    // The list on the left at its designed width, the viewer taking the rest;
    // the user may move the border between them.
    bodySplitter = new QSplitter(Qt::Horizontal, central);
    bodySplitter->setObjectName(QStringLiteral("bodySplitter"));
    bodySplitter->setChildrenCollapsible(false);

    listPanel = new QWidget(bodySplitter);
    listPanel->setObjectName(QStringLiteral("Panel1"));
    listPanel->setMinimumWidth(FontScale::pixels(300));
    auto *left = new QVBoxLayout(listPanel);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    statusTabs = new QTabBar(listPanel);
    statusTabs->setObjectName(QStringLiteral("TabSet1"));
    statusTabs->setFixedHeight(FontScale::pixels(25));
    QFont tabFont = statusTabs->font();
    tabFont.setPointSizeF(FontScale::points(11));
    statusTabs->setFont(tabFont);
    statusTabs->setExpanding(false);
    statusTabs->setStyleSheet(QStringLiteral("QTabBar::tab:selected { background: #ccffcc; }"));
    publicationGrid = new QTableWidget(listPanel);
    publicationGrid->setObjectName(QStringLiteral("StringGrid1"));
    publicationGrid->setColumnCount(5);
    const int widths[] = {349, 100, 100, 63, 64};
    for (int c = 0; c < 5; ++c)
        publicationGrid->setColumnWidth(c, widths[c]);
    publicationGrid->horizontalHeader()->hide();
    publicationGrid->verticalHeader()->hide();
    publicationGrid->verticalHeader()->setDefaultSectionSize(27);
    publicationGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    publicationGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    publicationGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    publicationGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    publicationGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    left->addWidget(statusTabs);
    // The timeline below the grid; the splitter gives the grid the room back.
    timelinePanel = new TimelinePanel(listPanel);
    listSplitter = new QSplitter(Qt::Vertical, listPanel);
    listSplitter->setObjectName(QStringLiteral("listSplitter"));
    listSplitter->setChildrenCollapsible(true);
    listSplitter->addWidget(publicationGrid);
    listSplitter->addWidget(timelinePanel);
    listSplitter->setStretchFactor(0, 1);
    listSplitter->setSizes({320, 190});
    left->addWidget(listSplitter);
    // Below the list, so that the status bar keeps its room for the reminder.
    fetchTimeLine = new FetchTimeLine([this] { return m_ctx.now(); }, listPanel);
    fetchTimeLine->setContentsMargins(4, 2, 4, 2);
    left->addWidget(fetchTimeLine);

    viewerPanel = new QWidget(bodySplitter);
    viewerPanel->setObjectName(QStringLiteral("Panel2"));
    // The viewer, and the hit list beside it once the session is there.
    auto *right = new QHBoxLayout(viewerPanel);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    viewer = new PdfView(viewerPanel);
    viewer->setObjectName(QStringLiteral("WPViewPDF1"));
    right->addWidget(viewer);
    m_pageRange = new PageRangeField(printRangeField, viewer, m_ctx.prompt, this);
    m_viewerToolbar = new ViewerToolbar(
        {searchField, pageField, pageCountLabel, searchButton, printButton, viewer}, m_ctx.prompt, this);

    viewerPanel->setMinimumWidth(FontScale::pixels(200));
    bodySplitter->addWidget(listPanel);
    bodySplitter->addWidget(viewerPanel);
    bodySplitter->setStretchFactor(0, 0);
    bodySplitter->setStretchFactor(1, 1);
    bodySplitter->setSizes({FontScale::pixels(618), FontScale::pixels(526)});
    v->addWidget(bodySplitter, 1);
    setCentralWidget(central);

    // The busy indicator floats over the middle of the list area.
    busyBar = new BusyBar(listPanel);
    busyBar->setObjectName(QStringLiteral("ProgressBar1"));
    busyBar->setGeometry(2, FontScale::pixels(290), FontScale::pixels(614), FontScale::pixels(17));
    busyBar->hide();

    statusBarWidget = statusBar();
    statusBarWidget->setObjectName(QStringLiteral("JvStatusBar1"));
    statusBarWidget->setSizeGripEnabled(false);
    statusText = new QLabel(statusBarWidget);
    statusText->setObjectName(QStringLiteral("StatusPanel0"));
    statusText->setTextFormat(Qt::PlainText); // it shows names from the server and the database
    statusText->setFixedWidth(FontScale::pixels(400));
    statusExtra = new QLabel(statusBarWidget);
    statusExtra->setObjectName(QStringLiteral("StatusPanel1"));
    statusExtra->setTextFormat(Qt::PlainText);
    statusExtra->setFixedWidth(FontScale::pixels(50));
    statusBarWidget->addWidget(statusText);
    statusBarWidget->addWidget(statusExtra);
    printerStateLine = new QLabel(statusBarWidget);
    printerStateLine->setObjectName(QStringLiteral("lbPrinterState"));
    printerStateLine->setTextFormat(Qt::PlainText); // queue names and the scheduler's words
    printerStateLine->setStyleSheet(QStringLiteral("color: #a40000;"));
    printerStateLine->hide();
    statusBarWidget->addPermanentWidget(printerStateLine);
    reminderText = new QLabel(statusBarWidget);
    reminderText->setObjectName(QStringLiteral("reminderText"));
    reminderText->setTextFormat(Qt::PlainText);
    reminderText->setMinimumWidth(100);
    statusBarWidget->addWidget(reminderText, 1);
}

void MainWindow::setTabOrderOfControls()
{
    // As the window reads: the tool bar left to right, the list, then the
    // viewer and the hit list beside it.
    QList<QWidget *> order;
    order << fetchButton << printButton << searchButton << searchField << pageField << printRangeField
          << kindFilter << trackSelector << onlineHelpButton << statusTabs << publicationGrid
          << timelinePanel->scrollArea() << viewer->tabOrder() << m_hitList->scopeBox << m_hitList->hitTree;
    for (int i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order.at(i), order.at(i + 1));
    // The editable kind filter's field redirects its focus to the filter,
    // so setTabOrder cannot move it; left at the chain's end, Shift+Tab
    // would go round between it and the tool bar. Moved without its
    // redirection, it sits right after the filter.
    if (QLineEdit *typed = kindFilter->lineEdit(); typed && typed->focusProxy() == kindFilter) {
        typed->setFocusProxy(nullptr);
        QWidget::setTabOrder(kindFilter, typed);
        QWidget::setTabOrder(typed, trackSelector);
        typed->setFocusProxy(kindFilter);
    }
}

void MainWindow::buildShortcuts()
{
    printAction->setShortcut(QKeySequence::Print);
    auto keys = [this](const char *name, const QKeySequence &sequence, auto act) {
        auto *action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(sequence);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, act);
        addAction(action);
        return action;
    };
    auto focus = [](QLineEdit *field) {
        field->setFocus(Qt::ShortcutFocusReason);
        field->selectAll();
    };
    // Clicks, so that whatever the buttons' state allows happens, and no more.
    fetchKeys = keys("fetchKeys", QKeySequence(Qt::Key_F5), [this] { fetchButton->click(); });
    searchFieldKeys = keys("searchFieldKeys", QKeySequence::Find, [this, focus] { focus(searchField); });
    nextHitKeys = keys("nextHitKeys", QKeySequence(Qt::Key_F3), [this] {
        if (searchButton->isEnabled())
            searchButton->click();
    });
    previousHitKeys = keys("previousHitKeys", QKeySequence(Qt::ShiftModifier | Qt::Key_F3), [this] {
        if (searchButton->isEnabled())
            m_viewerToolbar->onSearchBackwards();
    });
    pageFieldKeys = keys("pageFieldKeys", QKeySequence(Qt::ControlModifier | Qt::Key_L),
                         [this, focus] { focus(pageField); });
    // The menu titles carry no mnemonics, so F10 is the way into the menus
    // from the keyboard, as on the desktops' own programs.
    menuBarKeys = keys("menuBarKeys", QKeySequence(Qt::Key_F10), [this] {
        menuBar()->setActiveAction(m_fileMenu->menuAction());
    });
    const int keyOfTab[] = {Qt::Key_1, Qt::Key_2, Qt::Key_3};
    for (int tab = 0; tab < 3; ++tab) {
        tabKeys << keys("tabKeys", QKeySequence(Qt::AltModifier | keyOfTab[tab]), [this, tab] {
            if (statusTabs->isEnabled() && tab < statusTabs->count())
                statusTabs->setCurrentIndex(tab);
        });
    }
}

void MainWindow::retranslate()
{
    setWindowTitle(tr("Lumivara Publish Client"));
    m_fileMenu->setTitle(tr("Arkiv"));
    closeAction->setText(tr("Stäng"));
    printAction->setText(tr("Skriv ut..."));
    m_toolsMenu->setTitle(tr("Verktyg"));
    settingsAction->setText(tr("Inställningar"));
    addTrackAction->setText(tr("Addera Spår"));
    removeTrackAction->setText(tr("Ta bort Spår"));
    m_viewMenu->setTitle(tr("Visa"));
    if (m_contrast)
        m_contrast->retranslate();
    m_helpMenu->setTitle(tr("Hjälp"));
    helpAction->setText(tr("Hjälp"));
    onlineHelpAction->setText(tr("Hjälp Online"));
    updateAction->setText(tr("Uppdatering"));
    // Its entries are the languages' English names and stay as they are.
    languagesMenu->setTitle(tr("Språk"));
    aboutAction->setText(tr("Om Lumivara Client"));
    supportBundleAction->setText(tr("Skapa supportpaket"));

    fetchButton->setText(tr("Hämta PDF"));
    printButton->setText(tr("Utskrift ..."));
    searchButton->setText(tr("Sök"));
    onlineHelpButton->setText(tr("Hjälp Online"));
    searchCaption->setText(tr("Söka i PDF"));
    pageCaption->setText(tr("Sida"));
    printRangeCaption->setText(tr("Skriv ut sidor"));
    if (m_pageRange)
        m_pageRange->retranslate();
    kindCaption->setText(tr("PDF Sortering"));
    trackCaption->setText(tr("Spår"));

    fetchButton->setToolTip(withShortcut(fetchButton->text(), fetchKeys));
    printButton->setToolTip(withShortcut(printAction->text(), printAction));
    searchButton->setToolTip(
        QStringLiteral("%1 / %2").arg(withShortcut(searchButton->text(), nextHitKeys),
                                      previousHitKeys->shortcut().toString(QKeySequence::NativeText)));
    searchField->setToolTip(withShortcut(searchCaption->text(), searchFieldKeys));
    pageField->setToolTip(withShortcut(pageCaption->text(), pageFieldKeys));

    // For assistive technology; a button's name is its caption.
    setAccessibleText(fetchButton, fetchButton->text(),
                      withShortcut(tr("Hämtar nya PDF filer från servern nu"), fetchKeys));
    setAccessibleText(printButton, QString(),
                      withShortcut(tr("Skriver ut publikationen som visas, "
                                      "eller de markerade sidorna"),
                                   printAction));
    setAccessibleText(searchButton, searchButton->text(), searchButton->toolTip());
    setAccessibleText(onlineHelpButton, onlineHelpButton->text(), tr("Öppnar hjälpen på webben"));
    setAccessibleText(searchField, searchCaption->text(),
                      withShortcut(tr("Ord att hitta i publikationen som visas"), searchFieldKeys));
    setAccessibleText(
        pageField, pageCaption->text(),
        withShortcut(tr("Sidan som visas; skriv ett nummer och tryck Enter för att gå dit"), pageFieldKeys));
    setAccessibleText(printRangeField, printRangeCaption->text(), printRangeField->toolTip());
    setAccessibleText(kindFilter, kindCaption->text(), tr("Visar bara publikationer av det valda slaget"));
    setAccessibleText(trackSelector, trackCaption->text(), tr("Spåret vars publikationer visas"));
    trackImage->setAccessibleName(tr("Spårets bild"));
    setAccessibleText(statusTabs, tr("Publikationernas status"),
                      tr("Kommande, aktuella och avslutade publikationer"));
    setAccessibleText(publicationGrid, tr("Publikationer"),
                      tr("Publikationerna i den valda fliken: namn, start, slut och utskriftsmarkering"));
    setAccessibleText(busyBar, tr("Arbetar"));
    toolBar->setAccessibleName(tr("Verktygsfält"));
    statusBarWidget->setAccessibleName(tr("Statusrad"));

    // The tabs come at the first activation.
    const QStringList tabs = statusTabTexts();
    for (int i = 0; i < std::min(int(tabs.size()), statusTabs->count()); ++i) {
        statusTabs->setTabText(i, tabs.at(i));
        if (i < tabKeys.size())
            statusTabs->setTabToolTip(i, withShortcut(tabs.at(i), tabKeys.at(i)));
    }

    if (m_statusKnown) {
        m_status.shownAs = QCoreApplication::translate(m_status.context, m_status.source) + m_status.value;
        statusText->setText(m_status.shownAs);
    }

    // The helpers write texts of their own into the controls lent to them;
    // the print button's caption may be theirs by now.
    if (m_listView)
        m_listView->retranslate();
    if (m_viewerToolbar)
        m_viewerToolbar->retranslate();
    if (m_tracks)
        m_tracks->retranslate();
}

QStringList MainWindow::statusTabTexts()
{
    return {tr("Kommande"), tr("Aktuella"), tr("Avslutade")};
}

bool MainWindow::activatedBefore()
{
    AppState &s = m_ctx.state;
    if (s.customerId.isEmpty() || s.storeId.isEmpty())
        return false;
    // The identity this run uses: the command line's, when it names one.
    SignIn::takeArguments(m_ctx, m_args);
    return !ServerLayout::publicationFiles(ServerLayout::publicationFolder(s)).isEmpty();
}

bool MainWindow::create(QString *error)
{
    // The connections and queries open while the window loads, before the
    // creation handler proper.
    const SessionCore::Opened opened = m_session->openAtStart();
    if (m_progress)
        m_progress(5);
    m_ctx.activityLog.clear();
    m_ctx.state.settingsFilePath =
        LocalPaths::resolve(m_ctx.programFolder, QString::fromLatin1(SettingsFile::fileName));
    SettingsFile::applyDefaults(m_ctx);
    // Read before the databases' failure is answered: whether the program may
    // go on without them depends on the identity the settings hold.
    QString settingsError;
    try {
        SettingsFile::readSettings(m_ctx);
    } catch (const LmvError &e) {
        settingsError = e.text();
    }
    // 5. The interface language: the system's, or the one chosen last from the menu.
    if (settingsError.isEmpty()) {
        if (m_progress)
            m_progress(7);
        Languages::setUp(m_ctx.state.languageMenu);
        if (m_ctx.state.languageMenu)
            fillLanguageMenu();
    }
    if (!opened.ok) {
        const QString text = tr("Kan inte ansluta till databasen. Programmet avslutas.") +
                             QStringLiteral("\n\n") +
                             tr("Teknisk information: %1: %2").arg(opened.object, opened.driverText);
        if (!settingsError.isEmpty() || !activatedBefore()) {
            if (error)
                *error = text;
            return false;
        }
        // The box is the answer: the caller shows no other.
        if (!m_ctx.prompt->errorWithChoice(text, tr("Fortsätt utan anslutning"))) {
            if (error)
                error->clear();
            return false;
        }
        m_session->startOffline();
        m_ctx.activityLog.add(QStringLiteral("Started without a connection to the databases: %1: %2")
                                  .arg(opened.object, opened.driverText));
    } else if (!settingsError.isEmpty()) {
        if (error)
            *error = settingsError;
        return false;
    }
    if (m_progress)
        m_progress(10);
    // 6. A newer version, looked for on the engine while creation goes on.
    m_updates->checkAtStart();
    if (m_progress)
        m_progress(12);
    // Without a connection the start-up loads wait for the sign-in that reconnects.
    const bool offline = m_session->snapshot().phase == StoreSession::Phase::Offline;
    bool ok = offline || HandlerGuard::run(m_ctx, [this] { m_session->checkAtStart(m_progress); });
    if (!ok && error)
        *error = tr("Kan inte ansluta till databasen. Programmet avslutas.");
    m_started = ok;
    if (ok) {
        // 8. The viewer's start-up settings: plain font drawing, a grey desk.
        viewer->setAdvancedFontDrawing(false);
        viewer->setDeskColor(QColor(0x80, 0x80, 0x80));
    }
    return ok;
}

void MainWindow::createWindows(const std::function<void(int)> &progress)
{
    auto step = [&](int p) {
        if (progress)
            progress(p);
    };
    step(45);
    settingsOverview = new SettingsOverview(m_ctx, this);
    connect(settingsOverview, &SettingsOverview::languageMenuRequested, this, &MainWindow::fillLanguageMenu);
    step(50);
    StoreSession *session = m_started ? m_session.get() : nullptr;
    installDialog = new InstallDialog(m_ctx, this);
    installDialog->setSession(session);
    step(60);
    addTrackDialog = new AddTrackDialog(m_ctx, session, this);
    step(70);
    removeTrackDialog = new RemoveTrackDialog(
        m_ctx, session, [this] { viewer->load(QString()); }, this);
    step(80);
    descriptionWindow = new DescriptionWindow(m_ctx, this);
    descriptionWindow->setSession(session);
    m_tray = std::make_unique<TrayNotice>(this);
    m_reminder = new TodoReminder(m_ctx, reminderText, this, m_tray.get(), this);
    m_listView = std::make_unique<PublicationListView>(
        m_ctx, *m_session,
        PublicationListView::Controls{statusTabs, publicationGrid, kindFilter, printButton, printAction,
                                      viewer, m_viewerToolbar, descriptionWindow, timelinePanel->timeline(),
                                      m_reminder});
    // The list made the kind filter editable: its new field joins the round
    // in the filter's place (at the chain's end it would catch Shift+Tab).
    setTabOrderOfControls();
    connect(timelinePanel->timeline(), &CampaignTimeline::publicationClicked, m_listView.get(),
            [this](const QString &file, int tab) {
                HandlerGuard::run(m_ctx, [&] { m_listView->openPublication(file, tab); });
            });
    m_fetch = new FetchController(
        m_ctx, *m_session,
        {fetchButton, fetchTimer, busyBar, statusTabs, viewer, statusText, m_listView.get()}, this);
    connect(fetchButton, &QToolButton::clicked, m_fetch, &FetchController::onFetchClicked);
    connect(fetchTimer, &QTimer::timeout, m_fetch, &FetchController::onTimerStep);
    connect(m_fetch, &FetchController::cycleFinished, fetchTimeLine,
            [this](const FetchCycle::Result &result) { fetchTimeLine->cycleEnded(m_ctx.now(), result); });
    connect(m_fetch, &FetchController::nextCycleDue, fetchTimeLine, &FetchTimeLine::nextDue);
    connect(m_fetch, &FetchController::reconnectRequested, this,
            [this](StoreSession::FetchKind kind) { reconnect(kind == StoreSession::FetchKind::Manual); });
    m_tracks =
        new TrackSelector(m_ctx, *m_session,
                          {trackCaption, trackSelector, trackImage, kindFilter, statusTabs, fetchButton,
                           printButton, printAction, settingsOverview, m_listView.get(), m_fetch},
                          this);
    // An added or removed track shows in the selector at once.
    connect(addTrackDialog, &AddTrackDialog::trackFileChanged, m_tracks, &TrackSelector::refresh);
    connect(removeTrackDialog, &RemoveTrackDialog::trackFileChanged, m_tracks, &TrackSelector::refresh);
    if (m_started) {
        PrintFlow::List list;
        list.selectedTab = [this] { return statusTabs->currentIndex(); };
        list.currentName = [this] {
            const QTableWidgetItem *item = publicationGrid->item(publicationGrid->currentRow(), 0);
            return item ? item->text() : QString();
        };
        m_printing = std::make_unique<PrintCommands>(m_ctx, *viewer, std::move(list), recordPrint());
        connect(m_printing.get(), &PrintCommands::printerStateChanged, this, [this](const QString &line) {
            printerStateLine->setText(line);
            printerStateLine->setVisible(!line.isEmpty());
        });
        connect(printButton, &QToolButton::clicked, this, &MainWindow::onPrintClicked);
        publicationGrid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(publicationGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
            showGridMenu(publicationGrid->rowAt(at.y()), publicationGrid->viewport()->mapToGlobal(at));
        });
        // The same menu by the keyboard, for the row with the focus.
        publicationGrid->installEventFilter(this);
        connect(printAction, &QAction::triggered, this, &MainWindow::onPrintMenuClicked);
    }
    step(100);
}

void MainWindow::showGridMenu(int row, const QPoint &globalPos)
{
    QMenu *menu = gridMenu(row);
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == publicationGrid && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool menuKey = key->key() == Qt::Key_Menu ||
                             (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
        const int row = publicationGrid->currentRow();
        if (menuKey) {
            const QRect cell = publicationGrid->visualRect(publicationGrid->model()->index(row, 0));
            showGridMenu(row, publicationGrid->viewport()->mapToGlobal(cell.bottomLeft()));
            return true;
        }
        // The arrows open the row they reach; Enter or Space opens it again
        // when the viewer has since shown something else.
        const bool open =
            key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space);
        if (open && m_listView && row > 0) {
            HandlerGuard::run(m_ctx, [&] { m_listView->openRow(row); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

QMenu *MainWindow::gridMenu(int row)
{
    QDateTime at;
    QString pages;
    if (!m_printing || !m_listView->lastPrint(row, &at, &pages))
        return nullptr;
    QList<int> listed;
    for (const QString &p : pages.split(QLatin1Char(','), Qt::SkipEmptyParts))
        listed << p.toInt() - 1;
    auto *menu = new QMenu(publicationGrid);
    QAction *again = menu->addAction(
        pages.isEmpty() ? tr("Skriv ut hela publikationen igen")
                        : tr("Skriv ut samma sidor igen (%1)").arg(PdfPageSelection::rangesText(listed)));
    again->setObjectName(QStringLiteral("printAgainAction"));
    again->setToolTip(tr("Senast utskriven %1").arg(QLocale().toString(at, QLocale::ShortFormat)));
    connect(again, &QAction::triggered, this, [this, row, pages] {
        HandlerGuard::run(m_ctx, [&] {
            m_listView->openRow(row);
            if (!m_printing->printAgain(pages))
                m_ctx.prompt->warning(tr("Publikationen kan inte skrivas ut igen: den har inte längre de "
                                         "sidorna, eller en utskrift pågår."));
        });
    });
    return menu;
}

PrintFlow::Recorder MainWindow::recordPrint()
{
    // The record and the marks' upload run on the session; the list then
    // shows the print for the tab the print began on.
    return [this](const PrintRecord &print) {
        m_session->recordPrint(print, m_listView->kindFilter(), [this](const StoreSession::PrintRecorded &r) {
            m_listView->show(r.listing);
            if (r.outcome.record == PrintOutcome::Record::Journaled)
                showStatus(PrintRecorder::savedForLaterText(), false);
        });
    };
}

bool MainWindow::event(QEvent *e)
{
    const bool r = QMainWindow::event(e);
    if (e->type() == QEvent::WindowActivate)
        onActivated();
    return r;
}

void MainWindow::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::LanguageChange)
        retranslate();
    QMainWindow::changeEvent(e);
}

void MainWindow::onActivated()
{
    // The modal installation dialog hands the focus back before its show
    // call returns; the work runs once, with the identity it established.
    if (m_activation != Activation::NotStarted || HandlerGuard::ending())
        return;
    m_activation = Activation::Running;
    const bool ok = HandlerGuard::run(m_ctx, [this] { firstActivation(); });
    if (!ok && m_activation == Activation::Running)
        m_activation =
            Activation::NotStarted; // its error box has been shown; the next activation tries again
}

void MainWindow::firstActivation()
{
    AppState &s = m_ctx.state;

    // 1. The status tabs.
    if (statusTabs->count() == 0) {
        const QStringList texts = statusTabTexts();
        for (int i = 0; i < texts.size(); ++i) {
            statusTabs->addTab(texts.at(i));
            if (i < tabKeys.size())
                statusTabs->setTabToolTip(i, withShortcut(texts.at(i), tabKeys.at(i)));
        }
    }
    statusTabs->setCurrentIndex(WindowLayout::rememberedTab(1, statusTabs->count()));

    // 2. Identity from the command line, for this run only.
    SignIn::takeArguments(m_ctx, m_args);

    // 3-4. Installation dialog when the identity is incomplete.
    if (s.storeId.isEmpty() || s.customerId.isEmpty()) {
        installDialog->exec();
        // A refused store password ends the program inside the dialog's check.
        if (HandlerGuard::ending() || installDialog->outcome() == InstallDialog::Outcome::Aborted)
            endProgram();
    }

    // 5.
    if (s.storeId.isEmpty()) {
        removeOldStoreFile();
        m_activation = Activation::Done;
        return;
    }

    // Without a connection: what is on disk, until the service answers.
    if (m_session->snapshot().phase == StoreSession::Phase::Offline) {
        showLocalData();
        removeOldStoreFile();
        m_activation = Activation::Done;
        return;
    }

    // 8.
    showStatus(tr("Kontrollerar ButiksID"), true);

    // 11-14. The customer's loads and the store check, on the session; a
    // refused store password ends the program there. 6-7: the register and
    // publication folders follow once the database has accepted the ids: an
    // id nobody checked names no folder on disk.
    const bool activated = installDialog->outcome() == InstallDialog::Outcome::Activated;
    auto answered = std::make_shared<bool>(false);
    m_session->signIn(
        [this, answered, activated](const SignIn::Result &signedIn) {
            *answered = true;
            // 21. Right after an installation: every publication at once.
            std::function<void()> fetch;
            if (activated)
                fetch = [this] { m_fetch->fetchAfterInstallation(); };
            HandlerGuard::run(m_ctx, [&] { continueActivation(signedIn, fetch); });
        },
        [this, answered] {
            // An error ended the sign-in (its box has been shown): the next
            // activation tries again.
            if (!*answered && m_activation == Activation::Running)
                m_activation = Activation::NotStarted;
        });
}

void MainWindow::showLocalData()
{
    // The store's details and the track image come with the sign-in; the
    // kinds are those of the publications on disk until then.
    const QStringList kinds = m_session->snapshot().kinds;
    kindFilter->clear();
    kindFilter->addItems(kinds);
    kindFilter->setCurrentIndex(kinds.isEmpty() ? -1 : 0);
    m_session->loadTracks([this](const Tracks::Selector &tracks) { m_tracks->showAtStart(tracks); });
    settingsOverview->showConfiguration();
    printButton->setEnabled(false);
    printAction->setEnabled(false);
    m_listView->rebuild(statusTabs->currentIndex(), [this](bool) {
        m_listView->openRow(m_listView->firstRow());
        showStatus(QString(), false);
        // Its ticks, and the fetch button, try the service again.
        m_fetch->startTimer();
    });
}

void MainWindow::reconnect(bool manual)
{
    m_session->reconnect([this, manual](const StoreSession::Reconnect &r) {
        if (!r.reached) {
            // The banner stays; a click is told that its try found no service.
            m_ctx.activityLog.add(
                QStringLiteral("The service still cannot be reached: %1").arg(r.driverText));
            if (manual)
                showStatus(tr("Tjänsten svarar fortfarande inte."), false);
            return;
        }
        m_ctx.activityLog.add(QStringLiteral("The service answers again; signed in"));
        // As at start, then the fetch its trigger asked for.
        HandlerGuard::run(m_ctx, [&] {
            continueActivation(r.signIn, [this, manual] {
                if (manual)
                    m_fetch->onFetchClicked();
                else
                    m_fetch->onTimerTick();
            });
        });
    });
}

void MainWindow::continueActivation(const SignIn::Result &signedIn, const std::function<void()> &thenFetch)
{
    kindFilter->clear();
    kindFilter->addItems(signedIn.kinds);
    kindFilter->setCurrentIndex(signedIn.kinds.isEmpty() ? -1 : 0);
    if (!signedIn.storeActive) {
        m_activation = Activation::NotStarted;
        showStatus(tr("ButiksID ej aktiverat."), true);
        m_ctx.prompt->message(tr("ButiksID ej aktiverat.") + QStringLiteral(" (") + signedIn.storeId +
                              QLatin1Char(')'));
        endProgram();
    }

    // 9-10. Track image and track file, once the store check has named the
    // store's folder (on a first run with the ids as arguments the settings
    // name none). Then the track file is read there too, and the selector
    // filled from it; a track's folders are made when it is picked.
    m_session->fetchTrackFiles([this](const Tracks::Selector &tracks) { m_tracks->showAtStart(tracks); });

    // 14: the fetch button follows the session's phase.
    // 15.
    int tab = statusTabs->currentIndex();
    settingsOverview->showConfiguration();

    // 16.
    printButton->setEnabled(false);
    printAction->setEnabled(false);

    // 17-21 follow once the session has read the list and its print marks.
    m_listView->rebuild(tab, [this, thenFetch, clockWarning = signedIn.clockWarning](bool) {
        m_listView->openRow(m_listView->firstRow());

        // 18-19.
        showStatus(QString(), false);
        m_fetch->startTimer();
        // 20.
        showStatus(tr("Butiksid OK!"), false);
        // A computer clock that is off puts publications in the wrong tabs: said where it stays.
        if (!clockWarning.isEmpty())
            showStatus(clockWarning, false);
        HandlerGuard::run(m_ctx, [this, thenFetch] {
            // A help folder that cannot be made ends the activation here.
            m_session->fetchHelpDocuments(HelpDocuments::makeFolder(m_ctx.state), bool(thenFetch));

            // 21 (or the fetch that a reconnect was asked for).
            if (thenFetch)
                thenFetch();
        });
    });

    // 22.
    removeOldStoreFile();
    // 23.
    m_activation = Activation::Done;
}

void MainWindow::removeOldStoreFile()
{
    // A store file of earlier installations.
    const AppState &s = m_ctx.state;
    const QString storeFile =
        LocalPaths::resolvePath(s.dataFolder, QStringLiteral("reg_%1/store_%1.txt").arg(s.customerId));
    if (!s.customerId.isEmpty() && QFile::exists(storeFile))
        QFile::remove(storeFile);
}

bool MainWindow::showStatus(const QString &Text, bool Pg)
{
    busyBar->setVisible(Pg);
    if (Pg)
        busyBar->raise();
    const KnownStatus known = recognise(Text);
    // Another text (a download's progress, say) leaves m_status as it was:
    // whoever put it there may give the earlier text back afterwards.
    m_statusKnown = known.context != nullptr;
    if (m_statusKnown) {
        m_status = known;
        m_status.shownAs = QCoreApplication::translate(known.context, known.source) + known.value;
    }
    // Painted with the window's next paint: nothing on this thread waits
    // for a server, so the text shows at once without a forced repaint.
    statusText->setText(m_statusKnown ? m_status.shownAs : Text);
    return true;
}

MainWindow::KnownStatus MainWindow::recognise(const QString &text) const
{
    if (text.isEmpty())
        return {};
    for (const StatusSource &s : kStatusSources) {
        const QString translated = QCoreApplication::translate(s.context, s.source);
        if (!text.startsWith(translated))
            continue;
        const QString value = text.mid(translated.size());
        if (value.isEmpty() || (s.numbered && isNumber(value)))
            return {s.context, s.source, value, {}};
    }
    // An earlier text given back after a switch of language: it arrives in
    // the language it was first shown in.
    if (m_status.context && text == m_status.shownAs)
        return m_status;
    return {};
}

void MainWindow::addNote(const QString &S)
{
    if (HandlerGuard::ending())
        return;
    qCDebug(lcFtpNotes).noquote() << QTime::currentTime().toString(QStringLiteral("hh:mm:ss:zzz")) << S;
}

void MainWindow::addNoteDelimiter(const QString &S)
{
    Q_UNUSED(S)
}

void MainWindow::closeEvent(QCloseEvent *e)
{
    WindowLayout::save({this, listSplitter, bodySplitter, viewer, statusTabs});
    closeDatabases();
    e->accept();
}

void MainWindow::closeDatabases()
{
    m_session->closeDatabases();
}

void MainWindow::saveLogAndClear()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    if (m_ctx.state.writeLogFile) {
        const QString path = LocalPaths::resolve(m_ctx.programFolder, QStringLiteral("Lumi2varaLog.txt"));
        QString err;
        if (!m_ctx.activityLog.save(path, m_ctx.codec, &err)) {
            qCWarning(lcHandler, "cannot write the log file %s: %s", qPrintable(path), qPrintable(err));
            return;
        }
    }
    m_ctx.activityLog.clear();
}

void MainWindow::onCloseClicked()
{
    close();
}

void MainWindow::onSettingsClicked()
{
    settingsOverview->show();
    settingsOverview->raise();
}

void MainWindow::onAddTrackClicked()
{
    addTrackDialog->show();
    addTrackDialog->raise();
}

void MainWindow::onRemoveTrackClicked()
{
    removeTrackDialog->show();
    removeTrackDialog->raise();
}

void MainWindow::fillLanguageMenu()
{
    // Filled afresh each time: the settings overview may ask again.
    languagesMenu->clear();
    auto *group = new QActionGroup(languagesMenu);
    group->setExclusive(true);
    for (const QString &name : Languages::names()) {
        QAction *entry = languagesMenu->addAction(name);
        entry->setCheckable(true);
        entry->setChecked(name == Languages::current());
        group->addAction(entry);
        connect(entry, &QAction::triggered, this, [name] {
            if (name != Languages::current())
                Languages::switchTo(name, true);
        });
    }
}

void MainWindow::onHelpClicked()
{
    const QString document = HelpDocuments::localDocument(m_ctx.state, Languages::current());
    if (document.isEmpty())
        return;
    // The list keeps its selection; printing is for the help document now.
    viewer->load(document);
    printButton->setEnabled(true);
    printAction->setEnabled(true);
    m_viewerToolbar->updateStatus();
}

void MainWindow::onOnlineHelpClicked(bool fromMenu)
{
    const QString address = HelpDocuments::onlineAddress(
        m_ctx.state, Languages::current(), fromMenu ? m_ctx.deploy.partnerUrl : m_ctx.deploy.productUrl);
    if (!HelpDocuments::mayOpen(address)) {
        m_ctx.activityLog.add(
            QStringLiteral("Online help: \"%1\" is not an http or https address, not opened").arg(address));
        return;
    }
    m_ctx.prompt->openUrl(address);
}

void MainWindow::onSupportBundleClicked()
{
    // Into the data folder, which the program can always write (it downloads there).
    const AppContext ctx = m_ctx;
    const QString path = LocalPaths::join(ctx.state.dataFolder, SupportBundle::defaultFileName(ctx.now()));
    supportBundleAction->setEnabled(false);
    QPointer<MainWindow> self(this);
    QThreadPool::globalInstance()->start([self, ctx, path] {
        const SupportBundle::Result r = SupportBundle::write(ctx, path);
        QMetaObject::invokeMethod(
            self.data(),
            [self, r] {
                if (!self || HandlerGuard::ending())
                    return;
                self->supportBundleAction->setEnabled(true);
                if (r.ok)
                    self->m_ctx.prompt->message(tr("Supportpaketet är sparat:") + QLatin1Char('\n') +
                                                QDir::toNativeSeparators(r.path));
                else
                    self->m_ctx.prompt->error(r.error);
            },
            Qt::QueuedConnection);
    });
}

void MainWindow::onAboutClicked()
{
    AboutBox box(m_ctx, this);
    box.exec();
}

void MainWindow::onPrintClicked()
{
    if (m_printing)
        HandlerGuard::run(m_ctx, [this] { m_printing->flow().onPrintClicked(); });
}

void MainWindow::onPrintMenuClicked()
{
    if (m_printing)
        HandlerGuard::run(m_ctx, [this] { m_printing->flow().onPrintMenuClicked(); });
}
