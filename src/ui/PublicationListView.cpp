/*
 * Fills the publication table from a listing and ties the current row to the viewer, the
 * description window and the print controls. A new tab or kind calls rebuild(), which asks the
 * session for a listing; show() writes its rows and updates badges, timeline and reminder. A newly
 * current row goes to onRowSelected(), which loads its file and allows printing if it could be
 * shown; openRow() takes the same path from code. Row 0 is the header, so publications start at
 * row 1. m_quiet mutes the grid's selection signal, and m_filled holds back the tab and kind
 * handlers until the first listing.
 */
#include "ui/PublicationListView.h"

#include "base/AppContext.h"
#include "base/HandlerGuard.h"
#include "store/PublicationList.h"
#include "store/ServerLayout.h"
#include "ui/CampaignTimeline.h"
#include "ui/DescriptionWindow.h"
#include "ui/TodoReminder.h"
#include "ui/ViewerToolbar.h"
#include "viewer/PdfView.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QTabBar>
#include <QTableWidget>

namespace {

// Widths in column order; the last belongs to the hidden file column, so the visible ones add up
// to 612 pixels.
const int ColumnWidths[PublicationListView::ColumnCount] = {349, 100, 100, 63, 64};
constexpr int RowHeight = 27;
constexpr int FontPixels = 16;
const QPoint PrintIconOffset(3, -1);
const QPoint AcceptIconOffset(3, -5);

QFont listFont()
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(FontPixels);
    return f;
}

const QImage &icon(const char *path)
{
    // Shipped with the program, so read once; a missing one is not drawn.
    static QHash<QByteArray, QImage> cache;
    // A failed read is cached as a null image too, so a missing icon is not looked for again at
    // every repaint.
    auto it = cache.find(path);
    if (it == cache.end())
        it = cache.insert(path, QImage(QString::fromLatin1(path)));
    return *it;
}

} // namespace

// ---- drawing ---------------------------------------------------------------

QImage PrintIconDelegate::printIcon()
{
    return icon(":/Print.ico");
}

QImage PrintIconDelegate::acceptIcon()
{
    return icon(":/Accept.ico");
}

// Draws the printed column's icons and leaves other cells to the base class. The header row gets
// the printer, a row whose text is the printed marker gets the tick, and an unprinted row falls
// through to the plain drawing, as does a cell whose icon could not be read.
void PrintIconDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    const QImage *image = nullptr;
    QPoint offset;
    if (index.column() == PublicationListView::ColPrinted) {
        if (index.row() == 0) {
            image = &icon(":/Print.ico");
            offset = PrintIconOffset;
        } else if (index.data().toString() == PublicationList::PrintedMarker()) {
            image = &icon(":/Accept.ico");
            offset = AcceptIconOffset;
        }
    }
    if (!image || image->isNull()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The icon is drawn over the cell's text, so the text is left out.
    QStyleOptionViewItem opt(option);
    // Has to come before the text is cleared, because it fills opt from the index, text included.
    // Background and selection are still drawn by the style below.
    initStyleOption(&opt, index);
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : nullptr;
    if (style)
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    painter->save();
    // The offsets are negative upwards, so without the clip an icon could spill into the row
    // above.
    painter->setClipRect(option.rect);
    painter->drawImage(option.rect.topLeft() + offset, *image);
    if (index.row() > 0 && index.data(PublicationListView::MarkRole).toInt() ==
                               int(PublicationListView::PrintMark::ChangedSincePrinted)) {
        // Changed since printed: an orange disc with "!" beside the printed icon.
        const int d = 15;
        // Leaves four pixels free at the right: where right() is 62, the disc covers x 43 to 57.
        // It is centred on the cell's height.
        const QRect disc(option.rect.right() - d - 4, option.rect.center().y() - d / 2, d, d);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(CampaignTimeline::colourOf(CampaignTimeline::State::ChangedSincePrinted));
        painter->drawEllipse(disc);
        QFont bold = option.font;
        bold.setBold(true);
        bold.setPixelSize(12);
        painter->setFont(bold);
        painter->setPen(Qt::white);
        painter->drawText(disc, Qt::AlignCenter, QStringLiteral("!"));
    }
    painter->restore();
}

