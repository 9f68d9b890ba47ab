/*
 * Draws a glass jar of idea balls and turns pointer events into hover, tooltips and selection.
 * Setters record start times and call play(), which runs a repaint timer; each paint then works
 * out positions, scales and faces from those times and the current clock, so no per-frame state is
 * stored. A jar that is not live, or runs under reduced motion, paints at a far-future time and so
 * shows the settled picture. Hit testing uses the same placements as painting. Layout, glass and
 * lid are cached and rebuilt when their inputs change.
 */
#include "Inspirations/InspirationJar.h"

#include "Inspirations/JarAccessible.h"
#include "Inspirations/JarShape.h"
#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/Easing.h"
#include "Support/MonotonicClock.h"
#include "Support/Theme.h"
#include "Support/TimerSource.h"

#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

QColor white(double alpha)
{
    return QColor::fromRgbF(1, 1, 1, float(alpha));
}

// The radius is half the shorter side, so the short ends become fully round whichever way the
// rectangle lies.
QPainterPath capsule(const QRectF &rect)
{
    return continuousRoundedRect(rect, std::min(rect.width(), rect.height()) / 2);
}

} // namespace

// Four parabolas joined end to end: a fall to 1, then three ever smaller rebounds that return to
// 1. Each later branch shifts t to the middle of its own arc and adds that arc's lowest value. For
// t = 0.5 the second branch gives t = -0.0455 and a result of 0.7656.
double InspirationJar::easeOutBounce(double t)
{
    constexpr double k = 7.5625;
    constexpr double d = 2.75;
    if (t < 1 / d)
        return k * t * t;
    if (t < 2 / d) {
        t -= 1.5 / d;
        return k * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return k * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return k * t * t + 0.984375;
}

// Grows from 0 past full size and back to 1: e = 0.5 gives about 1.09. Negative e, a ball whose
// turn has not come, is clamped to 0 and yields scale 0. From e = 1 on the result is exactly 1,
// which balls() relies on when it compares the scale with 1.
double InspirationJar::popScale(double e)
{
    if (e >= 1)
        return 1;
    const double x = std::max(e, 0.0) - 1;
    return 1 + 2.70158 * x * x * x + 1.70158 * x * x;
}

// Travels from q to p0 as u goes from 0 to 1. Sideways motion slows smoothly while the vertical
// part bounces, so the ball is nearly above its place before the last rebounds. At u = 0.5 it has
// covered 87.5% of the way across and about 77% of the way down.
QPointF InspirationJar::dropPoint(QPointF q, QPointF p0, double u)
{
    const double across = 1 - std::pow(1 - u, 3);
    return {q.x() + (p0.x() - q.x()) * across, q.y() + (p0.y() - q.y()) * easeOutBounce(u)};
}

// Rises linearly with the number of ideas and stops at 30: 0 gives 0.15, 15 gives 0.30, 30 or more
// gives 0.45.
double InspirationJar::glowOpacity(int count)
{
    return 0.15 + 0.3 * std::min(double(count) / 30, 1.0);
}

// No play starts here: the dropping id and appear key are only stored as the values the setters
// compare against, so passing the same ones again later does nothing.
InspirationJar::InspirationJar(QList<Dot> dots, std::optional<QString> dropping, int appearKey, bool live,
                               QWidget *parent)
    : QWidget(parent), m_dots(std::move(dots)), m_dropping(std::move(dropping)), m_appearKey(appearKey), m_live(live),
      m_clock(monotonicNow), m_ownTimers(std::make_unique<QtTimerSource>()), m_frame(new QTimer(this))
{
    m_timers = m_ownTimers.get();
    // About 60 repaints a second while a play runs; the timer itself is started by play().
    m_frame->setInterval(16);
    connect(m_frame, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // Without tracking, move events would arrive only while a button is held, and hovering would
    // not work.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(accessibleLabel());
    JarAccessible::install();
    // A repaint is enough after an appearance change, because the glass cache key contains the
    // theme colours and misses by itself.
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

InspirationJar::~InspirationJar() = default;

// The timer source is borrowed and has to stay alive while the jar may call play(). Clock and
// timers should advance together: finishPlay() compares the clock with the planned end, and a
// callback that comes early by that clock leaves the frame timer running.
void InspirationJar::setClock(Clock clock, TimerSource *timers)
{
    m_clock = std::move(clock);
    m_timers = timers;
}

QString InspirationJar::accessibleLabel() const
{
    return u"灵感瓶，"_s + QString::number(m_dots.size()) + u" 个灵感"_s;
}

// New dots simply appear at their places; a fall is requested separately through setDropping().
// The accessible name contains the count, so it is renewed here.
void InspirationJar::setDots(QList<Dot> dots)
{
    if (dots == m_dots)
        return;
    m_dots = std::move(dots);
    setAccessibleName(accessibleLabel());
    update();
}

// Starts the fall of one ball. Clearing the id does not cut a fall short, since placements() reads
// only the recorded start time.
void InspirationJar::setDropping(std::optional<QString> id)
{
    if (id == m_dropping)
        return;
    m_dropping = std::move(id);
    if (!m_dropping)
        return;
    m_dropStart.insert(*m_dropping, now());
    play(dropClock);
    update();
}

// The key's value has no meaning beyond being different from the last one; a change makes the
// balls pop in again.
void InspirationJar::setAppearKey(int key)
{
    if (key == m_appearKey)
        return;
    m_appearKey = key;
    m_appearStart = now();
    // Balls start one popStagger apart, so the clock must run longer the more there are; otherwise
    // the last ones would jump to full size.
    play(0.6 + popStagger * m_dots.size());
    update();
}

void InspirationJar::setLive(bool live)
{
    if (live == m_live)
        return;
    m_live = live;
    // Callbacks already scheduled may still come; they find nothing to do but stop the timer
    // again. The repaint below shows the settled jar.
    if (!m_live) {
        m_frame->stop();
        m_animating = false;
    }
    update();
}

bool InspirationJar::moving() const
{
    return m_live && !Motion::reduced();
}

double InspirationJar::now() const
{
    return m_clock();
}

// A far-future time puts drops and pops past their end, so painting and hit testing need no
// separate path for a still jar.
double InspirationJar::frameNow() const
{
    return moving() ? now() : distantFuture;
}

// Eased progress of a ball's turn between its plain and hovered face. A ball that has never turned
// counts as finished, so the caller draws a single face.
double InspirationJar::faceProgress(const QString &id, double now) const
{
    const auto start = m_faceStart.constFind(id);
    if (start == m_faceStart.cend())
        return 1;
    const double t = (now - *start) / faceSeconds;
    if (t >= 1)
        return 1;
    static const QEasingCurve curve = bubbleEasing();
    return curve.valueForProgress(std::max(t, 0.0));
}

bool InspirationJar::frameTimerActive() const
{
    return m_frame->isActive();
}

// Keeps repaints coming for at least the given time. Overlapping plays share one frame timer and
// the latest end wins: 2 s started at 0 and 0.3 s started at 1 leave the end at 2, so the callback
// at 1.3 is ignored and the one at 2 stops the timer.
void InspirationJar::play(double seconds)
{
    // Still jars and users who asked for less motion never start the clock.
    if (!moving())
        return;
    m_playEnd = std::max(m_playEnd, now() + seconds);
    m_animating = true;
    if (!m_frame->isActive())
        m_frame->start();
    // The timer source can outlive the widget, so the callback must check that the jar still
    // exists.
    QPointer<InspirationJar> self(this);
    m_timers->schedule(seconds, [self] {
        if (self)
            self->finishPlay();
    });
}

void InspirationJar::finishPlay()
{
    // An earlier play's end: a later one keeps the clock going.
    if (now() + 1e-9 < m_playEnd)
        return;
    // The last timer tick may have come just before the end, so one more repaint is needed to show
    // the final state.
    m_animating = false;
    m_frame->stop();
    update();
}

// The largest rectangle of the jar's proportions that fits the widget, centred. Painting happens
// relative to its top left corner, while mouse positions and the results of ballCenter() and
// ballRect() are in widget coordinates.
QRectF InspirationJar::jarFrame() const
{
    const double w = std::min(double(width()), height() * ratio);
    const double h = w / ratio;
    return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

int InspirationJar::heightForWidth(int width) const
{
    return int(std::lround(width / ratio));
}

QSize InspirationJar::sizeHint() const
{
    return QSize(230, heightForWidth(230));
}

// Lays out the balls again only when the ids, their order or the size change; a new title alone
// keeps the pile. The reference points into the cache, so a later call with other ids or another
// size changes what it shows.
const QList<halvero::JarLayout::Ball> &InspirationJar::pile(QSizeF size) const
{
    QStringList ids;
    ids.reserve(m_dots.size());
    for (const Dot &dot : m_dots)
        ids.append(dot.id);
    if (ids != m_pileIds || size != m_pileSize) {
        const double w = size.width();
        const double h = size.height();
        // The first two extents must match the inner rectangle in placements(). The last two sizes
        // scale with the jar's width and are 40 and 15 at a width of 220.
        m_pile = halvero::JarLayout::pile(ids, 0.82 * w, 0.665 * h, 40 * w / 220, 15 * w / 220);
        m_pileIds = ids;
        m_pileSize = size;
    }
    return m_pile;
}

// Gives centre and scale for each ball at the given time, in jar coordinates. Entry i belongs to
// m_dots[i] and to entry i of the layout, which callers depend on when they index all three
// together.
QList<InspirationJar::Placed> InspirationJar::placements(QSizeF size, double now) const
{
    const QList<halvero::JarLayout::Ball> &layout = pile(size);
    const double w = size.width();
    const double h = size.height();
    const QRectF inner(0.09 * w, 0.30 * h, 0.82 * w, 0.665 * h);
    const QPointF mouth(0.5 * w, 0.06 * h);
    QList<Placed> placed;
    const qsizetype n = std::min(layout.size(), m_dots.size());
    placed.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const halvero::JarLayout::Ball &ball = layout[i];
        // The layout measures height upwards from the floor of the jar, whereas the painter's y
        // grows downwards.
        const QPointF rest(inner.left() + ball.x, inner.bottom() - ball.y);
        const auto drop = m_dropStart.constFind(m_dots[i].id);
        if (drop != m_dropStart.cend()) {
            const double u = (now - *drop) / dropSeconds;
            // A falling ball is at full size and skips the pop. Once u reaches 1 it is handled
            // like the others, at its resting place.
            if (u < 1) {
                placed.append({dropPoint(mouth, rest, std::max(u, 0.0)), 1});
                continue;
            }
        }
        // Ball i starts i staggers after the jar appears; before that e is negative and popScale()
        // hides it.
        const double e = (now - m_appearStart - popStagger * double(i)) / popSeconds;
        placed.append({rest, popScale(e)});
    }
    return placed;
}

// Searches backwards because later balls are painted over earlier ones, so the topmost hit wins.
// The circle follows drops and pops but not the hop, so a hopping ball keeps its hit area where it
// was. A ball at scale 0 cannot be hit.
std::optional<QString> InspirationJar::ballAt(QPointF point) const
{
    const QRectF frame = jarFrame();
    const QList<halvero::JarLayout::Ball> &layout = pile(frame.size());
    const QList<Placed> placed = placements(frame.size(), frameNow());
    const QPointF local = point - frame.topLeft();
    for (qsizetype i = placed.size() - 1; i >= 0; --i) {
        const double radius = layout[i].diameter / 2 * placed[i].scale;
        const QPointF d = local - placed[i].center;
        if (radius > 0 && d.x() * d.x() + d.y() * d.y() <= radius * radius)
            return m_dots[i].id;
    }
    return std::nullopt;
}

std::optional<QPointF> InspirationJar::ballCenter(const QString &id) const
{
    const QRectF frame = jarFrame();
    const QList<Placed> placed = placements(frame.size(), frameNow());
    for (qsizetype i = 0; i < placed.size(); ++i)
        if (m_dots[i].id == id)
            return placed[i].center + frame.topLeft();
    return std::nullopt;
}

// The bounding square of the ball as currently scaled, in widget coordinates; an unknown id gives
// nullopt.
std::optional<QRectF> InspirationJar::ballRect(const QString &id) const
{
    const QRectF frame = jarFrame();
    const QList<halvero::JarLayout::Ball> &layout = pile(frame.size());
    const QList<Placed> placed = placements(frame.size(), frameNow());
    for (qsizetype i = 0; i < placed.size(); ++i)
        if (m_dots[i].id == id) {
            const double d = layout[i].diameter * placed[i].scale;
            return QRectF(placed[i].center + frame.topLeft() - QPointF(d / 2, d / 2), QSizeF(d, d));
        }
    return std::nullopt;
}

void InspirationJar::select(const QString &id)
{
    if (m_onSelect)
        m_onSelect(id);
}

namespace {

// Room around a picture for the outline's stroke and the lid's shadow, which
// reach past the frame.
constexpr double pictureMargin = 2;

// A cached picture stays sharp only if the painter merely shifts it. Under scaling or rotation the
// callers draw the shapes directly instead of resampling the picture.
bool blitsExactly(const QPainter &painter)
{
    return painter.device() && painter.transform().type() <= QTransform::TxTranslate;
}

// The density of what is painted on, which differs from the widget's when
// the jar is rendered into a picture.
double targetRatio(const QPainter &painter)
{
    const QPaintDevice *target = painter.paintEngine() && painter.paintEngine()->paintDevice()
        ? painter.paintEngine()->paintDevice()
        : painter.device();
    return target ? target->devicePixelRatioF() : 1.0;
}

} // namespace

// Each cache holds one picture, so the key must name everything the drawing depends on, or a stale
// picture is shown. The pixmap is padded on all sides and the origin moved inwards: a 100 by 80
// jar at density 2 gives 208 by 168 pixels. Callers blit at minus the margin to undo the shift.
const QPixmap &InspirationJar::picture(Picture &cache, const QString &key, QSizeF size, double devicePixelRatio,
                                       const std::function<void(QPainter &)> &draw) const
{
    if (cache.key == key && !cache.pixmap.isNull())
        return cache.pixmap;
    const QSizeF padded = size + QSizeF(2 * pictureMargin, 2 * pictureMargin);
    QPixmap pixmap((padded * devicePixelRatio).toSize());
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is handed to the cache.
        QPainter painter(&pixmap);
        painter.translate(pictureMargin, pictureMargin);
        draw(painter);
    }
    cache = {key, pixmap};
    return cache.pixmap;
}

void InspirationJar::glass(QPainter &painter, QSizeF size) const
{
    if (!blitsExactly(painter)) {
        drawGlass(painter, size);
        return;
    }
    const double dpr = targetRatio(painter);
    // Contains the size, density, glow and the three themed colours used by drawGlass(); a new
    // variable input there must be added here too. Since the glow stops growing at 30 ideas,
    // further ones do not cause a redraw.
    const QString key = QStringLiteral("%1x%2@%3 %4 %5 %6 %7")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(dpr)
                            .arg(glowOpacity(int(m_dots.size())))
                            .arg(AccentStore::shared().color(0.12).color().name(QColor::HexArgb),
                                 Theme::text().withAlpha(0.14).color().name(QColor::HexArgb),
                                 Theme::surface().withAlpha(0.7).color().name(QColor::HexArgb));
    painter.drawPixmap(QPointF(-pictureMargin, -pictureMargin),
                       picture(m_glass, key, size, dpr, [&](QPainter &p) { drawGlass(p, size); }));
}

void InspirationJar::lid(QPainter &painter, QSizeF size) const
{
    if (!blitsExactly(painter)) {
        drawLid(painter, size);
        return;
    }
    const double dpr = targetRatio(painter);
    // The lid's colours are fixed, so size and density are enough.
    const QString key = QStringLiteral("%1x%2@%3").arg(size.width()).arg(size.height()).arg(dpr);
    painter.drawPixmap(QPointF(-pictureMargin, -pictureMargin),
                       picture(m_lid, key, size, dpr, [&](QPainter &p) { drawLid(p, size); }));
}

void InspirationJar::drawGlass(QPainter &painter, QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    const QRectF frame(QPointF(0, 0), size);
    const QPainterPath outline = JarShape::path(frame);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    QLinearGradient body(0, 0, 0, h);
    body.setColorAt(0, white(0.55));
    body.setColorAt(1, AccentStore::shared().color(0.12).color());
    painter.fillPath(outline, body);

    painter.save();
    // The glow is clipped to the jar, and the restore afterwards drops the clip again before the
    // outline is stroked; with it, the outer half of that stroke would be cut off.
    painter.setClipPath(outline);
    const double glow = glowOpacity(int(m_dots.size()));
    painter.translate(0.5 * w, 0.9 * h);
    // Flattens the round gradient into a wide ellipse near the floor.
    painter.scale(1, 0.55);
    QRadialGradient warm(QPointF(0, 0), 0.5 * w);
    QColor amber(0xFF, 0xD9, 0x8A);
    amber.setAlphaF(float(glow));
    warm.setColorAt(0, amber);
    // Fading to the same amber at zero alpha keeps the hue constant towards the edge.
    amber.setAlphaF(0);
    warm.setColorAt(1, amber);
    painter.setBrush(warm);
    painter.drawEllipse(QPointF(0, 0), 0.5 * w, 0.5 * w);
    painter.restore();

    painter.strokePath(outline, QPen(Theme::text().withAlpha(0.14).color(), 1.5));

    const QRectF shine(0.11 * w - 0.025 * w, 0.55 * h - 0.2 * h, 0.05 * w, 0.4 * h);
    QLinearGradient highlight(shine.topLeft(), shine.bottomLeft());
    highlight.setColorAt(0, white(0.75));
    highlight.setColorAt(1, white(0.05));
    painter.fillPath(capsule(shine), highlight);

    const QRectF rim(0.25 * w, 0.085 * h - 0.0225 * h, 0.5 * w, 0.045 * h);
    const QPainterPath rimPath = capsule(rim);
    painter.fillPath(rimPath, Theme::surface().withAlpha(0.7).color());
    painter.strokePath(rimPath, QPen(Theme::text().withAlpha(0.14).color(), 1.5));
    painter.restore();
}

// Paints the balls in list order, each with its sprite. Resting balls take a quick path that
// copies pixels; balls that pop, hop or fall at full size between places differ only in how the
// transform and clip are set up.
void InspirationJar::balls(QPainter &painter, QSizeF size, double now)
{
    const QList<halvero::JarLayout::Ball> &layout = pile(size);
    const QList<Placed> placed = placements(size, now);
    const double dpr = targetRatio(painter);
    const QRectF frame(QPointF(0, 0), size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The path is set once, and the loop then only switches clipping on and off.
    painter.setClipPath(JarShape::path(frame));
    const QTransform toDevice = painter.deviceTransform();
    // Rounding to device pixels makes sense only without rotation or shear; a plain scale, as on
    // high-density screens, is fine.
    const bool snaps = toDevice.type() <= QTransform::TxScale;
    const QTransform fromDevice = toDevice.inverted();
    const bool hops = moving();
    for (qsizetype i = 0; i < placed.size(); ++i) {
        const Placed &at = placed[i];
        if (at.scale <= 0.001)
            continue;
        const JarBall ball{m_dots[i], layout[i]};
        const double d = ball.ball.diameter;
        const bool hover = m_hover == ball.dot.id;
        JarBall::HopState hop;
        if (hops) {
            const auto start = m_hopStart.constFind(ball.dot.id);
            if (start != m_hopStart.cend())
                hop = JarBall::hop(now - *start);
        }
        const bool hopping = hop != JarBall::HopState{};
        const double m = SphereSprites::margin(d);
        const double reach = m * at.scale;
        // Most balls lie well inside the glass; only those near its edge,
        // falling through the mouth or in mid-hop pay for the clip.
        painter.setClipping(
            hopping
            || !JarShape::encloses(frame, QRectF(at.center - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach))));
        // Copies: a second look may grow the sprite cache under a reference.
        const QPixmap sprite = m_sprites.ball(ball, hover, dpr);
        // While the face turns, the new face is laid over the old one; the
        // spheres under them are the same picture.
        const double turned = hops ? faceProgress(ball.dot.id, now) : 1;
        const std::optional<QPixmap> former = turned < 1 ? std::optional(m_sprites.ball(ball, !hover, dpr))
                                                         : std::nullopt;
        if (!hopping && at.scale == 1 && snaps) {
            // A ball at rest lands on whole device pixels: a plain copy of
            // its picture, without resampling.
            const QPointF device = toDevice.map(at.center - QPointF(m, m));
            // Rounds in device space and maps back: at density 2 without an offset, 12.3 becomes
            // 24.6, then 25, then 12.5.
            const QPointF corner = fromDevice.map(QPointF(std::round(device.x()), std::round(device.y())));
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            if (former) {
                painter.drawPixmap(corner, *former);
                painter.setOpacity(turned);
            }
            painter.drawPixmap(corner, sprite);
            // This path has no save and restore around it, so opacity and smoothing must be put
            // back by hand or the next ball would inherit them.
            painter.setOpacity(1);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            continue;
        }
        painter.save();
        painter.translate(at.center + QPointF(0, hop.y * d));
        if (hopping) {
            // Moves the pivot to the bottom of the ball, so that stretching and squashing leave
            // its lowest point in place.
            painter.translate(0, d / 2);
            painter.scale(hop.stretchX, hop.stretchY);
            painter.translate(0, -d / 2);
        }
        painter.scale(at.scale, at.scale);
        if (former) {
            painter.drawPixmap(QPointF(-m, -m), *former);
            painter.setOpacity(turned);
        }
        painter.drawPixmap(QPointF(-m, -m), sprite);
        painter.restore();
    }
    painter.restore();
}

// The cap spans from 0.0025 to 0.0775 of the height and so covers the mouth point at 0.06 where
// falling balls start.
void InspirationJar::drawLid(QPainter &painter, QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    const QRectF cap(0.3 * w, 0.04 * h - 0.0375 * h, 0.4 * w, 0.075 * h);
    const QPainterPath shape = continuousRoundedRect(cap, 0.04 * w);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape.translated(0, 1), QColor::fromRgbF(0, 0, 0, 0.10f));
    QLinearGradient wood(cap.topLeft(), cap.bottomLeft());
    wood.setColorAt(0, QColor(0xE3, 0xC2, 0x9C));
    wood.setColorAt(1, QColor(0xC4, 0x9A, 0x6C));
    painter.fillPath(shape, wood);
    const double gap = 0.012 * h;
    // Centres the pair of one-unit grooves with their gap. At a height of 250 the gap is 3, so
    // they begin 2.5 above and 1.5 below the cap's middle.
    const double top = cap.center().y() - (2 + gap) / 2;
    const QColor groove = QColor::fromRgbF(0, 0, 0, 0.07f);
    for (int k = 0; k < 2; ++k)
        painter.fillRect(QRectF(cap.left() + 0.03 * w, top + k * (1 + gap), cap.width() - 0.06 * w, 1), groove);
    painter.restore();
}

// The order matters: balls lie over the glass, and the lid comes last to hide those just entering
// the mouth.
void InspirationJar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF frame = jarFrame();
    painter.translate(frame.topLeft());
    glass(painter, frame.size());
    balls(painter, frame.size(), frameNow());
    lid(painter, frame.size());
}

