#include "ui/PublicationListView.h"

#include "base/AppContext.h"
#include "base/HandlerGuard.h"
#include "store/PublicationList.h"
#include "store/ServerLayout.h"
#include "ui/DescriptionWindow.h"
#include "ui/ViewerToolbar.h"
#include "viewer/PdfView.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTabBar>
#include <QTableWidget>

namespace {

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
    initStyleOption(&opt, index);
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : nullptr;
    if (style)
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    painter->save();
    painter->setClipRect(option.rect);
    painter->drawImage(option.rect.topLeft() + offset, *image);
    painter->restore();
}

// ---- list ------------------------------------------------------------------

PublicationListView::PublicationListView(AppContext &ctx, StoreSession &session,
                                         const Controls &controls, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_session(session), m_c(controls)
{
    setupControls();
    connect(m_c.statusTabs, &QTabBar::currentChanged, this,
            [this](int index) { HandlerGuard::run(m_ctx, [this, index] { onTabChanged(index); }); });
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
    g->setItemDelegate(new PrintIconDelegate(g));

    // An editable kind filter: "*.*" typed in lists every kind.
    m_c.kindFilter->setEditable(true);
    m_c.kindFilter->setInsertPolicy(QComboBox::NoInsert);
}

void PublicationListView::setPrinting(bool enabled)
{
    if (m_c.printButton)
        m_c.printButton->setEnabled(enabled);
    if (m_c.printAction)
        m_c.printAction->setEnabled(enabled);
}

void PublicationListView::setCurrentRowQuietly(int row, int col)
{
    m_quiet = true;
    m_c.publicationGrid->setCurrentCell(row, col);
    m_quiet = false;
}

void PublicationListView::currentCellChanged(int row, int, int previousRow, int)
{
    if (m_quiet || row < 0 || row == previousRow)
        return;
    HandlerGuard::run(m_ctx, [this, row] { onRowSelected(row); });
}

int PublicationListView::firstRow() const
{
    return m_c.publicationGrid->rowCount() > 1 ? 1 : 0;
}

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

bool PublicationListView::show(const StoreSession::Listing &listing)
{
    const PublicationList::Result &result = listing.list;

    QTableWidget *g = m_c.publicationGrid;
    // Cutting the grid makes the header row current; the selection handling
    // runs when another row was current.
    if (g->currentRow() > 0) {
        setCurrentRowQuietly(0, 0);
        onRowSelected(0);
    }
    m_quiet = true;
    g->clearContents();
    g->setRowCount(1);
    const QStringList header = headerTexts();
    for (int c = 0; c < ColumnCount; ++c) {
        auto *item = new QTableWidgetItem(header.at(c));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        g->setItem(0, c, item);
    }
    for (const PublicationRow &row : result.rows)
        writeRow(row.name, row.start, row.end, row.fileName, row.printed, g->rowCount());
    if (g->currentRow() < 0)
        g->setCurrentCell(0, 0);
    m_quiet = false;

    if (m_c.descriptionWindow)
        m_c.descriptionWindow->close();
    m_filled = true;
    return result.any;
}

QStringList PublicationListView::headerTexts()
{
    return {tr("Kampanj"), tr("Start"), tr("Slut"), tr("P"), QString()};
}

void PublicationListView::retranslate()
{
    // Before the first rebuild the grid has no header row.
    if (!m_filled || m_c.publicationGrid->rowCount() == 0)
        return;
    const QStringList header = headerTexts();
    for (int c = 0; c < ColumnCount; ++c) {
        if (QTableWidgetItem *item = m_c.publicationGrid->item(0, c))
            item->setText(header.at(c));
    }
}

bool PublicationListView::openRow(int ARow, int ACol)
{
    QTableWidget *g = m_c.publicationGrid;
    PdfView *viewer = m_c.viewer;
    const int previous = g->currentRow();
    if (ARow >= 0 && ARow < g->rowCount()) {
        setCurrentRowQuietly(ARow, ACol);
        if (previous != ARow)
            onRowSelected(ARow);
    }

    if (m_c.descriptionWindow)
        m_c.descriptionWindow->close();
    setPrinting(false);
    g->setFocus();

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

bool PublicationListView::openFile(const QString &path)
{
    PdfView *viewer = m_c.viewer;
    if (!viewer)
        return false;
    const QString wanted = QFileInfo(path).absoluteFilePath();
    for (int row = 1; row < m_c.publicationGrid->rowCount(); ++row) {
        const QString file = rowFile(row);
        if (!file.isEmpty() && QFileInfo(file).absoluteFilePath() == wanted) {
            openRow(row);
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
    if (m_c.descriptionWindow)
        m_c.descriptionWindow->loadDescription(m_c.publicationGrid->item(ARow, ColFile)->text());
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
    rebuild(NewTab, [this](bool any) {
        if (any)
            openRow(firstRow());
    });
}

void PublicationListView::onKindChosen()
{
    if (!m_filled)
        return;
    rebuild(m_c.statusTabs->currentIndex());
}