// ---- list ------------------------------------------------------------------

PublicationListView::PublicationListView(AppContext &ctx, StoreSession &session,
                                         const Controls &controls, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_session(session), m_c(controls)
{
    // Runs before the connections are made, so nothing it changes in the controls reaches the
    // handlers.
    setupControls();
    connect(m_c.statusTabs, &QTabBar::currentChanged, this,
            [this](int index) { HandlerGuard::run(m_ctx, [this, index] { onTabChanged(index); }); });
    // activated is emitted for the user's choice and not when code changes the index, so filling
    // the box does not start a rebuild.
    connect(m_c.kindFilter, &QComboBox::activated, this,
            [this] { HandlerGuard::run(m_ctx, [this] { onKindChosen(); }); });
    connect(m_c.publicationGrid, &QTableWidget::currentCellChanged, this,
            &PublicationListView::currentCellChanged);
}

void PublicationListView::setupControls()
{
    const QFont font = listFont();

    QTabBar *tabs = m_c.statusTabs;
    tabs->setFont(font);
    tabs->setShape(QTabBar::RoundedNorth);
    tabs->setExpanding(false);
    tabs->setDrawBase(true);
    // The selected tab in money green.
    tabs->setStyleSheet(
        QStringLiteral("QTabBar::tab { background: #ececec; border: 1px solid #b4b4b4;"
                       " border-bottom: none; border-top-left-radius: 4px;"
                       " border-top-right-radius: 4px; padding: 1px 14px; margin-right: 2px; }"
                       "QTabBar::tab:selected { background: #c0dcc0; }"));

    QTableWidget *g = m_c.publicationGrid;
    g->setFont(font);
    g->setColumnCount(ColumnCount);
    for (int c = 0; c < ColumnCount; ++c)
        g->setColumnWidth(c, ColumnWidths[c]);
    // Column 4 only carries the file name for the other operations.
    g->setColumnHidden(ColFile, true);
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->verticalHeader()->setMinimumSectionSize(1);
    g->verticalHeader()->setDefaultSectionSize(RowHeight);
    g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setShowGrid(true);
    g->setGridStyle(Qt::SolidLine);
    g->setFrameShape(QFrame::NoFrame);
    g->setWordWrap(false);
    g->setTabKeyNavigation(false);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view does not take ownership of a delegate; having the grid as parent is what deletes
    // it.
    g->setItemDelegate(new PrintIconDelegate(g));

    // An editable kind filter: "*.*" typed in lists every kind.
    m_c.kindFilter->setEditable(true);
    m_c.kindFilter->setInsertPolicy(QComboBox::NoInsert);
}

// The button and the menu item are switched together, so they cannot disagree about whether
// printing is possible. Either may be absent.
void PublicationListView::setPrinting(bool enabled)
{
    if (m_c.printButton)
        m_c.printButton->setEnabled(enabled);
    if (m_c.printAction)
        m_c.printAction->setEnabled(enabled);
}

// setCurrentCell emits currentCellChanged before it returns, and the flag makes the handler ignore
// it; the caller decides whether onRowSelected() runs. The flag ends as false whatever it was
// before, so this must not be called inside a stretch that needs m_quiet to stay set.
void PublicationListView::setCurrentRowQuietly(int row, int col)
{
    m_quiet = true;
    m_c.publicationGrid->setCurrentCell(row, col);
    m_quiet = false;
}

void PublicationListView::currentCellChanged(int row, int, int previousRow, int)
{
    // A move to another column of the same row, or a current cell that is cleared (row -1), is no
    // new selection and would only load the file again.
    if (m_quiet || row < 0 || row == previousRow)
        return;
    HandlerGuard::run(m_ctx, [this, row] { onRowSelected(row); });
}

// Gives 0, the header row, when no publication is listed.
int PublicationListView::firstRow() const
{
    return m_c.publicationGrid->rowCount() > 1 ? 1 : 0;
}

// Gives the full path of the row's file, or an empty string when there is nothing to open: a row
// outside the grid, the header row with its empty file cell, or a file no longer on disk. Callers
// take empty as "leave the viewer alone".
QString PublicationListView::rowFile(int ARow) const
{
    const QTableWidgetItem *item = m_c.publicationGrid->item(ARow, ColFile);
    if (!item || item->text().isEmpty())
        return {};
    // A name that is not a plain entry name gives no path.
    const QString path = ServerLayout::localFile(ServerLayout::publicationFolder(m_ctx.state), item->text());
    return !path.isEmpty() && QFileInfo(path).isFile() ? path : QString();
}

void PublicationListView::writeRow(const QString &Name, const QString &Start, const QString &End,
                                   const QString &fileName, bool Printed, int Row)
{
    QTableWidget *g = m_c.publicationGrid;
    // Grows the grid to hold the row: with one row present, writing row 1 makes it two. In an
    // existing row setItem deletes the item it replaces, along with its colours, tips and role
    // data.
    if (g->rowCount() <= Row)
        g->setRowCount(Row + 1);
    const QString texts[ColumnCount] = {Name, Start, End,
                                        Printed ? PublicationList::PrintedMarker() : QString(), fileName};
    for (int c = 0; c < ColumnCount; ++c) {
        auto *item = new QTableWidgetItem(texts[c]);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        g->setItem(Row, c, item);
    }
}

void PublicationListView::rebuild(int Tabid, std::function<void(bool)> then)
{
    // The listing comes through a callback that may outlive this object, so it checks a guarded
    // pointer first. The callback in then runs after show(), when the new rows can already be
    // looked up, and is dropped if the view has gone.
    QPointer<PublicationListView> self(this);
    m_session.listFor(Tabid, kindFilter(), [self, then = std::move(then)](const StoreSession::Listing &listing) {
        if (!self)
            return;
        const bool any = self->show(listing);
        if (then)
            then(any);
    });
}

QString PublicationListView::kindFilter() const
{
    return m_c.kindFilter->currentText();
}

// Replaces the grid's content with the listing and returns the listing's any flag, which
// onTabChanged() uses to decide whether to open a row.
bool PublicationListView::show(const StoreSession::Listing &listing)
{
    const PublicationList::Result &result = listing.list;

    QTableWidget *g = m_c.publicationGrid;
    // Cutting the grid makes the header row current; the selection handling
    // runs when another row was current.
    if (g->currentRow() > 0) {
        // Done before m_quiet is set below, since this call leaves the flag false. Selecting row 0
        // turns printing off but does not clear the viewer.
        setCurrentRowQuietly(0, 0);
        onRowSelected(0);
    }
    // Stays set until the rows are in place, so that no half-built row is taken for the user's
    // selection.
    m_quiet = true;
    g->clearContents();
    g->setRowCount(1);
    const QStringList header = headerTexts();
    for (int c = 0; c < ColumnCount; ++c) {
        auto *item = new QTableWidgetItem(header.at(c));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        g->setItem(0, c, item);
    }
    // Kept for retranslate(), which relies on the order: entry i is grid row i + 1.
    m_shown = result.rows;
    for (const PublicationRow &row : result.rows) {
        // The row count is the next free row: 1 for the first publication, as the header is
        // already there.
        const int r = g->rowCount();
        writeRow(row.name, row.start, row.end, row.fileName, row.printed, r);
        markRow(r, row);
    }
    // With no current cell, as at the first filling, the header becomes current.
    if (g->currentRow() < 0)
        g->setCurrentCell(0, 0);
    m_quiet = false;

    if (m_c.descriptionWindow)
        m_c.descriptionWindow->close();
    // From here on tab changes and kind choices lead to a rebuild.
    m_filled = true;
    showBadges(result);
    // The timeline and the reminder get the list in ahead, separate from the rows just written to
    // the grid.
    if (m_c.timeline)
        m_c.timeline->setRows(result.ahead, m_ctx.now().toLocalTime().date());
    if (m_c.reminder)
        m_c.reminder->take(result.ahead);
    return result.any;
}

namespace {

QString when(const QDateTime &t)
{
    return QLocale().toString(t.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString day(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// Builds the tip from what is known of the last print: without a valid time it just says printed,
// with a time but no page list it says the whole document, and otherwise it names the pages. A
// change since then adds a second line.
QString PublicationListView::printedTip(const PublicationRow &row)
{
    if (!row.printed)
        return tr("Ej utskriven av denna butik");
    QString tip;
    if (!row.lastPrinted.isValid())
        tip = tr("Utskriven av denna butik");
    else if (row.lastPrintedPages.isEmpty())
        tip = tr("Utskriven av denna butik %1, hela dokumentet").arg(when(row.lastPrinted));
    else
        tip = tr("Utskriven av denna butik %1, sidorna %2").arg(when(row.lastPrinted), row.lastPrintedPages);
    if (row.changedSincePrinted)
        tip += QLatin1Char('\n') +
               tr("Ändrad sedan utskrift: servern ersatte filen %1").arg(when(row.changedAt));
    return tip;
}

QString PublicationListView::startTip(const PublicationRow &row)
{
    return tr("Startar inom %1 dagar: %2").arg(PublicationList::SoonDays).arg(day(row.startDay));
}

QString PublicationListView::endTip(const PublicationRow &row)
{
    // The end day is the first day it is no longer current.
    return tr("Slutar inom %1 dagar: sista dagen är %2")
        .arg(PublicationList::SoonDays)
        .arg(day(row.endDay.addDays(-1)));
}

QString PublicationListView::badgeTip(int count)
{
    return tr("Ej utskrivna av denna butik: %1").arg(count);
}

void PublicationListView::markRow(int Row, const PublicationRow &row)
{
    QTableWidget *g = m_c.publicationGrid;
    QTableWidgetItem *printed = g->item(Row, ColPrinted);
    // Not printed is tested first, so changedSincePrinted counts only for a row that has been
    // printed.
    const PrintMark mark = !row.printed              ? PrintMark::NotPrinted
                           : row.changedSincePrinted ? PrintMark::ChangedSincePrinted
                                                     : PrintMark::Printed;
    // The cell carries the print data itself: paint() reads the mark from here, and lastPrint()
    // the time and pages.
    printed->setData(MarkRole, int(mark));
    printed->setData(LastPrintRole, row.lastPrinted);
    printed->setData(LastPagesRole, row.lastPrintedPages);
    printed->setToolTip(printedTip(row));
    QTableWidgetItem *start = g->item(Row, ColStart);
    QTableWidgetItem *end = g->item(Row, ColEnd);
    start->setData(MarkRole, row.startsSoon());
    end->setData(MarkRole, row.endsSoon());
    // The colour and tip are set but never removed here. A row that is no longer soon loses them
    // because writeRow() gives it new items.
    if (row.startsSoon()) {
        start->setBackground(QColor(0xd6, 0xe6, 0xfb)); // soon to start: light blue
        start->setToolTip(startTip(row));
    }
    if (row.endsSoon()) {
        end->setBackground(QColor(0xfb, 0xe3, 0xc4)); // soon to end: light orange
        end->setToolTip(endTip(row));
    }
}

// Reads back what markRow() stored. The header row, a row outside the grid and a row without a
// valid print time give false and leave at and pages untouched; either pointer may be null.
bool PublicationListView::lastPrint(int ARow, QDateTime *at, QString *pages) const
{
    const QTableWidget *g = m_c.publicationGrid;
    const QTableWidgetItem *printed = ARow >= 1 && ARow < g->rowCount() ? g->item(ARow, ColPrinted) : nullptr;
    const QDateTime when = printed ? printed->data(LastPrintRole).toDateTime() : QDateTime();
    if (!when.isValid())
        return false;
    if (at)
        *at = when;
    if (pages)
        *pages = printed->data(LastPagesRole).toString();
    return true;
}

QLabel *PublicationListView::badge(int tab) const
{
    // These two tabs are the ones with a badge, and the test also keeps other tab numbers from
    // indexing m_badges. The result is null until showBadges() has made the label.
    return tab == PublicationList::Kommande || tab == PublicationList::Aktuella ? m_badges[tab] : nullptr;
}

void PublicationListView::showBadges(const PublicationList::Result &result)
{
    QTabBar *tabs = m_c.statusTabs;
    for (int t : {int(PublicationList::Kommande), int(PublicationList::Aktuella)}) {
        if (t >= tabs->count())
            continue;
        // Made at the first listing and reused after that; the tab bar owns it.
        if (!m_badges[t]) {
            // Beside the caption, which stays as it is.
            auto *label = new QLabel(tabs);
            label->setObjectName(QStringLiteral("todoBadge%1").arg(t));
            label->setAlignment(Qt::AlignCenter);
            label->setTextFormat(Qt::PlainText);
            label->setStyleSheet(
                QStringLiteral("QLabel { background: #d9534f; color: white; border-radius: 8px;"
                               " padding: 0px 5px; font-size: 11px; font-weight: bold; }"));
            label->setFixedHeight(16);
            tabs->setTabButton(t, QTabBar::RightSide, label);
            m_badges[t] = label;
        }
        // The count is kept so that retranslate() can rebuild the tip without a new listing.
        m_counts[t] = result.unprinted[t];
        m_badges[t]->setText(QString::number(m_counts[t]));
        m_badges[t]->setToolTip(badgeTip(m_counts[t]));
        // A count of 0 hides the badge instead of showing a zero.
        m_badges[t]->setVisible(m_counts[t] > 0);
    }
}

// Opens a publication by file name, on another tab if need be. On the current tab its row is
// opened at once, and a name that is not listed does nothing.
void PublicationListView::openPublication(const QString &fileName, int tab)
{
    if (m_c.statusTabs->currentIndex() != tab) {
        // The row comes with the new tab's list.
        m_opening = fileName;
        // m_opening must already be set: currentChanged is emitted inside this call and starts the
        // rebuild whose callback reads the name.
        m_c.statusTabs->setCurrentIndex(tab);
        return;
    }
    if (const int r = rowOfFile(fileName); r > 0)
        openRow(r);
}

// Returns 0 for a file not in the list, which cannot be mistaken for a hit because row 0 is the
// header. Names must match exactly, case included.
int PublicationListView::rowOfFile(const QString &fileName) const
{
    QTableWidget *g = m_c.publicationGrid;
    for (int r = 1; r < g->rowCount(); ++r) {
        const QTableWidgetItem *item = g->item(r, ColFile);
        if (item && item->text() == fileName)
            return r;
    }
    return 0;
}

QStringList PublicationListView::headerTexts()
{
    return {tr("Kampanj"), tr("Start"), tr("Slut"), tr("P"), QString()};
}

void PublicationListView::retranslate()
{
    // Before the first rebuild the grid has no header row.
    for (int t = 0; t < 2; ++t) {
        if (m_badges[t])
            m_badges[t]->setToolTip(badgeTip(m_counts[t]));
    }
    if (!m_filled || m_c.publicationGrid->rowCount() == 0)
        return;
    // markRow() builds its tips anew in the current language, while the texts from the listing
    // stay. The second bound guards against a grid with fewer rows than m_shown.
    for (int i = 0; i < m_shown.size() && i + 1 < m_c.publicationGrid->rowCount(); ++i)
        markRow(i + 1, m_shown.at(i));
    const QStringList header = headerTexts();
    for (int c = 0; c < ColumnCount; ++c) {
        if (QTableWidgetItem *item = m_c.publicationGrid->item(0, c))
            item->setText(header.at(c));
    }
}

// Makes a row current and shows its publication, also when it was current already. The result is
// true whether or not the file could be shown, so a caller who needs to know must ask the viewer,
// as openFile() does.
bool PublicationListView::openRow(int ARow, int ACol)
{
    QTableWidget *g = m_c.publicationGrid;
    PdfView *viewer = m_c.viewer;
    const int previous = g->currentRow();
    if (ARow >= 0 && ARow < g->rowCount()) {
        setCurrentRowQuietly(ARow, ACol);
        // The signal was muted, so the handler is called by hand, and just for a real change of
        // row. For the same row the code below loads the file if the viewer holds something else.
        if (previous != ARow)
            onRowSelected(ARow);
    }

    if (m_c.descriptionWindow)
        m_c.descriptionWindow->close();
    // Off until the viewer is known to hold this row's file; the early return below for a missing
    // file therefore leaves printing off.
    setPrinting(false);
    g->setFocus();

    // Opening the header row empties the viewer, unlike onRowSelected(0), which keeps the
    // document.
    if (ARow != 0) {
        const QString path = rowFile(ARow);
        if (path.isEmpty() || !viewer)
            return true;
        // The selection handling has just shown it; no second load.
        const bool shown = (viewer->pageCount() > 0 && viewer->fileName() == path) || viewer->load(path);
        setPrinting(shown);
    } else if (viewer) {
        viewer->clear();
    }
    return true;
}

// Shows a file by path. One that is in the list is opened through its row, so that the selection
// and printing follow; another is loaded straight into the viewer, without a row and with printing
// off.
bool PublicationListView::openFile(const QString &path)
{
    PdfView *viewer = m_c.viewer;
    if (!viewer)
        return false;
    // Both sides are compared as absolute paths, so a relative path still finds its row.
    const QString wanted = QFileInfo(path).absoluteFilePath();
    for (int row = 1; row < m_c.publicationGrid->rowCount(); ++row) {
        const QString file = rowFile(row);
        if (!file.isEmpty() && QFileInfo(file).absoluteFilePath() == wanted) {
            openRow(row);
            // Compares the viewer's own file because a failed load can leave the previous document
            // there, with pages.
            return viewer->pageCount() > 0 && QFileInfo(viewer->fileName()).absoluteFilePath() == wanted;
        }
    }
    if (m_c.descriptionWindow)
        m_c.descriptionWindow->close();
    setPrinting(false);
    const bool shown = viewer->load(path);
    if (m_c.toolbar)
        m_c.toolbar->updateStatus();
    return shown;
}

// Acts on a row that has become current: loads its file and its description, and lets printing
// follow whether the load succeeded. Called from the grid's signal and directly by show() and
// openRow() after a muted move.
void PublicationListView::onRowSelected(int ARow)
{
    if (m_c.descriptionWindow)
        m_c.descriptionWindow->close();
    if (ARow == 0) {
        setPrinting(false); // the viewer keeps its document
        return;
    }
    const QString path = rowFile(ARow);
    if (path.isEmpty())
        return; // the file has gone: printing stays as it was
    PdfView *viewer = m_c.viewer;
    const bool shown = viewer && viewer->load(path);
    // The window was closed above, so the old text is not left standing when the row has no file;
    // the new description is loaded by file name and campaign name.
    if (m_c.descriptionWindow)
        m_c.descriptionWindow->loadDescription(m_c.publicationGrid->item(ARow, ColFile)->text(),
                                               m_c.publicationGrid->item(ARow, ColName)->text());
    // A file the viewer could not show is not printed: the viewer still
    // holds the previous document.
    setPrinting(shown);
    if (m_c.toolbar)
        m_c.toolbar->updateStatus();
}

void PublicationListView::onTabChanged(int NewTab)
{
    // Giving the tab set its texts at start selects tabs before the identity
    // is established; the list follows the tabs from its first rebuild on.
    if (!m_filled)
        return;
    m_ctx.showStatus(tr("Tabchange") + QString::number(NewTab), true);
    // The row is opened in the callback because the new tab's rows do not exist before the listing
    // has arrived.
    rebuild(NewTab, [this](bool any) {
        // A bar of the timeline asked for one publication of this tab.
        const int asked = m_opening.isEmpty() ? 0 : rowOfFile(m_opening);
        // Cleared even when the file was not found, or a later tab change would jump to it. The
        // row number was taken first.
        m_opening.clear();
        // Falls back to the first publication: asked is 0 both when nothing was requested and when
        // the file is not in this list.
        if (any)
            openRow(asked > 0 ? asked : firstRow());
    });
}

void PublicationListView::onKindChosen()
{
    if (!m_filled)
        return;
    // No callback is given, so a new kind lists its rows without opening one, and the header stays
    // current.
    rebuild(m_c.statusTabs->currentIndex());
}
