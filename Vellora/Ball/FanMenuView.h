#pragma once

#include "Ball/FanItem.h"
#include "geometry/BallColor.h"
#include "geometry/FanLayout.h"

#include <QObject>
#include <QPainterPath>
#include <QTransform>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

namespace vellora {

class SettingsStore;
using halvero::BallColor;
using halvero::FanLayout;

// What the fan menu shows: its items, their layout and the hover and
// open/close moments. Screen coordinates, y upward; times in monotonic seconds.
class FanMenuState : public QObject {
    Q_OBJECT
public:
    explicit FanMenuState(QObject *parent = nullptr);

    QList<FanItem> items;
    FanLayout::Result layout;
    double openedAt;
    std::optional<double> closingAt;
    double hoverSince;
    QRectF frame;
    QPointF ballCenter;
    double ballRadius = 28;

    std::optional<int> hovered() const { return m_hovered; }
    // A different value stamps hoverSince.
    void setHovered(std::optional<int> index);

    // Screen point or rectangle in the panel's own coordinates (y downward).
    QPointF toView(QPointF screenPoint) const;
    QRectF toView(const QRectF &screenRect) const;

    // Tells the view to redraw.
    void changed() { emit stateChanged(); }

signals:
    void stateChanged();

private:
    std::optional<int> m_hovered;
};

// The drawers and their glowing traces to the ball.
class FanMenuView : public QWidget {
    Q_OBJECT
public:
    FanMenuView(FanMenuState &state, SettingsStore &settings, QWidget *parent = nullptr);

    // The entrance progress of drawer `index` at `now`, folded back while closing.
    static double appear(const FanMenuState &state, int index, double now);
    static BallColor accent(const BallColor &ballColor);

    // The animation clock: the moment drawn, or far in the future when
    // animation is off so every opening counts as done.
    std::function<double()> clock;
    bool animating() const;
    // Draws the menu at a given moment (snapshots fix it).
    void paintMenu(QPainter &painter, double now) const;
    // What the drawers cover as they are now drawn, without their shadows
    // and the traces to the ball.
    QPainterPath outline() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintDrawer(QPainter &painter, int index, const FanItem &item, double now) const;
    // Where drawer `index` stands, centred on the origin, at entrance progress a.
    QTransform drawerTransform(int index, double a) const;
    void paintTraces(QPainter &painter, double now) const;
    double animationNow() const;

    FanMenuState &m_state;
    SettingsStore &m_settings;
    QTimer *m_frameTimer;
};

} // namespace vellora
