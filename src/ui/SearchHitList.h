#pragma once
// The hit list beside the viewer: every hit of the search field's words in
// the open publication (page and a line of context, the word marked), or,
// with the scope "Sök i alla", every page of every local publication that
// holds them, grouped by the list's tabs. It asks the text index as the
// words are typed; the answers come later, so the window never waits.
// Picking a hit shows its page with the hit highlighted, opening the
// publication first when it is another one.

#include "search/SearchService.h"

#include <QWidget>
#include <functional>

struct AppContext;
class PdfView;
class QComboBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class StoreSession;

class SearchHitList : public QWidget
{
    Q_OBJECT
public:
    enum Scope { ThisPublication = 0, AllPublications = 1 };
    // open shows another publication in the viewer; false when it cannot.
    SearchHitList(AppContext &ctx, StoreSession &session, PdfView *viewer,
                  std::function<bool(const QString &path)> open, QWidget *parent = nullptr);

    // The words to look for (the search field's text); empty hides nothing
    // but empties the list.
    void setQuery(const QString &typed);
    void setScope(Scope scope);
    Scope scope() const;
    QString query() const { return m_typed; }
    // Shows hit `item` (a hit's row): its publication, page and word.
    void pick(QTreeWidgetItem *item);
    void retranslate();

    QComboBox *scopeBox = nullptr;
    QTreeWidget *hitTree = nullptr;
    QLabel *summary = nullptr;

    // Roles of a hit's row.
    enum Role { PathRole = Qt::UserRole + 1, PageRole, WordRole, OccurrenceRole, ContextRole };

signals:
    // The list shows the answer to the words typed last.
    void answered(int hits);

protected:
    void changeEvent(QEvent *e) override;

private:
    void ask();
    void show(const SearchService::Results &results, Scope scope);
    void documentShown();
    // The tab (PublicationList::Tab) a publication is in now; -1 when its
    // name holds no dates.
    int tabOf(const QString &path) const;

    AppContext &m_ctx;
    StoreSession &m_session;
    PdfView *m_viewer;
    std::function<bool(const QString &)> m_open;
    QString m_typed;
    int m_shown = 0;
    bool m_unavailable = false;
};
