#include "BallHaloWindow.h"

#include "Ball/BallSphere.h"
#include "Ball/ScreenSpace.h"
#include "Platform/FloatingPanel.h"
#include "Support/Appearance.h"
#include "Support/SettingsStore.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTimer>
#include <QtMath>

#include <cmath>
#include <numbers>

namespace vellora {

namespace {

double fract(double x) { return x - std::floor(x); }

constexpr double tilt = 0.32;
constexpr double flattening = 0.34;

} // namespace

const QList<BallHaloView::Dust> &BallHaloView::dust()
{
    static const QList<Dust> table = [] {
        QList<Dust> list;
        for (int j = 0; j < 72; ++j) {
            const double c = 12.9898 * j;
            double h[7];
            for (int k = 1; k <= 6; ++k)
                h[k] = fract(std::sin(c + 78.233 * k) * 43758.5453);
            Dust d;
            d.r = 33 + 40 * std::pow(h[1], 1.4);
            d.a0 = 2 * std::numbers::pi * h[2];
            d.w = 0.34 * std::pow(33 / d.r, 1.5) * (h[3] > 0.12 ? 1 : -0.6);
            d.size = 0.45 + 0.95 * h[4];
            d.alpha = 0.18 + 0.5 * h[5];
            d.tint = h[6];
            list.append(d);
        }
        return list;
    }();
    return table;
}

BallHaloView::BallHaloView(AssistantModel &model, SettingsStore &settings, bool live, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_settings(settings)
    , m_live(live)
    , m_timer(new QTimer(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(int(side), int(side));
    m_timer->setInterval(restingFrameMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        frame();
        // At rest the dust moves two to four points a frame at three frames
        // a second: enough while nothing brightens it; hovering and its
        // fades get every frame.
        m_timer->setInterval(lively() ? liveFrameMs : restingFrameMs);
    });
    connect(&model, &AssistantModel::ballHoveringChanged, this, &BallHaloView::boostChanged);
    connect(&model, &AssistantModel::menuOpenChanged, this, &BallHaloView::boostChanged);
    connect(&model, &AssistantModel::moodChanged, this, qOverload<>(&QWidget::update));
    for (auto signal : {&SettingsStore::ballHaloChanged, &SettingsStore::visualEffectsChanged,
                        &SettingsStore::ballVisibleChanged, &SettingsStore::ballColorChanged})
        connect(&settings, signal, this, [this] {
            updateTimer();
            update();
        });
    connect(&Motion::shared(), &Motion::reducedChanged, this, [this] {
        updateTimer();
        update();
    });
}

double BallHaloView::now() const { return QDateTime::currentMSecsSinceEpoch() / 1000.0; }

// The dimming ends 0.6 s after the boost does; a little longer at the full
// rate paints the settled glow band whole before frames shrink to the dust.
bool BallHaloView::lively() const { return m_boost || now() - m_boostSince < 0.6 + 0.25; }

QRect BallHaloView::dustBounds()
{
    static const QRect bounds = [] {
        double reach = 0;
        double glow = 0;
        for (const Dust &d : dust()) {
            reach = std::max(reach, d.r);
            glow = std::max(glow, 2.6 * d.size * 1.1);
        }
        // The extremes of the tilted, flattened ring, plus the widest glow
        // and a pixel of antialiasing.
        const double halfWidth = reach * std::hypot(std::cos(tilt), flattening * std::sin(tilt)) + glow + 1;
        const double halfHeight = reach * std::hypot(std::sin(tilt), flattening * std::cos(tilt)) + glow + 1;
        return QRectF(side / 2 - halfWidth, side / 2 - halfHeight, 2 * halfWidth, 2 * halfHeight)
            .toAlignedRect()
            .intersected(QRect(0, 0, int(side), int(side)));
    }();
    return bounds;
}

void BallHaloView::frame()
{
    // While the brightness and the ball's opacity hold, the glow band and
    // the orbit line stand still: only the dust's band is painted again and
    // sent to the screen.
    if (lively() || visibility() != m_paintedVisibility)
        update();
    else
        update(dustBounds());
}

void BallHaloView::beat()
{
    if (!m_timer->isActive() || lively())
        return;
    // A beat a little early still counts: the face rests on the same period.
    if (now() - m_lastFrame >= restingFrameMs * 0.8 / 1000)
        frame();
    // Held off while beats keep coming; it takes over when they stop.
    m_timer->start(restingFrameMs + restingFrameMs / 2);
}

bool BallHaloView::paused() const
{
    return !(m_settings.ballHalo() && m_settings.visualEffects() && m_settings.ballVisible() && !Motion::reduced()
             && m_live);
}

void BallHaloView::boostChanged()
{
    const bool value = m_model.ballHovering() || m_model.menuOpen();
    if (value == m_boost)
        return;
    m_boost = value;
    m_boostSince = now();
    if (m_timer->isActive())
        m_timer->setInterval(liveFrameMs);
    update();
}

double BallHaloView::energy() const
{
    if (!m_live)
        return m_boost ? 1 : 0;
    const double e = now() - m_boostSince;
    return m_boost ? std::min(e / 0.35, 1.0) : std::max(1 - e / 0.6, 0.0);
}

void BallHaloView::updateTimer()
{
    if (isVisible() && !paused() && m_settings.ballHalo() && m_settings.visualEffects())
        m_timer->start();
    else
        m_timer->stop();
}

void BallHaloView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void BallHaloView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

void BallHaloView::paintEvent(QPaintEvent *)
{
    if (!m_settings.ballHalo() || !m_settings.visualEffects())
        return;
    QPainter p(this);
    m_paintedVisibility = visibility();
    p.setOpacity(std::clamp(m_paintedVisibility, 0.0, 1.0));
    if (p.opacity() <= 0)
        return;
    m_lastFrame = now();
    const double t = paused() ? 40 : std::fmod(m_lastFrame, 100000.0);
    draw(p, side, t, energy());
}

void BallHaloView::draw(QPainter &p, double size, double t, double energy) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF C(size / 2, size / 2);
    const BallMood mood = m_model.mood();
    static const BallColor alarm = *BallColor::fromHex(QStringLiteral("#DE4630"));
    static const BallColor spark = *BallColor::fromHex(QStringLiteral("#F4C98A"));
    const BallColor B = mood == BallMood::alert ? alarm : m_settings.ballColor();
    const double E = (energy * 0.45 + 0.75) * (mood == BallMood::sleeping ? 0.45 : 1);
    const BallColor pale = B.mix(BallColor::white(), 0.7);
    const BallColor deep = B.luminance() > 0.5 ? B.mix(BallColor::black(), 0.35) : B.mix(BallColor::white(), 0.12);
    const double baseOpacity = p.opacity();
    const double scale = p.device() ? p.device()->devicePixelRatioF() : 1;

    // The glow band and the orbit line change only with colour and
    // brightness: they are drawn once into an image and reused.
    const LayersKey key{B, qRound(E * 200), size, scale};
    if (key != m_layersKey) {
        m_layersKey = key;
        m_layers = QImage(QSize(qCeil(size * scale), qCeil(size * scale)), QImage::Format_ARGB32_Premultiplied);
        m_layers.setDevicePixelRatio(scale);
        m_layers.fill(Qt::transparent);
        QPainter layer(&m_layers);
        layer.setRenderHint(QPainter::Antialiasing);
        layer.setPen(Qt::NoPen);
        layer.translate(C);
        layer.rotate(-tilt * 180 / std::numbers::pi);
        layer.save();
        layer.scale(1, flattening * 1.5);
        QRadialGradient band(QPointF(0, 0), 78);
        band.setColorAt(0, qColor(pale, 0));
        band.setColorAt(0.3, qColor(pale, 0));
        band.setColorAt(0.5, qColor(B.mix(BallColor::white(), 0.35), std::min(E * 0.13, 1.0)));
        band.setColorAt(1, qColor(pale, 0));
        layer.setBrush(band);
        layer.drawEllipse(QRectF(-78, -78, 156, 156));
        layer.restore();
        layer.scale(1, flattening);
        layer.setBrush(Qt::NoBrush);
        layer.setPen(QPen(QColor::fromRgbF(1, 1, 1, float(std::min(E * 0.07, 1.0))), 0.6 / flattening * 0.5));
        layer.drawEllipse(QRectF(-46, -46, 92, 92));
    }
    p.drawImage(QRectF(0, 0, size, size), m_layers);

    const BallColor cool{0.93, 0.94, 1.0};
    const BallColor warm = B.mix(spark, 0.5).mix(BallColor::white(), 0.3);
    // Four tones, looked up once a frame rather than once a particle.
    const BallColor *tones[] = {&deep, &pale, &cool, &warm};
    // Shared copies: a later lookup may rehash the sprite table.
    const QImage glows[] = {glowSprite(deep), glowSprite(pale), glowSprite(cool), glowSprite(warm)};
    for (const Dust &d : dust()) {
        const double a = d.w * t + d.a0;
        const double X = d.r * std::cos(a);
        const double Y = flattening * d.r * std::sin(a);
        const double x = C.x() + X * std::cos(tilt) + Y * std::sin(tilt);
        const double y = C.y() - X * std::sin(tilt) + Y * std::cos(tilt);
        const bool behind = std::sin(a) < 0;
        if (behind && std::hypot(x - C.x(), y - C.y()) < 29)
            continue;
        const int tone = d.tint < 0.45 ? 0 : d.tint < 0.8 ? 1 : d.tint < 0.93 ? 2 : 3;
        const BallColor &colour = *tones[tone];
        const double alpha = std::min(
            d.alpha * (behind ? 0.55 : 1) * (0.75 + 0.25 * std::sin(3 * d.a0 + (2 * d.tint + 1.1) * t)) * E, 1.0);
        const double s = d.size * (behind ? 0.85 : 1.1);
        if (s > 1.1) {
            const double R = 2.6 * s;
            p.setOpacity(baseOpacity * alpha * 0.35);
            p.drawImage(QRectF(x - R, y - R, 2 * R, 2 * R), glows[tone]);
        }
        // A dot this small is a square of the disc's area: the same light,
        // without tessellating a curve.
        const double side = s * 0.886226925; // √π / 2
        p.setOpacity(baseOpacity * alpha);
        p.fillRect(QRectF(x - side / 2, y - side / 2, side, side), qColor(colour));
    }
    p.restore();
}

const QImage &BallHaloView::glowSprite(const BallColor &colour) const
{
    const QRgb key = qColor(colour).rgba();
    auto found = m_glowSprites.find(key);
    if (found != m_glowSprites.end())
        return *found;
    if (m_glowSprites.size() > 16)
        m_glowSprites.clear();
    // A soft disc fading from the colour to clear, scaled to each glow.
    QImage sprite(QSize(32, 32), QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    QPainter painter(&sprite);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(QPointF(16, 16), 16);
    glow.setColorAt(0, qColor(colour, 1));
    glow.setColorAt(1, qColor(colour, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(QRectF(0, 0, 32, 32));
    painter.end();
    return *m_glowSprites.insert(key, sprite);
}

BallHaloWindow::BallHaloWindow(AssistantModel &model, SettingsStore &settings, FloatingPanel &ball, QObject *parent)
    : QObject(parent)
    , m_panel(std::make_unique<FloatingPanel>(QSize(int(BallHaloView::side), int(BallHaloView::side)), false))
    , m_view(new BallHaloView(model, settings, true, m_panel.get()))
    , m_ball(&ball)
{
    m_panel->setIgnoresMouseEvents(true);
    // Dust and glow are nothing but blending: without a compositing manager
    // the halo is left out rather than drawn as a dark square over the ball.
    m_panel->setOpaqueOutline([] { return QPainterPath(); });
    QPointer<FloatingPanel> weakBall(&ball);
    m_view->visibility = [weakBall] { return weakBall ? weakBall->windowOpacity() : 1.0; };
}

BallHaloWindow::~BallHaloWindow() = default;

void BallHaloWindow::attach(FloatingPanel &ball)
{
    const QPointF centre = ScreenSpace::frame(ball).center();
    ScreenSpace::setOrigin(*m_panel, centre - QPointF(BallHaloView::side / 2, BallHaloView::side / 2));
    if (m_panel->parentPanel() != &ball)
        ball.addChildPanel(m_panel.get());
    // Above the ball, and under what is kept in front of it.
    m_panel->orderFront();
}

void BallHaloWindow::detach()
{
    if (FloatingPanel *parent = m_panel->parentPanel())
        parent->removeChildPanel(m_panel.get());
    m_panel->orderOut();
}

} // namespace vellora
