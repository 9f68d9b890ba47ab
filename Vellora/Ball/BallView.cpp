/*
 * Draws the ball in two widgets: a small one with a set mood, and the live one that follows the
 * model, the eye tracker and the settings. Signals and setters store state and ask for a repaint;
 * the paint code then works out pose, colours and badge from that state. For the live ball, one
 * body transform serves both painting and the outline, so the drawn shape and the reported shape
 * agree. The sphere with its shadows is kept as a picture and redrawn when its colour, alert
 * state, appearance or pixel density changes, while face and badge are painted afresh over it.
 */
#include "BallView.h"

#include "Ball/EyeTracker.h"
#include "Support/Appearance.h"
#include "Support/Easing.h"
#include "Support/MonotonicClock.h"
#include "Support/SettingsStore.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "Support/TypingActivity.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QtMath>

#include <cmath>
#include <utility>

namespace vellora {

// An empty result means the mood has no badge. paint() then draws nothing unless the user is
// typing, and badgeShown() leaves the badge out of the outline.
std::optional<QString> BallBadge::symbol(BallMood mood)
{
    switch (mood) {
    case BallMood::idle:
        return std::nullopt;
    case BallMood::listening:
        return QStringLiteral("mic");
    case BallMood::thinking:
        return QStringLiteral("ellipsis");
    case BallMood::asking:
        return QStringLiteral("questionmark");
    case BallMood::happy:
        return QStringLiteral("checkmark");
    case BallMood::confused:
        return QStringLiteral("exclamationmark");
    case BallMood::alert:
        return QStringLiteral("bell");
    case BallMood::sleeping:
        return QStringLiteral("moon");
    }
    return std::nullopt;
}

void BallBadge::paint(QPainter &p, QPointF center) const
{
    // Typing wins over the mood's symbol. Past the early return, a badge that is not typing has a
    // name, which is what makes dereferencing it below valid.
    const auto name = symbol(mood);
    if (!typing && !name)
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double r = diameter / 2;
    // Shadow: black 18 %, blur 2, one point down.
    QRadialGradient shadow(center + QPointF(0, 1), r + 2);
    // The fade starts 2 points inside the disc's edge and ends 2 points outside. With r = 8 this
    // stop is 6 / 10 = 0.6; the gradient keeps the first stop's colour from the centre up to
    // there.
    shadow.setColorAt((r - 2) / (r + 2), QColor::fromRgbF(0, 0, 0, 0.18f));
    shadow.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(center + QPointF(0, 1), r + 2, r + 2);
    p.setBrush(Theme::face());
    p.drawEllipse(center, r, r);
    if (typing) {
        // Off when a TypingDots widget lies over the badge, otherwise the dots would be drawn
        // twice.
        if (drawsDots)
            TypingDots::paint(p, center, Theme::pupil(), TypingDots::now());
    } else {
        const double side = 10;
        Symbols::paint(p, QRectF(center.x() - side / 2, center.y() - side / 2, side, side), *name,
                       mood == BallMood::alert ? Theme::binding() : Theme::pupil());
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.12f), 0.5));
    // Inset by half the pen's width, so the hairline stays within the disc.
    p.drawEllipse(center, r - 0.25, r - 0.25);
    p.restore();
}

MiniBall::MiniBall(double size, BallMood mood, std::optional<FidgetExpression> expression, SettingsStore &settings,
                   QWidget *parent)
    : QWidget(parent), m_size(size), m_mood(mood), m_expression(expression), m_colour(settings.ballColor()),
      m_settings(settings)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Both animations run a plain 0 to 1 progress; the faces and colours they blend are held in
    // separate members. That lets a change be restarted without touching the animation's end
    // values.
    for (QVariantAnimation *change : {&m_faceChange, &m_colourChange}) {
        change->setDuration(changeMs);
        change->setEasingCurve(bubbleEasing());
        change->setStartValue(0.0);
        change->setEndValue(1.0);
    }
    connect(&m_faceChange, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_faceProgress = value.toDouble();
        update();
    });
    connect(&m_colourChange, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_colourProgress = value.toDouble();
        update();
    });
    connect(&settings, &SettingsStore::ballColorChanged, this, &MiniBall::colourChanged);
}

