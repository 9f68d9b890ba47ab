#pragma once

#include "Ball/FanItem.h"
#include "Ball/FanMenuView.h"

#include <QObject>
#include <QPointF>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace vellora {

class FloatingPanel;
class GlobalClickMonitor;
class SettingsStore;

// Shows the fan view and passes the release of a click on it, at the
// pointer's screen location, to onClick.
class FanHostingView : public FanMenuView {
    Q_OBJECT
public:
    using FanMenuView::FanMenuView;
    std::function<void(QPointF)> onClick;
    std::function<QPointF()> pointer;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// The ball's quick menu: opens beside the ball, follows the pointer over its
// drawers, runs the clicked one and closes on leaving (hover mode) or on an
// outside click or Escape (sticky mode).
class FanMenuController : public QObject {
    Q_OBJECT
public:
    enum class Mode { hover, sticky };

    explicit FanMenuController(SettingsStore &settings, QObject *parent = nullptr);
    ~FanMenuController() override;

    FloatingPanel &panel() const { return *m_panel; }
    FanMenuState &state() const { return *m_state; }
    FanHostingView &hosting() const { return *m_hosting; }
    Mode mode() const { return m_mode; }

    void open(const QList<FanItem> &items, FloatingPanel &ball, Mode mode);
    void close(bool animated);
    bool isOpen() const;
    // A click released on the menu, in y-up screen coordinates.
    void click(QPointF point);

    void startTracking();
    void track();
    void installMonitors();
    void removeMonitors();
    bool monitorsInstalled() const { return m_monitorsInstalled; }

    // When an outside click last closed the menu.
    std::optional<double> dismissedByClickAt;
    std::function<void(bool)> onOpenChange;
    // The pointer in y-up screen coordinates and the clock; tests replace them.
    std::function<QPointF()> pointer;
    std::function<double()> clock;
    // Linux has no haptics: this stands where the light tap would play.
    std::function<void()> onHapticTick;
    int hapticTicks = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void outsidePress();

    SettingsStore &m_settings;
    std::unique_ptr<FloatingPanel> m_panel;
    FanMenuState *m_state;
    FanHostingView *m_hosting;
    QTimer *m_timer;
    QTimer *m_closeWork;
    GlobalClickMonitor *m_clickMonitor;
    bool m_monitorsInstalled = false;
    std::optional<double> m_outsideSince;
    Mode m_mode = Mode::hover;
};

} // namespace vellora
