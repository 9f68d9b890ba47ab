// GIO's headers name struct members "signals", which Qt defines as a macro:
// they come before any Qt header.
#include <gio/gio.h>

#include "Platform/DesktopTrash.h"

#include "records/Trash.h"

#include <QFile>

namespace vellora::DesktopTrash {

bool move(const QString &path)
{
    GFile *file = g_file_new_for_path(QFile::encodeName(path).constData());
    GError *error = nullptr;
    const bool moved = g_file_trash(file, nullptr, &error);
    if (error)
        g_error_free(error);
    g_object_unref(file);
    return moved;
}

void install()
{
    halvero::Trash::setDesktopTrash(&DesktopTrash::move);
}

} // namespace vellora::DesktopTrash
