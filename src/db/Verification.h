#pragma once
// The system's own sign-in: the customer check against the customer and
// web-shop databases, the store check against the store database (active
// flag, owning customer, optional store password) and marking a store as
// installed. A passed store check copies the store's details into the run's
// state. A refused or cancelled store password ends the program (ProgramEnd);
// database failures raise DatabaseError.

#include "base/AppContext.h"
#include "db/ServiceDatabase.h"
#include "base/SetupFields.h"

#include <QCoreApplication>
#include <optional>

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

    // Another customer's store, to be taken as a track.
    using TrackAccount = ::TrackAccount;
    enum class TrackCheck { CustomerRefused, StoreRefused, Passed };

    // The customer and its password, letter case aside (lower case by the
    // user's locale); then the typed store, which must be an active store of
    // that customer, stored with exactly these ids, and not the
    // installation's own store; then the store password step of checkStore.
    // Ids that could not name a local folder or file, or would split a line
    // of the track file, are refused (and logged) before any query. Neither
    // the identity in use nor the verified store's details change. A wrong
    // store password is told in wrongPasswordText, the asking dialog's own
    // wording, before the program ends.
    TrackCheck checkTrack(TrackAccount &account, const QString &wrongPasswordText);

private:
    // The customer and its installation password (empty when it has none);
    // none when there is no such customer.
    std::optional<CustomerRow> findCustomer(const QString &customerId, QString *password);
    void askStorePassword(const QString &storePassword, const QString &wrongPasswordText);

    AppContext &m_ctx;
    ServiceDatabase &m_db;
};
