#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QPainterPath;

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
    // blended over the desktop; true off X11. Asks the X server.
    static bool compositingAvailable();
    // The same, as last seen: looked at again whenever a panel is shown and
    // whenever a compositing manager starts or stops.
    static bool composited();

    // Without a compositing manager every clear pixel of a panel would be
    // drawn black. A panel with an outline (in its own coordinates) then
    // takes that outline as its window's shape, asked again before every
    // repaint, so that only what it draws opaquely is seen; an empty
    // outline leaves the panel out altogether, as for what only works
    // blended. With a compositing manager the whole window is used.
    void setOpaqueOutline(std::function<QPainterPath()> outline);

    // Shows the panel on top without activating anything.
    void orderFront();
    // Hides the panel; a panel that stood over those kept in front (see
    // orderBelow) gives them the front again.
    void orderOut();
    // Brings this panel forward and then puts it directly under another one
    // (the fan menu under the ball), above everything else, the panels kept
    // in front included, until it is ordered out.
    void orderBelow(FloatingPanel &other);
    // A panel kept in front comes back on top whenever another panel is
    // brought forward: the bubble is read over the ball and its halo, which
    // come forward when the ball is shown again or its halo attached.
    void setKeptInFront(bool kept);

    // Child panels move with this one and stay directly above it, whatever
    // else is raised, as long as both are shown.
    void addChildPanel(FloatingPanel *child);
    void removeChildPanel(FloatingPanel *child);
    QList<FloatingPanel *> childPanels() const;
    FloatingPanel *parentPanel() const { return m_parentPanel; }

    // The windows of the whole screen, front to back, as the X server stacks
    // them (window managers' frames and unmanaged windows alike); empty off
    // X11.
    static QList<quint64> screenOrderFrontToBack();
    // The window of that list holding this panel: its window manager's
    // frame, or the panel's own window when unmanaged; 0 when not shown.
    quint64 screenWindow() const;

protected:
    bool event(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void raiseKeptInFront(const FloatingPanel *except);
    // Puts every shown child directly above this panel.
    void stackChildren();
    bool unmanaged() const;
    static void watchWindowManagerStacking();
    static void watchCompositingManager();
    static void setComposited(bool composited);
    // After the window manager restacked: children back on their parents,
    // and the order last asked for asked for again where it does not hold.
    static void keepStackingOrder();
    void applyWindowManagerHints();
    void applyInputShape();
    void applyPictureGravity();
    void applyOutline();

    bool m_canKey;
    bool m_keepsPictureInPlace = false;
    bool m_ignoresMouse = false;
    bool m_takesInput = true;
    bool m_shapeEmptied = false;
    // The panel this one was ordered directly under, standing over those
    // kept in front until this one goes.
    QPointer<FloatingPanel> m_over;
    std::optional<std::pair<QPointF, double>> m_inputCircle;
    std::optional<QRect> m_inputRect;
    QList<QPointer<FloatingPanel>> m_children;
    QPointer<FloatingPanel> m_parentPanel;
    std::function<QPainterPath()> m_outline;
    // The window shape last sent, in device pixels: none while the whole
    // window is used.
    std::optional<std::vector<QRect>> m_shapeSent;
    quint64 m_shapedWindow = 0;
};

} // namespace vellora
