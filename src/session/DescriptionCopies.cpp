#include "session/DescriptionCopies.h"

#include "base/AppState.h"
#include "base/LocalPaths.h"
#include "store/ServerLayout.h"

#include <QFile>
#include <QSaveFile>

namespace {

const QString kFolder = QStringLiteral("descriptions");

QString copyName(const QString &fileName)
{
    return LocalPaths::isSafeName(fileName) ? fileName + QStringLiteral(".txt") : QString();
}

} // namespace

namespace DescriptionCopies {

QString read(const AppState &state, const QString &fileName)
{
    const QString name = copyName(fileName);
    const QString reg = ServerLayout::registerFolderLocal(state);
    if (name.isEmpty() || reg.isEmpty())
        return {};
    QFile f(ServerLayout::localFile(LocalPaths::resolve(reg, kFolder), name));
    if (f.fileName().isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

bool keep(const AppState &state, const QString &fileName, const QString &text)
{
    const QString name = copyName(fileName);
    const QString reg = ServerLayout::registerFolderLocal(state);
    if (name.isEmpty() || reg.isEmpty())
        return false;
    if (text.isEmpty()) {
        const QString path = ServerLayout::localFile(LocalPaths::resolve(reg, kFolder), name);
        return path.isEmpty() || !QFile::exists(path) || QFile::remove(path);
    }
    const QString folder = LocalPaths::ensureFolder(reg, kFolder);
    const QString path = folder.isEmpty() ? QString() : ServerLayout::localFile(folder, name);
    if (path.isEmpty())
        return false;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(text.toUtf8());
    return f.commit();
}

} // namespace DescriptionCopies
