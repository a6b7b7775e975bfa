/*
 * Keeps a small JSON record of the latest fetch cycle in the data folder. A caller loads the old
 * record, lets add enter the new cycle and saves it again; without the load, the time of the last
 * success and the count of failures in a row would start over. Reading is lenient and falls back
 * to defaults, while save reports its failure.
 */
#include "session/FetchRecord.h"

#include "base/LocalPaths.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {
// An invalid time becomes an empty string, which fromIso turns back into an invalid time, so "no
// success yet" survives saving and loading.
QString isoUtc(const QDateTime &t)
{
    return t.isValid() ? t.toUTC().toString(Qt::ISODate) : QString();
}
QDateTime fromIso(const QJsonValue &v)
{
    QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODate);
    return t.isValid() ? t.toUTC() : QDateTime();
}
} // namespace

QString FetchRecord::path(const QString &dataFolder)
{
    return LocalPaths::resolve(dataFolder, QString::fromLatin1(FileName));
}

FetchRecord FetchRecord::load(const QString &dataFolder)
{
    FetchRecord r;
    QFile f(path(dataFolder));
    // A few hundred bytes; anything far larger is not ours.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 64 * 1024)
        return r;
    // Text that is not valid JSON gives an empty object, and the fields below then get empty,
    // false or zero values.
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    r.lastCycle = fromIso(o.value(QLatin1String("lastCycle")));
    r.lastKind = o.value(QLatin1String("lastKind")).toString();
    r.lastReached = o.value(QLatin1String("lastReached")).toBool();
    r.lastSucceeded = o.value(QLatin1String("lastSucceeded")).toBool();
    r.lastFetched = o.value(QLatin1String("lastFetched")).toInt();
    r.lastRemoved = o.value(QLatin1String("lastRemoved")).toInt();
    r.lastFailed = o.value(QLatin1String("lastFailed")).toInt();
    r.lastFailure = o.value(QLatin1String("lastFailure")).toString();
    r.lastSuccess = fromIso(o.value(QLatin1String("lastSuccess")));
    r.failuresInRow = qMax(0, o.value(QLatin1String("failuresInRow")).toInt());
    return r;
}

bool FetchRecord::save(const QString &dataFolder, QString *error) const
{
    QJsonObject o;
    o.insert(QLatin1String("lastCycle"), isoUtc(lastCycle));
    o.insert(QLatin1String("lastKind"), lastKind);
    o.insert(QLatin1String("lastReached"), lastReached);
    o.insert(QLatin1String("lastSucceeded"), lastSucceeded);
    o.insert(QLatin1String("lastFetched"), lastFetched);
    o.insert(QLatin1String("lastRemoved"), lastRemoved);
    o.insert(QLatin1String("lastFailed"), lastFailed);
    o.insert(QLatin1String("lastFailure"), lastFailure);
    o.insert(QLatin1String("lastSuccess"), isoUtc(lastSuccess));
    o.insert(QLatin1String("failuresInRow"), failuresInRow);
    // QSaveFile replaces the old file at commit, so a write that fails halfway leaves the previous
    // record whole.
    QSaveFile f(path(dataFolder));
    if (f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(o).toJson()) >= 0 && f.commit())
        return true;
    if (error)
        *error = f.errorString();
    return false;
}

void FetchRecord::add(const QDateTime &when, const QString &kind, bool reached, bool succeeded, int fetched,
                      int removed, int failed, const QString &failure)
{
    lastCycle = when.toUTC();
    lastKind = kind;
    lastReached = reached;
    lastSucceeded = reached && succeeded;
    lastFetched = fetched;
    lastRemoved = removed;
    lastFailed = failed;
    lastFailure = failure;
    if (lastSucceeded)
        lastSuccess = lastCycle;
    // Counts cycles that did not reach the server, not failed downloads: from 2, an unreached
    // cycle gives 3, while a reached one with failed downloads gives 0.
    failuresInRow = reached ? 0 : failuresInRow + 1;
}
