#pragma once
// The last fetch cycle that ended without an error or a failed download (the
// window's or --sync), kept in the customer's offline folder
// ("lastfetch_<store>.txt"), so that a start without the service can say how
// fresh the publications on disk are. Written whole through a temporary file;
// a missing or unreadable record is no record.

#include <QDateTime>
#include <optional>

struct AppState;

struct LastFetch
{
    QDateTime at;    // when the cycle ended
    int fetched = 0; // publication files it brought

    static std::optional<LastFetch> read(const AppState &state);
    // False when the record cannot be written (the cycle itself stands).
    static bool write(const AppState &state, const LastFetch &record);
};
