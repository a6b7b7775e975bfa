/*
 * Looks up the environment on each call, so a changed variable counts at once; the source and
 * tools folders fall back to compiled-in paths.
 */
#include "TestPaths.h"

#include <QFileInfo>

#ifndef LMV_SOURCE_DIR_DEFAULT
// Without the build's define, sourceDir() is empty unless the variable is set.
#define LMV_SOURCE_DIR_DEFAULT ""
#endif
#ifndef LMV_TOOLS_DIR_DEFAULT
#define LMV_TOOLS_DIR_DEFAULT ""
#endif

namespace TestPaths {

QString sourceDir()
{
    const QString env = qEnvironmentVariable("LMV_SOURCE_DIR");
    return env.isEmpty() ? QString::fromUtf8(LMV_SOURCE_DIR_DEFAULT) : env;
}

QString toolsDir()
{
    const QString env = qEnvironmentVariable("LMV_TOOLS_DIR");
    return env.isEmpty() ? QString::fromUtf8(LMV_TOOLS_DIR_DEFAULT) : env;
}

QString servicesDir()
{
    return qEnvironmentVariable("LMV_SERVICES_DIR");
}

QString python()
{
    const QString debian = QStringLiteral("/usr/bin/python3");
    return QFileInfo::exists(debian) ? debian : QStringLiteral("python3");
}

} // namespace TestPaths
