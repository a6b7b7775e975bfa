/*
 * Decides whether a customer and a store may be used, by comparing typed entries with the database
 * rows. The customer checks share one lookup that also fetches the installation password, and the
 * store checks share one password prompt, which either remembers the accepted password in the
 * run's state or ends the program. checkStore works on the ids already in that state and fills in
 * the store's details; checkTrack works on the caller's account and leaves those details alone.
 */
#include "db/Verification.h"

#include "base/LmvError.h"
#include "base/LocalPaths.h"

#include <QLocale>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcVerify, "lumivara.verify")

namespace {

const QString kPasswordKey = QStringLiteral("billing_lmv_client");

// Trailing blanks and control characters off.
QString trimRight(const QString &s)
{
    int n = s.size();
    while (n > 0 && s.at(n - 1).unicode() <= 0x20)
        --n;
    return s.left(n);
}

// A track's ids become folder and file names and fields of a track line.
bool nameable(const QString &id)
{
    if (LocalPaths::isSafeName(id) && !id.contains(QLatin1Char(';')))
        return true;
    qCWarning(lcVerify) << "refused track id" << id;
    return false;
}

} // namespace

std::optional<CustomerRow> Verification::findCustomer(const QString &customerId, QString *password)
{
    std::optional<CustomerRow> customer = m_db.customer(customerId);
    // Cleared first, so an unknown customer or one without a web-shop user leaves an empty
    // password, which both callers treat as a refusal.
    password->clear();
    if (customer && !customer->webShopUserId.isEmpty())
        *password = m_db.installationPassword(customer->webShopUserId);
    return customer;
}

bool Verification::checkCustomer(SetupFields &form)
{
    QString stored;
    const std::optional<CustomerRow> customer = findCustomer(form.customerId, &stored);
    if (!customer)
        return false;
    // A customer without an installation password cannot be signed in, not
    // even with an empty entry.
    if (stored.isEmpty() || form.password != stored)
        return false;

    form.customerName = customer->name;
    return true;
}

// Returns only when the entry matches; a missing prompt counts as a cancelled one.
void Verification::askStorePassword(const QString &storePassword, const QString &wrongPasswordText)
{
    QString entry;
    const bool ok = m_ctx.prompt &&
                    m_ctx.prompt->input(tr("Lösenord"), tr("Ange lösenord för att logga in"), true, entry);
    if (!ok)
        endProgram();
    if (entry != storePassword) {
        m_ctx.prompt->warning(wrongPasswordText);
        endProgram();
    }
    // Remembered so that a later check of a store with the same password does not ask again.
    m_ctx.state.acceptedStorePassword = storePassword;
}

bool Verification::checkStore(bool UpdIni, SetupFields *form)
{
    AppState &s = m_ctx.state;
    const std::optional<StoreRow> row = m_db.store(s.customerId, s.storeId);
    if (!row || row->storeId.isEmpty())
        return false;
    // The server ignores letter case, so customer "ab1" can be handed a row of "AB1"; the exact
    // comparison refuses it.
    if (!row->active || row->customerId != s.customerId)
        return false;

    // Asked before the state is filled, so a refused password leaves the previous store details in
    // place.
    if (!row->password.isEmpty() && row->password != s.acceptedStorePassword)
        askStorePassword(row->password, tr("Felaktigt lösenord, programmet avslutas"));

    s.storeName = row->name;
    s.storeCity = row->city;
    s.storeEmail = row->email;
    s.storeSort1 = row->sort1;
    s.storeSort2 = row->sort2;
    s.country = row->country;

    if (UpdIni && form && form->storeId == row->storeId) {
        form->storeName = row->name;
        form->country = trimRight(row->country);
    }
    return true;
}

bool Verification::markStoreInstalled()
{
    return m_db.markStoreInstalled(m_ctx.state.customerId, m_ctx.state.storeId);
}

Verification::TrackCheck Verification::checkTrack(TrackAccount &account, const QString &wrongPasswordText)
{
    if (!nameable(account.customerId))
        return TrackCheck::CustomerRefused;
    QString stored;
    const std::optional<CustomerRow> customer = findCustomer(account.customerId, &stored);
    if (!customer)
        return TrackCheck::CustomerRefused;
    const QLocale locale;
    // With the stored password "Abc1", an entry of "aBC1" passes.
    if (stored.isEmpty() || locale.toLower(account.password) != locale.toLower(stored))
        return TrackCheck::CustomerRefused;
    // Set before the store is examined, so the name is filled in even when the result is
    // StoreRefused.
    account.customerName = customer->name;

    // The installation's own store is the standard track, never an added one.
    const AppState &s = m_ctx.state;
    if (!nameable(account.storeId) ||
        (account.customerId == s.defaultCustomerId && account.storeId == s.defaultStoreId))
        return TrackCheck::StoreRefused;

    const std::optional<StoreRow> row = m_db.store(account.customerId, account.storeId);
    // The server compares without regard to letter case; the track line
    // must carry the ids as stored, since file names are made of them.
    if (!row || row->customerId != account.customerId || row->storeId != account.storeId || !row->active)
        return TrackCheck::StoreRefused;

    if (!row->password.isEmpty() && row->password != s.acceptedStorePassword)
        askStorePassword(row->password, wrongPasswordText);

    account.storeName = row->name;
    account.country = row->country;
    return TrackCheck::Passed;
}
