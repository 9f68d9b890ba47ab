#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace vellora {

// A borderless window that floats above all others beside the ball: never
// activates the application, stays on every desktop and out of the
// taskbar, has no background or shadow of its own. On X11 the window
// manager learns this through EWMH properties.
class FloatingPanel : public QWidget {
    Q_OBJECT
public:
    FloatingPanel(QSize size, bool canKey, QWidget *parent = nullptr);

    bool canKey() const { return m_canKey; }

    // Clicks pass through the whole panel to what lies beneath.
    void setIgnoresMouseEvents(bool ignores);
    bool ignoresMouseEvents() const { return m_ignoresMouse; }
    // Only this circle of the panel takes clicks; the rest passes through.
    void setInputCircle(QPointF center, double radius);
    // Only this rectangle of the panel takes clicks (none: the whole panel).
    void setInputRect(std::optional<QRect> rect);
    // Takes no clicks at all while off, through an empty input shape: unlike
    // setIgnoresMouseEvents this changes no window flag, so a shown panel
    // stays shown.
    void setTakesInput(bool takes);
    bool takesInput() const { return m_takesInput; }
    // Whether a click at this local point would reach the panel. On X11 this
    // reads the window's real input shape from the server.
    bool inputShapeContains(QPointF local) const;

    // While the window system moves or resizes the panel, what it shows
    // stays where it was on the screen, and the parts the new size uncovers
    // stay clear until the panel paints them; otherwise the old picture
    // would be seen shifted to the new corner beside a dark band.
    void setKeepsPictureInPlace(bool keeps);

    // Whether a compositing manager runs, so that translucent windows are
    // blended over the desktop; true off X11.
    static bool compositingAvailable();

    // Shows the panel on top without activating anything.
    void orderFront();
    void orderOut();
    // Puts this panel directly under another one.
    void orderBelow(FloatingPanel &other);
    // A panel kept in front comes back on top whenever another panel is
    // brought forward: the bubble is read over the ball and its halo, which
    // come forward when the ball is shown again or its halo attached.
    void setKeptInFront(bool kept);

    // Child panels move with this one and are raised with it.
    void addChildPanel(FloatingPanel *child);
    void removeChildPanel(FloatingPanel *child);
    QList<FloatingPanel *> childPanels() const;
    FloatingPanel *parentPanel() const { return m_parentPanel; }

    // Top-level windows of the whole screen, front to back, as the window
    // manager stacks them; empty when it does not say.
    static QList<quint64> stackingOrderFrontToBack();

protected:
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void raiseKeptInFront();
    void applyWindowManagerHints();
    void applyInputShape();
    void applyPictureGravity();

    bool m_canKey;
    bool m_keepsPictureInPlace = false;
    bool m_ignoresMouse = false;
    bool m_takesInput = true;
    bool m_shapeEmptied = false;
    std::optional<std::pair<QPointF, double>> m_inputCircle;
    std::optional<QRect> m_inputRect;
    QList<QPointer<FloatingPanel>> m_children;
    QPointer<FloatingPanel> m_parentPanel;
};

} // namespace vellora
