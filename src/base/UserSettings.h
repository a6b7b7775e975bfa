#pragma once
// The user's own settings (the chosen language, the window's layout): kept
// per user by QSettings, apart from the store's settings file, which the
// store's users share.

#include <QSettings>

inline QSettings userSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Lumivara"),
                     QStringLiteral("Publish Client"));
}
