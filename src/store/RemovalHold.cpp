/*
 * Stores held-back removals as rows of key, tab and value, and compares one hold with another.
 * save and load must agree on the keys, and load ignores keys it does not know. Failed reads give
 * an empty hold, whereas failed writes are reported to the caller.
 */
#include "store/RemovalHold.h"

#include "base/LocalPaths.h"

#include <QFile>
#include <QSaveFile>

const char *RemovalHold::fileName = ".removal-hold.txt";

namespace {

// Far more than a folder holds; a larger file is not ours.
constexpr qint64 MaxBytes = 16 * 1024 * 1024;

} // namespace

bool RemovalHold::sameAs(const RemovalHold &other) const
{
    // The union is compared, so a name that moves from gone to notSelected between cycles still
    // counts as the same hold.
    return storeId == other.storeId && names() == other.names();
}

RemovalHold RemovalHold::load(const QString &folder)
{
    RemovalHold hold;
    QFile f(LocalPaths::join(folder, QString::fromLatin1(fileName)));
    if (!f.open(QIODevice::ReadOnly) || f.size() > MaxBytes)
        return hold;
    const QList<QByteArray> rows = f.readAll().split('\n');
    for (QByteArray row : rows) {
        // Accepts rows that end in CR LF as well as LF.
        if (row.endsWith('\r'))
            row.chop(1);
        const int tab = row.indexOf('\t');
        // Skips rows without a tab or with an empty key, including the empty piece after the last
        // line feed.
        if (tab <= 0)
            continue;
        const QByteArray key = row.left(tab);
        const QString value = QString::fromUtf8(row.mid(tab + 1));
        if (key == "store")
            hold.storeId = value;
        else if (key == "since")
            hold.since = QDateTime::fromString(value, Qt::ISODate);
        else if (key == "declined")
            hold.declined = value == QLatin1String("yes");
        else if (key == "gone" && LocalPaths::isSafeName(value))
            hold.gone.insert(value);
        else if (key == "other" && LocalPaths::isSafeName(value))
            hold.notSelected.insert(value);
    }
    // A hold without its store or time cannot be confirmed by anything.
    if (hold.storeId.isEmpty() || !hold.since.isValid())
        return RemovalHold();
    return hold;
}

bool RemovalHold::save(const QString &folder, QString *error) const
{
    const QString path = LocalPaths::join(folder, QString::fromLatin1(fileName));
    // Nothing held means no file, so a file that is already absent counts as success.
    if (isEmpty()) {
        if (QFile::exists(path) && !QFile::remove(path)) {
            if (error)
                *error = QStringLiteral("cannot remove %1").arg(path);
            return false;
        }
        return true;
    }
    QByteArray bytes;
    auto put = [&bytes](const char *key, const QString &value) {
        bytes += key;
        bytes += '\t';
        bytes += value.toUtf8();
        bytes += '\n';
    };
    put("store", storeId);
    // The UTC form ends in "Z", so load gets the same moment back whatever the local zone.
    // Fractions of a second are not written.
    put("since", since.toUTC().toString(Qt::ISODate));
    put("declined", declined ? QStringLiteral("yes") : QStringLiteral("no"));
    // QSet has no fixed iteration order; sorting gives the same hold the same rows each time.
    QStringList sorted(gone.begin(), gone.end());
    sorted.sort();
    for (const QString &n : qAsConst(sorted))
        put("gone", n);
    sorted = QStringList(notSelected.begin(), notSelected.end());
    sorted.sort();
    for (const QString &n : qAsConst(sorted))
        put("other", n);
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the old one only at commit, so a failed
    // write leaves the earlier hold in place.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

QSet<QString> RemovalHold::notSelectedFor(const QString &folder, const QString &storeId)
{
    const RemovalHold hold = load(folder);
    // A hold made for another store says nothing about this one, so it gives an empty set.
    return hold.storeId == storeId ? hold.notSelected : QSet<QString>();
}
