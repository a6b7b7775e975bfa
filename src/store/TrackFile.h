#pragma once
// The track file: the further tracks of an installation, one line each
// ("customer id;track name;store id"), shared through the server with
// installations on Windows. Read honouring a UTF-8 or UTF-16 byte-order
// mark, else in the deployment's ANSI code page; lines end in CR, LF or
// CR LF; an empty line is an empty entry. Written with CR LF after every
// line, the last one included, in the encoding it was read in.
//
// Reading is linear in the input. Every line read is kept, so writing the
// file back loses none; a line longer than MaxLineLength is no track
// (trackLines leaves it out, skippedLines counts it), so a broken or hostile
// file cannot make the selector hold megabytes of text.

#include <QByteArray>
#include <QString>
#include <QStringList>

class AnsiCodec;

struct TrackLine
{
    QString customerId;
    QString name;
    QString storeId;

    // The three fields as the field splitter takes them: a missing field is
    // empty, text after a third ";" is ignored.
    static TrackLine parse(const QString &line);
    // customer id + ";" + name + ";" + store id.
    QString text() const;
};

class TrackFile
{
public:
    enum class Encoding { Ansi, Utf8, Utf16LE, Utf16BE }; // the last three with their byte-order mark

    static constexpr qsizetype MaxLineLength = 4096;

    static TrackFile parse(const QByteArray &bytes, const AnsiCodec &codec);
    QByteArray serialize(const AnsiCodec &codec) const;

    // A line short enough to be read as a track.
    static bool isTrackLine(const QString &line) { return line.size() <= MaxLineLength; }
    // The lines that can be tracks, in order.
    QStringList trackLines() const;

    // The file at path; a missing file reads as empty (exists() false).
    // False with the reason when it exists but cannot be read.
    static bool read(const QString &path, const AnsiCodec &codec, TrackFile *out, QString *error);
    // Replaces the file whole (a temporary file renamed into place).
    bool write(const QString &path, const AnsiCodec &codec, QString *error) const;

    QStringList lines; // every line, as read
    Encoding encoding = Encoding::Ansi;
    int skippedLines = 0; // lines of the file read that are too long to be tracks
    bool exists = false;
};
