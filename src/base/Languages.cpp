#include "base/Languages.h"
#include "base/UserSettings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QTranslator>

#include <memory>
#include <vector>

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
    // Qt's own texts (Yes, No, Cancel) in the same language.
    std::vector<std::unique_ptr<QTranslator>> qtTranslators;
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

QLocale localeOf(const QString &name)
{
    if (name == kEnglish)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    if (name == kBritish)
        return QLocale(QLocale::English, QLocale::UnitedKingdom);
    return QLocale(QLocale::Swedish, QLocale::Sweden);
}

// Qt's own texts (Yes, No, Cancel): the system's Qt translations ("qt_sv.qm"
// and its kin) and, for Swedish, ours of the buttons, which the system's
// lacks. A missing file leaves Qt's English texts: a warning, never a
// failed switch.
std::vector<std::unique_ptr<QTranslator>> qtTranslationsOf(const QString &name)
{
    std::vector<std::unique_ptr<QTranslator>> out;
    auto system = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (system->load(localeOf(name), QStringLiteral("qt"), QStringLiteral("_"), folder))
        out.push_back(std::move(system));
    else if (name == kSwedish)
        qCWarning(lcLanguages, "Qt's own translation for %s is missing in %s", qPrintable(name),
                  qPrintable(folder));
    if (name == kSwedish) {
        auto buttons = std::make_unique<QTranslator>();
        if (buttons->load(QStringLiteral(":/i18n/lumivara_qt_sv.qm")))
            out.push_back(std::move(buttons));
        else
            qCWarning(lcLanguages, "the translation of Qt's buttons cannot be loaded");
    }
    return out;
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
    std::vector<std::unique_ptr<QTranslator>> nextQt = qtTranslationsOf(englishName);
    if (s.translator)
        QCoreApplication::removeTranslator(s.translator.get());
    for (const auto &qt : s.qtTranslators)
        QCoreApplication::removeTranslator(qt.get());
    s.translator = std::move(next);
    s.qtTranslators = std::move(nextQt);
    s.current = englishName;
    // Installing sends LanguageChange; a switch that installs nothing must too.
    for (const auto &qt : s.qtTranslators)
        QCoreApplication::installTranslator(qt.get());
    if (s.translator)
        QCoreApplication::installTranslator(s.translator.get());
    if (!s.translator && s.qtTranslators.empty() && QCoreApplication::instance()) {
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
