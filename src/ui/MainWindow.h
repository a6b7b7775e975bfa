#pragma once
// MainWindow, the main window: toolbar, publication list with its tabs, the PDF
// viewer, status line and menu. Its handlers call the subsystems; the logic
// itself lives with them.

#include "base/StatusLine.h"
#include "session/PrintFlow.h"
#include "session/SignIn.h"

#include <QMainWindow>
#include <functional>
#include <memory>

struct AppContext;
class QAction;
class QComboBox;
class PageRangeField;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QSplitter;
class QStatusBar;
class QTabBar;
class QTableWidget;
class QTimer;
class QToolButton;
class QWidget;
class SettingsOverview;
class InstallDialog;
class AddTrackDialog;
class RemoveTrackDialog;
class DescriptionWindow;
class FetchController;
class FetchTimeLine;
class TrackSelector;
class Engine;
class PrintCommands;
class PublicationListView;
class StoreSession;
class ViewerToolbar;
class ContrastChoice;
class UpdateController;
class PdfView;
class TimelinePanel;
class TodoReminder;
class TrayNotice;
class OfflineBanner;
class SearchHitList;

class MainWindow : public QMainWindow, public StatusLine
{
    Q_OBJECT
public:
    // progress: the splash's progress bar while the window is created.
    explicit MainWindow(AppContext &ctx, std::function<void(int)> progress = {});
    ~MainWindow() override;

    // Creation work (settings, language, update check, databases, viewer set-up).
    // Returns false with *error set when the databases cannot be reached.
    bool create(QString *error);
    // The other windows, created in order after the main window.
    void createWindows(const std::function<void(int)> &progress);
    // Two non-empty arguments replace the settings' identity for this run.
    void setArguments(const QStringList &args) { m_args = args; }

    void onActivated();
    void saveLogAndClear();
    bool showStatus(const QString &Text, bool Pg) override;
    // Notes of the transfer service: shown in the debug output only, never
    // added to the activity log (which already holds the transfer lines).
    void addNote(const QString &S);
    void addNoteDelimiter(const QString &S);

    // Menu handlers that only open windows.
    void onCloseClicked();
    void onSettingsClicked();
    void onAddTrackClicked();
    void onRemoveTrackClicked();
    // "Hjälp": the local help document of the interface language, in the viewer.
    void onHelpClicked();
    // "Hjälp Online" of the menu (fromMenu) or of the tool bar.
    void onOnlineHelpClicked(bool fromMenu);
    // "Om Lumivara Client": the about box, modal.
    void onAboutClicked();
    // Help -> "Skapa supportpaket": the help desk's archive, written off the window's thread.
    void onSupportBundleClicked();
    // The language menu: one radio entry per language, the current one checked.
    void fillLanguageMenu();
    // The print button and "Skriv ut...": print and record (PrintFlow).
    void onPrintClicked();
    void onPrintMenuClicked();
    // The publication grid's menu for row: "print the same pages again"
    // when this store printed the row's file before; nullptr when there is
    // nothing to offer. The caller owns and shows it.
    QMenu *gridMenu(int row);
    // Pops that menu up at globalPos, when there is one; by the mouse, or the
    // Menu key or Shift+F10 on the grid.
    void showGridMenu(int row, const QPoint &globalPos);

    // Controls, named as in the window's definition.
    QWidget *toolBar = nullptr;
    QToolButton *fetchButton = nullptr, *printButton = nullptr, *onlineHelpButton = nullptr,
                *searchButton = nullptr;
    QLabel *pageCaption = nullptr, *kindCaption = nullptr, *searchCaption = nullptr,
           *pageCountLabel = nullptr, *trackCaption = nullptr, *trackImage = nullptr;
    QLineEdit *searchField = nullptr, *pageField = nullptr;
    // The pages to print, typed ("2,5-7"), and the chosen printer's state.
    QLabel *printRangeCaption = nullptr, *printerStateLine = nullptr;
    QLineEdit *printRangeField = nullptr;
    QComboBox *kindFilter = nullptr, *trackSelector = nullptr;
    QWidget *listPanel = nullptr, *viewerPanel = nullptr;
    QTabBar *statusTabs = nullptr;
    QTableWidget *publicationGrid = nullptr;
    PdfView *viewer = nullptr;
    QStatusBar *statusBarWidget = nullptr;
    QLabel *statusText = nullptr, *statusExtra = nullptr;
    QLabel *reminderText = nullptr;         // the reminder of what starts soon
    FetchTimeLine *fetchTimeLine = nullptr; // when the last fetch ran, when the next is due
    TimelinePanel *timelinePanel = nullptr; // below the list
    QSplitter *listSplitter = nullptr;      // between the list and the timeline
    QSplitter *bodySplitter = nullptr;      // between the list and the viewer
    OfflineBanner *offlineBanner = nullptr; // shown while the session has no connection
    QProgressBar *busyBar = nullptr;
    QTimer *fetchTimer = nullptr;
    QAction *closeAction = nullptr, *printAction = nullptr, *settingsAction = nullptr,
            *addTrackAction = nullptr, *removeTrackAction = nullptr, *helpAction = nullptr,
            *onlineHelpAction = nullptr, *updateAction = nullptr, *aboutAction = nullptr,
            *supportBundleAction = nullptr;
    QMenu *languagesMenu = nullptr;
    // Keys that work anywhere in the window: F5 fetch, Ctrl+F the search
    // field, F3 / Shift+F3 the next / previous hit, Ctrl+L the page field,
    // Alt+1..3 the tabs, F10 the menu bar (print is Ctrl+P on printAction,
    // zoom the viewer's).
    QAction *fetchKeys = nullptr, *searchFieldKeys = nullptr, *nextHitKeys = nullptr,
            *previousHitKeys = nullptr, *pageFieldKeys = nullptr, *menuBarKeys = nullptr;
    QList<QAction *> tabKeys;

