#pragma once
// The interface language. The interface is written in Swedish; translations
// into "English" and "English (United Kingdom)" are built into the program.
// A language is known by its English name ("Swedish" for the interface's
// own). Switching installs the translation at once: every open window gets
// QEvent::LanguageChange and takes its texts again. The user's choice from
// the language menu is remembered between runs (QSettings, user scope).
// Qt's own texts (the Yes, No and Cancel of its dialogs) follow the language
// from the system's Qt translations.

#include <QLocale>
#include <QString>
#include <QStringList>

namespace Languages {

// "Swedish", "English", "English (United Kingdom)".
QStringList names();
QString current();

// Installs the language's translation (none for Swedish); false for a name
// not in names(). remember: keeps it for the user's next start.
bool switchTo(const QString &englishName, bool remember = false);

// The language for a locale: the English translations for English locales
// (the British one for the United Kingdom), Swedish otherwise.
QString forLocale(const QLocale &locale);

// The set-up at start: with the language menu on, the language the user
// chose last (Swedish when none); otherwise the system locale's.
void setUp(bool languageMenu);

// The remembered choice; empty when there is none.
QString remembered();

} // namespace Languages
