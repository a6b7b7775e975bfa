#pragma once
// What the customer and store checks read from and show in the installation
// dialog: the three entry fields as typed, and the three labels the checks
// fill. The dialog copies its entries in before a check and its labels back
// after it; a label a check does not fill keeps the value it had.

#include <QString>

struct SetupFields
{
    // Entries (read).
    QString customerId; // customer id ("installations ID")
    QString password;   // installation password
    QString storeId;    // store id

    // Labels (written).
    QString customerName; // customer's name, by a passed customer check
    QString storeName;    // store's name, by a passed store check with UpdIni
    QString country;      // country code without trailing blanks, likewise
};

// Another customer's store, to be taken as a track: what the add-track
// dialog's check reads and finds.
struct TrackAccount
{
    // Typed.
    QString customerId;
    QString password;
    QString storeId;
    // Found: the customer's name once the customer passed, the store's
    // name and country code (as stored) once the store passed.
    QString customerName;
    QString storeName;
    QString country;
};
