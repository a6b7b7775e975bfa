// RTF descriptions, as database text and as the bytes of a file. Every input
// gives a document, and none gives more characters than it has.

#include "FuzzCheck.h"
#include "ui/RtfReader.h"

#include <QGuiApplication>
#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Fonts and text layout need an application; no window is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const RtfReader reader;
    {
        QTextDocument doc;
        const QString text = QString::fromUtf8(bytes);
        const RtfReader::Result r = reader.read(text, doc);
        FUZZ_CHECK(r == RtfReader::Result::Rtf || r == RtfReader::Result::PlainText);
        FUZZ_CHECK(doc.characterCount() <= text.size() + 1);
    }
    {
        QTextDocument doc;
        const RtfReader::Result r = reader.readBytes(bytes, doc);
        FUZZ_CHECK(r == RtfReader::Result::Rtf || r == RtfReader::Result::PlainText);
        FUZZ_CHECK(doc.characterCount() <= bytes.size() + 1);
    }
    return 0;
}
