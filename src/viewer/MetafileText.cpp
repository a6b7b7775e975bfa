/*
 * Decodes the text bytes of a metafile in two steps: the font's character set selects a code page,
 * and the code page selects a converter. Whatever has no converter ends at Windows-1252, so
 * decodeText() has no failure to report.
 */
#include "viewer/MetafileText.h"

#include "base/AnsiCodec.h"

#include <QStringDecoder>

namespace Wmf {

int codePageOfCharset(int charset)
{
    switch (charset) {
    case 77:
        return 10000; // MAC_CHARSET
    case 128:
        return 932; // SHIFTJIS
    case 129:
        return 949; // HANGUL
    case 130:
        return 1361; // JOHAB
    case 134:
        return 936; // GB2312
    case 136:
        return 950; // CHINESEBIG5
    case 161:
        return 1253; // GREEK
    case 162:
        return 1254; // TURKISH
    case 163:
        return 1258; // VIETNAMESE
    case 177:
        return 1255; // HEBREW
    case 178:
        return 1256; // ARABIC
    case 186:
        return 1257; // BALTIC
    case 204:
        return 1251; // RUSSIAN
    case 222:
        return 874; // THAI
    case 238:
        return 1250; // EASTEUROPE
    case 255:
        return 437; // OEM
    default:
        return 1252; // ANSI, DEFAULT, SYMBOL and the rest
    }
}

// Asks by code page, so the list of character sets stays in codePageOfCharset() alone; a
// double-byte page added there must be added here too.
bool isMultiByteCharset(int charset)
{
    const int cp = codePageOfCharset(charset);
    return cp == 932 || cp == 949 || cp == 1361 || cp == 936 || cp == 950;
}

namespace {

// Null sends decodeText() to its 1252 fallback. Page 1250 gives null as well, but is handled
// before this is asked.
const char *converterName(int codePage)
{
    switch (codePage) {
    case 10000:
        return "macintosh";
    case 932:
        return "Shift_JIS";
    case 949:
        return "windows-949";
    case 1361:
        return "johab";
    case 936:
        return "GBK";
    case 950:
        return "Big5";
    case 874:
        return "windows-874";
    case 437:
        return "IBM437";
    case 1251:
        return "windows-1251";
    case 1253:
        return "windows-1253";
    case 1254:
        return "windows-1254";
    case 1255:
        return "windows-1255";
    case 1256:
        return "windows-1256";
    case 1257:
        return "windows-1257";
    case 1258:
        return "windows-1258";
    default:
        return nullptr;
    }
}

} // namespace

QString decodeText(const QByteArray &bytes, int charset)
{
    const int cp = codePageOfCharset(charset);
    if (cp == 1250) {
        // Static, so the codec is built once, on first use, and shared by later calls.
        static const AnsiCodec centralEuropean(QStringLiteral("Windows-1250"));
        return centralEuropean.decode(bytes);
    }
    if (const char *name = converterName(cp)) {
        QStringDecoder decoder(name);
        // Which converters exist depends on how Qt was built; an unknown name leaves the decoder
        // invalid and falls through to 1252.
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    static const AnsiCodec western;
    return western.decode(bytes);
}

} // namespace Wmf
