#include "base/SettingsFile.h"

#include "base/AppContext.h"
#include "base/IniFile.h"
#include "base/LmvError.h"

#include <QCoreApplication>

Q_LOGGING_CATEGORY(lcSettings, "lumivara.settings")

namespace SettingsFile {

namespace {

const QString kMain = QStringLiteral("main");

bool readBool(const IniFile &ini, const char *key, bool def)
{
    const QString k = QString::fromLatin1(key);
    if (!ini.hasKey(kMain, k))
        return def;
    return ini.value(kMain, k) == QLatin1String("True");
}

QString readWithDefault(const IniFile &ini, const char *key, const QString &def)
{
    const QString v = ini.value(kMain, QString::fromLatin1(key));
    return v.isEmpty() ? def : v;
}

// Loads for a writer: a missing file counts as empty; false when it cannot be read.
bool loadForWrite(AppContext &ctx, IniFile &ini)
{
    return ini.load(ctx.state.IniFileName) != IniFile::LoadResult::Failed;
}

void writeBack(AppContext &ctx, const IniFile &ini)
{
    QString err;
    if (!ini.save(ctx.state.IniFileName, &err)) {
        throw LmvError(QCoreApplication::translate("SettingsFile", "Kan inte skriva inställningsfilen %1: %2")
                           .arg(ctx.state.IniFileName, err));
    }
}

} // namespace

uint32_t minutesToMs(const QString &text, bool *inRange)
{
    bool ok = false;
    const qlonglong minutes = text.trimmed().toLongLong(&ok);
    const bool valid = ok && minutes >= 0 && minutes <= 71582;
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
    s.IniFtpHost = ctx.deploy.ftpHost;
    s.IniFtpUsername = ctx.deploy.ftpUsername;
    s.IniFtpPassword = ctx.deploy.ftpPassword;
    s.IniFtpPort = ctx.deploy.ftpPort;
    s.IniFtpLocDir = programFolderWithSeparator(ctx);
}

void GetSettings(AppContext &ctx)
{
    AppState &s = ctx.state;
    IniFile ini(ctx.codec);
    if (ini.load(s.IniFileName) != IniFile::LoadResult::Loaded)
        return;
    const QString programFolder = programFolderWithSeparator(ctx);
    s.IniLogfile = readBool(ini, "Logfile", false);
    s.IniFtpHost = readWithDefault(ini, "FtpHost_Text", ctx.deploy.ftpHost);
    s.IniedStoreId = ini.value(kMain, QStringLiteral("StoreId"));
    s.IniHelpUrlPath = ini.value(kMain, QStringLiteral("HelpUrlPath"));
    s.IniHelpUrlFile = ini.value(kMain, QStringLiteral("HelpUrlFile"));
    s.IniFtpCid = ini.value(kMain, QStringLiteral("Cid"));
    s.IniFtpLocDir = readWithDefault(ini, "FtpLocDir_Text", programFolder);
    s.IniFtpPassword = readWithDefault(ini, "FtpPassword_Text", ctx.deploy.ftpPassword);
    const QString timer = ini.value(kMain, QStringLiteral("PDFTimer"));
    bool inRange = true;
    s.IniPDFTimer = minutesToMs(timer, &inRange);
    if (!inRange)
        qCWarning(lcSettings, "PDFTimer \"%s\" is not a count of 0 to 71582 minutes; fetching only on demand",
                  qPrintable(timer));
    s.IniFtpPath = ini.value(kMain, QStringLiteral("FtpPath_Text"));
    s.IniFtpPort = readWithDefault(ini, "FtpPort_Text", ctx.deploy.ftpPort);
    s.IniFtpUsername = readWithDefault(ini, "FtpUsername_Text", ctx.deploy.ftpUsername);
    s.IniMenuLang = readBool(ini, "MenuLang", false);
    s.ShowDiagsHigh = readBool(ini, "ShowDiagsHigh_Checked", false);
    s.ShowDiagsLow = readBool(ini, "ShowDiagsLow_Checked", false);
    s.ShowXProgesss = readBool(ini, "ShowXProgesss_Checked", false);
    s.IniFtpNoHost = readBool(ini, "FTPNoHost", true);
}

void PutSettings(AppContext &ctx, const QString &edCId, const QString &edStoreId, const QString &lbCountry)
{
    IniFile ini(ctx.codec);
    if (!loadForWrite(ctx, ini))
        return;
    ini.setValue(kMain, QStringLiteral("CId"), edCId);
    ini.setValue(kMain, QStringLiteral("StoreId"), edStoreId);
    if (!lbCountry.isEmpty()) {
        QString country = lbCountry;
        while (country.endsWith(QLatin1Char(' ')))
            country.chop(1);
        ini.setValue(kMain, QStringLiteral("FtpPath_Text"),
                     QLatin1Char('/') + edCId + QLatin1Char('/') + country + QLatin1Char('/'));
    }
    writeBack(ctx, ini);
}

void ClearSettings(AppContext &ctx)
{
    IniFile ini(ctx.codec);
    if (!loadForWrite(ctx, ini))
        return;
    ini.setValue(kMain, QStringLiteral("CId"), QString());
    ini.setValue(kMain, QStringLiteral("StoreId"), QString());
    ini.setValue(kMain, QStringLiteral("FtpPath_Text"), QString());
    writeBack(ctx, ini);
}

void PutMenuLang(AppContext &ctx, bool menuLang)
{
    IniFile ini(ctx.codec);
    if (!loadForWrite(ctx, ini))
        return;
    ctx.state.IniMenuLang = menuLang;
    ini.setValue(kMain, QStringLiteral("MenuLang"), menuLang ? QStringLiteral("True") : QStringLiteral("False"));
    writeBack(ctx, ini);
}

} // namespace SettingsFile
