/*
 * Writes the collected lines to disk and makes outside text fit for one line. save() encodes a
 * copy of the list, so adding lines from another thread is not held up by the file access.
 * printable() touches no shared state.
 */
#include "base/ActivityLog.h"

#include "base/AnsiCodec.h"

#include <QSaveFile>

#include <algorithm>

bool ActivityLog::save(const QString &path, const AnsiCodec &codec, QString *error) const
{
    QByteArray data;
    for (const QString &line : lines()) {
        data += codec.encode(line);
        data += "\r\n";
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // save leaves the earlier file intact.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

QString ActivityLog::printable(const QString &text)
{
    // Covers 0x00 to 0x1F, 0x7F and 0x80 to 0x9F; an escape character, 0x1B, becomes \x1b.
    auto isControl = [](char16_t c) { return c < 0x20 || (c >= 0x7f && c < 0xa0); };
    if (std::none_of(text.cbegin(), text.cend(), [&](QChar c) { return isControl(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!isControl(u))
            out += c;
        else if (u == u'\r')
            out += QLatin1String("\\r");
        else if (u == u'\n')
            out += QLatin1String("\\n");
        else if (u == u'\t')
            out += QLatin1String("\\t");
        else
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
    }
    return out;
}
