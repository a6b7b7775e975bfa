/*
 * Walks the script once, character by character, and gathers statement text in a buffer that a ";"
 * outside quotes and comments, a directive line or the end of the script moves to the result.
 * Quoted text is copied whole, so a ";" or comment sign inside it has no effect, while comments
 * are dropped. The database named by the last directive is stamped on each statement as it is
 * flushed.
 */
#include "SqlScript.h"

#include <QRegularExpression>

namespace SqlScript {

QList<SqlStatement> split(const QString &script)
{
    static const QRegularExpression directive(QStringLiteral("^--\\s*@database\\s+(\\w+)\\s*$"));
    QList<SqlStatement> out;
    QString database;
    QString current;
    const int n = script.size();
    auto flush = [&] {
        const QString s = current.trimmed();
        if (!s.isEmpty())
            out.append({database, s});
        current.clear();
    };
    int i = 0;
    while (i < n) {
        const QChar c = script.at(i);
        const QChar next = i + 1 < n ? script.at(i + 1) : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            // Quoted text: a doubled quote or (not in backticks) a backslash escapes.
            current += c;
            ++i;
            while (i < n) {
                const QChar q = script.at(i);
                current += q;
                ++i;
                // The escaped character is copied unseen, so 'it\'s' does not end at its middle
                // quote.
                if (q == QLatin1Char('\\') && c != QLatin1Char('`') && i < n) {
                    current += script.at(i);
                    ++i;
                } else if (q == c) {
                    if (i < n && script.at(i) == c) {
                        current += c;
                        ++i;
                    } else {
                        break;
                    }
                }
            }
            continue;
        }
        // The dashes need white space or the end of the script after them: 5--3 stays arithmetic.
        const bool dashComment =
            c == QLatin1Char('-') && next == QLatin1Char('-') && (i + 2 >= n || script.at(i + 2).isSpace());
        if (dashComment || c == QLatin1Char('#')) {
            int end = script.indexOf(QLatin1Char('\n'), i);
            if (end < 0)
                end = n;
            const QString line = script.mid(i, end - i).trimmed();
            const auto m = directive.match(line);
            if (m.hasMatch()) {
                // Flushed before the name changes, so a statement without its ";" still goes to
                // the previous database.
                flush();
                database = m.captured(1).toLower();
            }
            i = end;
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = script.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            current += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char(';')) {
            flush();
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    flush();
    return out;
}

} // namespace SqlScript
