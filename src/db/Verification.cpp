#include "db/Verification.h"

#include "base/LmvError.h"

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

} // namespace

bool Verification::checkCustomer(SetupFields &form)
{
    LmvQuery &cid = m_db.ADQuery_Cid;
    if (!cid.Locate(QStringLiteral("Cid"), form.customerId))
        return false;

    QString stored;
    const QString wpId = cid.AsString(QStringLiteral("CWpID"));
    if (!wpId.isEmpty()) {
        LmvQuery &meta = m_db.ADQuery_wp_usermeta;
        meta.select({QStringLiteral("Select *"), QStringLiteral("FROM wp_usermeta"),
                     QStringLiteral("WHERE user_id = :id and meta_key = :key")},
                    {{QStringLiteral("id"), wpId}, {QStringLiteral("key"), kPasswordKey}});
        meta.First();
        stored = meta.AsString(QStringLiteral("meta_value"));
    }
    // A customer without an installation password cannot be signed in, not
    // even with an empty entry.
    if (stored.isEmpty() || form.password != stored)
        return false;

    form.customerName = cid.AsString(QStringLiteral("cWpUser"));
    return true;
}

void Verification::selectStore()
{
    m_db.ADQuery_Store.select({QStringLiteral("Select *"), QStringLiteral("FROM Lumivara_Store"),
                               QStringLiteral("WHERE Scid = :IniCid and SStore =:StoreID")},
                              {{QStringLiteral("IniCid"), m_ctx.state.customerId},
                               {QStringLiteral("StoreID"), m_ctx.state.storeId}});
}

void Verification::askStorePassword(const QString &storePassword)
{
    QString entry;
    const bool ok = m_ctx.prompt &&
                    m_ctx.prompt->input(tr("Lösenord"), tr("Ange lösenord för att logga in"), true, entry);
    if (!ok)
        endProgram();
    if (entry != storePassword) {
        m_ctx.prompt->warning(tr("Felaktigt lösenord, programmet avslutas"));
        endProgram();
    }
    m_ctx.state.acceptedStorePassword = storePassword;
}

bool Verification::checkStore(bool UpdIni, SetupFields *form)
{
    selectStore();
    LmvQuery &q = m_db.ADQuery_Store;
    q.First();
    const QString store = q.AsString(QStringLiteral("SStore"));
    if (store.isEmpty())
        return false;

    const QString password = q.AsString(QStringLiteral("Spassword")); // NULL reads as empty
    const QString owner = q.AsString(QStringLiteral("Scid"));
    if (!q.AsBoolean(QStringLiteral("SActive")) || owner != m_ctx.state.customerId)
        return false;

    if (!password.isEmpty() && password != m_ctx.state.acceptedStorePassword)
        askStorePassword(password);

    AppState &s = m_ctx.state;
    s.storeName = q.AsString(QStringLiteral("SName"));
    s.storeCity = q.AsString(QStringLiteral("SCity"));
    s.storeEmail = q.AsString(QStringLiteral("SMail"));
    s.storeSort1 = q.AsString(QStringLiteral("SSort1"));
    s.storeSort2 = q.AsString(QStringLiteral("SSort2"));
    s.country = q.AsString(QStringLiteral("SCountry"));

    if (UpdIni && form && form->storeId == store) {
        form->storeName = q.AsString(QStringLiteral("SName"));
        form->country = trimRight(q.AsString(QStringLiteral("SCountry")));
    }
    return true;
}

bool Verification::markStoreInstalled()
{
    LmvQuery &q = m_db.ADQuery_Store;
    if (!q.Active())
        q.Open();
    selectStore();
    if (q.IsEmpty())
        return false;
    q.First();
    q.Edit();
    q.SetField(QStringLiteral("Sinstall"), true);
    q.Post();
    return true;
}
