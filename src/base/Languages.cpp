#include "base/Languages.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSettings>
#include <QTranslator>

#include <memory>

Q_LOGGING_CATEGORY(lcLanguages, "lumivara.languages")

namespace Languages {

namespace {

const QString kSwedish = QStringLiteral("Swedish");
const QString kEnglish = QStringLiteral("English");
const QString kBritish = QStringLiteral("English (United Kingdom)");

struct State
{
    QString current = kSwedish;
    std::unique_ptr<QTranslator> translator;
};

State &state()
{
    static State s;
    return s;
}

// The embedded translation of a language (":/i18n/lumivara_<code>.qm").
QString fileOf(const QString &name)
{
    if (name == kEnglish)
        return QStringLiteral(":/i18n/lumivara_en.qm");
    if (name == kBritish)
        return QStringLiteral(":/i18n/lumivara_en_GB.qm");
    return {};
}

QSettings userSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Lumivara"),
                     QStringLiteral("Publish Client"));
}

} // namespace

QStringList names()
{
    return {kSwedish, kEnglish, kBritish};
}

QString current()
{
    return state().current;
}

bool switchTo(const QString &englishName, bool remember)
{
    if (!names().contains(englishName))
        return false;
    State &s = state();
    std::unique_ptr<QTranslator> next;
    const QString file = fileOf(englishName);
    if (!file.isEmpty()) {
        next = std::make_unique<QTranslator>();
        if (!next->load(file)) {
            qCWarning(lcLanguages, "the translation %s cannot be loaded", qPrintable(file));
            return false;
        }
    }
    if (s.translator)
        QCoreApplication::removeTranslator(s.translator.get());
    s.translator = std::move(next);
    s.current = englishName;
    // Installing sends LanguageChange; going back to Swedish must too.
    if (s.translator)
        QCoreApplication::installTranslator(s.translator.get());
    else if (QCoreApplication::instance()) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
    }
    // Qt posts the change to every widget; deliver it now, so that a switch
    // has taken effect in every open window when it returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    if (remember) {
        QSettings settings = userSettings();
        settings.setValue(QStringLiteral("Language"), englishName);
        settings.sync();
    }
    return true;
}

QString forLocale(const QLocale &locale)
{
    if (locale.language() != QLocale::English)
        return kSwedish;
    return locale.territory() == QLocale::UnitedKingdom ? kBritish : kEnglish;
}

void setUp(bool languageMenu)
{
    const QString chosen = languageMenu ? remembered() : forLocale(QLocale::system());
    switchTo(chosen.isEmpty() ? kSwedish : chosen);
}

QString remembered()
{
    const QString name = userSettings().value(QStringLiteral("Language")).toString();
    return names().contains(name) ? name : QString();
}

} // namespace Languages
