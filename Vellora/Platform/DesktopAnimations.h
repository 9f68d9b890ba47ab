#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QFileSystemWatcher;

using GSettings = struct _GSettings;

namespace vellora {

// Whether the desktop wants applications to animate. A KDE session keeps the
// wish as an animation speed of 0 (`AnimationDurationFactor` in the [KDE]
// group of kdeglobals); GNOME and the GTK desktops as the GSettings key
// `org.gnome.desktop.interface enable-animations`, read only where that
// schema is installed (elsewhere GIO would abort the process). Both are
// followed while the application runs: the GSettings signal arrives through
// GLib's main context, which Qt's event loop runs on this platform; the file
// is watched, with its folder, since KDE replaces it on each write.
class DesktopAnimations : public QObject {
    Q_OBJECT
public:
    explicit DesktopAnimations(QObject *parent = nullptr);
    ~DesktopAnimations() override;

    bool enabled() const { return m_enabled; }

    // The factor from kdeglobals text; nullopt when the text has none.
    static std::optional<double> kdeDurationFactor(const QString &text);

signals:
    void enabledChanged(bool enabled);

private:
    void refresh();
    bool readEnabled() const;
    void watchKdeglobals();

    GSettings *m_gsettings = nullptr;
    QFileSystemWatcher *m_watcher = nullptr;
    QString m_kdeglobals;
    bool m_kde = false;
    bool m_enabled = true;
};

} // namespace vellora
