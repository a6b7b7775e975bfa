#pragma once
// Publications the fetch cycle would remove but holds back. When many of a
// folder's publications would go at once, one cycle's word is not enough (a
// server that lists a folder half, answers MDTM wrongly, or a damaged memory
// of the server's spellings would otherwise empty the folder): the names are
// written here and removed only when a later cycle finds the same.
//
// Kept in the publication folder (".removal-hold.txt", UTF-8), replaced whole
// on every save; a missing or unreadable file is no hold. The list reads the
// names that are not the store's, to leave them out while they wait.

#include <QDateTime>
#include <QSet>
#include <QString>

struct RemovalHold
{
    QString storeId;           // the store whose masks and server made the decision
    QDateTime since;           // UTC, when a cycle first found this set
    bool declined = false;     // a person chose to keep them
    QSet<QString> gone;        // not on the server
    QSet<QString> notSelected; // none of the store's masks selects them

    bool isEmpty() const { return gone.isEmpty() && notSelected.isEmpty(); }
    QSet<QString> names() const { return gone + notSelected; }
    // The same store and the same names.
    bool sameAs(const RemovalHold &other) const;

    static RemovalHold load(const QString &folder);
    // Writes the hold atomically; an empty hold removes the file. False with
    // the reason when it cannot be written.
    bool save(const QString &folder, QString *error = nullptr) const;
    // The names of folder's hold that are not storeId's publications.
    static QSet<QString> notSelectedFor(const QString &folder, const QString &storeId);

    static const char *fileName; // ".removal-hold.txt"
};
