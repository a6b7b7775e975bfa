#include "ui/MainWindow.h"

#include "ui/SettingsOverview.h"
#include "ui/InstallDialog.h"
#include "db/Verification.h"
#include "base/AppContext.h"
#include "base/HandlerGuard.h"
#include "base/LmvError.h"
#include "base/LocalPaths.h"
#include "base/SettingsFile.h"
#include "db/Descriptions.h"
#include "ui/DescriptionWindow.h"
#include "store/PublicationList.h"
#include "ui/PublicationListView.h"
#include "ui/ViewerToolbar.h"
#include "viewer/PdfView.h"
#include "db/DbLoads.h"
#include "db/ServiceDatabase.h"
#include "session/FtpPrintMarkTransport.h"
#include "ui/PrintCommands.h"
#include "session/PrintMarks.h"
#include "ui/AddTrackDialog.h"
#include "ui/RemoveTrackDialog.h"
#include "ui/FetchController.h"
#include "session/FetchCycle.h"
#include "ftp/FtpTransferService.h"
#include "store/ServerLayout.h"
#include "session/TrackDownloads.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTableWidget>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcFtpNotes, "lumivara.ftp.notes")

namespace {

QToolButton *toolButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setAutoRaise(true);
    b->setMinimumHeight(40);
    return b;
}

QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

MainWindow::MainWindow(AppContext &ctx, std::function<void(int)> progress) : m_ctx(ctx), m_progress(std::move(progress))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(tr("Lumivara Publish Client"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    setFont(f);

    buildMenu();
    buildToolbar();
    buildBody();

    m_transfer = std::make_unique<FtpTransferService>(m_ctx);
    connect(m_transfer.get(), &FtpTransferService::logText, this, &MainWindow::AddLogText);
    connect(m_transfer.get(), &FtpTransferService::logDelim, this, &MainWindow::AddLogDelim);
    m_markTransport = std::make_unique<FtpPrintMarkTransport>(*m_transfer);
    m_printMarks = std::make_unique<PrintMarks>(m_ctx, *m_markTransport);
    m_publications = std::make_unique<PublicationList>(m_ctx);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(0);

    resize(1144, 614 + menuBar()->sizeHint().height());
    m_ctx.status = this;
}

MainWindow::~MainWindow()
{
    FormDestroy();
    if (m_ctx.status == this)
        m_ctx.status = nullptr;
}

void MainWindow::buildMenu()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu *arkiv = bar->addMenu(tr("Arkiv"));
    arkiv->setObjectName(QStringLiteral("Arkiv1"));
    Stng1 = arkiv->addAction(tr("Stäng"));
    Stng1->setObjectName(QStringLiteral("Stng1"));
    Skrivut1 = arkiv->addAction(tr("Skriv ut..."));
    Skrivut1->setObjectName(QStringLiteral("Skrivut1"));
    Skrivut1->setEnabled(false);

    QMenu *tools = bar->addMenu(tr("Verktyg"));
    tools->setObjectName(QStringLiteral("Instllningar1"));
    Instllningar2 = tools->addAction(tr("Inställningar"));
    Instllningar2->setObjectName(QStringLiteral("Instllningar2"));
    AdderaSpr1 = tools->addAction(tr("Addera Spår"));
    AdderaSpr1->setObjectName(QStringLiteral("AdderaSpr1"));
    abortSpr1 = tools->addAction(tr("Ta bort Spår"));
    abortSpr1->setObjectName(QStringLiteral("abortSpr1"));

    QMenu *help = bar->addMenu(tr("Hjälp"));
    help->setObjectName(QStringLiteral("Hjlp1"));
    Hjlp2 = help->addAction(tr("Hjälp"));
    Hjlp2->setObjectName(QStringLiteral("Hjlp2"));
    HjlpOnline1 = help->addAction(tr("Hjälp Online"));
    HjlpOnline1->setObjectName(QStringLiteral("HjlpOnline1"));
    Uppdatering1 = help->addAction(tr("Uppdatering"));
    Uppdatering1->setObjectName(QStringLiteral("Uppdatering1"));
    miLang = help->addMenu(tr("Språk"));
    miLang->setObjectName(QStringLiteral("miLang"));
    help->addSeparator()->setObjectName(QStringLiteral("N1"));
    OmLumivaraClient1 = help->addAction(tr("Om Lumivara Client"));
    OmLumivaraClient1->setObjectName(QStringLiteral("OmLumivaraClient1"));

    connect(Stng1, &QAction::triggered, this, &MainWindow::Stng1Click);
    connect(Instllningar2, &QAction::triggered, this, &MainWindow::Instllningar2Click);
    connect(AdderaSpr1, &QAction::triggered, this, &MainWindow::AdderaSpr1Click);
    connect(abortSpr1, &QAction::triggered, this, &MainWindow::abortSpr1Click);
}

