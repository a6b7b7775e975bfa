#pragma once
// The local copies of the publications' descriptions, so that the
// description window can show them while the service cannot be reached:
// each description read from the database is kept in the customer's offline
// folder ("descriptions") under its publication's file name (a description
// that is gone takes its copy with it). Written whole through a temporary
// file; a name that is not a plain file name gets no copy.

#include <QString>

struct AppState;

namespace DescriptionCopies {

// The copy of fileName's description; empty when there is none.
QString read(const AppState &state, const QString &fileName);
// Keeps text as fileName's copy (removes it when text is empty); false
// when it cannot be written.
bool keep(const AppState &state, const QString &fileName, const QString &text);

} // namespace DescriptionCopies
