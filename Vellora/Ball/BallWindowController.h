#pragma once

#include "Assistant/AssistantModel.h"
#include "Ball/FanItem.h"

#include <QObject>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace vellora {

class BallHaloWindow;
class BallView;
class EyeTracker;
class FanMenuController;
class FloatingPanel;
class SettingsStore;

// Turns raw mouse events on the ball into gestures: click, double click,
// long press, drag, hover and right click. Only the ball's circle takes
// presses.
class BallHostingView : public QWidget {
    Q_OBJECT
public:
    explicit BallHostingView(QWidget *parent = nullptr);

    std::function<void()> onClick;
    std::function<void()> onDoubleClick;
    std::function<void(bool)> onLongPress;
    std::function<void(bool)> onHover;
    std::function<void(bool)> onPress;
    std::function<void()> onMoved;
    std::function<void()> onDragBegan;
    std::function<void()> onRightClick;

    // Where the current press began (y-up screen coordinates).
    std::optional<QPointF> downLocation;
    QPointF originAtDown;
    bool dragged = false;
    bool longPressing = false;
    bool hovering = false;

    static constexpr double hitRadius = 34;
    static constexpr double trackingSide = 68;
    static constexpr double dragThreshold = 3;
    static constexpr int longPressMs = 600;

    bool hits(QPointF local) const;
    bool inTrackingSquare(QPointF local) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void press(QMouseEvent *event, int clickCount);
    void setHovering(bool hovering);

    QTimer *m_longPressTimer;
    int m_clickCount = 0;
};

// Owns the ball panel and maps its gestures onto the assistant: clicks to
// the conversation, hover and right click to the fan menu, drags to a new
// remembered position.
class BallWindowController : public QObject {
    Q_OBJECT
public:
    using ItemSource = std::function<QList<FanItem>()>;

    BallWindowController(AssistantModel &model, SettingsStore &settings, ItemSource items, QObject *parent = nullptr);
    ~BallWindowController() override;

    FloatingPanel &panel() const { return *m_panel; }
    EyeTracker &tracker() const { return *m_tracker; }
    BallHostingView &hosting() const { return *m_hosting; }
    BallView &view() const { return *m_view; }
    FanMenuController &fan() const { return *m_fan; }
    BallHaloWindow &halo() const { return *m_halo; }

    // The conversation's entry points; a click starts a listening turn.
    std::function<void()> ballClicked;
    std::function<void()> ballDoubleClicked;
    // Whether hovering may open the fan menu.
    std::function<bool()> canHoverOpen = [] { return true; };
    std::function<void(bool)> onLongPress;

    void scheduleHoverMenu();
    void cancelDwell();
    bool dwellPending() const;
    // Clamps onto the screen and remembers the place under "ballX"/"ballY".
    void settle();
    void restorePosition();
    void clampToScreen();

    static constexpr double side = 104;
    static constexpr double overhang = 20;

private:
    bool clickIgnored() const;
    void rightClick();

    AssistantModel &m_model;
    SettingsStore &m_settings;
    ItemSource m_items;
    std::unique_ptr<FloatingPanel> m_panel;
    FanMenuController *m_fan;
    EyeTracker *m_tracker;
    BallHaloWindow *m_halo;
    BallHostingView *m_hosting;
    BallView *m_view;
    QTimer *m_dwell;
};

} // namespace vellora
