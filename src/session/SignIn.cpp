/*
 * Checks the identity in use against the database and fills the shared state with what the check
 * establishes. verify() loads stores, sort names and kinds before the store check and takes the
 * sort names only after it has passed. For the installation's own identity it also sets the
 * defaults and compares the clocks.
 */
#include "session/SignIn.h"

#include "base/AppContext.h"
#include "base/LmvError.h"
#include "base/LocalPaths.h"
#include "db/DatabaseError.h"
#include "db/DbLoads.h"
#include "db/ServiceDatabase.h"
#include "db/Verification.h"
#include "store/ServerLayout.h"

void SignIn::takeArguments(AppContext &ctx, const QStringList &args)
{
    // Both or neither: a customer from the command line is not combined with a store from the
    // settings.
    if (args.size() >= 2 && !args.at(0).isEmpty() && !args.at(1).isEmpty()) {
        ctx.state.customerId = args.at(0);
        ctx.state.storeId = args.at(1);
    }
}

void SignIn::makeDataFolders()
{
    makeDataFolders(m_ctx.state.dataFolder, m_ctx.state.customerId);
}

void SignIn::makeDataFolders(const QString &dataFolder, const QString &customerId)
{
    // Customer 123 gets reg_123 and pdf_123. An empty answer from ensureFolder counts as failure.
    for (const QString &name : {QStringLiteral("reg_") + customerId, QStringLiteral("pdf_") + customerId}) {
        if (LocalPaths::ensureFolder(dataFolder, name).isEmpty())
            throw LmvError(tr("Kan inte skapa katalog:") + LocalPaths::join(dataFolder, name));
    }
}

SignIn::Result SignIn::verify(Identity identity)
{
    AppState &s = m_ctx.state;
    DbLoads loads(m_ctx, m_db);
    Result r;
    loads.loadStores();
    loads.loadSortNames();
    loads.loadKinds(r.kinds);
    // A refused store still returns the kinds, with storeActive left false.
    if (!Verification(m_ctx, m_db).checkStore(false))
        return r;
    r.storeActive = true;
    if (identity == Identity::Own) {
        s.defaultStoreId = s.storeId;
        s.defaultCustomerId = s.customerId;
        // Must come before the next line, which copies the path as the default.
        ServerLayout::useStoreFolderWhenMissing(s);
        s.defaultPublicationPath = s.publicationPath;
        checkClock(r);
    }
    loads.takeSortNames();
    return r;
}

QString SignIn::clockWarningText(qint64 seconds)
{
    // Rounds to the nearest minute: 329 seconds give 5, 330 give 6.
    return tr("Varning: datorns klocka skiljer sig %1 minuter från databasserverns. Kontrollera klockan.")
        .arg((qAbs(seconds) + 30) / 60);
}

void SignIn::checkClock(Result &result)
{
    QDateTime server;
    try {
        server = m_db.serverTimeUtc();
    } catch (const DatabaseError &e) {
        // The sign-in has passed; a clock that cannot be compared is no reason to stop it.
        m_ctx.activityLog.add(QStringLiteral("Clock check: the database server's time could not be read: ") +
                              e.text());
        return;
    }
    if (!server.isValid())
        return;
    const QDateTime here = m_ctx.now().toUTC();
    // Positive when this computer is ahead. A difference of exactly 300 seconds gives no warning.
    result.clockDifferenceSeconds = server.secsTo(here);
    if (qAbs(result.clockDifferenceSeconds) <= MaxClockDifferenceSeconds)
        return;
    result.clockWarning = clockWarningText(result.clockDifferenceSeconds);
    m_ctx.activityLog.add(
        QStringLiteral("Clock check: this computer's clock is %1 s %2 the database server's "
                       "(computer %3, server %4 UTC); the tabs and the removal rules depend "
                       "on it")
            .arg(qAbs(result.clockDifferenceSeconds))
            .arg(result.clockDifferenceSeconds > 0 ? QStringLiteral("ahead of") : QStringLiteral("behind"))
            .arg(here.toString(Qt::ISODate), server.toString(Qt::ISODate)));
}
