#pragma once
// What a person types into the search field, as a query of the text index:
// the words in any order, each of them somewhere on the page, the last one
// also as the start of a longer word (it may still be being typed). Letter
// case and accents are the index's to ignore.

#include <QString>
#include <QStringList>

namespace SearchQuery {

// The words typed: runs of letters and digits, in order; anything else
// (punctuation, quotes, the full-text engine's operators) separates them.
QStringList words(const QString &typed);

// The full-text match expression for typed: each word quoted, the last a
// prefix. Empty when nothing searchable was typed.
QString matchExpression(const QString &typed);

} // namespace SearchQuery
