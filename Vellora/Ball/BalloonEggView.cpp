#include "BalloonEggView.h"

#include "Ball/BalloonBall.h"
#include "Ball/ConfettiView.h"
#include "Ball/KissView.h"
#include "Ball/PoopView.h"
#include "Ball/ZombieView.h"
#include "Support/Painting/PoolDraw.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace vellora {

BalloonEggView::BalloonEggView(BalloonEggModel &model, double base, std::function<double()> clock, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_base(base)
    , m_clock(std::move(clock))
    , m_frames(new QTimer(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_frames->setTimerType(Qt::PreciseTimer);
    connect(m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(&m_model, &BalloonEggModel::puffChanged, this, [this] { m_puffAt = m_clock(); });
    auto stale = [this] { m_effectStale = true; };
    connect(&m_model, &BalloonEggModel::phaseChanged, this, stale);
    connect(&m_model, &BalloonEggModel::effectChanged, this, stale);
    connect(&m_model, &BalloonEggModel::piecesChanged, this, stale);
    connect(&m_model, &BalloonEggModel::zombiesChanged, this, stale);
}

BalloonEggView::~BalloonEggView() = default;

double BalloonEggView::puffScale(double since)
{
    if (since < 0 || since >= 0.37)
        return 1;
    if (since < 0.07) {
        const double u = since / 0.07;
        return 1 + 0.07 * u * u * (3 - 2 * u);
    }
    // A spring of 0.5 s with bounce 0.3: damping ratio 0.7.
    const double tau = since - 0.07;
    const double omega = 2 * M_PI / 0.5;
    const double zeta = 0.7;
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    return 1 + 0.07 * std::exp(-zeta * omega * tau)
        * (std::cos(damped * tau) + zeta * omega / damped * std::sin(damped * tau));
}

std::unique_ptr<BurstEffect> BalloonEggView::makeEffect(const BalloonEggModel &model, QSizeF size, double pixelRatio)
{
    switch (model.effect()) {
    case BalloonEgg::Effect::confetti:
        return std::make_unique<ConfettiView>(model, size, pixelRatio);
    case BalloonEgg::Effect::poop:
        return std::make_unique<PoopView>(model, size, pixelRatio);
    case BalloonEgg::Effect::kiss:
        return std::make_unique<KissView>(model, size, pixelRatio);
    case BalloonEgg::Effect::zombie:
        return std::make_unique<ZombieView>(model, size, pixelRatio);
    }
    return nullptr;
}

void BalloonEggView::paintEvent(QPaintEvent *)
{
    const double ratio = std::max(1.0, devicePixelRatioF());
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_frame.size() != pixels) {
        m_frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_frame.setDevicePixelRatio(ratio);
    }
    renderFrame(m_frame, m_clock());
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), m_frame);
}

namespace {

// Clears the frame except where the balloon's opaque body will surely cover
// it: a grown balloon covers most of the screen, and clearing all of it first
// was a whole extra pass over the frame's memory. The pixels kept lie a few
// pixels inside the outline, beyond its antialiased edge and its rim.
void clearAround(QImage &frame, QPointF center, double rx, double ry)
{
    const int width = frame.width();
    const double margin = 4;
    rx -= margin;
    ry -= margin;
    for (int row = 0; row < frame.height(); ++row) {
        auto *line = reinterpret_cast<quint32 *>(frame.scanLine(row));
        const double v = (row + 0.5 - center.y()) / ry;
        if (rx <= 0 || ry <= 0 || v <= -1 || v >= 1) {
            std::fill(line, line + width, 0u);
            continue;
        }
        const double half = rx * std::sqrt(1 - v * v);
        const int first = std::clamp(int(std::ceil(center.x() - half - 0.5)), 0, width);
        const int last = std::clamp(int(std::floor(center.x() + half - 0.5)), first - 1, width - 1);
        std::fill(line, line + first, 0u);
        std::fill(line + last + 1, line + width, 0u);
    }
}

} // namespace

namespace {

// Runs draw(top, bottom) over `count` bands of the rows, each on a thread of
// Qt's pool, and waits for all; the first band is drawn by the thread that
// hands out the others. A band that finds no free thread is drawn here.
void drawInBands(int count, int height, const std::function<void(int, int)> &draw)
{
    const auto bounds = [count, height](int band) { return int(qint64(height) * band / count); };
    drawOnPool([&] {
        QSemaphore done;
        int started = 0;
        for (int band = 1; band < count; ++band) {
            const int top = bounds(band);
            const int bottom = bounds(band + 1);
            if (QThreadPool::globalInstance()->tryStart([&draw, &done, top, bottom] {
                    draw(top, bottom);
                    done.release();
                }))
                ++started;
            else
                draw(top, bottom);
        }
        draw(0, bounds(1));
        done.acquire(started);
    });
}

} // namespace

