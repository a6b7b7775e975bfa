// Folder listings: every line through the MLSD and the LIST parser. An entry
// has a name taken from its own line; an over-long line gives no entry.

#include "FuzzCheck.h"
#include "ftp/FtpListing.h"

#include <QByteArray>
#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QDateTime now(QDate(2026, 6, 15), QTime(12, 0), Qt::UTC);
    for (const QByteArray &raw : bytes.split('\n')) {
        for (const QString &line : {QString::fromUtf8(raw), QString::fromLatin1(raw)}) {
            const std::optional<FtpListEntry> m = FtpListing::parseMlsdLine(line);
            const std::optional<FtpListEntry> l = FtpListing::parseListLine(line, now);
            for (const std::optional<FtpListEntry> &e : {m, l}) {
                if (!e)
                    continue;
                FUZZ_CHECK(!FtpListing::lineTooLong(line));
                FUZZ_CHECK(!e->name.isEmpty());
                FUZZ_CHECK(line.contains(e->name));
                FUZZ_CHECK(e->size >= -1);
                FUZZ_CHECK(!e->exactTime || e->modified.isValid());
            }
        }
    }
    return 0;
}
