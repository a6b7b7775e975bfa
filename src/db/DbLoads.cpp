#include "db/DbLoads.h"

void DbLoads::checkStartupObjects(const std::function<void(int)> &progress)
{
    auto step = [&](int value) {
        if (progress)
            progress(value);
    };
    m_db.ensureConnected(m_db.ADConnection_Qel_1);
    step(15);
    m_db.ensureConnected(m_db.ADConnection_Qel_4);
    step(20);
    int value = 25;
    for (LmvQuery *q :
         {&m_db.ADQuery_Cid, &m_db.ADQuery_Store, &m_db.ADQuery_SortName, &m_db.ADQuery_AddSort}) {
        if (!q->Active())
            q->Open();
        step(value);
        value += 5;
    }
}

void DbLoads::loadStores()
{
    m_db.ADQuery_Store.select(
        {QStringLiteral("Select Scid,Sstore, Sname, Scountry,Sactive,Scity,ScontactnameF,"
                        "ScontactnameL,Sphone,Smail,Spassword,Ssort1,Ssort2"),
         QStringLiteral("FROM Lumivara_Store"), QStringLiteral("WHERE Scid = :IniCid")},
        {{QStringLiteral("IniCid"), m_ctx.state.customerId}});
}

void DbLoads::loadSortNames()
{
    m_db.ADQuery_SortName.select({QStringLiteral("Select Sort_CID,Sort_IDNo,Sort_Name,Sort_Country"),
                                  QStringLiteral("FROM Lumivara_SortName"),
                                  QStringLiteral("WHERE Sort_CID = :IniCid")},
                                 {{QStringLiteral("IniCid"), m_ctx.state.customerId}});
}

void DbLoads::loadKinds(QStringList &items)
{
    items.clear();
    LmvQuery &q = m_db.ADQuery_AddSort;
    q.select({QStringLiteral("Select * "), QStringLiteral("FROM Lumivara_AddSort"),
              QStringLiteral("WHERE AddSort_CID = :IniCid")},
             {{QStringLiteral("IniCid"), m_ctx.state.customerId}});
    for (q.First(); !q.Eof(); q.Next())
        items << q.AsString(QStringLiteral("AddSort_SortName"));
}

bool DbLoads::takeSortNames()
{
    LmvQuery &q = m_db.ADQuery_SortName;
    for (q.First(); !q.Eof(); q.Next()) {
        if (q.AsString(QStringLiteral("Sort_IDNo")) == QLatin1String("1"))
            m_ctx.state.sortName1 = q.AsString(QStringLiteral("Sort_Name"));
        else
            m_ctx.state.sortName2 = q.AsString(QStringLiteral("Sort_Name"));
    }
    return true;
}
