/*
 * Turns the bytes of a track file into a list of lines and back. read checks existence and size
 * and hands the bytes to parse, which picks the encoding from the leading bytes and splits the
 * text; write runs serialize and swaps the result in as a whole. The encoding found while parsing
 * stays in the object and decides how serialize encodes, so an edit between read and write keeps
 * the file's format.
 */
#include "store/TrackFile.h"

#include "base/AnsiCodec.h"
#include "base/Fields.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// A file of exactly this size is still read; one byte more is refused.
constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;

QString decode(const QByteArray &bytes, TrackFile::Encoding *encoding, const AnsiCodec &codec)
{
    // The mark is cut off before decoding, so that it cannot end up in the customer id of the
    // first line.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        *encoding = TrackFile::Encoding::Utf8;
        return QString::fromUtf8(bytes.mid(3));
    }
    if (bytes.startsWith("\xFF\xFE")) {
        *encoding = TrackFile::Encoding::Utf16LE;
        QStringDecoder d(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        return d.decode(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        *encoding = TrackFile::Encoding::Utf16BE;
        QStringDecoder d(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        return d.decode(bytes.mid(2));
    }
    *encoding = TrackFile::Encoding::Ansi;
    return codec.decode(bytes);
}

} // namespace

TrackLine TrackLine::parse(const QString &line)
{
    QString rest = line;
    TrackLine t;
    const QString sep = QStringLiteral(";");
    // Each call takes the leading field off rest, so the order of the three calls is the field
    // order: "A;Shop;7" gives A, Shop, 7.
    t.customerId = takeField(rest, sep);
    t.name = takeField(rest, sep);
    t.storeId = takeField(rest, sep);
    return t;
}

QString TrackLine::text() const
{
    // Nothing is escaped: a ";" inside a field would come back from parse as a field boundary.
    return customerId + QLatin1Char(';') + name + QLatin1Char(';') + storeId;
}

TrackFile TrackFile::parse(const QByteArray &bytes, const AnsiCodec &codec)
{
    TrackFile f;
    f.exists = true;
    const QString text = decode(bytes, &f.encoding, codec);
    qsizetype start = 0;
    const qsizetype n = text.size();
    auto take = [&](qsizetype end) {
        f.lines.append(text.mid(start, end - start));
        if (!isTrackLine(f.lines.constLast()))
            ++f.skippedLines;
    };
    // "a\r\n\nb" gives "a", "" and "b": the CR at 1 ends "a" and skips its LF, the LF at 3 ends an
    // empty line, and "b" is taken after the loop.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        take(i);
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        take(n); // a last line without its line end
    return f;
}

QStringList TrackFile::trackLines() const
{
    QStringList out;
    out.reserve(lines.size());
    for (const QString &line : lines) {
        if (isTrackLine(line))
            out.append(line);
    }
    return out;
}

QByteArray TrackFile::serialize(const AnsiCodec &codec) const
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    switch (encoding) {
    case Encoding::Utf8:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Encoding::Utf16LE: {
        // The encoder writes no byte-order mark by default, so it is put in front by hand.
        QStringEncoder e(QStringEncoder::Utf16LE);
        return QByteArray("\xFF\xFE") + QByteArray(e.encode(text));
    }
    case Encoding::Utf16BE: {
        QStringEncoder e(QStringEncoder::Utf16BE);
        return QByteArray("\xFE\xFF") + QByteArray(e.encode(text));
    }
    case Encoding::Ansi:
        break;
    }
    return codec.encode(text);
}

bool TrackFile::read(const QString &path, const AnsiCodec &codec, TrackFile *out, QString *error)
{
    *out = TrackFile();
    QFile file(path);
    if (!file.exists())
        return true;
    // Checked before readAll, so an oversized file is never loaded into memory.
    if (file.size() > MaxFileBytes) {
        *error = QStringLiteral("%1 is larger than %2 MB").arg(path).arg(MaxFileBytes / (1024 * 1024));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    *out = parse(file.readAll(), codec);
    return true;
}

bool TrackFile::write(const QString &path, const AnsiCodec &codec, QString *error) const
{
    QSaveFile file(path);
    const QByteArray data = serialize(codec);
    // The order matters: commit is reached only after every byte was accepted, and without it
    // QSaveFile leaves the old file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