    StoreSession *session() const { return m_session.get(); }
    Engine *engine() const;
    // The first activation has run to its end (not ended by an error or the program's end).
    bool firstActivationDone() const { return m_activation == Activation::Done; }
    PublicationListView *publicationList() const { return m_listView.get(); }
    PrintCommands *printing() const { return m_printing.get(); }
    FetchController *fetchController() const { return m_fetch; }
    TrackSelector *tracks() const { return m_tracks; }
    ViewerToolbar *viewerToolbar() const { return m_viewerToolbar; }
    UpdateController *updates() const { return m_updates; }
    TodoReminder *reminder() const { return m_reminder; }
    // The hit list beside the viewer, shown while the search field holds words.
    SearchHitList *hitList() const { return m_hitList; }
    // The viewer's colour scheme, chosen in the View menu.
    ContrastChoice *contrast() const { return m_contrast; }

    SettingsOverview *settingsOverview = nullptr;
    InstallDialog *installDialog = nullptr;
    AddTrackDialog *addTrackDialog = nullptr;
    RemoveTrackDialog *removeTrackDialog = nullptr;
    DescriptionWindow *descriptionWindow = nullptr;

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    // A status text known by its source, so that a switch of language can
    // show it again in the new one; a value may follow it (a tab index).
    struct KnownStatus
    {
        const char *context = nullptr; // null: a text of no known source
        const char *source = nullptr;
        QString value;
        QString shownAs; // as last put on the status line
    };

    void buildToolbar();
    void buildMenu();
    void buildBody();
    void buildShortcuts();
    void setTabOrderOfControls();
    // The designed captions in the language in use.
    void retranslate();
    static QStringList statusTabTexts();
    KnownStatus recognise(const QString &text) const;
    void closeDatabases();
    void firstActivation();
    // The first activation once the session's sign-in has answered (at start
    // or when the service answers again); thenFetch once the list is shown.
    void continueActivation(const SignIn::Result &signedIn, const std::function<void()> &thenFetch);
    // An installation activated before: its identity in the settings file
    // and publications on disk for the identity this run uses.
    bool activatedBefore();
    // The first activation without a connection: the list from the
    // publication folder, the tracks from disk, the timer started.
    void showLocalData();
    // The fetch button (manual) or a tick while offline: the service tried
    // again, and on an answer the sign-in as at start and then the fetch.
    void reconnect(bool manual);
    void removeOldStoreFile();
    PrintFlow::Recorder recordPrint();

    AppContext &m_ctx;
    std::unique_ptr<PublicationListView> m_listView;
    std::unique_ptr<PrintCommands> m_printing; // uses the list, the marks and the database
    PageRangeField *m_pageRange = nullptr;
    FetchController *m_fetch = nullptr;
    TrackSelector *m_tracks = nullptr;
    ViewerToolbar *m_viewerToolbar = nullptr;
    UpdateController *m_updates = nullptr;
    std::unique_ptr<TrayNotice> m_tray;
    TodoReminder *m_reminder = nullptr;
    SearchHitList *m_hitList = nullptr;
    ContrastChoice *m_contrast = nullptr;
    std::function<void(int)> m_progress;
    QStringList m_args;
    QMenu *m_fileMenu = nullptr, *m_toolsMenu = nullptr, *m_viewMenu = nullptr, *m_helpMenu = nullptr;
    KnownStatus m_status;
    bool m_statusKnown = false; // the status line shows m_status
    enum class Activation { NotStarted, Running, Done };
    Activation m_activation = Activation::NotStarted;
    bool m_started = false; // the start-up's database checks passed
    bool m_destroyed = false;
    // Last, so that it goes first: its engine's thread ends before the
    // objects its requests report to.
    std::unique_ptr<StoreSession> m_session;
};
