#pragma once
// The descriptions of publications: column P_AddText of Lumivara_Print, in
// the row of the customer in use and the publication's whole file name.

#include <QString>

struct AppContext;
class ServiceDatabase;

class Descriptions
{
public:
    Descriptions(AppContext &ctx, ServiceDatabase &db) : m_ctx(ctx), m_db(db) {}

    // P_AddText of the first matching row; empty when there is no row or the
    // value is null. Database errors are raised (DatabaseError).
    QString loadDescription(const QString &fileName);

private:
    AppContext &m_ctx;
    ServiceDatabase &m_db;
};
