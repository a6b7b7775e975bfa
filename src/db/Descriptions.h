#pragma once
// The descriptions of publications: column P_AddText of Lumivara_Print, in
// the row of the customer in use and the publication's whole file name.

#include <QString>

struct AppContext;
class LmvQuery;

class Descriptions
{
public:
    // ADQuery_Print: the print-record query of the store database.
    Descriptions(AppContext &ctx, LmvQuery &ADQuery_Print);

    // P_AddText of the first matching row; empty when there is no row or the
    // value is null. Database errors are raised (DatabaseError).
    QString loadDescription(const QString &fileName);

private:
    AppContext &m_ctx;
    LmvQuery &m_query;
};
