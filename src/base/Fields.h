#pragma once
// Field splitter for text whose fields are separated by one character
// (";" in track lines, "_" in publication names, "/" in the remote store
// folder, "," in page lists).

#include <QString>

// Takes the text before the first `DelChar` out of `Infield` and returns it;
// Infield keeps what follows the separator. Without a separator the whole
// line is returned and Infield becomes empty, so every call after the last
// field yields an empty text. An empty separator is never found.
QString takeField(QString &Infield, const QString &DelChar);
