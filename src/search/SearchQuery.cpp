/*
 * Splits typed text into words and quotes them, so that nothing typed can act as an operator of
 * the full-text engine.
 */
#include "search/SearchQuery.h"

namespace SearchQuery {

QStringList words(const QString &typed)
{
    QStringList out;
    QString word;
    for (const QChar c : typed.normalized(QString::NormalizationForm_KC)) {
        if (c.isLetterOrNumber() || c.isMark()) {
            word.append(c);
        } else if (!word.isEmpty()) {
            out.append(word);
            word.clear();
        }
    }
    if (!word.isEmpty())
        out.append(word);
    return out;
}

QString matchExpression(const QString &typed)
{
    const QStringList all = words(typed);
    QStringList terms;
    for (const QString &w : all)
        terms.append(QLatin1Char('"') + w + QLatin1Char('"')); // no quote can be inside: words hold none
    // The star stands outside the quotes, where it means a prefix: typing fuel pu gives "fuel"
    // "pu"*, which also finds pump.
    if (!terms.isEmpty())
        terms.last().append(QLatin1Char('*'));
    return terms.join(QLatin1Char(' '));
}

} // namespace SearchQuery
