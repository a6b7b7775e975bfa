/*
 * Remembers how the server spells each local file name and keeps that in a file beside the
 * publications. The constructor loads the record, remember changes it in memory, and save writes
 * it back after leaving out names whose files are gone. m_changed ties these together, so a save
 * with nothing new does not touch the disk.
 */
#include "store/ServerSpellings.h"

#include "base/LocalPaths.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>

const char *ServerSpellings::fileName = ".server-names.txt";

namespace {

constexpr qint64 MaxRecordBytes = 16 * 1024 * 1024;

} // namespace

ServerSpellings::ServerSpellings(const QString &folder) : m_folder(folder)
{
    QFile f(QDir(folder).filePath(QString::fromLatin1(fileName)));
    // A record that is too large or cannot be opened leaves the map empty, and spelling then
    // returns an empty string.
    if (folder.isEmpty() || f.size() > MaxRecordBytes || !f.open(QIODevice::ReadOnly))
        return;
    const QByteArray data = f.readAll();
    for (const QByteArray &line : data.split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        const qsizetype tab = text.indexOf(QLatin1Char('\t'));
        if (tab <= 0)
            continue;
        const QString local = text.left(tab);
        const QString remote = text.mid(tab + 1);
        // A row counts only if its two names differ in nothing but letter case. Of repeated rows
        // for one name, the last wins.
        if (LocalPaths::isSafeName(local) && LocalPaths::isSafeName(remote) &&
            remote.toLower() == local.toLower())
            m_names.insert(local.toLower(), remote);
    }
}

void ServerSpellings::remember(const QString &localName, const QString &remoteName)
{
    if (!LocalPaths::isSafeName(remoteName) || remoteName.toLower() != localName.toLower())
        return;
    const QString key = localName.toLower();
    // A spelling that is already known does not set m_changed, so it causes no rewrite.
    if (m_names.value(key) == remoteName)
        return;
    m_names.insert(key, remoteName);
    m_changed = true;
}

bool ServerSpellings::save(QString *error)
{
    if (m_folder.isEmpty())
        return true;
    QSet<QString> present;
    // Lower-cased to match the keys of m_names.
    for (const QString &name : QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        present.insert(name.toLower());
    QByteArray data;
    for (auto it = m_names.cbegin(); it != m_names.cend(); ++it) {
        if (!present.contains(it.key())) {
            // The dropped row forces a write even if remember changed nothing. It is left out of
            // the file but stays in m_names for the life of the object.
            m_changed = true;
            continue;
        }
        data += it.key().toUtf8() + '\t' + it.value().toUtf8() + '\n';
    }
    if (!m_changed)
        return true;
    QSaveFile f(QDir(m_folder).filePath(QString::fromLatin1(fileName)));
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    // Cleared only after the commit, so a failed save is tried again at the next call.
    m_changed = false;
    return true;
}
