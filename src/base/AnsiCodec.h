#pragma once
// "The system's ANSI code page": Windows-1252 unless the deployment names
// another single-byte Windows code page. Files shared with installations on
// Windows (settings, log, print marks, tracks) are read and written with it.

#include <QByteArray>
#include <QString>

class AnsiCodec
{
public:
    // name: "Windows-1252", "1252", "cp1252", "windows-1250" ... (empty = 1252).
    // Unknown names fall back to Windows-1252; ok() tells whether the name was known.
    explicit AnsiCodec(const QString &name = QString());

    QString decode(const QByteArray &bytes) const;
    // Characters the code page cannot hold become '?'.
    QByteArray encode(const QString &text) const;
    bool ok() const { return m_ok; }
    QString name() const { return m_name; }

private:
    char16_t m_high[128]; // code points of bytes 0x80..0xFF (0 = undefined)
    bool m_ok = true;
    QString m_name;
};
