#include "base/ActivityLog.h"

#include "base/AnsiCodec.h"

#include <QSaveFile>

bool ActivityLog::save(const QString &path, const AnsiCodec &codec, QString *error) const
{
    QByteArray data;
    for (const QString &line : lines()) {
        data += codec.encode(line);
        data += "\r\n";
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}