void BalloonEggView::renderFrame(QImage &frame, double now)
{
    const BalloonEggModel::Phase phase = m_model.phase();
    // Made here, before any band is drawn: the bands only read the effect.
    BurstEffect *effect = phase == BalloonEggModel::Phase::burst ? currentEffect() : nullptr;
    const bool direct = frame.format() == QImage::Format_ARGB32_Premultiplied && !frame.isNull();
    if (!direct || (phase != BalloonEggModel::Phase::inflating && !effect)) {
        drawOnPool([this, &frame, now] {
            frame.fill(Qt::transparent);
            QPainter painter(&frame);
            paintFrame(painter, now);
        });
        return;
    }
    // A frame is a few screen-sized layers of pixel work: bands of it are
    // drawn on several of Qt's pool threads at once (and, being on the pool,
    // Qt fills each in place instead of handing it on). Each band draws the
    // whole picture over its rows only, so the bands meet without seams.
    const bool banded = phase == BalloonEggModel::Phase::inflating || effect->drawsInBands();
    const int count = banded ? std::clamp(QThreadPool::globalInstance()->maxThreadCount(), 1, 4) : 1;
    uchar *const bits = frame.bits();
    const qsizetype stride = frame.bytesPerLine();
    const int width = frame.width();
    const double ratio = frame.devicePixelRatio();
    drawInBands(count, frame.height(), [&](int top, int bottom) {
        QImage rows(bits + top * stride, width, bottom - top, stride, QImage::Format_ARGB32_Premultiplied);
        rows.setDevicePixelRatio(ratio);
        if (effect) {
            QPainter painter(&rows);
            painter.translate(0, -top / ratio);
            // The effect's flash lays the frame's first layer.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            effect->paint(painter, now - m_model.burstAt());
            return;
        }
        const BalloonPose pose = balloonPose(now);
        clearAround(rows, pose.center * ratio - QPointF(0, top), pose.sx * pose.diameter / 2 * ratio,
                    pose.sy * pose.diameter / 2 * ratio);
        QPainter painter(&rows);
        painter.translate(0, -top / ratio);
        paintBalloon(painter, now);
    });
}

void BalloonEggView::paintFrame(QPainter &painter, double now)
{
    switch (m_model.phase()) {
    case BalloonEggModel::Phase::idle:
        return;
    case BalloonEggModel::Phase::inflating:
        paintBalloon(painter, now);
        return;
    case BalloonEggModel::Phase::burst:
        if (BurstEffect *effect = currentEffect())
            effect->paint(painter, now - m_model.burstAt());
        return;
    }
}

BurstEffect *BalloonEggView::currentEffect()
{
    if (m_effectStale || !m_effect) {
        m_effect = makeEffect(m_model, size(), devicePixelRatioF());
        m_effectStale = false;
    }
    return m_effect.get();
}

BalloonEggView::BalloonPose BalloonEggView::balloonPose(double t) const
{
    const QSizeF overlay = size();
    const double d = m_model.balloonDiameter(overlay, m_base);
    const double amplitude = BalloonEgg::shake(m_model.progress()) * d;
    // Four incommensurate frequencies make an irregular tremble.
    const QPointF c = m_model.balloonCenter(overlay)
        + QPointF(amplitude * (std::sin(47 * t) + 0.6 * std::sin(83 * t)),
                  amplitude * (std::cos(53 * t) + 0.6 * std::sin(71 * t)));
    const double v = puffScale(t - m_puffAt);
    return {c, 1 + 0.6 * (v - 1), v, d};
}

void BalloonEggView::paintBalloon(QPainter &painter, double t)
{
    const double p = m_model.progress();
    const BalloonPose pose = balloonPose(t);
    painter.save();
    painter.translate(pose.center);
    painter.scale(pose.sx, pose.sy);
    BalloonBall{m_model.color, BalloonEgg::mood(p), BalloonEgg::redden(p), pose.diameter, t}.paint(painter, QPointF());
    painter.restore();
}

void BalloonEggView::mousePressEvent(QMouseEvent *event)
{
    if (m_model.phase() != BalloonEggModel::Phase::inflating || !accepts(event->position())) {
        event->ignore();
        return;
    }
    if (!m_holdingBalloon) {
        m_holdingBalloon = true;
        if (m_model.onHold)
            m_model.onHold(true);
    }
}

void BalloonEggView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_holdingBalloon) {
        event->ignore();
        return;
    }
    m_holdingBalloon = false;
    if (m_model.onHold)
        m_model.onHold(false);
}

void BalloonEggView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const QScreen *screen = this->screen();
    const double rate = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60;
    m_frames->start(std::max(1, int(std::lround(1000 / rate))));
}

void BalloonEggView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_frames->stop();
    m_frame = QImage();
}

} // namespace vellora
