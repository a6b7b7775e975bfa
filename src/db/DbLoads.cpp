/*
 * Passes each customer load to ServiceDatabase with the customer id the context holds at the
 * moment of the call, and keeps the sort names in m_sortNames until takeSortNames copies them into
 * the state.
 */
#include "db/DbLoads.h"

void DbLoads::checkStartupObjects(const std::function<void(int)> &progress)
{
    m_db.checkStartupObjects(progress);
}

QVector<StoreRow> DbLoads::loadStores()
{
    return m_db.customerStores(m_ctx.state.customerId);
}

void DbLoads::loadSortNames()
{
    m_sortNames = m_db.sortNames(m_ctx.state.customerId);
}

void DbLoads::loadKinds(QStringList &items)
{
    items.clear(); // a failed read leaves none
    items = m_db.kindNames(m_ctx.state.customerId);
}

bool DbLoads::takeSortNames()
{
    for (const SortNameRow &row : m_sortNames) {
        if (row.number == QLatin1String("1"))
            m_ctx.state.sortName1 = row.name;
        else
            m_ctx.state.sortName2 = row.name;
    }
    return true;
}
