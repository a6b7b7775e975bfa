#pragma once
// The program-wide values of one run: settings read from the settings file,
// the identity in use, the verified store's details and the run's flags.
// One instance lives for the whole run and is handed to whoever needs it.

#include <QString>
#include <cstdint>

struct AppState
{
    // Settings file (section "main") and where it lives.
    QString IniFileName;
    bool IniLogfile = false;
    QString IniFtpHost;
    QString IniedStoreId;
    QString IniHelpUrlPath;
    QString IniHelpUrlFile;
    QString IniFtpCid;
    QString IniFtpLocDir;
    QString IniFtpPassword;
    uint32_t IniPDFTimer = 0; // milliseconds; 0 = fetch on demand only
    QString IniFtpPath;       // "/" + customer id + "/" + country code + "/"
    QString IniFtpPort;
    QString IniFtpUsername;
    bool IniMenuLang = false;
    bool ShowDiagsHigh = false;
    bool ShowDiagsLow = false;
    bool ShowXProgesss = false;
    bool IniFtpNoHost = true;

    // The installation's own (standard track) identity.
    QString IniFtpCid_Default;
    QString IniedStoreId_Defalut;

    // The verified store.
    QString lbStoreName;
    QString lbCity;
    QString lbEmail;
    QString lbSort1;
    QString lbSort2;
    QString lbContry; // as stored, may carry trailing blanks
    QString lbSortName1;
    QString lbSortName2;
    QString SavedPassword; // store password accepted last in this run, memory only

    // Flags.
    bool NotActive = false;
    bool AbortFlag = false;
};
