/*
 * Turns the bytes of an INI file into ordered sections and keys, answers look-ups by name, and
 * turns the sections back into bytes. A load that does not end in Loaded never reaches the parser,
 * so the sections and encoding held before it stay. Sections and keys sit in vectors, which keep
 * the file's order, beside hash tables from case-folded name to position; each vector and its
 * table must grow together. The encoding found by parsing decides how the text is encoded on
 * saving.
 */
#include "base/IniFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

IniFile::LoadResult IniFile::load(const QString &path)
{
    m_loadError.clear();
    QFile f(path);
    if (!f.exists())
        return LoadResult::Missing;
    if (!f.open(QIODevice::ReadOnly)) {
        m_loadError = f.errorString();
        return LoadResult::Failed;
    }
    // One byte more than allowed tells a file at the bound from a larger one,
    // also where the size the file system gives is not the whole story.
    const QByteArray bytes = f.size() > MaxFileSize ? QByteArray() : f.read(MaxFileSize + 1);
    // A failed read also gives a short or empty array. Without this check it would be parsed as a
    // file with few keys or none.
    if (f.error() != QFileDevice::NoError) {
        m_loadError = f.errorString();
        return LoadResult::Failed;
    }
    if (f.size() > MaxFileSize || bytes.size() > MaxFileSize) {
        m_loadError = QCoreApplication::translate("IniFile", "filen är större än %1 MiB").arg(MaxFileSize >> 20);
        return LoadResult::TooLarge;
    }
    parse(bytes);
    return LoadResult::Loaded;
}

void IniFile::parse(const QByteArray &bytes)
{
    m_sections.clear();
    m_sectionIndex.clear();
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8Bom;
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE")) {
        m_encoding = Encoding::Utf16LeBom;
        QStringDecoder dec(QStringDecoder::Utf16LE);
        text = dec(bytes.mid(2));
    } else if (bytes.startsWith("\xFE\xFF")) {
        m_encoding = Encoding::Utf16BeBom;
        QStringDecoder dec(QStringDecoder::Utf16BE);
        text = dec(bytes.mid(2));
    } else {
        m_encoding = Encoding::Ansi;
        text = m_codec.decode(bytes);
    }

    // Points into m_sections, which may move its elements when it grows. It stays valid because
    // the only append in this loop, through addSection, sets it anew.
    Section *current = nullptr;
    // Line by line through the text, without a list of every line first.
    for (qsizetype start = 0; start <= text.size();) {
        // The text "a\n" gives two rounds: "a", then an empty line at start 2, which is skipped.
        // With no line break left, end is the text's size and start goes one past it, which ends
        // the loop.
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        QStringView line = QStringView(text).mid(start, end - start);
        start = end + 1;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.size() > MaxLineLength) {
            // Not read. The keys under a section header too long to read
            // belong to none, not to the section before it.
            const qsizetype first =
                std::find_if(line.cbegin(), line.cend(), [](QChar c) { return !c.isSpace(); }) -
                line.cbegin();
            // An all-blank line makes first equal to the size, so the bound is tested before at().
            if (first < line.size() && line.at(first) == QLatin1Char('['))
                current = nullptr;
            continue;
        }
        const QStringView t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
            continue;
        // "[ Main ]" gives the name "Main". A line such as "[main] x" does not end in "]" and goes
        // on to the key test below.
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            const QString name = t.mid(1, t.size() - 2).trimmed().toString();
            current = const_cast<Section *>(findSection(name));
            // A section that occurs twice is continued where it first stood, so saving writes it
            // as one block.
            if (!current)
                current = &addSection(name);
            continue;
        }
        if (!current)
            continue;
        // The first "=" divides, so "a=b=c" has the value "b=c". Lines without "=" or with nothing
        // before it are dropped.
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        current->add(t.left(eq).trimmed().toString(), t.mid(eq + 1).trimmed().toString());
    }
}

QByteArray IniFile::serialise() const
{
    QString text;
    for (const Section &s : m_sections) {
        text += QLatin1Char('[') + s.name + QStringLiteral("]\r\n");
        for (const auto &kv : s.keys)
            text += kv.first + QLatin1Char('=') + kv.second + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    switch (m_encoding) {
    case Encoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Encoding::Utf16LeBom: {
        // The encoder writes no byte-order mark by default, so it is put in front by hand.
        QStringEncoder enc(QStringEncoder::Utf16LE);
        return QByteArray("\xFF\xFE") + QByteArray(enc(text));
    }
    case Encoding::Utf16BeBom: {
        QStringEncoder enc(QStringEncoder::Utf16BE);
        return QByteArray("\xFE\xFF") + QByteArray(enc(text));
    }
    case Encoding::Ansi:
        break;
    }
    return m_codec.encode(text);
}

bool IniFile::save(const QString &path, QString *error) const
{
    const QByteArray data = serialise();
    QSaveFile f(path);
    // QSaveFile writes to a temporary file that replaces the target only in commit(). A failed
    // open, a short write or a failed commit therefore leaves the old file in place.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

const std::pair<QString, QString> *IniFile::Section::find(const QString &key) const
{
    const auto it = keyIndex.constFind(key.toCaseFolded());
    return it == keyIndex.cend() ? nullptr : &keys.at(*it);
}

void IniFile::Section::add(const QString &key, const QString &value)
{
    // A repeated key is kept in its place; the first one counts.
    const QString folded = key.toCaseFolded();
    // The size before the append is the new entry's position, so the index is filled first.
    if (!keyIndex.contains(folded))
        keyIndex.insert(folded, int(keys.size()));
    keys.append({key, value});
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    const auto it = m_sectionIndex.constFind(name.toCaseFolded());
    return it == m_sectionIndex.cend() ? nullptr : &m_sections.at(*it);
}

IniFile::Section &IniFile::addSection(const QString &name)
{
    m_sectionIndex.insert(name.toCaseFolded(), int(m_sections.size()));
    m_sections.append(Section{name, {}, {}});
    return m_sections.last();
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    const Section *s = findSection(section);
    return s && s->find(key);
}

QString IniFile::value(const QString &section, const QString &key, const QString &def) const
{
    const Section *s = findSection(section);
    const auto *kv = s ? s->find(key) : nullptr;
    // A key that is present but empty gives the empty string; def is for a missing key or section.
    return kv ? kv->second : def;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    auto *s = const_cast<Section *>(findSection(section));
    if (!s)
        s = &addSection(section);
    if (auto *kv = const_cast<std::pair<QString, QString> *>(s->find(key))) {
        // The new spelling folds to the same text, so keyIndex still holds. Later repeats of the
        // key keep their old values.
        kv->first = key;
        kv->second = value;
        return;
    }
    s->add(key, value);
}
