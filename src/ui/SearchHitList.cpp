/*
 * Sends the typed words to the session's text search and lists the pages found, with their
 * context, for the open document or for the whole search folder. A change of words, scope,
 * language, document or index can lead to ask(), which passes a callback along with the request.
 * The callback ends in show(), which drops an answer whose words or scope are no longer current,
 * and otherwise rebuilds the tree and emits answered() with the count. Hit rows carry their target
 * in item roles; pick() reads it back, opens the file if needed and sends the viewer to the hit.
 */
#include "ui/SearchHitList.h"

#include "base/AppContext.h"
#include "session/StoreSession.h"
#include "store/PublicationList.h"
#include "store/PublicationName.h"
#include "viewer/PdfView.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Draws a hit's context with the matched word in bold on a marker colour.
class ContextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString context = index.data(SearchHitList::ContextRole).toString();
        // Group and publication captions carry no ContextRole, so they get the standard drawing.
        if (context.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        // The style still draws the background and selection. With the text emptied it does not
        // print the raw context, marks included, under the three pieces drawn below.
        o.text.clear();
        const QWidget *w = o.widget;
        (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &o, painter, w);
        // The marks cut the context in three and are not drawn themselves. With start 3 and end 8,
        // before is the first 3 characters, word the 4 at positions 4 to 7, and after begins at 9.
        // Without either mark the whole context lands in before.
        const int start = int(context.indexOf(QChar(TextIndex::MarkStart)));
        const int end = int(context.indexOf(QChar(TextIndex::MarkEnd)));
        const QString before = start >= 0 ? context.left(start) : context;
        const QString word = start >= 0 && end > start ? context.mid(start + 1, end - start - 1) : QString();
        const QString after = end > start ? context.mid(end + 1) : QString();
        painter->save();
        const QRect r = o.rect.adjusted(4, 0, -2, 0);
        // The word is not shortened, so in a narrow column the clip keeps it from running into the
        // space beside the cell.
        painter->setClipRect(r);
        const bool selected = o.state & QStyle::State_Selected;
        painter->setPen(o.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        QFont bold = o.font;
        bold.setBold(true);
        const QFontMetrics normal(o.font), strong(bold);
        // The word stays in view: the context before it is cut from the left.
        const int wordWidth = strong.horizontalAdvance(word);
        // At most a third of the width goes to the text before the word: in a cell 300 pixels wide
        // that is 100, which leaves 200 for the word and what follows.
        const QString shownBefore = normal.elidedText(before, Qt::ElideLeft, std::max(0, r.width() / 3));
        int x = r.left();
        painter->setFont(o.font);
        painter->drawText(QRect(x, r.top(), r.width(), r.height()), Qt::AlignVCenter | Qt::AlignLeft, shownBefore);
        x += normal.horizontalAdvance(shownBefore);
        const QRect wordRect(x, r.top() + 2, wordWidth, r.height() - 4);
        painter->fillRect(wordRect, QColor(255, 224, 102));
        // The marker colour is fixed, so the word's colour is too; the palette's text colour could
        // be light, on a selected row for example, and hard to read on it.
        painter->setPen(Qt::black);
        painter->setFont(bold);
        painter->drawText(QRect(x, r.top(), wordWidth, r.height()), Qt::AlignVCenter | Qt::AlignLeft, word);
        x += wordWidth;
        painter->setPen(o.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(o.font);
        painter->drawText(QRect(x, r.top(), r.right() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                          normal.elidedText(after, Qt::ElideRight, std::max(0, r.right() - x)));
        painter->restore();
    }
};

} // namespace

// The viewer is used without a null check, first through retranslate() and ask() in this
// constructor, so it must be valid here. open gets a path and returns whether the document was
// opened; if it is empty, only hits in the document already shown can be picked.
SearchHitList::SearchHitList(AppContext &ctx, StoreSession &session, PdfView *viewer,
                             std::function<bool(const QString &)> open, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_session(session), m_viewer(viewer), m_open(std::move(open))
{
    setObjectName(QStringLiteral("searchHitPanel"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    scopeBox = new QComboBox(this);
    scopeBox->setObjectName(QStringLiteral("searchScope"));
    // The entries start empty and get their texts in retranslate(). Scope values serve as indexes
    // into this box, so the enum and the entries must stay in step.
    scopeBox->addItems({QString(), QString()});
    summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("searchSummary"));
    summary->setTextFormat(Qt::PlainText);
    summary->setWordWrap(true);
    hitTree = new QTreeWidget(this);
    hitTree->setObjectName(QStringLiteral("searchHits"));
    hitTree->setColumnCount(2);
    hitTree->setRootIsDecorated(true);
    hitTree->setUniformRowHeights(true);
    hitTree->header()->setStretchLastSection(true);
    hitTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    hitTree->setItemDelegateForColumn(1, new ContextDelegate(hitTree));
    v->addWidget(scopeBox);
    v->addWidget(summary);
    v->addWidget(hitTree, 1);
    // Needs all three widgets, since it sets texts and ends in ask().
    retranslate();

    connect(scopeBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { ask(); });
    connect(hitTree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { pick(item); });
    connect(hitTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { pick(item); });
    connect(m_viewer, &PdfView::documentLoaded, this, [this] { documentShown(); });
    // A file indexed or removed may change what the list shows.
    connect(&m_session.textSearch(), &SearchService::indexChanged, this, [this](const QString &path) {
        if (m_typed.isEmpty())
            return;
        // Over all publications any file counts; otherwise just the open one. Absolute paths are
        // compared because the same file may be written in two ways.
        if (scope() == AllPublications ||
            QFileInfo(path).absoluteFilePath() == QFileInfo(m_viewer->fileName()).absoluteFilePath())
            ask();
    });
}

void SearchHitList::retranslate()
{
    scopeBox->setItemText(ThisPublication, tr("Sök i denna publikation"));
    scopeBox->setItemText(AllPublications, tr("Sök i alla"));
    hitTree->setHeaderLabels({tr("Sida"), tr("Sammanhang")});
    // The summary and the group captions are translated when an answer is shown, so the search is
    // run again to get them in the new language.
    ask();
}

void SearchHitList::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(e);
}

void SearchHitList::setQuery(const QString &typed)
{
    if (typed == m_typed)
        return;
    m_typed = typed;
    ask();
}

void SearchHitList::setScope(Scope scope)
{
    // The box signals only a real change of index, and that signal calls ask(); setting the
    // current scope again starts no search.
    scopeBox->setCurrentIndex(scope);
}

SearchHitList::Scope SearchHitList::scope() const
{
    return scopeBox->currentIndex() == AllPublications ? AllPublications : ThisPublication;
}

void SearchHitList::ask()
{
    const Scope s = scope();
    const QString file = m_viewer->fileName();
    // Each scope has its own precondition: a search folder for all publications, a loaded document
    // with pages for this one.
    const bool nothingToSearch = s == AllPublications ? m_session.searchFolder().isEmpty()
                                                      : file.isEmpty() || m_viewer->pageCount() == 0;
    if (m_typed.trimmed().isEmpty() || nothingToSearch) {
        hitTree->clear();
        summary->clear();
        emit answered(0);
        return;
    }
    // The reply may come after this widget is gone; the QPointer is null then and the answer is
    // dropped. The scope asked for travels along so that show() can compare it with the one chosen
    // by then.
    QPointer<SearchHitList> self(this);
    const auto reply = [self, s](const SearchService::Results &r) {
        if (self)
            self->show(r, s);
    };
    if (s == AllPublications)
        m_session.textSearch().searchFolder(m_typed, m_session.searchFolder(), reply);
    else
        m_session.textSearch().searchFile(m_typed, file, reply);
}

void SearchHitList::documentShown()
{
    // Searches in the new document skip the pages the index knows cannot hold the text.
    const QString file = m_viewer->fileName();
    QPointer<SearchHitList> self(this);
    // Another document may have been loaded before the texts arrive. They belong to the pages of
    // one file, so they are used only if the viewer still shows it.
    m_session.textSearch().pageTexts(file, [self, file](const QStringList &texts) {
        if (!self || self->m_viewer->fileName() != file)
            return;
        if (texts.isEmpty())
            // Not indexed yet (just arrived, or outside the publication
            // folder, as the help documents): indexed now; the list asks
            // again when it is.
            self->m_session.textSearch().fileChanged(file);
        else
            self->m_viewer->setKnownPageTexts(texts);
    });
    // A list over all publications does not depend on the open document, so it is left standing
    // when pick() opens another one.
    if (scope() == ThisPublication)
        ask();
}

// Gives the group a publication is listed under, or -1 when its file name does not yield two valid
// dates.
int SearchHitList::tabOf(const QString &path) const
{
    const PublicationName name = PublicationName::parse(QFileInfo(path).fileName());
    const QDate start = name.startDay(), end = name.endDay();
    if (!start.isValid() || !end.isValid())
        return -1;
    const unsigned tabs = PublicationList::tabsOf(start, end, m_ctx.now(), true);
    // tabs is a bit mask and the first match in this order wins: with the bits of both Aktuella
    // and Kommande set, the result is Aktuella. Each publication thus appears in one group.
    for (int tab : {PublicationList::Aktuella, PublicationList::Kommande, PublicationList::Avslutade}) {
        if (tabs & (1u << tab))
            return tab;
    }
    return -1;
}

void SearchHitList::show(const SearchService::Results &results, Scope scope)
{
    if (results.typed != m_typed || scope != this->scope())
        return; // an answer to words typed before
    hitTree->clear();
    m_shown = int(results.hits.size());
    // An index that cannot be read gets its own message, so that it is not mistaken for a search
    // without hits.
    if (!results.available) {
        summary->setText(tr("Sökindexet kan inte läsas just nu; sökningen i PDF:en fungerar som vanligt."));
        emit answered(0);
        return;
    }
    // Pages count from zero in the data and from one on screen: page 0 is shown as 1, while
    // PageRole keeps 0 for the viewer. The target sits in column 0, where pick() looks for it, and
    // the context in column 1, where the delegate draws it.
    const auto hitRow = [](QTreeWidgetItem *parent, const TextIndex::Hit &h) {
        auto *item = new QTreeWidgetItem(parent);
        item->setText(0, QString::number(h.page + 1));
        item->setData(0, PathRole, h.path);
        item->setData(0, PageRole, h.page);
        item->setData(0, WordRole, h.word);
        item->setData(0, OccurrenceRole, h.occurrence);
        item->setData(1, ContextRole, h.context);
        item->setToolTip(1, TextIndex::plain(h.context));
        return item;
    };
    if (scope == ThisPublication) {
        hitTree->setRootIsDecorated(false);
        for (const TextIndex::Hit &h : results.hits)
            hitRow(hitTree->invisibleRootItem(), h);
        summary->setText(results.hits.isEmpty() ? tr("Inga träffar") : tr("Träffar: %1").arg(m_shown));
        emit answered(m_shown);
        return;
    }
    // Grouped by tab, in the order current, upcoming, ended; then by publication.
    hitTree->setRootIsDecorated(true);
    // Runs parallel to captions, and -1 matches what tabOf() returns for no tab. A new result of
    // tabOf() needs an entry in both and a higher loop bound; otherwise groups.value() gives null
    // and the publication's row never enters the tree.
    const int order[] = {PublicationList::Aktuella, PublicationList::Kommande, PublicationList::Avslutade, -1};
    const QString captions[] = {tr("Aktuella"), tr("Kommande"), tr("Avslutade"), tr("Övriga")};
    QHash<int, QTreeWidgetItem *> groups;
    QHash<QString, QTreeWidgetItem *> publications;
    int publicationCount = 0;
    // All groups are created before the hits are sorted in, so their order does not depend on the
    // order of the hits.
    for (int i = 0; i < 4; ++i) {
        auto *g = new QTreeWidgetItem(hitTree);
        g->setText(0, captions[i]);
        g->setFirstColumnSpanned(true);
        groups.insert(order[i], g);
    }
    for (const TextIndex::Hit &h : results.hits) {
        // A reference into the hash: the first hit of a path inserts a null pointer, filled in
        // below, and later hits find the row. Three hits in one file give one publication row with
        // three children. Nothing else may be inserted into the hash while the reference is in
        // use.
        QTreeWidgetItem *&pub = publications[h.path];
        if (!pub) {
            const PublicationName name = PublicationName::parse(QFileInfo(h.path).fileName());
            pub = new QTreeWidgetItem(groups.value(tabOf(h.path)));
            // A file name that gives no Name1 is shown as it is. The three texts go into one arg()
            // call, so a "%2" inside a name is not taken for a placeholder.
            pub->setText(0, name.Name1.isEmpty() ? QFileInfo(h.path).fileName()
                                                : QStringLiteral("%1  (%2 – %3)")
                                                      .arg(name.Name1, PublicationName::displayDate(name.StartD),
                                                           PublicationName::displayDate(name.EndD)));
            pub->setToolTip(0, QFileInfo(h.path).fileName());
            pub->setFirstColumnSpanned(true);
            ++publicationCount;
        }
        hitRow(pub, h);
    }
    // Deleting an item also takes it out of the tree, but its pointer stays in groups, which must
    // not be used after this loop. The number added counts publications, not hits: two
    // publications with five hits between them give (2).
    for (QTreeWidgetItem *g : qAsConst(groups)) {
        if (g->childCount() == 0)
            delete g;
        else
            g->setText(0, g->text(0) + QStringLiteral(" (%1)").arg(g->childCount()));
    }
    hitTree->expandAll();
    summary->setText(results.hits.isEmpty()
                         ? tr("Inga träffar")
                         : tr("Sidor: %1, publikationer: %2").arg(m_shown).arg(publicationCount) +
                               (results.more ? QStringLiteral("\n") +
                                                   tr("Fler sidor finns; skriv fler ord för att begränsa sökningen.")
                                             : QString()));
    emit answered(m_shown);
}

void SearchHitList::pick(QTreeWidgetItem *item)
{
    // Caption rows have no PathRole, so a click on them does nothing.
    if (!item || !item->data(0, PathRole).isValid())
        return;
    const QString path = item->data(0, PathRole).toString();
    const int page = item->data(0, PageRole).toInt();
    // The file is opened unless the viewer already shows it. A page count of 0 means the name is
    // set but no pages are there to show, so it is opened then too.
    if (QFileInfo(path).absoluteFilePath() != QFileInfo(m_viewer->fileName()).absoluteFilePath() ||
        m_viewer->pageCount() == 0) {
        if (!m_open || !m_open(path))
            return; // the viewer says why on its desk
    }
    // Comes after the opening, since page and occurrence refer to the document the viewer holds.
    m_viewer->showHit(item->data(0, WordRole).toString(), page, item->data(0, OccurrenceRole).toInt());
}
