#pragma once
// The publication list of the main window: the status tabs statusTabs, the grid
// publicationGrid and the kind filter kindFilter, with the rebuild (rebuild),
// making a row current (openRow), the row-selection handling and the tab and
// kind handlers. The rows themselves come from PublicationList; a selected
// row opens in the viewer and shows its description in the memo window.

#include "session/StoreSession.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

struct AppContext;
class StoreSession;
class QAbstractButton;
class QAction;
class QComboBox;
class QLabel;
class QTabBar;
class QTableWidget;
class DescriptionWindow;
class ViewerToolbar;
class PdfView;
class CampaignTimeline;
class TodoReminder;

// Draws the print icons of column 3 over the grid's text: "Print.ico" over
// the header cell, "Accept.ico" over the cell of a printed publication, with
// an orange mark beside it when the file has changed since it was printed.
// Start and end cells of publications starting or ending soon get a tint.
class PrintIconDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // The icons shipped with the program (resources ":/Print.ico", ":/Accept.ico").
    static QImage printIcon();
    static QImage acceptIcon();
};

class PublicationListView : public QObject
{
    Q_OBJECT
public:
    enum Column { ColName = 0, ColStart = 1, ColEnd = 2, ColPrinted = 3, ColFile = 4, ColumnCount = 5 };
    // What a cell says beyond its text: column 3 holds a PrintMark, the
    // start and end cells true when the publication starts or ends soon.
    // MarkRole: the mark of the cell; LastPrintRole / LastPagesRole (on the
    // printed cell): when this store last printed the row's file, and which
    // pages ("7,5,2,", empty for the whole document), as remembered here.
    enum Role { MarkRole = Qt::UserRole + 1, LastPrintRole, LastPagesRole };
    enum class PrintMark { NotPrinted = 0, Printed = 1, ChangedSincePrinted = 2 };

    struct Controls
    {
        QTabBar *statusTabs = nullptr;
        QTableWidget *publicationGrid = nullptr;
        QComboBox *kindFilter = nullptr;
        QAbstractButton *printButton = nullptr; // "Utskrift ..."
        QAction *printAction = nullptr;         // "Skriv ut..."
        PdfView *viewer = nullptr;
        ViewerToolbar *toolbar = nullptr; // updateStatus after a row is loaded
        DescriptionWindow *descriptionWindow = nullptr;
        CampaignTimeline *timeline = nullptr; // drawn from every list
        TodoReminder *reminder = nullptr;     // told of every list
    };

    // Sets the controls up (fonts, colours, columns) and connects their events.
    PublicationListView(AppContext &ctx, StoreSession &session, const Controls &controls,
                        QObject *parent = nullptr);

    // Rebuilds the grid for tab Tabid: the session reads the folder and the
    // print marks, then the grid is filled; then(any) follows, any being
    // true when some publication of the customer lies in the folder, in
    // whichever tab.
    void rebuild(int Tabid, std::function<void(bool any)> then = {});
    // Fills the grid with a tab's list as the session read it; returns any.
    bool show(const StoreSession::Listing &listing);
    // The kind chosen in the filter, as the session's lists take it.
    QString kindFilter() const;
    // Writes one row's five cells.
    void writeRow(const QString &Name, const QString &Start, const QString &End, const QString &fileName,
                  bool Printed, int Row);
    // Makes row ARow current and opens its file (the header row empties the
    // viewer). Always true.
    bool openRow(int ARow, int ACol = 0);
    // Shows the publication path: through its row when the list shows it,
    // otherwise in the viewer alone, with printing off (a print is recorded
    // for a row of the list). False when the viewer cannot show it.
    bool openFile(const QString &path);
    // The row-selection handling for the row that becomes current.
    void onRowSelected(int ARow);
    // The selected tab changed.
    void onTabChanged(int NewTab);
    // A kind was chosen from the list.
    void onKindChosen();

    // The header row's texts again, in the language in use.
    void retranslate();

    // Opens publication fileName of tab tab: its row made current (the tab
    // selected first when another is shown).
    void openPublication(const QString &fileName, int tab);
    // The badge beside tab tab: the number of its publications not printed
    // (hidden at none); null for the ended tab.
    QLabel *badge(int tab) const;
    // The tool tip texts of the marks, for a row as the session read it.
    static QString printedTip(const PublicationRow &row);
    static QString startTip(const PublicationRow &row);
    static QString endTip(const PublicationRow &row);
    static QString badgeTip(int count);
    // The print mark in words, and a row as a screen reader hears it.
    static QString markText(PrintMark mark);
    static QString rowText(const PublicationRow &row, PrintMark mark);

    // openRow's row after a rebuild: 1 when a publication is listed, else 0.
    int firstRow() const;
    // The publication folder's file of a row (column 4); empty when there is
    // no such file.
    QString rowFile(int ARow) const;
    // When this store last printed row ARow's file and which pages (empty:
    // the whole document); false when it is not remembered.
    bool lastPrint(int ARow, QDateTime *at, QString *pages) const;

private:
    void setupControls();
    void markRow(int Row, const PublicationRow &row);
    int rowOfFile(const QString &fileName) const; // 0 when not listed
    void showBadges(const PublicationList::Result &result);
    static QStringList headerTexts();
    // The header row's texts, shown and spoken, in the language in use.
    void writeHeader();
    void setPrinting(bool enabled);
    void setCurrentRowQuietly(int row, int col);
    void currentCellChanged(int row, int col, int previousRow, int previousCol);

    AppContext &m_ctx;
    StoreSession &m_session;
    Controls m_c;
    bool m_filled = false; // the first rebuild has run
    bool m_quiet = false;  // the program moves the current cell itself
    QLabel *m_badges[2] = {};
    int m_counts[2] = {0, 0};
    QString m_opening;               // a file to make current once its tab's list is shown
    QVector<PublicationRow> m_shown; // the rows in the grid, for their marks' words
};
