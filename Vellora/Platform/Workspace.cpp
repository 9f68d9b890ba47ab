// GIO's headers name struct members "signals", which Qt defines as a macro:
// they come before any Qt header.
#include <gio/gio.h>

#include "Platform/Workspace.h"

#include "Platform/IcsCalendarStore.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

Workspace *g_override = nullptr;

bool openFolder(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

Workspace &Workspace::shared()
{
    static DesktopWorkspace desktop;
    return g_override ? *g_override : desktop;
}

void Workspace::setShared(Workspace *workspace)
{
    g_override = workspace;
}

bool DesktopWorkspace::open(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (url.isLocalFile()) {
        if (!QFileInfo::exists(url.toLocalFile()))
            return false;
        return QDesktopServices::openUrl(url);
    }
    if (scheme == u"http"_s || scheme == u"https"_s || scheme == u"mailto"_s)
        return QDesktopServices::openUrl(url);
    return false;
}

bool DesktopWorkspace::reveal(const QList<QUrl> &files)
{
    QStringList uris;
    for (const QUrl &file : files) {
        if (file.isLocalFile())
            uris << file.toString(QUrl::FullyEncoded);
    }
    if (uris.isEmpty())
        return false;

    // The freedesktop file-manager interface selects the files; without a
    // file manager that offers it, the first file's folder opens instead.
    QDBusMessage call = QDBusMessage::createMethodCall(u"org.freedesktop.FileManager1"_s,
        u"/org/freedesktop/FileManager1"_s, u"org.freedesktop.FileManager1"_s, u"ShowItems"_s);
    call << uris << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;

    const QFileInfo first(files.first().toLocalFile());
    return openFolder(first.isDir() ? first.absoluteFilePath() : first.absolutePath());
}

bool DesktopWorkspace::openCalendarApp()
{
    if (GAppInfo *app = g_app_info_get_default_for_type("text/calendar", FALSE)) {
        GError *error = nullptr;
        const bool launched = g_app_info_launch(app, nullptr, nullptr, &error);
        if (error)
            g_error_free(error);
        g_object_unref(app);
        if (launched)
            return true;
    }
    const QString root = IcsCalendarStore::defaultRootPath();
    return QFileInfo(root).isDir() && openFolder(root);
}

} // namespace vellora
