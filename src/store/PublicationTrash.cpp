/*
 * Moves removed publications into folders named after the UTC second of removal, lists them, moves
 * one back and deletes old ones. The folder name is the only record of the removal time: put
 * writes it, and entries and purge read it back through stampTime. restore searches the result of
 * entries and depends on its order. With an empty m_folder put fails and the listings come back
 * empty.
 */
#include "store/PublicationTrash.h"

#include "base/LocalPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// Fixed-width fields from year down to second make text order equal to time order, which entries
// relies on when it sorts by name.
const char *const StampFormat = "yyyyMMdd-HHmmss";

QDateTime stampTime(const QString &name)
{
    // The format fills exactly 15 characters, 8 for the date, 1 for the dash and 6 for the time;
    // whatever follows them in the name is ignored.
    QDateTime t = QDateTime::fromString(name.left(15), QLatin1String(StampFormat));
    if (!t.isValid())
        return t;
    // fromString yields local time. This keeps the clock digits and relabels them as UTC, which is
    // what put wrote; a conversion would shift them by the local offset.
    t.setTimeSpec(Qt::UTC);
    return t;
}

} // namespace

PublicationTrash::PublicationTrash(const QString &dataFolder, const QString &customerId)
{
    if (!dataFolder.isEmpty() && LocalPaths::isSafeName(customerId))
        m_folder = LocalPaths::resolvePath(dataFolder, QStringLiteral("Trash/Pdf_") + customerId);
}

bool PublicationTrash::put(const QString &folder, const QString &name, const QDateTime &now,
                           QString *error) const
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (m_folder.isEmpty() || !LocalPaths::isSafeName(name))
        return fail(QStringLiteral("no trash folder for %1").arg(name));
    const QString source = LocalPaths::resolve(folder, name);
    // Checked before any folder is made, so a missing source leaves no empty removal folder
    // behind.
    if (!QFileInfo(source).isFile())
        return fail(QStringLiteral("%1 is not a file").arg(source));
    const QString stamp = now.toUTC().toString(QLatin1String(StampFormat));
    if (!QDir().mkpath(m_folder))
        return fail(QStringLiteral("cannot make %1").arg(m_folder));
    const QString into = LocalPaths::ensureFolder(m_folder, stamp);
    if (into.isEmpty())
        return fail(QStringLiteral("cannot make %1").arg(LocalPaths::join(m_folder, stamp)));
    const QString target = LocalPaths::join(into, QFileInfo(source).fileName());
    // QFile::rename does not overwrite, so a target left in place would make the move fail.
    QFile::remove(target); // the same name removed twice within a second: the later copy counts
    if (!QFile::rename(source, target))
        return fail(QStringLiteral("cannot move %1 to %2").arg(source, target));
    return true;
}

QList<PublicationTrash::Entry> PublicationTrash::entries() const
{
    QList<Entry> out;
    if (m_folder.isEmpty())
        return out;
    const QDir root(m_folder);
    const QStringList stamps = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QString &stamp : stamps) {
        const QDateTime when = stampTime(stamp);
        // A folder whose name is not a time stamp is passed over here and in purge, so it is
        // neither listed nor deleted.
        if (!when.isValid())
            continue;
        const QDir dir(root.filePath(stamp));
        const QStringList files = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString &f : files)
            out.append({f, when, dir.filePath(f)});
    }
    return out;
}

PublicationTrash::Restore PublicationTrash::restore(const QString &folder, const QString &name) const
{
    Restore r;
    const QList<Entry> all = entries();
    // The first match is the latest removal, because entries puts the newest folders first.
    const auto it = std::find_if(all.begin(), all.end(), [&](const Entry &e) {
        return e.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (it == all.end()) {
        r.outcome = Outcome::NotInTrash;
        return r;
    }
    const QString target = LocalPaths::resolve(folder, it->name);
    // A file already in the folder is kept and the trashed copy stays where it is.
    if (QFileInfo::exists(target)) {
        r.outcome = Outcome::AlreadyThere;
        r.path = target;
        return r;
    }
    if (!QDir().mkpath(folder) || !QFile::rename(it->path, target)) {
        // The outcome is left at its default, Failed.
        r.reason = QStringLiteral("cannot move %1 to %2").arg(it->path, target);
        return r;
    }
    // An emptied removal folder goes with its last file.
    QDir().rmdir(QFileInfo(it->path).absolutePath());
    r.outcome = Outcome::Restored;
    r.path = target;
    return r;
}

QStringList PublicationTrash::purge(const QDateTime &now) const
{
    QStringList purged;
    if (m_folder.isEmpty())
        return purged;
    // With KeepDays at 30, a purge on 31 March at 12:00 UTC has its limit at 1 March 12:00; a
    // folder stamped exactly then is still kept.
    const QDateTime limit = now.toUTC().addDays(-KeepDays);
    const QDir root(m_folder);
    const QStringList stamps = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &stamp : stamps) {
        const QDateTime when = stampTime(stamp);
        if (!when.isValid() || when >= limit)
            continue;
        QDir dir(root.filePath(stamp));
        // The names have to be read before the folder is deleted.
        purged += dir.entryList(QDir::Files | QDir::Hidden);
        dir.removeRecursively();
    }
    return purged;
}
