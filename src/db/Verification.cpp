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

bool Verification::findCustomer(const QString &customerId, QString *password)
{
    LmvQuery &cid = m_db.ADQuery_Cid;
    if (!cid.Locate(QStringLiteral("Cid"), customerId))
        return false;

    password->clear();
    const QString wpId = cid.AsString(QStringLiteral("CWpID"));
    if (!wpId.isEmpty()) {
        LmvQuery &meta = m_db.ADQuery_wp_usermeta;
        meta.select({QStringLiteral("Select *"), QStringLiteral("FROM wp_usermeta"),
                     QStringLiteral("WHERE user_id = :id and meta_key = :key")},
                    {{QStringLiteral("id"), wpId}, {QStringLiteral("key"), kPasswordKey}});
        meta.First();
        *password = meta.AsString(QStringLiteral("meta_value"));
    }
    return true;
}

bool Verification::checkCustomer(SetupFields &form)
{
    QString stored;
    if (!findCustomer(form.customerId, &stored))
        return false;
    // A customer without an installation password cannot be signed in, not
    // even with an empty entry.
    if (stored.isEmpty() || form.password != stored)
        return false;

    form.customerName = m_db.ADQuery_Cid.AsString(QStringLiteral("cWpUser"));
    return true;
}

void Verification::selectStore()
{
    m_db.ADQuery_Store.select({QStringLiteral("Select *"), QStringLiteral("FROM Lumivara_Store"),
                               QStringLiteral("WHERE Scid = :IniCid and SStore =:StoreID")},
                              {{QStringLiteral("IniCid"), m_ctx.state.customerId},
                               {QStringLiteral("StoreID"), m_ctx.state.storeId}});
}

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
        askStorePassword(password, tr("Felaktigt lösenord, programmet avslutas"));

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

Verification::TrackCheck Verification::checkTrack(TrackAccount &account, const QString &wrongPasswordText)
{
    QString stored;
    if (!nameable(account.customerId) || !findCustomer(account.customerId, &stored))
        return TrackCheck::CustomerRefused;
    const QLocale locale;
    if (stored.isEmpty() || locale.toLower(account.password) != locale.toLower(stored))
        return TrackCheck::CustomerRefused;
    account.customerName = m_db.ADQuery_Cid.AsString(QStringLiteral("cWpUser"));

    // The installation's own store is the standard track, never an added one.
    const AppState &s = m_ctx.state;
    if (!nameable(account.storeId) ||
        (account.customerId == s.defaultCustomerId && account.storeId == s.defaultStoreId))
        return TrackCheck::StoreRefused;

    // A query of its own: the store query keeps the row of the store in use.
    LmvQuery q(QStringLiteral("TrackStore"), m_db.ADConnection_Qel_4, QStringLiteral("Lumivara_Store"),
               QString(), LmvQuery::DefaultLoad::ColumnsOnly);
    q.select({QStringLiteral("Select *"), QStringLiteral("FROM Lumivara_Store"),
              QStringLiteral("WHERE Scid = :cid and SStore = :store")},
             {{QStringLiteral("cid"), account.customerId}, {QStringLiteral("store"), account.storeId}});
    q.First();
    // The server compares without regard to letter case; the track line
    // must carry the ids as stored, since file names are made of them.
    if (q.IsEmpty() || q.AsString(QStringLiteral("Scid")) != account.customerId ||
        q.AsString(QStringLiteral("SStore")) != account.storeId || !q.AsBoolean(QStringLiteral("SActive")))
        return TrackCheck::StoreRefused;

    const QString password = q.AsString(QStringLiteral("Spassword")); // NULL reads as empty
    if (!password.isEmpty() && password != s.acceptedStorePassword)
        askStorePassword(password, wrongPasswordText);

    account.storeName = q.AsString(QStringLiteral("SName"));
    account.country = q.AsString(QStringLiteral("SCountry"));
    return TrackCheck::Passed;
}
