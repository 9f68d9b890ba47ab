#pragma once

#include "geometry/JarLayout.h"
#include "Inspirations/JarBall.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

class QTimer;

namespace vellora {

class TimerSource;

// The glass jar of one month's ideas. The balls lie where the pile layout
// puts the month's ids; a new idea falls in through the mouth, a new month
// pops them in one after another, a hovered ball hops. Frames are drawn on a
// clock that runs only while something moves.
class InspirationJar : public QWidget {
    Q_OBJECT

public:
    using Dot = JarDot;
    using Clock = std::function<double()>;

    // A ball's centre and scale in one frame, in the jar frame's coordinates.
    struct Placed {
        QPointF center;
        double scale = 1;
    };

    static constexpr double ratio = 0.78;
    static constexpr double dropSeconds = 1.1;
    static constexpr double dropClock = 1.6;
    static constexpr double popSeconds = 0.4;
    static constexpr double popStagger = 0.025;
    static constexpr double frameInterval = 1.0 / 60;
    // How long a ball's face takes to turn happy or back when hovered.
    static constexpr double faceSeconds = 0.15;
    static constexpr double distantPast = -std::numeric_limits<double>::infinity();
    static constexpr double distantFuture = std::numeric_limits<double>::infinity();

    static double easeOutBounce(double t);
    // The pop-in's scale at progress e (0 before the ball's turn, 1 at rest).
    static double popScale(double e);
    // The falling ball at progress u from the mouth q to its place p0.
    static QPointF dropPoint(QPointF q, QPointF p0, double u);
    // The centre opacity of the warm glow for a number of balls.
    static double glowOpacity(int count);

    InspirationJar(QList<Dot> dots, std::optional<QString> dropping, int appearKey, bool live,
                   QWidget *parent = nullptr);
    ~InspirationJar() override;

    void setDots(QList<Dot> dots);
    void setDropping(std::optional<QString> id);
    void setAppearKey(int key);
    void setLive(bool live);
    void setOnSelect(std::function<void(const QString &id)> onSelect) { m_onSelect = std::move(onSelect); }
    // Tests drive the jar on a hand-stepped clock; the timer source ends each play.
    void setClock(Clock clock, TimerSource *timers);

    const QList<Dot> &dots() const { return m_dots; }
    bool animating() const { return m_animating; }
    bool frameTimerActive() const;
    std::optional<QString> hovered() const { return m_hover; }
    // How far a ball's face has turned to its present look at a time: 1 at
    // rest, from 0 while it follows a change of hover.
    double faceProgress(const QString &id, double now) const;
    QString accessibleLabel() const;

    // The largest frame of the jar's ratio that fits the widget, centred.
    QRectF jarFrame() const;
    // The pile for a frame size, computed once per ids and size.
    const QList<halvero::JarLayout::Ball> &pile(QSizeF size) const;
    QList<Placed> placements(QSizeF size, double now) const;
    // The ball under a point of the widget, topmost first.
    std::optional<QString> ballAt(QPointF point) const;
    // Where a ball's centre is drawn now, in widget coordinates.
    std::optional<QPointF> ballCenter(const QString &id) const;
    // The square a ball fills now, in widget coordinates.
    std::optional<QRectF> ballRect(const QString &id) const;
    // What a click on the ball does; assistive technology presses it too.
    void select(const QString &id);

    void glass(QPainter &painter, QSizeF size) const;
    void balls(QPainter &painter, QSizeF size, double now);
    void lid(QPainter &painter, QSizeF size) const;
    // Keeps the clock running for at least the given seconds from now.
    void play(double seconds);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool moving() const;
    double now() const;
    double frameNow() const;
    void setHover(std::optional<QString> id);
    void finishPlay();

    QList<Dot> m_dots;
    std::optional<QString> m_dropping;
    int m_appearKey;
    bool m_live;
    std::function<void(const QString &)> m_onSelect;

    QHash<QString, double> m_dropStart;
    double m_appearStart = distantPast;
    bool m_animating = false;
    double m_playEnd = distantPast;

    std::optional<QString> m_hover;
    QHash<QString, double> m_hopStart;
    QHash<QString, double> m_faceStart;
    std::optional<QString> m_pressed;

    Clock m_clock;
    TimerSource *m_timers;
    std::unique_ptr<TimerSource> m_ownTimers;
    QTimer *m_frame;
    SphereSprites m_sprites;

    // The glass and the lid change only with the size, the pixel ratio, the
    // colours of the look and (the glow) the number of balls: each is drawn
    // once into a picture and blitted in every frame.
    struct Picture {
        QString key;
        QPixmap pixmap;
    };
    const QPixmap &picture(Picture &cache, const QString &key, QSizeF size, double devicePixelRatio,
                           const std::function<void(QPainter &)> &draw) const;
    void drawGlass(QPainter &painter, QSizeF size) const;
    void drawLid(QPainter &painter, QSizeF size) const;
    mutable Picture m_glass;
    mutable Picture m_lid;

    mutable QList<halvero::JarLayout::Ball> m_pile;
    mutable QStringList m_pileIds;
    mutable QSizeF m_pileSize;
};

} // namespace vellora
