#include "db/Descriptions.h"

#include "base/AppContext.h"
#include "db/LmvQuery.h"

Descriptions::Descriptions(AppContext &ctx, LmvQuery &ADQuery_Print) : m_ctx(ctx), m_query(ADQuery_Print) {}

QString Descriptions::loadDescription(const QString &fileName)
{
    // Customer and file name are bound as values, never pasted into the text.
    m_query.select(
        {QStringLiteral("Select *"), QStringLiteral("FROM Lumivara_Print"),
         QStringLiteral("WHERE P_CID = :IniCid and P_AddFileName =:AddFile")},
        {{QStringLiteral("IniCid"), m_ctx.state.customerId}, {QStringLiteral("AddFile"), fileName}});
    m_query.First();
    if (m_query.Eof())
        return {};
    return m_query.AsString(QStringLiteral("P_AddText"));
}
