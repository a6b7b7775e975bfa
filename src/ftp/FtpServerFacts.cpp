#include "ftp/FtpServerFacts.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

QString pathIn(const QString &folder)
{
    return QDir(folder).filePath(QString::fromLatin1(FtpServerFacts::FileName));
}

} // namespace

QString FtpServerFacts::key(const QString &host, quint16 port, const QString &user)
{
    return QStringLiteral("%1:%2:%3").arg(host).arg(port).arg(user);
}

std::optional<FtpServerFacts> FtpServerFacts::load(const QString &folder, const QString &server,
                                                   const QDateTime &now)
{
    if (folder.isEmpty())
        return std::nullopt;
    QFile f(pathIn(folder));
    if (!f.open(QIODevice::ReadOnly) || f.size() > 64 * 1024)
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    FtpServerFacts facts;
    facts.server = o.value(QLatin1String("server")).toString();
    facts.greeting = o.value(QLatin1String("greeting")).toString();
    for (const QJsonValue &v : o.value(QLatin1String("features")).toArray())
        facts.features.append(v.toString());
    facts.utf8OptionRefused = o.value(QLatin1String("utf8OptionRefused")).toBool();
    facts.asked = QDateTime::fromString(o.value(QLatin1String("asked")).toString(), Qt::ISODate);
    if (facts.server != server || facts.greeting.isEmpty() || !facts.freshAt(now))
        return std::nullopt;
    return facts;
}

bool FtpServerFacts::save(const QString &folder) const
{
    if (folder.isEmpty() || !QDir(folder).exists())
        return false;
    QJsonObject o;
    o.insert(QLatin1String("server"), server);
    o.insert(QLatin1String("greeting"), greeting);
    o.insert(QLatin1String("features"), QJsonArray::fromStringList(features));
    o.insert(QLatin1String("utf8OptionRefused"), utf8OptionRefused);
    o.insert(QLatin1String("asked"), asked.toUTC().toString(Qt::ISODate));
    QSaveFile f(pathIn(folder));
    return f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(o).toJson()) > 0 && f.commit();
}

void FtpServerFacts::forget(const QString &folder)
{
    if (!folder.isEmpty())
        QFile::remove(pathIn(folder));
}
