#pragma once
// The names of a folder's downloaded files as the server spells them. Local
// copies are named in lower case; a server that tells names apart by letter
// case answers only to its own spelling, so the removal check asks with it.
// Kept in a small UTF-8 file in the folder itself (one "local<TAB>remote"
// line each), replaced whole on every save; names of files that are no
// longer in the folder are dropped then.

#include <QHash>
#include <QString>

class ServerSpellings
{
public:
    // Reads the folder's record; a missing or unreadable one is empty.
    explicit ServerSpellings(const QString &folder);

    // The server's spelling of a local file, or empty when not known.
    QString spelling(const QString &localName) const { return m_names.value(localName.toLower()); }
    void remember(const QString &localName, const QString &remoteName);
    // False with the reason when the record cannot be written.
    bool save(QString *error = nullptr);

    static const char *fileName; // ".server-names.txt"

private:
    QString m_folder;
    QHash<QString, QString> m_names; // lower-case local name -> remote name
    bool m_changed = false;
};
