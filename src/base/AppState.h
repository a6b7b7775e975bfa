#pragma once
// The program-wide values of one run: settings read from the settings file,
// the identity in use, the verified store's details and the run's flags.
// One instance lives for the whole run and is handed to whoever needs it.

#include <QString>
#include <cstdint>

struct AppState
{
    // Settings file (section "main") and where it lives.
    QString settingsFilePath;
    bool writeLogFile = false;
    QString ftpHost;
    QString storeId;
    QString helpUrlPath;
    QString helpUrlFile;
    QString customerId;
    QString dataFolder;
    QString ftpPassword;
    uint32_t fetchIntervalMs = 0; // milliseconds; 0 = fetch on demand only
    QString publicationPath;       // "/" + customer id + "/" + country code + "/"
    QString ftpPort;
    QString ftpUsername;
    bool languageMenu = false;
    bool showDiagnosticsHigh = false;
    bool showDiagnosticsLow = false;
    bool extendedProgress = false;
    bool ftpNoHost = true;

    // The installation's own (standard track) identity.
    QString defaultCustomerId;
    QString defaultStoreId;
    QString defaultPublicationPath; // its folder on the server, whichever track is in use

    // The verified store.
    QString storeName;
    QString storeCity;
    QString storeEmail;
    QString storeSort1;
    QString storeSort2;
    QString country; // as stored, may carry trailing blanks
    QString sortName1;
    QString sortName2;
    QString acceptedStorePassword; // store password accepted last in this run, memory only
};