QSize MiniBall::sizeHint() const
{
    return QSize(int(std::ceil(m_size)), int(std::ceil(m_size))).grownBy(m_room);
}

// The far shadow reaches further than the near one on every side, so it alone sets the margins. At
// size 56 its blur is 12 and its offset 6: 12 at the sides, 12 - 6 = 6 above and 12 + 6 = 18
// below.
QMargins MiniBall::shadowReach() const
{
    const BallSphere::Shadow far = BallSphere{false, m_size, m_colour, 1}.farShadow();
    const int side = int(std::ceil(far.radius));
    return QMargins(side, std::max(0, int(std::ceil(far.radius - far.offset))), side,
                    int(std::ceil(far.radius + far.offset)));
}

// The room enlarges the size hint, so the layout has to be told; paintEvent() takes the same
// margins off again to find the ball's centre.
void MiniBall::setShadowRoom(QMargins room)
{
    m_room = room;
    updateGeometry();
    update();
}

void MiniBall::setExpression(std::optional<FidgetExpression> expression, bool animated)
{
    if (m_expression == expression)
        return;
    // A running fade is dropped, and the new one starts from the expression last asked for, at
    // full strength.
    m_faceChange.stop();
    m_previousExpression = m_expression;
    m_expression = expression;
    // Progress 1 means no fade, so without animation the new face shows at the next paint.
    m_faceProgress = 1;
    if (animated && !Motion::reduced()) {
        m_faceProgress = 0;
        m_faceChange.start();
    }
    update();
}

// Holds for one change: the next colourChanged() uses the request up, even if motion is reduced or
// the colour turns out the same.
void MiniBall::glideNextColourChange()
{
    m_glideNext = true;
}

BallColor MiniBall::shownColour() const
{
    return m_colourProgress >= 1 ? m_colour : m_colourFrom.mix(m_colour, m_colourProgress);
}

void MiniBall::colourChanged()
{
    // Read before m_colour and the progress are overwritten. A change that arrives in mid-glide
    // then carries on from the blend on screen instead of jumping back to an end colour.
    const BallColor from = shownColour();
    // The exchange stands first so that it runs even with reduced motion; behind the other test,
    // the request could linger and animate some later change.
    const bool glide = std::exchange(m_glideNext, false) && !Motion::reduced();
    m_colourChange.stop();
    m_colour = m_settings.ballColor();
    m_colourFrom = from;
    m_colourProgress = 1;
    if (glide && from != m_colour) {
        m_colourProgress = 0;
        m_colourChange.start();
    }
    update();
}

void MiniBall::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPointF center = QRectF(rect()).marginsRemoved(QMarginsF(m_room)).center();
    const BallColor color = shownColour();
    const bool alert = m_mood == BallMood::alert;
    BallSphere{alert, m_size, color, 1}.paint(p, center);
    FaceView face;
    face.mood = m_mood;
    face.gaze = {0.2, 0.1};
    face.size = m_size;
    face.ink = faceInk(color, alert);
    face.expression = m_expression;
    // Cross-fades the two faces over a sphere that stays opaque. At progress 0.25 the old face is
    // drawn at 0.75 and the new one at 0.25; the opacity set last still applies to the paint call
    // after this block.
    if (m_faceProgress < 1) {
        FaceView leaving = face;
        leaving.expression = m_previousExpression;
        p.setOpacity(1 - m_faceProgress);
        leaving.paint(p, center);
        p.setOpacity(m_faceProgress);
    }
    face.paint(p, center);
}

