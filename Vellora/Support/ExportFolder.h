#pragma once

#include <QString>

class QSettings;

namespace vellora {

// Where an export's save panel starts: the folder the user last exported to,
// while it still exists, else the documents folder, else home. The folder is
// kept in the preferences, so the next run starts there too.
struct ExportFolder {
    static inline const QString key = QStringLiteral("lastExportFolder");

    static QString start(const QSettings &preferences);
    // Keeps the folder of a file the user chose to export to.
    static void remember(QSettings &preferences, const QString &exportedFile);
};

} // namespace vellora
