/*
 * Keeps the last successful fetch cycle as a small text file with an "at=" and a "fetched=" line,
 * one file per store. Both directions take the path from recordPath(), where an empty path means
 * no record; only write() has the folder made.
 */
#include "session/LastFetch.h"

#include "base/AppState.h"
#include "session/OfflineFolder.h"
#include "store/ServerLayout.h"

#include <QFile>
#include <QSaveFile>

namespace {

QString recordPath(const AppState &s, bool make)
{
    if (s.storeId.isEmpty())
        return {};
    const QString folder = OfflineFolder::path(s, make);
    return folder.isEmpty() ? QString() : ServerLayout::localFile(folder, QStringLiteral("lastfetch_%1.txt").arg(s.storeId));
}

} // namespace

std::optional<LastFetch> LastFetch::read(const AppState &state)
{
    QFile f(recordPath(state, false));
    if (f.fileName().isEmpty() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    LastFetch r;
    bool fetchedOk = false;
    // Reads at most 4096 bytes, however large a damaged file is. Unknown lines are passed over,
    // and a repeated key takes its last value.
    const QList<QByteArray> lines = f.read(4096).split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith("at="))
            r.at = QDateTime::fromString(QString::fromLatin1(line.mid(3)), Qt::ISODate);
        else if (line.startsWith("fetched="))
            r.fetched = line.mid(8).toInt(&fetchedOk);
    }
    // Both lines are needed; "fetched=0" is a valid record.
    if (!r.at.isValid() || !fetchedOk || r.fetched < 0)
        return std::nullopt;
    return r;
}

bool LastFetch::write(const AppState &state, const LastFetch &record)
{
    const QString path = recordPath(state, true);
    if (path.isEmpty())
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("at=" + record.at.toString(Qt::ISODate).toLatin1() + "\nfetched=" +
            QByteArray::number(record.fetched) + '\n');
    // An earlier failed write also makes commit() return false, and the old record then stays.
    return f.commit();
}
