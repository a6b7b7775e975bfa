/*
 * Moves settings between the application state and the "main" section of the INI file. Reading
 * fills the state in one pass, with the deployment's values standing in for some missing or empty
 * keys. Each writer loads the whole file, changes its own keys and saves the whole again, so that
 * the other keys it read are kept. Writing or clearing the identity changes the file alone; the
 * state takes the new values at the next readSettings.
 */
#include "base/SettingsFile.h"

#include "base/AppContext.h"
#include "base/IniFile.h"
#include "base/LmvError.h"

#include <QCoreApplication>
#include <QDir>

Q_LOGGING_CATEGORY(lcSettings, "lumivara.settings")

namespace SettingsFile {

namespace {

const QString kMain = QStringLiteral("main");

// Only the exact text "True" counts as true. A key that is present with other text, or none, gives
// false even where def is true; def answers for a missing key alone.
bool readBool(const IniFile &ini, const char *key, bool def)
{
    const QString k = QString::fromLatin1(key);
    if (!ini.hasKey(kMain, k))
        return def;
    return ini.value(kMain, k) == QLatin1String("True");
}

QString readWithDefault(const IniFile &ini, const char *key, const QString &def)
{
    // IniFile::value gives an empty string for a missing key and for an empty one, so both take
    // def.
    const QString v = ini.value(kMain, QString::fromLatin1(key));
    return v.isEmpty() ? def : v;
}

[[noreturn]] void cannotRead(const AppContext &ctx, const IniFile &ini)
{
    throw LmvError(QCoreApplication::translate("SettingsFile", "Kan inte läsa inställningsfilen %1: %2")
                       .arg(QDir::toNativeSeparators(ctx.state.settingsFilePath), ini.loadError()));
}

// Loads for a writer: a missing file counts as empty. A file that cannot be
// read is not replaced by the few keys a writer knows: that would lose the rest.
void loadForWrite(AppContext &ctx, IniFile &ini)
{
    const IniFile::LoadResult loaded = ini.load(ctx.state.settingsFilePath);
    if (loaded == IniFile::LoadResult::Failed || loaded == IniFile::LoadResult::TooLarge)
        cannotRead(ctx, ini);
}

void writeBack(AppContext &ctx, const IniFile &ini)
{
    QString err;
    if (!ini.save(ctx.state.settingsFilePath, &err)) {
        throw LmvError(QCoreApplication::translate("SettingsFile", "Kan inte skriva inställningsfilen %1: %2")
                           .arg(ctx.state.settingsFilePath, err));
    }
}

} // namespace

uint32_t minutesToMs(const QString &text, bool *inRange)
{
    bool ok = false;
    const qlonglong minutes = text.trimmed().toLongLong(&ok);
    // 71582 minutes are 4294920000 ms, which fits in 32 bits; 71583 would be 4294980000, beyond
    // the limit of 4294967295, and would wrap.
    const bool valid = ok && minutes >= 0 && minutes <= 71582;
    // Empty text is no mistake: it gives 0 with inRange true. "abc" or "-5" also gives 0, but with
    // inRange false.
    if (inRange)
        *inRange = valid || text.trimmed().isEmpty();
    return valid ? uint32_t(minutes) * 60000u : 0u;
}

namespace {
QString programFolderWithSeparator(const AppContext &ctx)
{
    return ctx.programFolder.endsWith(QLatin1Char('/')) ? ctx.programFolder : ctx.programFolder + QLatin1Char('/');
}
} // namespace

void applyDefaults(AppContext &ctx)
{
    AppState &s = ctx.state;
    // readSettings leaves the state alone when there is no file to load, so these values stand if
    // they were applied before it.
    s.ftpHost = ctx.deploy.ftpHost;
    s.ftpUsername = ctx.deploy.ftpUsername;
    s.ftpPassword = ctx.deploy.ftpPassword;
    s.ftpPort = ctx.deploy.ftpPort;
    s.dataFolder = programFolderWithSeparator(ctx);
}

void readSettings(AppContext &ctx)
{
    AppState &s = ctx.state;
    IniFile ini(ctx.codec);
    const IniFile::LoadResult loaded = ini.load(s.settingsFilePath);
    // A file that is too large ends the handler with an error, while Missing and Failed return
    // below with the state untouched.
    if (loaded == IniFile::LoadResult::TooLarge)
        cannotRead(ctx, ini);
    if (loaded != IniFile::LoadResult::Loaded)
        return;
    const QString programFolder = programFolderWithSeparator(ctx);
    s.writeLogFile = readBool(ini, "Logfile", false);
    s.ftpHost = readWithDefault(ini, "FtpHost_Text", ctx.deploy.ftpHost);
    s.storeId = ini.value(kMain, QStringLiteral("StoreId"));
    s.helpUrlPath = ini.value(kMain, QStringLiteral("HelpUrlPath"));
    s.helpUrlFile = ini.value(kMain, QStringLiteral("HelpUrlFile"));
    // The writers spell this key "CId"; look-ups ignore letter case, so it is the same entry.
    s.customerId = ini.value(kMain, QStringLiteral("Cid"));
    s.dataFolder = readWithDefault(ini, "FtpLocDir_Text", programFolder);
    s.ftpPassword = readWithDefault(ini, "FtpPassword_Text", ctx.deploy.ftpPassword);
    const QString timer = ini.value(kMain, QStringLiteral("PDFTimer"));
    bool inRange = true;
    s.fetchIntervalMs = minutesToMs(timer, &inRange);
    if (!inRange)
        qCWarning(lcSettings, "PDFTimer \"%s\" is not a count of 0 to 71582 minutes; fetching only on demand",
                  qPrintable(timer));
    s.publicationPath = ini.value(kMain, QStringLiteral("FtpPath_Text"));
    s.ftpPort = readWithDefault(ini, "FtpPort_Text", ctx.deploy.ftpPort);
    s.ftpUsername = readWithDefault(ini, "FtpUsername_Text", ctx.deploy.ftpUsername);
    s.languageMenu = readBool(ini, "MenuLang", false);
    s.showDiagnosticsHigh = readBool(ini, "ShowDiagsHigh_Checked", false);
    s.showDiagnosticsLow = readBool(ini, "ShowDiagsLow_Checked", false);
    s.extendedProgress = readBool(ini, "ShowXProgesss_Checked", false);
    s.ftpNoHost = readBool(ini, "FTPNoHost", true);
}

void writeIdentity(AppContext &ctx, const QString &edCId, const QString &edStoreId, const QString &lbCountry)
{
    IniFile ini(ctx.codec);
    loadForWrite(ctx, ini);
    ini.setValue(kMain, QStringLiteral("CId"), edCId);
    ini.setValue(kMain, QStringLiteral("StoreId"), edStoreId);
    // Without a country the path already in the file stays. With edCId "12" and lbCountry "Sverige
    // " the blank at the end goes and the path becomes "/12/Sverige/".
    if (!lbCountry.isEmpty()) {
        QString country = lbCountry;
        while (country.endsWith(QLatin1Char(' ')))
            country.chop(1);
        ini.setValue(kMain, QStringLiteral("FtpPath_Text"),
                     QLatin1Char('/') + edCId + QLatin1Char('/') + country + QLatin1Char('/'));
    }
    writeBack(ctx, ini);
}

void clearSettings(AppContext &ctx)
{
    IniFile ini(ctx.codec);
    loadForWrite(ctx, ini);
    // The keys stay in the file with empty values; the host, port and log-in keys are not touched.
    ini.setValue(kMain, QStringLiteral("CId"), QString());
    ini.setValue(kMain, QStringLiteral("StoreId"), QString());
    ini.setValue(kMain, QStringLiteral("FtpPath_Text"), QString());
    writeBack(ctx, ini);
}

void writeLanguageMenu(AppContext &ctx, bool menuLang)
{
    IniFile ini(ctx.codec);
    loadForWrite(ctx, ini);
    // Set after the load, so a file that cannot be read throws before the state changes.
    ctx.state.languageMenu = menuLang;
    ini.setValue(kMain, QStringLiteral("MenuLang"), menuLang ? QStringLiteral("True") : QStringLiteral("False"));
    writeBack(ctx, ini);
}

} // namespace SettingsFile
