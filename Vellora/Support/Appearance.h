#pragma once

#include <QObject>

#include <optional>

class QWidget;

namespace vellora {

// Light or dark, for everything drawn now. Qt has no colour-scheme setting
// of its own, so the application palette decides (a dark window colour means
// dark); snapshot renders override it to draw both looks.
class Appearance : public QObject {
    Q_OBJECT

public:
    static Appearance &shared();

    static bool isDark();
    // A page may insist on one look for itself and its children (the galaxy
    // is always dark) without touching the rest of the window.
    static bool isDark(const QWidget *widget);
    // nullopt lets the widget follow its parent again.
    static void setDark(QWidget *widget, std::optional<bool> dark);
    // nullopt follows the palette again.
    static void setOverride(std::optional<bool> dark);
    static std::optional<bool> overridden() { return shared().m_override; }

signals:
    // The palette or the override changed: colours must be resolved again.
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Appearance();
    std::optional<bool> m_override;
};

// Draws in one look for as long as it lives (a PDF is always light), then
// puts back what was there before. `everywhere` turns the whole window, as
// snapshot renders want; `thisThread` only what the calling thread resolves,
// so that a document drawn beside the window is light while the window keeps
// its look.
class ScopedAppearance {
public:
    enum class Reach { everywhere, thisThread };

    explicit ScopedAppearance(bool dark, Reach reach = Reach::everywhere);
    ~ScopedAppearance();
    ScopedAppearance(const ScopedAppearance &) = delete;
    ScopedAppearance &operator=(const ScopedAppearance &) = delete;

private:
    Reach m_reach;
    std::optional<bool> m_before;
};

// The user's wish for less motion. Linux desktops keep it in places Qt does
// not read: it starts off, follows the desktop once the application asks it
// to, and tests set it outright. Most readers look at it each time they
// would move something; an animation that runs by itself listens for the
// change, so that it stops, or starts again, while it is shown.
class Motion : public QObject {
    Q_OBJECT

public:
    static Motion &shared();
    static bool reduced();
    static void setReduced(bool reduced);
    // From now on the desktop's "animations off" decides.
    static void followDesktop();

signals:
    void reducedChanged(bool reduced);

private:
    Motion() = default;
    bool m_reduced = false;
};

} // namespace vellora