// Start times are recorded while m_hover still names the ball being left, so the assignment must
// come after the loop. Only the ball entered hops. A still jar switches face and cursor at once.
void InspirationJar::setHover(std::optional<QString> id)
{
    if (id == m_hover)
        return;
    if (moving()) {
        // Both the ball left and the ball entered turn their faces.
        for (const std::optional<QString> &turning : {m_hover, id})
            if (turning)
                m_faceStart.insert(*turning, now());
        play(faceSeconds);
    }
    m_hover = id;
    if (m_hover && moving()) {
        m_hopStart.insert(*m_hover, now());
        play(JarBall::hopSeconds);
    }
    setCursor(m_hover ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void InspirationJar::mouseMoveEvent(QMouseEvent *event)
{
    setHover(ballAt(event->position()));
    QWidget::mouseMoveEvent(event);
}

void InspirationJar::leaveEvent(QEvent *event)
{
    setHover(std::nullopt);
    QWidget::leaveEvent(event);
}

// Remembers the ball by id rather than index, so a change of dots before the release cannot select
// a different one.
void InspirationJar::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton ? ballAt(event->position()) : std::nullopt;
    event->accept();
}

// A click counts only if the left button is released over the ball it was pressed on; dragging
// away cancels it. The stored id is cleared first whichever button was released, and the callback
// receives the local copy.
void InspirationJar::mouseReleaseEvent(QMouseEvent *event)
{
    const std::optional<QString> pressed = std::exchange(m_pressed, std::nullopt);
    if (pressed && event->button() == Qt::LeftButton && ballAt(event->position()) == pressed)
        select(*pressed);
    event->accept();
}

// The jar is a single widget, so the tooltip has to be looked up per ball; between balls an open
// one is hidden.
bool InspirationJar::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (const std::optional<QString> id = ballAt(help->pos())) {
            for (const Dot &dot : std::as_const(m_dots))
                if (dot.id == *id && !dot.title.isEmpty())
                    QToolTip::showText(help->globalPos(), dot.title, this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace vellora
