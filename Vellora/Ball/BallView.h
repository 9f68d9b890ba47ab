#pragma once

#include "Assistant/AssistantModel.h"
#include "Ball/BallSphere.h"
#include "Ball/FaceView.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace vellora {

class EyeTracker;
class SettingsStore;

// The small mood badge at the ball's lower right.
struct BallBadge {
    BallMood mood = BallMood::idle;
    bool typing = false;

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
    std::optional<FidgetExpression> expression() const { return m_expression; }
    void setExpression(std::optional<FidgetExpression> expression);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_size;
    BallMood m_mood;
    std::optional<FidgetExpression> m_expression;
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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AssistantModel &m_model;
    EyeTracker &m_tracker;
    SettingsStore &m_settings;
    double m_level = 0;
    bool m_typingActive = false;
    std::optional<double> m_nodStart;
    QTimer *m_nodFrames;
    // The shaded sphere with its shadows changes only with colour, alert and
    // pixel density; between those, frames that move the face or the body
    // reuse one picture of it.
    void paintSphere(QPainter &painter, bool alert, const BallColor &color) const;
    mutable QImage m_sphere;
    mutable QString m_sphereKey;
};

} // namespace vellora
