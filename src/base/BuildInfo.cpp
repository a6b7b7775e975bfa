/*
 * Supplies the program's name, version and commit as text. Version and commit come from macros
 * that must be string literals.
 */
#include "base/BuildInfo.h"

#include "BuildInfoValues.h"

namespace BuildInfo {

QString productName()
{
    return QStringLiteral("Lumivara Publish Client");
}

QString version()
{
    return QStringLiteral(LMV_VERSION);
}

QString commit()
{
    return QStringLiteral(LMV_COMMIT);
}

QString legalNotice()
{
    return QStringLiteral("Copyright \u00a9 Lumivara. All rights reserved.");
}

QString versionLine()
{
    // The three-argument arg() fills all places in one pass, so a percent sign inside a value is
    // not expanded again.
    return QStringLiteral("%1 %2 (commit %3)").arg(productName(), version(), commit());
}

} // namespace BuildInfo
