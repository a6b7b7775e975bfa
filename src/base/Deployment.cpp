/*
 * Turns the deployment file into a Deployment value in one pass. A file that was not loaded ends
 * the work early, with the defaults still in place. Otherwise each key is copied to its member,
 * mostly as unchecked text; just the database port and the connect prompt are interpreted.
 */
#include "base/Deployment.h"

#include "base/IniFile.h"
#include "base/LocalPaths.h"

#include <QCoreApplication>
#include <QDir>

Deployment Deployment::load(const QString &programFolder)
{
    Deployment d;
    // Set before the file is read, so the folder is known even when loading fails.
    d.folder = programFolder;
    IniFile ini;
    const QString path = LocalPaths::resolve(programFolder, QString::fromLatin1(fileName));
    const IniFile::LoadResult loaded = ini.load(path);
    // A missing file is not an error: it returns below with error left empty.
    if (loaded == IniFile::LoadResult::Failed || loaded == IniFile::LoadResult::TooLarge)
        d.error = QCoreApplication::translate("Deployment", "Kan inte läsa driftsfilen %1: %2")
                      .arg(QDir::toNativeSeparators(path), ini.loadError());
    if (loaded != IniFile::LoadResult::Loaded)
        return d;
    auto v = [&](const char *sec, const char *key) {
        return ini.value(QString::fromLatin1(sec), QString::fromLatin1(key));
    };
    d.ftpHost = v("Ftp", "Host");
    d.ftpUsername = v("Ftp", "Username");
    d.ftpPassword = v("Ftp", "Password");
    d.ftpPort = v("Ftp", "Port");
    d.dbHost = v("Database", "Host");
    // The port replaces the default 3306 only if it is a whole number from 1 to 65535; "abc", "0"
    // and "70000" all keep 3306.
    bool ok = false;
    const int port = v("Database", "Port").toInt(&ok);
    if (ok && port > 0 && port < 65536)
        d.dbPort = port;
    d.dbUsername = v("Database", "Username");
    d.dbPassword = v("Database", "Password");
    d.customerDb = v("Database", "CustomerDb");
    d.storeDb = v("Database", "StoreDb");
    d.webShopDb = v("Database", "WebShopDb");
    d.updateHost = v("Update", "Host");
    d.updateUsername = v("Update", "Username");
    d.updatePassword = v("Update", "Password");
    d.updatePort = v("Update", "Port");
    d.updatePublicKey = v("Update", "PublicKey");
    // Only "1", with or without surrounding blanks, turns the prompt on; "true" or "yes" leaves it
    // off.
    d.updateConnectPrompt = v("Update", "ConnectPrompt").trimmed() == QLatin1String("1");
    d.productUrl = v("Web", "ProductUrl");
    d.partnerUrl = v("Web", "PartnerUrl");
    d.codePage = v("Text", "CodePage");
    return d;
}
