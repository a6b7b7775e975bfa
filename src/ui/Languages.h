#pragma once
// The interface language in use, by its English name: "Swedish" (the
// language the interface is written in), "English" or "English (United
// Kingdom)".

#include <QString>

namespace Languages {

QString current();
void setCurrent(const QString &englishName);

} // namespace Languages
