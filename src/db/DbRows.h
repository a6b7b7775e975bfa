#pragma once
// The rows the program reads from and writes to the service's databases, as
// plain values. Text columns that are NULL read as empty text.

#include <QDateTime>
#include <QString>

// A customer (Lumivara_Cid).
struct CustomerRow
{
    QString customerId;    // Cid
    QString webShopUserId; // CWpID: the customer's user in the web shop
    QString name;          // cWpUser
};

// A store of a customer (Lumivara_Store).
struct StoreRow
{
    QString customerId; // Scid
    QString storeId;    // SStore
    QString name;       // SName
    QString country;    // SCountry, as stored (trailing blanks kept)
    bool active = false;
    QString city;     // SCity
    QString email;    // SMail
    QString password; // Spassword; empty when none
    QString sort1;    // SSort1
    QString sort2;    // SSort2
};

// One of the customer's names for its two sort values (Lumivara_SortName).
struct SortNameRow
{
    QString number; // Sort_IDNo as text: exactly "1" names the first value
    QString name;   // Sort_Name
};

// The record of one print (Lumivara_AddPrint).
struct PrintRow
{
    QString customerId;
    QString storeId;
    QString storeName;
    QDateTime printDate; // local time the print was reported done
    QString pages;       // the page count as text, or the list of pages printed
    bool wholeDocument = true;
    int totalPages = 0;      // pages of the document
    int printedPages = 0;    // pages printed
    QString publicationName; // the list's name of the publication
    QString country;         // the store's country code, as stored
};