void MainWindow::buildToolbar()
{
    JvSpeedBar1 = new QWidget(this);
    JvSpeedBar1->setObjectName(QStringLiteral("JvSpeedBar1"));
    JvSpeedBar1->setFixedHeight(65);
    auto *row = new QHBoxLayout(JvSpeedBar1);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(8);

    SpeedButton1 = toolButton(JvSpeedBar1, "SpeedButton1", tr("Hämta PDF"));
    SpeedButton1->setEnabled(false);
    SpeedButton2 = toolButton(JvSpeedBar1, "SpeedButton2", tr("Utskrift ..."));
    SpeedButton4 = toolButton(JvSpeedBar1, "SpeedButton4", tr("Sök"));
    SpeedButton4->setEnabled(false);
    SpeedButton3 = toolButton(JvSpeedBar1, "SpeedButton3", tr("Hjälp Online"));

    Label3 = label(JvSpeedBar1, "Label3", tr("Söka i PDF"));
    edFind = new QLineEdit(JvSpeedBar1);
    edFind->setObjectName(QStringLiteral("edFind"));
    edFind->setFixedWidth(150);
    Label1 = label(JvSpeedBar1, "Label1", tr("Sida"));
    edPage = new QLineEdit(JvSpeedBar1);
    edPage->setObjectName(QStringLiteral("edPage"));
    edPage->setFixedWidth(45);
    NumPages = label(JvSpeedBar1, "NumPages", QString());
    NumPages->setMinimumWidth(40);
    Label2 = label(JvSpeedBar1, "Label2", tr("PDF Sortering"));
    ComboBox1 = new QComboBox(JvSpeedBar1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMinimumWidth(140);
    lbTrack = label(JvSpeedBar1, "lbTrack", tr("Spår"));
    lbTrack->hide();
    cbTrack = new QComboBox(JvSpeedBar1);
    cbTrack->setObjectName(QStringLiteral("cbTrack"));
    cbTrack->setMinimumWidth(140);
    cbTrack->hide();
    imTrack = label(JvSpeedBar1, "imTrack", QString());
    imTrack->setFixedSize(48, 48);
    imTrack->setScaledContents(true);

    auto stacked = [this](QLabel *caption, QWidget *field, QWidget *extra = nullptr) {
        auto *box = new QWidget(JvSpeedBar1);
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

    row->addWidget(SpeedButton1);
    row->addWidget(SpeedButton2);
    row->addSpacing(8);
    row->addWidget(stacked(Label3, edFind));
    row->addWidget(SpeedButton4);
    row->addWidget(stacked(Label1, edPage, NumPages));
    row->addWidget(stacked(Label2, ComboBox1));
    row->addWidget(stacked(lbTrack, cbTrack));
    row->addWidget(imTrack);
    row->addStretch();
    row->addWidget(SpeedButton3);
}

void MainWindow::buildBody()
{
    auto *central = new QWidget(this);
    auto *v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(JvSpeedBar1);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);

    Panel1 = new QWidget(central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedWidth(618);
    auto *left = new QVBoxLayout(Panel1);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    TabSet1 = new QTabBar(Panel1);
    TabSet1->setObjectName(QStringLiteral("TabSet1"));
    TabSet1->setFixedHeight(25);
    QFont tabFont = TabSet1->font();
    tabFont.setPointSize(11);
    TabSet1->setFont(tabFont);
    TabSet1->setExpanding(false);
    TabSet1->setStyleSheet(QStringLiteral("QTabBar::tab:selected { background: #ccffcc; }"));
    StringGrid1 = new QTableWidget(Panel1);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setColumnCount(5);
    const int widths[] = {349, 100, 100, 63, 64};
    for (int c = 0; c < 5; ++c)
        StringGrid1->setColumnWidth(c, widths[c]);
    StringGrid1->horizontalHeader()->hide();
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(27);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    left->addWidget(TabSet1);
    left->addWidget(StringGrid1);

    Panel2 = new QWidget(central);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *right = new QVBoxLayout(Panel2);
    right->setContentsMargins(0, 0, 0, 0);
    WPViewPDF1 = new PdfView(Panel2);
    WPViewPDF1->setObjectName(QStringLiteral("WPViewPDF1"));
    right->addWidget(WPViewPDF1);
    m_viewerToolbar = new ViewerToolbar({edFind, edPage, NumPages, SpeedButton4, SpeedButton2, WPViewPDF1},
                                        m_ctx.prompt, this);

    body->addWidget(Panel1);
    body->addWidget(Panel2, 1);
    v->addLayout(body, 1);
    setCentralWidget(central);

    // The busy indicator floats over the middle of the list area.
    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setGeometry(2, 290, 614, 17);
    ProgressBar1->hide();

    JvStatusBar1 = statusBar();
    JvStatusBar1->setObjectName(QStringLiteral("JvStatusBar1"));
    JvStatusBar1->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(JvStatusBar1);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel0->setFixedWidth(400);
    StatusPanel1 = new QLabel(JvStatusBar1);
    StatusPanel1->setObjectName(QStringLiteral("StatusPanel1"));
    StatusPanel1->setFixedWidth(50);
    JvStatusBar1->addWidget(StatusPanel0);
    JvStatusBar1->addWidget(StatusPanel1);
}

bool MainWindow::FormCreate(QString *error)
{
    // The connections and queries open while the window loads, before the
    // creation handler proper.
    m_db = std::make_unique<ServiceDatabase>(m_ctx.deploy);
    const ServiceDatabase::OpenResult opened = m_db->open();
    if (!opened.ok) {
        if (error)
            *error = tr("Kan inte ansluta till databasen. Programmet avslutas.") + QStringLiteral("\n\n")
                     + tr("Teknisk information: %1: %2").arg(opened.object, opened.driverText);
        return false;
    }
    m_loads = std::make_unique<DbLoads>(m_ctx, *m_db);
    m_verification = std::make_unique<Verification>(m_ctx, *m_db);

    if (m_progress)
        m_progress(5);
    m_ctx.ProgList.clear();
    m_ctx.state.IniFileName = LocalPaths::resolve(m_ctx.programFolder, QString::fromLatin1(SettingsFile::FileName));
    SettingsFile::applyDefaults(m_ctx);
    SettingsFile::GetSettings(m_ctx);
    if (m_progress)
        m_progress(7);
    if (m_progress)
        m_progress(10);
    if (m_progress)
        m_progress(12);
    bool ok = HandlerGuard::run(m_ctx, [this] { m_loads->DBConnect(m_progress); });
    if (!ok && error)
        *error = tr("Kan inte ansluta till databasen. Programmet avslutas.");
    if (ok) {
        // 8. The viewer's start-up commands.
        WPViewPDF1->CommandEx(PdfView::COMPDF_AdvancedFontDrawing, 0);
        WPViewPDF1->CommandEx(PdfView::COMPDF_SETDESKCOLORTO, 8421504);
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
    OptDlg = new SettingsOverview(m_ctx, this);
    step(50);
    Form2 = new InstallDialog(m_ctx, this);
    Form2->setVerification(m_verification.get());
    step(60);
    AddTrack = new AddTrackDialog(m_ctx, this);
    step(70);
    DeleteTrack = new RemoveTrackDialog(m_ctx, this);
    step(80);
    AddMemo = new DescriptionWindow(m_ctx, this);
    if (m_db) {
        m_descriptions = std::make_unique<Descriptions>(m_ctx, m_db->ADQuery_Print);
        AddMemo->setDescriptions(m_descriptions.get());
    }
    m_listView = std::make_unique<PublicationListView>(
        m_ctx, *m_publications, *m_printMarks,
        PublicationListView::Controls{TabSet1, StringGrid1, ComboBox1, SpeedButton2, Skrivut1, WPViewPDF1,
                                      m_viewerToolbar, AddMemo});
    m_fetchCycle = std::make_unique<FetchCycle>(m_ctx, *m_transfer, m_db.get(), m_printMarks.get());
    m_fetch = new FetchController(
        m_ctx, *m_fetchCycle,
        {SpeedButton1, Timer1, ProgressBar1, TabSet1, WPViewPDF1, StatusPanel0, m_listView.get()},
        m_fetchCycle.get());
    connect(SpeedButton1, &QToolButton::clicked, m_fetch, &FetchController::SpeedButton1Click);
    connect(Timer1, &QTimer::timeout, m_fetch, &FetchController::Timer1Timer);
    if (m_db) {
        PrintFlow::List list;
        list.selectedTab = [this] { return TabSet1->currentIndex(); };
        list.currentName = [this] {
            const QTableWidgetItem *item = StringGrid1->item(StringGrid1->currentRow(), 0);
            return item ? item->text() : QString();
        };
        list.FillPdfList = [this](int &tab) { m_listView->FillPdfList(tab); };
        m_printing = std::make_unique<PrintCommands>(m_ctx, *WPViewPDF1, *m_printMarks, m_db->ADQuery_AddPrint,
                                                     std::move(list));
        connect(SpeedButton2, &QToolButton::clicked, this, &MainWindow::SpeedButton2Click);
        connect(Skrivut1, &QAction::triggered, this, &MainWindow::Skrivut1Click);
    }
    step(100);
}

bool MainWindow::event(QEvent *e)
{
    const bool r = QMainWindow::event(e);
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    return r;
}

void MainWindow::FormActivate()
{
    // The modal installation dialog hands the focus back before its show
    // call returns; the work runs once, with the identity it established.
    if (m_ctx.state.NotActive || m_activating || HandlerGuard::ending())
        return;
    m_activating = true;
    HandlerGuard::run(m_ctx, [this] { firstActivation(); });
    m_activating = false;
}

QString MainWindow::makeDataFolder(const QString &name)
{
    const QString path = LocalPaths::ensureFolder(m_ctx.state.IniFtpLocDir, name);
    if (path.isEmpty())
        throw LmvError(tr("Kan inte skapa katalog:") + LocalPaths::join(m_ctx.state.IniFtpLocDir, name));
    return path;
}

void MainWindow::firstActivation()
{
    AppState &s = m_ctx.state;

    // 1. The status tabs.
    if (TabSet1->count() == 0) {
        TabSet1->addTab(tr("Kommande"));
        TabSet1->addTab(tr("Aktuella"));
        TabSet1->addTab(tr("Avslutade"));
    }
    TabSet1->setCurrentIndex(1);

    // 2. Identity from the command line, for this run only.
    if (m_args.size() >= 2 && !m_args.at(0).isEmpty() && !m_args.at(1).isEmpty()) {
        s.IniFtpCid = m_args.at(0);
        s.IniedStoreId = m_args.at(1);
    }

    // 3-4. Installation dialog when the identity is incomplete.
    if (s.IniedStoreId.isEmpty() || s.IniFtpCid.isEmpty()) {
        Form2->exec();
        // A refused store password ends the program inside the dialog's check.
        if (HandlerGuard::ending() || Form2->outcome() == InstallDialog::Outcome::Aborted)
            endProgram();
    }

    // 5.
    if (!s.IniedStoreId.isEmpty()) {
        // 6-7. Register and publication folders.
        makeDataFolder(QStringLiteral("reg_") + s.IniFtpCid);
        makeDataFolder(QStringLiteral("pdf_") + s.IniFtpCid);

        // 8.
        InfoText(tr("Kontrollerar ButiksID"), true);

        // 9-10. Track image and track file.
        TrackDownloads::fetch(m_ctx, *m_transfer);

        // 11.
        loadCustomerData();

        // 12-13. Store check; a refused store password ends the program inside it.
        if (!m_verification->GetStoreId(false)) {
            InfoText(tr("ButiksID ej aktiverat."), true);
            m_ctx.prompt->message(tr("ButiksID ej aktiverat.") + QStringLiteral(" (") + s.IniedStoreId
                                  + QLatin1Char(')'));
            endProgram();
        }

        // 14.
        s.IniedStoreId_Defalut = s.IniedStoreId;
        s.IniFtpCid_Default = s.IniFtpCid;
        ServerLayout::useStoreFolderWhenMissing(s);
        SpeedButton1->setEnabled(true);
        m_loads->GetSortId();

        // 15.
        int tab = TabSet1->currentIndex();
        OptDlg->SetConfig();

        // 16.
        SpeedButton2->setEnabled(false);
        Skrivut1->setEnabled(false);

        // 17.
        m_listView->FillPdfList(tab);
        int row = m_listView->firstRow();
        int col = 0;
        m_listView->GridPos(row, col);

        // 18-19.
        InfoText(QString(), false);
        SpeedButton1->setEnabled(true);
        if (s.IniPDFTimer != 0) {
            Timer1->setInterval(int(s.IniPDFTimer));
            Timer1->start();
        }
        // 20.
        InfoText(tr("Butiksid OK!"), false);

        // 21. Right after an installation: every publication at once.
        if (Form2->outcome() == InstallDialog::Outcome::Activated)
            m_fetch->fetchAfterInstallation();
    }

    // 22. A store file of earlier installations.
    const QString storeFile = LocalPaths::resolvePath(
        s.IniFtpLocDir, QStringLiteral("reg_%1/store_%1.txt").arg(s.IniFtpCid));
    if (!s.IniFtpCid.isEmpty() && QFile::exists(storeFile))
        QFile::remove(storeFile);

    // 23.
    s.NotActive = true;
}

bool MainWindow::InfoText(const QString &Text, bool Pg)
{
    ProgressBar1->setVisible(Pg);
    if (Pg)
        ProgressBar1->raise();
    StatusPanel0->setText(Text);
    JvStatusBar1->repaint();
    return true;
}

void MainWindow::AddLogText(const QString &S)
{
    if (HandlerGuard::ending())
        return;
    qCDebug(lcFtpNotes).noquote() << QTime::currentTime().toString(QStringLiteral("hh:mm:ss:zzz")) << S;
}

void MainWindow::AddLogDelim(const QString &S)
{
    Q_UNUSED(S)
}

void MainWindow::closeEvent(QCloseEvent *e)
{
    FormClose();
    e->accept();
}

void MainWindow::FormClose()
{
    if (m_db)
        m_db->FormClose();
}

void MainWindow::loadCustomerData()
{
    m_loads->DBInitRead();
    m_loads->DBInitSort();
    QStringList kinds;
    m_loads->DBInitAddSort(kinds);
    ComboBox1->clear();
    ComboBox1->addItems(kinds);
    ComboBox1->setCurrentIndex(kinds.isEmpty() ? -1 : 0);
}

void MainWindow::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    if (m_ctx.state.IniLogfile) {
        const QString path = LocalPaths::resolve(m_ctx.programFolder, QStringLiteral("Lumi2varaLog.txt"));
        QString err;
        if (!m_ctx.ProgList.save(path, m_ctx.codec, &err)) {
            qCWarning(lcHandler, "cannot write the log file %s: %s", qPrintable(path), qPrintable(err));
            return;
        }
    }
    m_ctx.ProgList.clear();
}

void MainWindow::Stng1Click()
{
    close();
}

void MainWindow::Instllningar2Click()
{
    OptDlg->show();
    OptDlg->raise();
    m_ctx.state.NotActive = true;
}

void MainWindow::AdderaSpr1Click()
{
    AddTrack->show();
    AddTrack->raise();
}

void MainWindow::abortSpr1Click()
{
    DeleteTrack->show();
    DeleteTrack->raise();
}

void MainWindow::SpeedButton2Click()
{
    if (m_printing)
        HandlerGuard::run(m_ctx, [this] { m_printing->flow().SpeedButton2Click(); });
}

void MainWindow::Skrivut1Click()
{
    if (m_printing)
        HandlerGuard::run(m_ctx, [this] { m_printing->flow().Skrivut1Click(); });
}
