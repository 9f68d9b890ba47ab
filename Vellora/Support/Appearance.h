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
// not read, so it starts off and is set by whoever knows better.
namespace Motion {
bool reduced();
void setReduced(bool reduced);
} // namespace Motion

} // namespace vellora
