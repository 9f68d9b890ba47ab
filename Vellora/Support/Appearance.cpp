/*
 * Decides between the light and dark look and holds the wish for less motion. For a plain query
 * the calling thread's override wins, then the global override, then the palette's window colour;
 * a widget query first looks for a look set on the widget or its ancestors. Setting a look emits
 * changed so that views resolve their colours again, while a thread override stays silent because
 * it concerns only that thread's drawing.
 */
#include "Support/Appearance.h"

#include "Platform/DesktopAnimations.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace vellora {

Appearance &Appearance::shared()
{
    static Appearance *appearance = new Appearance;
    return *appearance;
}

Appearance::Appearance()
{
    // The first call to shared() must come after the application object exists, or no filter is
    // installed and palette changes go unreported.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

namespace {
// The look a thread was told to draw in, before the window's.
thread_local std::optional<bool> threadOverride;
} // namespace

bool Appearance::isDark()
{
    // Answered before the shared object is touched, so a thread with its own look does not read
    // the global override.
    if (threadOverride)
        return *threadOverride;
    const Appearance &self = shared();
    if (self.m_override)
        return *self.m_override;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // White has lightness 1.0 and counts as light; a grey of 32 out of 255 has about 0.13 and
    // counts as dark.
    return window.lightnessF() < 0.5;
}

namespace {
constexpr const char *darkProperty = "velloraDark";
}

bool Appearance::isDark(const QWidget *widget)
{
    // The nearest widget with a look set wins, even over the thread and global overrides.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant dark = w->property(darkProperty);
        if (dark.isValid())
            return dark.toBool();
    }
    return isDark();
}

void Appearance::setDark(QWidget *widget, std::optional<bool> dark)
{
    // An invalid QVariant removes the dynamic property, so the search moves on to the parent.
    widget->setProperty(darkProperty, dark ? QVariant(*dark) : QVariant());
    // Colours already resolved below the widget must be resolved again.
    emit shared().changed();
}

void Appearance::setOverride(std::optional<bool> dark)
{
    Appearance &self = shared();
    self.m_override = dark;
    emit self.changed();
}

ScopedAppearance::ScopedAppearance(bool dark, Reach reach)
    : m_reach(reach), m_before(reach == Reach::thisThread ? threadOverride : Appearance::overridden())
{
    // m_before already holds the old value of this same layer, so nested scopes must end in
    // reverse order, and a thisThread scope on the thread that began it.
    if (reach == Reach::thisThread)
        threadOverride = dark;
    else
        Appearance::setOverride(dark);
}

ScopedAppearance::~ScopedAppearance()
{
    if (m_reach == Reach::thisThread)
        threadOverride = m_before;
    else
        Appearance::setOverride(m_before);
}

bool Appearance::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        emit changed();
    return QObject::eventFilter(watched, event);
}

Motion &Motion::shared()
{
    static Motion *instance = new Motion;
    return *instance;
}

bool Motion::reduced() { return shared().m_reduced; }

void Motion::setReduced(bool reduced)
{
    Motion &motion = shared();
    if (motion.m_reduced == reduced)
        return;
    motion.m_reduced = reduced;
    emit motion.reducedChanged(reduced);
}

void Motion::followDesktop()
{
    static DesktopAnimations *desktop = nullptr;
    if (desktop)
        return;
    desktop = new DesktopAnimations(&shared());
    connect(desktop, &DesktopAnimations::enabledChanged, &shared(), [](bool enabled) { setReduced(!enabled); });
    // The signal reports later changes only, so the current state is read once here; desktop
    // animations on means reduced motion off.
    setReduced(!desktop->enabled());
}
} // namespace vellora
