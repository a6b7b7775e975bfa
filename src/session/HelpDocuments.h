#pragma once
// The help document and the online help: the document for the store's
// country is fetched from "client_help/" on the publication server into the
// help folder (data folder + "Help"); the one opened follows the interface
// language ("0046" for Swedish, "0044" for every other language), and so
// does the online help address.

#include <QCoreApplication>
#include <QString>

struct AppContext;
struct AppState;
class FtpTransferService;

class HelpDocuments
{
    Q_DECLARE_TR_FUNCTIONS(HelpDocuments)

public:
    // "0046" when the language's English name is exactly "Swedish", else "0044".
    static QString languageCode(const QString &languageName);

    // The help folder, made (one level) when missing; raises LmvError
    // ("Kan inte skapa katalog:" + path) when it cannot be made.
    static QString makeFolder(const AppState &state);

    // "Lumivara_Client_" + the store's country as stored + ".pdf" from
    // "client_help/" into folder. Failures are the transfer's to log.
    static void fetch(AppContext &ctx, FtpTransferService &transfer, const QString &folder);

    // The local document for the language; empty when there is none.
    static QString localDocument(const AppState &state, const QString &languageName);

    // HelpUrlPath + "_" + code + HelpUrlFile, or fallback when either
    // setting is empty.
    static QString onlineAddress(const AppState &state, const QString &languageName, const QString &fallback);

    // Only http and https addresses with a host are opened.
    static bool mayOpen(const QString &address);
};
