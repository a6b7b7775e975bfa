#pragma once
// Deployment defaults: values fixed per deployment and kept outside the
// settings file, in "Lumivara_Deploy.ini" of the program folder. Nothing of
// this is compiled into the program.

#include <QString>

struct Deployment
{
    static constexpr const char *fileName = "Lumivara_Deploy.ini";

    QString ftpHost, ftpUsername, ftpPassword, ftpPort;
    QString dbHost;
    int dbPort = 3306;
    QString dbUsername, dbPassword;
    QString customerDb, storeDb, webShopDb;
    QString updateHost, updateUsername, updatePassword, updatePort;
    // The update signing key: a PEM file's name (beside the deployment file
    // or absolute), or the key itself, base64 of its DER form.
    QString updatePublicKey;
    // [Update] ConnectPrompt=1: ask before the start-up check connects.
    bool updateConnectPrompt = false;
    QString productUrl, partnerUrl;
    QString codePage; // empty = Windows-1252
    QString folder;   // where the deployment file was read from
    // Why the file could not be read (too large, no access), in the
    // interface's language; empty when it was read or is missing.
    QString error;

    // Reads programFolder/Lumivara_Deploy.ini; a missing file or key leaves
    // the member empty (port 3306), a file that cannot be read too, with
    // error set. The file itself is UTF-8 or has a BOM.
    static Deployment load(const QString &programFolder);
};
