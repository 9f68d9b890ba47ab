#include "Support/ExportFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace vellora {

QString ExportFolder::start(const QSettings &preferences)
{
    const QString last = preferences.value(key).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    // The documents folder is named by the user's XDG settings and need not
    // exist.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void ExportFolder::remember(QSettings &preferences, const QString &exportedFile)
{
    preferences.setValue(key, QFileInfo(exportedFile).absolutePath());
    preferences.sync();
}

} // namespace vellora
