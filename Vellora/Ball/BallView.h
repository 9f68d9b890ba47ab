#pragma once

#include "Assistant/AssistantModel.h"
#include "Ball/BallSphere.h"
#include "Ball/FaceView.h"

#include <QImage>
#include <QTimer>
#include <QVariantAnimation>
#include <QMargins>
#include <QPainterPath>
#include <QTransform>
#include <QWidget>

#include <optional>

namespace vellora {

class EyeTracker;
class SettingsStore;
class TypingDots;

// The small mood badge at the ball's lower right.
struct BallBadge {
    BallMood mood = BallMood::idle;
    bool typing = false;
    // Whether the disc carries the typing dots itself, frozen at this
    // instant; the live ball lays hopping dots over it instead.
    bool drawsDots = true;

    // The symbol name for the mood; none for idle.
    static std::optional<QString> symbol(BallMood mood);
    // Draws nothing for an idle mood without typing.
    void paint(QPainter &painter, QPointF center) const;
    static constexpr double diameter = 20;
};

// A still ball with a face for cards and empty lists.
class MiniBall : public QWidget {
    Q_OBJECT
public:
    MiniBall(double size, BallMood mood, std::optional<FidgetExpression> expression, SettingsStore &settings,
             QWidget *parent = nullptr);
    QSize sizeHint() const override;
    // How far the ball's drop shadow reaches past the disc on each side.
    QMargins shadowReach() const;
    // Room beside the ball inside the widget, where the shadow can show;
    // without it the widget is the ball's square and cuts the shadow off.
    void setShadowRoom(QMargins room);
    std::optional<FidgetExpression> expression() const { return m_expression; }
    // Animated, the old face fades out as the new one fades in over
    // `changeMs`; with reduced motion the face switches at once.
    void setExpression(std::optional<FidgetExpression> expression, bool animated = false);
    // The next change of the ball colour glides from the colour shown now
    // over `changeMs` (at once with reduced motion); later changes switch.
    void glideNextColourChange();
    static constexpr int changeMs = 300;

    // What is painted now: how far the face change has come (1 when none
    // runs) and the colour of the sphere.
    double faceProgress() const { return m_faceProgress; }
    BallColor shownColour() const;
    QVariantAnimation &faceChange() { return m_faceChange; }
    QVariantAnimation &colourChange() { return m_colourChange; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void colourChanged();

    double m_size;
    QMargins m_room;
    BallMood m_mood;
    std::optional<FidgetExpression> m_expression;
    std::optional<FidgetExpression> m_previousExpression;
    double m_faceProgress = 1;
    QVariantAnimation m_faceChange;
    BallColor m_colour;
    BallColor m_colourFrom;
    double m_colourProgress = 1;
    bool m_glideNext = false;
    QVariantAnimation m_colourChange;
    SettingsStore &m_settings;
};

// The live ball in the ball panel: sphere, face, listening ring, mood tilts,
// pressed look, fidget body and badge. It redraws only when what it shows
// changes; while a fidget plays or the ball alerts, on every tracker tick.
class BallView : public QWidget {
    Q_OBJECT
public:
    BallView(AssistantModel &model, EyeTracker &tracker, SettingsStore &settings, QWidget *parent = nullptr);

    static constexpr double diameter = 56;
    static constexpr double frameSide = 104;

    // The voice input's level 0…1, shown while listening.
    void setVoiceLevel(double level);
    // The user types in one of the application's text views.
    void setTypingActive(bool typing);
    bool typing() const;
    // A keystroke: the ball nods once (not with reduced motion).
    void nod();
    // How far the nod has pushed the ball down, in points, at `elapsed` seconds.
    static double nodDepth(double elapsed);
    static constexpr double nodLength = 0.27;

    // The body tilt of the mood at tracker time t, in degrees.
    static double moodTilt(BallMood mood, double t);
    // Draws the whole ball centred on the point.
    void paintBall(QPainter &painter, QPointF center) const;
    // What the ball covers in this view as it is now drawn: the body in its
    // pose, the badge and the listening ring, without the soft shadows.
    QPainterPath outline() const;
    // The hopping dots over the badge, shown while typing() holds.
    const TypingDots &typingDots() const { return *m_dots; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintBall(QPainter &painter, QPointF center, bool dotsOnTop) const;
    // The body's pose about its centre: the nod, the press, the fidget, the
    // mood's tilt and the squash.
    QTransform bodyTransform(QPointF center) const;
    // The listening ring's radius, while it is shown.
    std::optional<double> listeningRing() const;
    bool badgeShown() const;
    static QPointF badgeCenter(QPointF center) { return center + QPointF(0.36 * diameter, 0.34 * diameter); }
    void placeDots();

    AssistantModel &m_model;
    EyeTracker &m_tracker;
    SettingsStore &m_settings;
    double m_level = 0;
    bool m_typingActive = false;
    std::optional<double> m_nodStart;
    QTimer *m_nodFrames;
    TypingDots *m_dots;
    // The shaded sphere with its shadows changes only with colour, alert and
    // pixel density; between those, frames that move the face or the body
    // reuse one picture of it.
    void paintSphere(QPainter &painter, bool alert, const BallColor &color) const;
    // The tallest band a turned sphere is filled in, in device pixels.
    static constexpr double maxBandRows = 40;
    struct SphereKey {
        BallColor colour;
        bool alert = false;
        bool dark = false;
        double scale = 0;
        bool operator==(const SphereKey &) const = default;
    };
    mutable QImage m_sphere;
    mutable std::optional<SphereKey> m_sphereKey;
};

} // namespace vellora
