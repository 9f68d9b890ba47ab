#pragma once

#include <QString>

namespace vellora {

// How a folder is shown to the user: "~" for the home folder and for what
// lies inside it, the full path elsewhere.
struct FolderPath {
    static QString display(const QString &path);
};

} // namespace vellora
