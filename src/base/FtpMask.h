#pragma once
// File name masks of the transfer client: compared in lower case, "*" any run
// of characters (also none), "?" exactly one, every other character itself.

#include <QString>

namespace FtpMask {

// "*.*" selects every name.
bool matches(const QString &mask, const QString &name);

// Names with the extension ".tmp" or ".ftp" are never fetched.
bool isIgnoredExtension(const QString &name);

} // namespace FtpMask
