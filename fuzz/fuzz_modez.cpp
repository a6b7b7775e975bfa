// MODE Z streams: the inflater, fed the input in pieces of the size the first
// two bytes give, agrees with zlib inflating the whole input at once: the same
// bytes, the same end of stream, an error where zlib finds one.

#include "FuzzCheck.h"
#include "ftp/ModeZInflater.h"

#include <QByteArray>
#include <zlib.h>

namespace {

enum class End { NeedsMore, Finished, Trailing, Corrupt };

End zlibInflate(const QByteArray &in, QByteArray &out)
{
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        std::abort();
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    zs.avail_in = uInt(in.size());
    int rc = Z_OK;
    do {
        const qsizetype before = out.size();
        out.resize(before + 65536);
        zs.next_out = reinterpret_cast<Bytef *>(out.data() + before);
        zs.avail_out = 65536;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.resize(before + 65536 - qsizetype(zs.avail_out));
    } while (rc == Z_OK && (zs.avail_in > 0 || zs.avail_out == 0));
    const uInt left = zs.avail_in;
    inflateEnd(&zs);
    if (rc == Z_STREAM_END)
        return left > 0 ? End::Trailing : End::Finished;
    if (rc == Z_OK || rc == Z_BUF_ERROR)
        return End::NeedsMore;
    return End::Corrupt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const qsizetype piece = 1 + ((data[0] << 8) | data[1]) % 4096;
    const QByteArray in(reinterpret_cast<const char *>(data) + 2, qsizetype(size) - 2);

    QByteArray want;
    const End end = zlibInflate(in, want);

    ModeZInflater z;
    QByteArray got;
    bool ok = true;
    for (qsizetype at = 0; ok && at < in.size(); at += piece)
        ok = z.inflate(in.constData() + at, qMin(piece, in.size() - at), got);

    switch (end) {
    case End::Finished:
        FUZZ_CHECK(ok && z.finished() && got == want);
        break;
    case End::NeedsMore:
        FUZZ_CHECK(ok && !z.finished() && got == want);
        break;
    case End::Trailing:
        FUZZ_CHECK(!ok && z.finished() && got == want);
        FUZZ_CHECK(z.errorText().contains(QLatin1String("after the end")));
        break;
    case End::Corrupt:
        FUZZ_CHECK(!ok && !z.finished());
        FUZZ_CHECK(want.startsWith(got) || got.startsWith(want));
        break;
    }
    return 0;
}
