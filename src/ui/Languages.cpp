/*
 * Keeps one process-wide language name, Swedish until replaced; readers get a copy.
 */
#include "ui/Languages.h"

namespace Languages {

namespace {
QString &inUse()
{
    // Constructed on first call, so initialisation order doesn't matter.
    static QString name = QStringLiteral("Swedish");
    return name;
}
} // namespace

QString current()
{
    return inUse();
}

void setCurrent(const QString &englishName)
{
    inUse() = englishName;
}

} // namespace Languages
