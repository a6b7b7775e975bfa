// INI files: whatever is read is written so that it reads back the same: the
// written file, read and written again, is the same file.

#include "FuzzCheck.h"
#include "base/IniFile.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    IniFile ini;
    ini.parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QByteArray written = ini.serialise();

    IniFile again;
    again.parse(written);
    FUZZ_CHECK(again.encoding() == ini.encoding());
    FUZZ_CHECK(again.serialise() == written);

    // A key set through the writer reads back.
    again.setValue(QStringLiteral("Fuzz"), QStringLiteral("Key"), QStringLiteral("value"));
    IniFile third;
    third.parse(again.serialise());
    FUZZ_CHECK(third.value(QStringLiteral("fuzz"), QStringLiteral("KEY")) == QStringLiteral("value"));
    return 0;
}
