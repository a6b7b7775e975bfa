#pragma once
// Text bytes of a metafile are in the code page of the font's character set.

#include <QByteArray>
#include <QString>

namespace Wmf {

// The Windows code page of a font character set (ANSI_CHARSET 0 -> 1252,
// RUSSIAN_CHARSET 204 -> 1251, SHIFTJIS_CHARSET 128 -> 932, ...); 1252 for
// the default, symbol and unknown sets.
int codePageOfCharset(int charset);

// The text in that code page: Windows-1252 and 1250 through AnsiCodec, the
// others through Qt's converters where Qt knows them, else as 1252.
QString decodeText(const QByteArray &bytes, int charset);

// Code pages where one character may take two bytes.
bool isMultiByteCharset(int charset);

} // namespace Wmf
