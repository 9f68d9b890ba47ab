#include "Support/FolderPath.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace vellora {

QString FolderPath::display(const QString &path)
{
    const QString home = QDir::cleanPath(QDir::homePath());
    const QString standard = QDir::cleanPath(path);
    // Only the home folder itself or a path inside it: "/home/alice" is not
    // inside "/home/al", and with "/" as home nothing is shortened.
    if (standard == home)
        return u"~"_s;
    if (home != u"/"_s && standard.startsWith(home + u'/'))
        return u'~' + standard.mid(home.size());
    return standard;
}

} // namespace vellora
