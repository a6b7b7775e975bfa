/*
 * Builds local paths and finds entries whose letter case differs from the one asked for.
 * Single-level look-ups go through resolve, which lists the folder only when the exact path does
 * not exist; multi-level paths and folder creation build on it.
 */
#include "base/LocalPaths.h"

#include <QDir>
#include <QFileInfo>

namespace LocalPaths {

QString join(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    QString f = folder;
    // The length check keeps a bare "/" from shrinking to nothing. "a//" and "/b" join to "a/b".
    while (f.size() > 1 && (f.endsWith(QLatin1Char('/')) || f.endsWith(QLatin1Char('\\'))))
        f.chop(1);
    QString n = name;
    while (n.startsWith(QLatin1Char('/')) || n.startsWith(QLatin1Char('\\')))
        n.remove(0, 1);
    if (f == QLatin1String("/"))
        return f + n;
    return f + QLatin1Char('/') + n;
}

QString resolve(const QString &folder, const QString &name)
{
    const QString direct = join(folder, name);
    if (QFileInfo::exists(direct))
        return direct;
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &e : entries) {
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return join(folder, e);
    }
    return direct;
}

QString resolvePath(const QString &folder, const QString &relative)
{
    QString path = folder;
    const QStringList parts = QString(relative).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Each segment is looked up in the folder found so far, so "REG/P.txt" reaches "reg/p.txt"
    // when only that spelling exists.
    for (const QString &p : parts)
        path = resolve(path, p);
    return path;
}

bool isSafeName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    }
    return true;
}

QString ensureFolder(const QString &parent, const QString &name)
{
    const QString path = resolve(parent, name);
    QFileInfo fi(path);
    if (fi.isDir())
        return path;
    // Something other than a folder already has the name, so none can be made there.
    if (fi.exists())
        return QString();
    if (!QDir().mkdir(path))
        return QString();
    return path;
}

} // namespace LocalPaths