BallView::BallView(AssistantModel &model, EyeTracker &tracker, SettingsStore &settings, QWidget *parent)
    : QWidget(parent), m_model(model), m_tracker(tracker), m_settings(settings), m_nodFrames(new QTimer(this)),
      m_dots(new TypingDots(Theme::pupil(), this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(int(frameSide), int(frameSide));
    m_dots->hide();
    m_nodFrames->setInterval(1000 / 60);
    connect(m_nodFrames, &QTimer::timeout, this, [this] {
        // The start time is cleared before the update, so the last frame is painted with no nod
        // left in the body.
        if (!m_nodStart || monotonicNow() - *m_nodStart > nodLength) {
            m_nodStart.reset();
            m_nodFrames->stop();
        }
        update();
    });
    auto redraw = qOverload<>(&QWidget::update);
    connect(&model, &AssistantModel::moodChanged, this, redraw);
    // The mood decides whether typing shows at all.
    connect(&model, &AssistantModel::moodChanged, this, &BallView::placeDots);
    connect(&model, &AssistantModel::ballPressedChanged, this, redraw);
    connect(&model, &AssistantModel::ballHoveringChanged, this, redraw);
    connect(&tracker, &EyeTracker::gazeChanged, this, redraw);
    connect(&tracker, &EyeTracker::opennessChanged, this, redraw);
    connect(&tracker, &EyeTracker::fidgetChanged, this, redraw);
    connect(&tracker, &EyeTracker::expressionChanged, this, redraw);
    connect(&settings, &SettingsStore::ballColorChanged, this, redraw);
    // Time alone moves the body only during a fidget or the alert shake.
    connect(&tracker, &EyeTracker::tChanged, this, [this] {
        if (m_tracker.fidget() || m_model.mood() == BallMood::alert)
            update();
    });
}

void BallView::setVoiceLevel(double level)
{
    if (m_level == level)
        return;
    m_level = level;
    // The level is stored in any mood, but a repaint is asked for only while listening, when the
    // ring's radius depends on it.
    if (m_model.mood() == BallMood::listening)
        update();
}

void BallView::setTypingActive(bool typing)
{
    if (m_typingActive == typing)
        return;
    m_typingActive = typing;
    placeDots();
    update();
}

// Must run whenever typing() may change, that is on a change of mood or of the typing flag. The
// widget's 16 by 10 rectangle is centred on the badge and rounded to whole points.
void BallView::placeDots()
{
    const bool show = typing();
    if (show) {
        const QPointF badge = badgeCenter(QRectF(rect()).center());
        const QSize size(16, 10);
        m_dots->setGeometry(QRectF(badge - QPointF(size.width() / 2.0, size.height() / 2.0), size).toRect());
        m_dots->setColor(Theme::pupil());
    }
    m_dots->setVisible(show);
}

namespace {
constexpr double nodDown = 0.05;
constexpr double nodBack = 0.22;
} // namespace

// Depth in points: 0 at rest, up to 1.6 at the end of the way down, then back. At 0.025 the way
// down is half through its time; at 0.16 the way back is, since (0.16 - 0.05) / 0.22 = 0.5.
double BallView::nodDepth(double elapsed)
{
    if (elapsed <= 0 || elapsed >= nodDown + nodBack)
        return 0;
    if (elapsed < nodDown)
        return 1.6 * halvero::applyEase(halvero::Ease::out, elapsed / nodDown);
    return 1.6 * (1 - halvero::applyEase(halvero::Ease::spring, (elapsed - nodDown) / nodBack));
}

void BallView::nod()
{
    if (Motion::reduced())
        return;
    // A nod during a nod starts over, because the depth is worked out from this time alone.
    m_nodStart = monotonicNow();
    m_nodFrames->start();
}

// Alert, thinking and listening keep their own badge even while the user types.
bool BallView::typing() const
{
    const BallMood mood = m_model.mood();
    return m_typingActive && mood != BallMood::alert && mood != BallMood::thinking && mood != BallMood::listening;
}

// Degrees. The alert shakes for the first 0.5 of every 3 units of t, its swing shrinking from 9 to
// 0. At t = 6.1, f is 0.1, so the tilt is 0.8 * 9 * sin(3.8), about -4.4.
double BallView::moodTilt(BallMood mood, double t)
{
    switch (mood) {
    case BallMood::asking:
        return -8;
    case BallMood::confused:
        return 7;
    case BallMood::sleeping:
        return 5;
    case BallMood::alert: {
        const double f = std::fmod(t, 3.0);
        return f < 0.5 ? (1 - 2 * f) * 9 * std::sin(38 * f) : 0;
    }
    default:
        return 0;
    }
}

// For painting without the dots widget: the badge draws the dots itself.
void BallView::paintBall(QPainter &p, QPointF center) const
{
    paintBall(p, center, false);
}

// Maps a ball centred on the origin to its place around `center`. Each QTransform call acts before
// those already made, so the steps read from last to first: squash, rotation, offset, press, nod.
QTransform BallView::bodyTransform(QPointF center) const
{
    halvero::Pose pose;
    if (m_tracker.fidget() && !Motion::reduced())
        pose = BallFidgets::pose(*m_tracker.fidget(), m_tracker.now() - m_tracker.fidgetStart());
    const double tilt = moodTilt(m_model.mood(), m_tracker.t());
    const double v = m_nodStart ? nodDepth(monotonicNow() - *m_nodStart) : 0;

    QTransform body;
    // The typing nod presses the ball down and a little wider.
    body.translate(center.x(), center.y() + v + diameter / 2);
    // Scales about the ball's bottom, which itself sinks by v. At the full 1.6 the ball is 1.0096
    // times as wide and 0.9872 times as high.
    body.scale(1 + 0.006 * v, 1 - 0.008 * v);
    body.translate(-center.x(), -center.y() - diameter / 2);
    // Pressed look about the centre, then pose offset, rotation, and the
    // squash standing on the ball's bottom.
    body.translate(center.x(), center.y());
    if (m_model.ballPressed())
        body.scale(0.96, 0.96);
    body.translate(pose.dx * diameter, pose.dy * diameter);
    body.rotate(pose.rotation + tilt);
    body.translate(0, diameter / 2);
    body.scale(pose.scaleX(), pose.squash);
    body.translate(0, -diameter / 2);
    return body;
}

// The radius runs from 0.55 of the diameter at level 0 to 0.66 at level 1. Painting and outline()
// both take it from here, so they stay in step.
std::optional<double> BallView::listeningRing() const
{
    if (m_model.mood() != BallMood::listening)
        return std::nullopt;
    return diameter / 2 * (1.1 + 0.22 * m_level);
}

// Must match the early return in BallBadge::paint(), or the outline would include a badge that is
// not drawn.
bool BallView::badgeShown() const { return typing() || BallBadge::symbol(m_model.mood()); }

void BallView::paintBall(QPainter &p, QPointF center, bool dotsOnTop) const
{
    const BallMood mood = m_model.mood();
    const BallColor color = m_settings.ballColor();
    const bool typingNow = typing();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    // Drawn before the body transform is set, so the ring does not tilt, squash or nod with the
    // ball.
    if (const auto r = listeningRing()) {
        p.setPen(QPen(qColor(color.mix(BallColor::white(), 0.45), 0.6), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(center, *r, *r);
    }

    p.save();
    p.setOpacity(mood == BallMood::sleeping && !typingNow ? 0.82 : 1);
    // Combined with the painter's existing transform, so an offset or scale set by the caller is
    // kept. Sphere and face are then drawn around the origin.
    p.setWorldTransform(bodyTransform(center), true);
    paintSphere(p, mood == BallMood::alert, color);
    FaceView face;
    face.mood = mood;
    face.gaze = m_tracker.gaze();
    face.openness = m_tracker.openness();
    face.hovering = m_model.ballHovering();
    face.level = m_level;
    face.size = diameter;
    face.ink = faceInk(color, mood == BallMood::alert);
    face.expression = m_tracker.expression();
    face.typing = typingNow;
    face.paint(p, {0, 0});
    // Drops the body's transform and the sleeping opacity, so the badge stays upright, in place
    // and at full strength.
    p.restore();

    BallBadge{mood, typingNow, !dotsOnTop}.paint(p, badgeCenter(center));
    p.restore();
}

QPainterPath BallView::outline() const
{
    const QPointF center = QRectF(rect()).center();
    QPainterPath body;
    body.addEllipse(QPointF(0, 0), diameter / 2, diameter / 2);
    QPainterPath path = bodyTransform(center).map(body);
    // The badge may overlap the body; with the default odd-even rule the overlap would become a
    // hole.
    path.setFillRule(Qt::WindingFill);
    if (badgeShown())
        path.addEllipse(badgeCenter(center), BallBadge::diameter / 2, BallBadge::diameter / 2);
    if (const auto r = listeningRing()) {
        QPainterPath ring;
        ring.addEllipse(center, *r, *r);
        QPainterPathStroker stroke;
        // The same width as the ring's pen in paintBall(). Only the stroked band is added, not the
        // disc inside it.
        stroke.setWidth(1.5);
        path.addPath(stroke.createStroke(ring));
    }
    return path;
}

void BallView::paintSphere(QPainter &p, bool alert, const BallColor &color) const
{
    const BallSphere sphere{alert, diameter, color, 1};
    double reach = 0;
    for (const BallSphere::Shadow &shadow : {sphere.farShadow(), sphere.nearShadow()})
        reach = std::max(reach, shadow.radius + std::abs(shadow.offset));
    // Room for the widest shadow plus a clear edge. A ball of 56 has a far shadow reaching 12 + 6
    // = 18, so the side is 56 + 2 * 19 = 94.
    const double side = diameter + 2 * std::ceil(reach + 1);
    // The density of what is painted on, which differs from the widget's
    // when the view is rendered into a picture.
    const QPaintDevice *target = p.paintEngine() && p.paintEngine()->paintDevice() ? p.paintEngine()->paintDevice()
                                                                                   : p.device();
    const double scale = target ? target->devicePixelRatioF() : 1;
    // Everything the picture depends on belongs in this key, otherwise a stale sphere stays on
    // screen. The appearance is part of it because the alert colours come from Theme.
    const SphereKey key{color, alert, Appearance::isDark(), scale};
    if (key != m_sphereKey) {
        m_sphereKey = key;
        m_sphere = QImage(QSize(qCeil(side * scale), qCeil(side * scale)), QImage::Format_ARGB32_Premultiplied);
        // Set before the painter opens, so the sphere is drawn in points and fills the denser
        // pixels.
        m_sphere.setDevicePixelRatio(scale);
        // A new QImage starts with undefined pixels, and the sphere covers only part of it.
        m_sphere.fill(Qt::transparent);
        QPainter picture(&m_sphere);
        sphere.paint(picture, {side / 2, side / 2});
    }
    const QRectF area(-side / 2, -side / 2, side, side);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Unturned and unscaled, the picture can be copied in one go.
    if (p.worldTransform().type() <= QTransform::TxTranslate) {
        p.drawImage(area, m_sphere);
        p.restore();
        return;
    }
    // Squashed or turned (a fidget, a mood's tilt, the typing nod), the
    // picture is filled as a shape, and Qt hands the rows of a fill taller
    // than about a hundred device pixels to its own threads: for a picture
    // this small their wake-ups cost ten times the pixels, 30 times a second
    // through a fidget. Bands of fewer rows stay on this thread. The
    // picture's edges are clear, so its outline needs no antialiasing, which
    // would also multiply the rows.
    p.setRenderHint(QPainter::Antialiasing, false);
    const QTransform world = p.worldTransform();
    const QRect box = world.mapRect(area).toAlignedRect();
    const double deviceRows = p.deviceTransform().mapRect(area).height();
    // Counted in device rows, while the box is in the painter's units. With a limit of 96, 188
    // device rows give 2 bands; a box 95 high is then cut into bands of (95 + 1) / 2 = 48, rounded
    // up so that they cover it all.
    const int bands = std::max(1, int(std::ceil(deviceRows / maxBandRows)));
    const int band = (box.height() + bands - 1) / bands;
    for (int top = box.top(); top <= box.bottom(); top += band) {
        p.save();
        // The box is already mapped, so the clip is set without the transform; under a rotation it
        // would turn too and the bands would no longer be level rows. Intersecting keeps any clip
        // the caller set.
        p.setWorldTransform(QTransform());
        p.setClipRect(QRect(box.left(), top, box.width(), band), Qt::IntersectClip);
        p.setWorldTransform(world);
        p.drawImage(area, m_sphere);
        p.restore();
    }
    p.restore();
}

void BallView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The dots' colour follows the appearance like the rest of the ball.
    m_dots->setColor(Theme::pupil());
    // isHidden() tells whether the dots were hidden themselves, not whether they are on screen, so
    // the choice also holds while the view is not shown.
    paintBall(p, QRectF(rect()).center(), !m_dots->isHidden());
}

} // namespace vellora
