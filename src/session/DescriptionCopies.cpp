/*
 * Maps a publication's file name to a UTF-8 text file and reads, replaces or removes it. An empty
 * string at any step of building the path means there is no usable place for the copy.
 */
#include "session/DescriptionCopies.h"

#include "base/AppState.h"
#include "base/LocalPaths.h"
#include "session/OfflineFolder.h"
#include "store/ServerLayout.h"

#include <QFile>
#include <QSaveFile>

namespace {

const QString kFolder = QStringLiteral("descriptions");

// Appends to the whole name, so a.pdf gives a.pdf.txt and shares no copy with a.doc; an unsafe
// name gives an empty string.
QString copyName(const QString &fileName)
{
    return LocalPaths::isSafeName(fileName) ? fileName + QStringLiteral(".txt") : QString();
}

} // namespace

namespace DescriptionCopies {

QString read(const AppState &state, const QString &fileName)
{
    const QString name = copyName(fileName);
    const QString own = OfflineFolder::path(state, false);
    if (name.isEmpty() || own.isEmpty())
        return {};
    QFile f(ServerLayout::localFile(LocalPaths::resolve(own, kFolder), name));
    if (f.fileName().isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

bool keep(const AppState &state, const QString &fileName, const QString &text)
{
    const QString name = copyName(fileName);
    if (name.isEmpty())
        return false;
    if (text.isEmpty()) {
        const QString own = OfflineFolder::path(state, false);
        const QString path = own.isEmpty() ? QString() : ServerLayout::localFile(LocalPaths::resolve(own, kFolder), name);
        // Having no path or no file counts as success; only a failed removal gives false.
        return path.isEmpty() || !QFile::exists(path) || QFile::remove(path);
    }
    const QString own = OfflineFolder::path(state, true);
    const QString folder = own.isEmpty() ? QString() : LocalPaths::ensureFolder(own, kFolder);
    const QString path = folder.isEmpty() ? QString() : ServerLayout::localFile(folder, name);
    if (path.isEmpty())
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(text.toUtf8());
    // Also false after a failed write above, and the previous copy then stays in place.
    return f.commit();
}

} // namespace DescriptionCopies
