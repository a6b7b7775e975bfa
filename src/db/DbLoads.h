#pragma once
// The loads of the customer in use (customerId): its stores, its two sort
// names and its kind names; and checkStartupObjects, which makes sure the
// databases and start-up tables are open while the splash shows progress.
// Run at first activation and on every track switch, in the order
// loadStores, loadSortNames, loadKinds and later takeSortNames. Database
// failures raise DatabaseError.

#include "base/AppContext.h"
#include "db/ServiceDatabase.h"

#include <QStringList>
#include <QVector>
#include <functional>

class DbLoads
{
public:
    DbLoads(AppContext &ctx, ServiceDatabase &db) : m_ctx(ctx), m_db(db) {}

    // Splash progress 15, 20, 25, 30, 35, 40 as the objects are checked.
    void checkStartupObjects(const std::function<void(int)> &progress = {});
    // The customer's stores. The store check that follows in every caller
    // reads its own row; these are read for the failure they may report.
    QVector<StoreRow> loadStores();
    void loadSortNames();
    // Replaces items with the customer's kind names in the order of the rows;
    // the caller selects the first item, or none when items is empty.
    void loadKinds(QStringList &items);
    // Takes the sort names loadSortNames loaded into sortName1 ("Sort_IDNo"
    // exactly "1") and sortName2 (any other); the last row read wins, and a
    // name no row gives keeps its value. Always true.
    bool takeSortNames();

private:
    AppContext &m_ctx;
    ServiceDatabase &m_db;
    QVector<SortNameRow> m_sortNames;
};
