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
    const AppState &s = m_ctx.state;
    for (const QString &name :
         {QStringLiteral("reg_") + s.customerId, QStringLiteral("pdf_") + s.customerId}) {
        if (LocalPaths::ensureFolder(s.dataFolder, name).isEmpty())
            throw LmvError(tr("Kan inte skapa katalog:") + LocalPaths::join(s.dataFolder, name));
    }
}

SignIn::Result SignIn::verify()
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
    s.defaultStoreId = s.storeId;
    s.defaultCustomerId = s.customerId;
    ServerLayout::useStoreFolderWhenMissing(s);
    s.defaultPublicationPath = s.publicationPath;
    loads.takeSortNames();
    return r;
}
