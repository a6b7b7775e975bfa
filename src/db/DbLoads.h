#pragma once
// The loads of the customer in use (IniFtpCid): its stores, its two sort
// names and its kind names; and DBConnect, which makes sure the start-up
// objects are open while the splash shows progress. Run at first activation
// and on every track switch, in the order DBInitRead, DBInitSort,
// DBInitAddSort and later GetSortId. Database failures raise DatabaseError.

#include "base/AppContext.h"
#include "db/ServiceDatabase.h"

#include <QStringList>
#include <functional>

class DbLoads
{
public:
    DbLoads(AppContext &ctx, ServiceDatabase &db) : m_ctx(ctx), m_db(db) {}

    // Splash progress 15, 20, 25, 30, 35, 40 as the objects are checked.
    void DBConnect(const std::function<void(int)> &progress = {});
    void DBInitRead();
    void DBInitSort();
    // Replaces items with the customer's kind names in the order of the rows;
    // the caller selects the first item, or none when items is empty.
    void DBInitAddSort(QStringList &items);
    // Takes the sort names of the rows DBInitSort loaded into lbSortName1
    // ("Sort_IDNo" exactly "1") and lbSortName2 (any other); a name no row
    // gives keeps its value. Always true.
    bool GetSortId();

private:
    AppContext &m_ctx;
    ServiceDatabase &m_db;
};
