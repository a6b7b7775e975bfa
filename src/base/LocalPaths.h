#pragma once
// Local folder and file names compare without regard to letter case on every
// file system, and names from outside never leave the folder meant for them.

#include <QString>

namespace LocalPaths {

// folder + exactly one separator + name, whatever folder ends with.
QString join(const QString &folder, const QString &name);

// The path of the entry `name` in `folder`: an existing entry whose name
// differs only in letter case is preferred, else folder/name as given.
QString resolve(const QString &folder, const QString &name);

// Joins and resolves each segment of a relative path ("reg_1001/p_1.txt").
QString resolvePath(const QString &folder, const QString &relative);

// True for a plain entry name: not empty, no "/" or "\", not "." or "..",
// no drive ("C:"), no control characters.
bool isSafeName(const QString &name);

// Creates one folder level (case-insensitively found when it exists).
// Returns the folder's path, or an empty string when it cannot be made.
QString ensureFolder(const QString &parent, const QString &name);

} // namespace LocalPaths
