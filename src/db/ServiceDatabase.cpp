#include "db/ServiceDatabase.h"

#include "db/DatabaseError.h"

using Load = LmvQuery::DefaultLoad;

// The store table holds every store's password and the web-shop tables every
// customer's login data: their default statements are opened on the columns
// only, so those rows never reach a shop computer. The print-record table
// grows with every print and is only appended to.
ServiceDatabase::ServiceDatabase(const Deployment &deploy, int timeoutSeconds)
    : m_deploy(deploy), m_timeout(timeoutSeconds),
      ADConnection_Qel_1(QStringLiteral("ADConnection_Qel_1"), deploy.customerDb),
      ADConnection_Qel_4(QStringLiteral("ADConnection_Qel_4"), deploy.storeDb),
      ADConnection_wp(QStringLiteral("ADConnection_wp"), deploy.webShopDb),
      ADQuery_Cid(QStringLiteral("ADQuery_Cid"), ADConnection_Qel_1, QStringLiteral("Lumivara_Cid"),
                  QStringLiteral("select * from Lumivara_Cid")),
      ADQuery_Store(QStringLiteral("ADQuery_Store"), ADConnection_Qel_4, QStringLiteral("Lumivara_Store"),
                    QStringLiteral("select * from Lumivara_Store"), Load::ColumnsOnly),
      ADQuery_AddPrint(QStringLiteral("ADQuery_AddPrint"), ADConnection_Qel_4,
                       QStringLiteral("Lumivara_AddPrint"), QStringLiteral("select * from Lumivara_AddPrint"),
                       Load::ColumnsOnly),
      ADQuery_Print(QStringLiteral("ADQuery_Print"), ADConnection_Qel_4, QStringLiteral("Lumivara_Print"),
                    QStringLiteral("select * from Lumivara_Print")),
      ADQuery_SortName(QStringLiteral("ADQuery_SortName"), ADConnection_Qel_4,
                       QStringLiteral("Lumivara_SortName"),
                       QStringLiteral("select * from Lumivara_SortName")),
      ADQuery_GroupItem(QStringLiteral("ADQuery_GroupItem"), ADConnection_Qel_4,
                        QStringLiteral("Lumivara_GroupItem"),
                        QStringLiteral("select * from Lumivara_GroupItem")),
      ADQuery_AddSort(QStringLiteral("ADQuery_AddSort"), ADConnection_Qel_4,
                      QStringLiteral("Lumivara_AddSort"), QStringLiteral("select * from Lumivara_AddSort")),
      ADQuery_wp_users(QStringLiteral("ADQuery_wp_users"), ADConnection_wp, QStringLiteral("wp_users"),
                       QStringLiteral("select * from wp_users"), Load::ColumnsOnly),
      ADQuery_wp_usermeta(QStringLiteral("ADQuery_wp_usermeta"), ADConnection_wp,
                          QStringLiteral("wp_usermeta"), QStringLiteral("select * from wp_usermeta   "),
                          Load::ColumnsOnly)
{
}

QList<LmvQuery *> ServiceDatabase::queries()
{
    return {&ADQuery_Cid,       &ADQuery_Store,   &ADQuery_AddPrint, &ADQuery_Print,      &ADQuery_SortName,
            &ADQuery_GroupItem, &ADQuery_AddSort, &ADQuery_wp_users, &ADQuery_wp_usermeta};
}

ServiceDatabase::OpenResult ServiceDatabase::open()
{
    OpenResult result;
    QString object;
    try {
        for (DbConnection *c : {&ADConnection_Qel_1, &ADConnection_Qel_4, &ADConnection_wp}) {
            object = c->name();
            ensureConnected(*c);
        }
        for (LmvQuery *q : queries()) {
            object = q->name();
            q->setSQL({q->defaultSql()});
            q->Open();
        }
    } catch (const DatabaseError &e) {
        result.ok = false;
        result.object = object;
        result.driverText = e.driverText();
    } catch (const LmvError &e) {
        result.ok = false;
        result.object = object;
        result.driverText = e.text();
    }
    return result;
}

void ServiceDatabase::ensureConnected(DbConnection &connection)
{
    if (!connection.Connected())
        connection.Connect(m_deploy, m_timeout);
}

void ServiceDatabase::closeAll()
{
    ADConnection_Qel_1.Close();
    ADQuery_Cid.Close();
    ADConnection_Qel_4.Close();
    ADQuery_Store.Close();
    ADQuery_AddPrint.Close();
}

QStringList ServiceDatabase::storeGroups(const QString &customerId, const QString &storeId)
{
    LmvQuery &q = ADQuery_GroupItem;
    q.select({QStringLiteral("Select * "), QStringLiteral("FROM Lumivara_GroupItem"),
              QStringLiteral("WHERE groupitem_cid = :IniCid and groupitem_storeid=:Sid")},
             {{QStringLiteral("IniCid"), customerId}, {QStringLiteral("Sid"), storeId}});
    QStringList groups;
    for (q.First(); !q.Eof(); q.Next())
        groups.append(q.AsString(QStringLiteral("groupitem_name")));
    return groups;
}
