#pragma once
// The system's own sign-in: the customer check against the customer and
// web-shop databases, the store check against the store database (active
// flag, owning customer, optional store password) and marking a store as
// installed. A passed store check copies the store's details into the run's
// state. A refused or cancelled store password ends the program (ProgramEnd);
// database failures raise DatabaseError.

#include "base/AppContext.h"
#include "db/ServiceDatabase.h"
#include "db/SetupFields.h"

#include <QCoreApplication>

class Verification
{
    Q_DECLARE_TR_FUNCTIONS(Verification)

public:
    Verification(AppContext &ctx, ServiceDatabase &db) : m_ctx(ctx), m_db(db) {}

    // Customer id and password of the dialog's entries; on success the
    // customer's name goes to form.customerName.
    bool checkCustomer(SetupFields &form);

    // Store storeId of customer customerId. With UpdIni and a dialog
    // whose store id equals the stored one exactly, also fills the dialog's
    // storeName and country.
    bool checkStore(bool UpdIni, SetupFields *form = nullptr);

    // Sets Sinstall on the row of customerId and storeId; false when
    // there is no such row.
    bool markStoreInstalled();

private:
    void selectStore();
    void askStorePassword(const QString &storePassword);

    AppContext &m_ctx;
    ServiceDatabase &m_db;
};
