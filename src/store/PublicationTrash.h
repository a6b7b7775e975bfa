#pragma once
// Where the fetch cycle puts the publications it removes: a folder per
// removal time under the data folder's "Trash/Pdf_<cid>", kept for KeepDays,
// never listed, and restorable (lumivara-client --restore NAME). A removal
// the server did not mean is then a restore away, not a lost file.

#include <QDateTime>
#include <QList>
#include <QString>

class PublicationTrash
{
public:
    static constexpr int KeepDays = 30;

    PublicationTrash(const QString &dataFolder, const QString &customerId);

    // The trash of this customer; empty when the ids cannot name a folder.
    QString folder() const { return m_folder; }

    // Moves folder/name into the trash under now. False with the reason.
    bool put(const QString &folder, const QString &name, const QDateTime &now, QString *error) const;

    struct Entry
    {
        QString name;      // the file's name
        QDateTime removed; // UTC
        QString path;      // where it lies in the trash
    };
    // Every trashed file, the latest removal first.
    QList<Entry> entries() const;

    enum class Outcome { Restored, NotInTrash, AlreadyThere, Failed };
    struct Restore
    {
        Outcome outcome = Outcome::Failed;
        QString path;   // the restored file, or the one in the way
        QString reason; // what went wrong, for Failed
    };
    // Moves the latest trashed copy of name (any letter case) back into folder.
    Restore restore(const QString &folder, const QString &name) const;

    // Deletes what was put in more than KeepDays before now; returns the names.
    QStringList purge(const QDateTime &now) const;

private:
    QString m_folder;
};
