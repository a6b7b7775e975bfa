/*
 * Looks up a publication's description for the current customer through ServiceDatabase.
 */
#include "db/Descriptions.h"

#include "base/AppContext.h"
#include "db/ServiceDatabase.h"

QString Descriptions::loadDescription(const QString &fileName)
{
    return m_db.description(m_ctx.state.customerId, fileName);
}
