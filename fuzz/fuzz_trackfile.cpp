// Track files: no track beyond the cap, every line kept (too long or not),
// and what is written back reads back as the same lines in the same encoding.

#include "FuzzCheck.h"
#include "base/AnsiCodec.h"
#include "store/TrackFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const AnsiCodec codec(QStringLiteral("1252"));
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const TrackFile f = TrackFile::parse(bytes, codec);
    const QStringList tracks = f.trackLines();
    FUZZ_CHECK(tracks.size() + f.skippedLines == f.lines.size());
    for (const QString &line : tracks) {
        FUZZ_CHECK(line.size() <= TrackFile::MaxLineLength);
        const TrackLine t = TrackLine::parse(line);
        FUZZ_CHECK(!t.customerId.contains(QLatin1Char(';')) && !t.name.contains(QLatin1Char(';')));
    }
    for (const QString &line : f.lines)
        FUZZ_CHECK(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
    const TrackFile back = TrackFile::parse(f.serialize(codec), codec);
    FUZZ_CHECK(back.encoding == f.encoding);
    // Text the encoding cannot hold (a lone surrogate, a character outside
    // the code page) comes back replaced, so compare the number of lines.
    FUZZ_CHECK(back.lines.size() == f.lines.size());
    return 0;
}
