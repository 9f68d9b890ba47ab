// GIO's headers name struct members "signals", which Qt defines as a macro:
// they come before any Qt header.
#include <gio/gio.h>

#include "Platform/DesktopAnimations.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

constexpr const char *interfaceSchema = "org.gnome.desktop.interface";
constexpr const char *animationsKey = "enable-animations";

bool kdeSession()
{
    // The variable is a colon-separated list compared entry by entry, so "X:kde" counts and
    // "KDE-like" does not. Unset, it gives an empty list and so false.
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
    return desktops.contains(u"KDE"_s, Qt::CaseInsensitive);
}

// The user's file first, then the system's defaults, as KDE itself reads them.
std::optional<double> kdeFactor()
{
    // standardLocations() puts the writable folder first, so the first file with a usable factor
    // wins. A file that cannot be opened, lacks the key or holds an invalid value passes the
    // question on to the next folder.
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        QFile file(folder + u"/kdeglobals"_s);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (auto factor = DesktopAnimations::kdeDurationFactor(QString::fromUtf8(file.readAll())))
            return factor;
    }
    return std::nullopt;
}

} // namespace

DesktopAnimations::DesktopAnimations(QObject *parent) : QObject(parent), m_kde(kdeSession())
{
    if (m_kde) {
        m_kdeglobals = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/kdeglobals"_s;
        m_watcher = new QFileSystemWatcher(this);
        // QFileSystemWatcher stops watching a file once it is removed or replaced, so the watch is
        // set again before the value is read; otherwise later writes in place would go unheard.
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this] {
            watchKdeglobals();
            refresh();
        });
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
            watchKdeglobals();
            refresh();
        });
        watchKdeglobals();
    } else if (GSettingsSchemaSource *source = g_settings_schema_source_get_default()) {
        if (GSettingsSchema *schema = g_settings_schema_source_lookup(source, interfaceSchema, TRUE)) {
            if (g_settings_schema_has_key(schema, animationsKey)) {
                // The settings object holds its own reference to the schema, so the one from the
                // lookup is given back below either way.
                m_gsettings = g_settings_new_full(schema, nullptr, nullptr);
                // The swapped form passes this as the handler's first argument. GObject knows
                // nothing of QObject lifetimes, so the destructor has to disconnect it.
                g_signal_connect_swapped(m_gsettings, "changed::enable-animations",
                                         G_CALLBACK(+[](DesktopAnimations *self) { self->refresh(); }), this);
            }
            g_settings_schema_unref(schema);
        }
    }
    m_enabled = readEnabled();
}

DesktopAnimations::~DesktopAnimations()
{
    if (m_gsettings) {
        g_signal_handlers_disconnect_by_data(m_gsettings, this);
        g_object_unref(m_gsettings);
    }
}

std::optional<double> DesktopAnimations::kdeDurationFactor(const QString &text)
{
    bool inKde = false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            inKde = line == u"[KDE]";
            continue;
        }
        if (!inKde)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        // A key may carry flags such as "[$i]" (immutable) after its name.
        QStringView key = line.first(equals).trimmed();
        // "AnimationDurationFactor[$i]=0" is cut to the bare key and still yields 0.
        if (const qsizetype flags = key.indexOf(u'['); flags >= 0)
            key = key.first(flags);
        if (key != u"AnimationDurationFactor")
            continue;
        bool ok = false;
        const double factor = line.sliced(equals + 1).trimmed().toDouble(&ok);
        // The first matching key decides for this text: 0.5 is returned, while -1 or a word gives
        // nullopt without looking further.
        return ok && factor >= 0 ? std::optional(factor) : std::nullopt;
    }
    return std::nullopt;
}

bool DesktopAnimations::readEnabled() const
{
    if (m_kde) {
        const std::optional<double> factor = kdeFactor();
        // Only a factor of 0 turns animations off; 0.5 merely shortens them, and no factor at all
        // leaves them on.
        return !factor || *factor > 0;
    }
    if (m_gsettings)
        return g_settings_get_boolean(m_gsettings, animationsKey);
    return true;
}

void DesktopAnimations::refresh()
{
    const bool enabled = readEnabled();
    // The folder watch also fires for unrelated files, so an unchanged answer ends here. The
    // member is set before the signal so that a slot calling enabled() sees the new value.
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged(enabled);
}

void DesktopAnimations::watchKdeglobals()
{
    // The folder tells when the file appears or is replaced; the file, when
    // it is written in place.
    const QString folder = QFileInfo(m_kdeglobals).absolutePath();
    if (!m_watcher->directories().contains(folder) && QFileInfo(folder).isDir())
        m_watcher->addPath(folder);
    if (!m_watcher->files().contains(m_kdeglobals) && QFileInfo::exists(m_kdeglobals))
        m_watcher->addPath(m_kdeglobals);
}

} // namespace vellora
