#include "records/Trash.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace halvero {

namespace {

Trash::DesktopTrash &desktopTrash()
{
    static Trash::DesktopTrash trash;
    return trash;
}

} // namespace

void Trash::setDesktopTrash(DesktopTrash trash)
{
    desktopTrash() = std::move(trash);
}

bool Trash::moveToTrash(const QString &path)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir().mkpath(dataHome + QStringLiteral("/Trash")))
        return false;
    if (desktopTrash() && desktopTrash()(path))
        return true;
    // Qt writes the entry's original path as it stands, not percent-encoded
    // as file managers read it: a last resort only.
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash))
        return false;
    if (QDir::isAbsolutePath(inTrash))
        return true;
    QFile::rename(inTrash, path);
    return false;
}

} // namespace halvero
