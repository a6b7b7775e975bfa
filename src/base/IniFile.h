#pragma once
// Whole-file INI reader and writer with the settings file's rules: section and
// key names match without regard to letter case, blanks around keys and
// values are ignored, empty and ";" lines are skipped (and not kept), the
// file is written whole (header, keys, one empty line per section), a file
// with a byte-order mark keeps its encoding, one without uses the ANSI code page.
// A line longer than MaxLineLength characters is skipped (no setting comes near
// it), so reading takes time linear in the file's length. A file larger than
// MaxFileSize is not read at all: no settings file comes near it, and reading
// one would cost memory and time out of all proportion.

#include "base/AnsiCodec.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <utility>

class IniFile
{
public:
    enum class Encoding { Ansi, Utf8Bom, Utf16LeBom, Utf16BeBom };
    enum class LoadResult { Loaded, Missing, Failed, TooLarge };
    static constexpr int MaxLineLength = 65536;
    static constexpr qint64 MaxFileSize = 4 << 20; // 4 MiB

    // Why the last load failed (Failed, TooLarge), in the interface's language.
    QString loadError() const { return m_loadError; }

    explicit IniFile(AnsiCodec codec = AnsiCodec()) : m_codec(std::move(codec)) {}

    LoadResult load(const QString &path);
    void parse(const QByteArray &bytes);
    // Writes the whole file atomically; false with *error set on failure.
    bool save(const QString &path, QString *error = nullptr) const;
    QByteArray serialise() const;

    bool hasKey(const QString &section, const QString &key) const;
    QString value(const QString &section, const QString &key, const QString &def = QString()) const;
    // Sets the key; an existing key keeps its place and takes this letter case.
    void setValue(const QString &section, const QString &key, const QString &value);

    Encoding encoding() const { return m_encoding; }
    void setEncoding(Encoding e) { m_encoding = e; }

private:
    struct Section
    {
        QString name;
        QVector<std::pair<QString, QString>> keys;
        QHash<QString, int> keyIndex; // case-folded key -> its first entry in keys
        const std::pair<QString, QString> *find(const QString &key) const;
        void add(const QString &key, const QString &value);
    };
    // Looked up through an index, so that a file of many sections or keys
    // reads in linear time.
    const Section *findSection(const QString &name) const;
    Section &addSection(const QString &name);

    AnsiCodec m_codec;
    QString m_loadError;
    Encoding m_encoding = Encoding::Ansi;
    QVector<Section> m_sections;
    QHash<QString, int> m_sectionIndex; // case-folded name -> index in m_sections
};
