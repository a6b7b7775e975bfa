#include "session/SignIn.h"

#include "base/AppContext.h"
#include "base/LmvError.h"
#include "base/LocalPaths.h"
#include "db/DbLoads.h"
#include "db/Verification.h"
#include "store/ServerLayout.h"

void SignIn::takeArguments(AppContext &ctx, const QStringList &args)
{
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
    if (!Verification(m_ctx, m_db).checkStore(false))
        return r;
    r.storeActive = true;
    if (identity == Identity::Own) {
        s.defaultStoreId = s.storeId;
        s.defaultCustomerId = s.customerId;
        ServerLayout::useStoreFolderWhenMissing(s);
        s.defaultPublicationPath = s.publicationPath;
    }
    loads.takeSortNames();
    return r;
}
