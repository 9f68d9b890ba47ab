#include "Duo/Voiceprint.h"

#include "Duo/Neon.h"
#include "Support/Painting/Blur.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

Voiceprint::Voiceprint(int bars, double height, QWidget *parent)
    : QWidget(parent)
    , m_bars(std::max(0, bars))
    , m_height(height)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

void Voiceprint::setLevels(const QList<float> &levels)
{
    m_levels = levels;
    moved();
}

void Voiceprint::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    moved();
}

void Voiceprint::setTime(double t)
{
    m_t = t;
    if (m_active)
        moved();
}

void Voiceprint::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    moved();
}

QList<double> Voiceprint::heights(const QList<float> &levels, bool active, int bars, double height, double t)
{
    QList<double> result;
    result.reserve(std::max(0, bars));
    const int n = int(levels.size());
    const int half = bars / 2;
    // Reduce the large time before the sines: their arguments would lose
    // precision in a float, and the steps keep every bar on one phase.
    const double a = std::fmod(3.2 * t, 2 * M_PI);
    const double b = std::fmod(9.0 * t, 2 * M_PI);
    for (int i = 0; i < bars; ++i) {
        const int d = std::abs(i - half);
        const int k = std::max(0, n - 1 - d / 2);
        const double base = n == 0 ? 0 : double(levels[k]) * 0.95;
        const double wobble = active ? 0.12 + 0.1 * std::sin(0.45 * i + a) + 0.06 * std::sin(1.7 * i + b) : 0.06;
        const double envelope = std::sin(M_PI * (i + 1) / (bars + 1));
        result.append(std::max(3.0, (base + wobble) * height * envelope));
    }
    return result;
}

void Voiceprint::setBackdrop(Neon::Backdrop backdrop)
{
    m_backdrop = std::move(backdrop);
    setAttribute(Qt::WA_OpaquePaintEvent, bool(m_backdrop));
    update();
}

QSize Voiceprint::sizeHint() const
{
    return QSize(int(std::ceil(stripWidth(m_bars))) + 16, int(std::ceil(m_height)));
}

void Voiceprint::moved()
{
    m_moved = true;
    update();
}

void Voiceprint::prepareFrame()
{
    if (m_moved && m_bars > 0 && isVisible())
        m_frame.prepare(*this, rect(), [this](QPainter &painter) { paintBars(painter); }, m_backdrop);
}

void Voiceprint::paintEvent(QPaintEvent *event)
{
    m_moved = false;
    if (m_bars == 0)
        return;
    m_frame.paint(*this, event->region(), [this](QPainter &painter) { paintBars(painter); }, m_backdrop);
}

void Voiceprint::paintBars(QPainter &painter)
{
    const QList<double> bars = heights(m_levels, m_active, m_bars, m_height, m_t);
    const double left = (width() - stripWidth(m_bars)) / 2;
    const double mid = height() / 2.0;
    const double ratio = Neon::ratioOf(painter);
    const QColor cyan = Neon::cyanMix();
    const QColor accent = Neon::accent();
    const QColor violet = Neon::violetMix();
    const QColor glow = Neon::accent(0.35);
    const QString colours = u"%1:%2:%3:%4:%5@%6"_s.arg(cyan.rgba(), 0, 16)
                                .arg(accent.rgba(), 0, 16)
                                .arg(violet.rgba(), 0, 16)
                                .arg(glow.rgba(), 0, 16)
                                .arg(m_height)
                                .arg(ratio);
    if (colours != m_spritesKey) {
        m_spritesKey = colours;
        m_sprites.clear();
    }
    // A bar depends only on its height, kept to whole device pixels: each
    // height is drawn once and then copied, which keeps a frame of 56 bars
    // to plain image copies.
    const double margin = 14;
    auto sprites = [&](int pixels) -> const Sprites & {
        auto found = m_sprites.constFind(pixels);
        if (found != m_sprites.constEnd())
            return *found;
        const double h = pixels / ratio;
        QImage shadow(QSize(int(std::ceil((3 + 2 * margin) * ratio)), int(std::ceil((h + 2 * margin) * ratio))),
                      QImage::Format_ARGB32_Premultiplied);
        shadow.setDevicePixelRatio(ratio);
        shadow.fill(Qt::transparent);
        {
            // One blurred capsule, stretched to the bar, instead of a blur per height.
            QPainter p(&shadow);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath unit;
            unit.addRoundedRect(QRectF(0, 0, 3, m_height), 1.5, 1.5);
            p.translate(margin, margin);
            p.scale(1, h / m_height);
            Neon::paintShadow(p, unit, glow, 6);
        }
        // The blur fades out well inside the margin, and more so the
        // shorter the bar: the clear rows and columns are cut off, as the
        // glows overlap several deep and each clear pixel would be blended.
        // One clear pixel stays round what is lit.
        const QRect visible = visibleBounds(shadow);
        const QRect lit = visible.isEmpty() ? QRect(0, 0, 1, 1) : visible.adjusted(-1, -1, 1, 1) & shadow.rect();
        shadow = shadow.copy(lit);
        shadow.setDevicePixelRatio(ratio);
        const QPointF litOffset = QPointF(lit.topLeft()) / ratio;
        QImage bar(QSize(int(std::ceil(3 * ratio)), pixels), QImage::Format_ARGB32_Premultiplied);
        bar.setDevicePixelRatio(ratio);
        bar.fill(Qt::transparent);
        {
            QPainter p(&bar);
            p.setRenderHint(QPainter::Antialiasing);
            // The gradient spans the strip's full height, centred on the bar.
            QLinearGradient fill(0, h / 2 + m_height / 2, 0, h / 2 - m_height / 2);
            fill.setColorAt(0, cyan);
            fill.setColorAt(0.5, accent);
            fill.setColorAt(1, violet);
            QPainterPath capsule;
            capsule.addRoundedRect(QRectF(0, 0, 3, h), 1.5, 1.5);
            p.fillPath(capsule, fill);
        }
        if (m_sprites.size() > 256)
            m_sprites.clear();
        return *m_sprites.insert(pixels, {bar, shadow, litOffset});
    };
    QList<int> pixels;
    pixels.reserve(m_bars);
    for (double h : bars)
        pixels.append(int(std::max(1.0, std::round(h * ratio))));
    painter.setOpacity(m_opacity);
    for (int i = 0; i < m_bars; ++i) {
        const double h = pixels[i] / ratio;
        const Sprites &made = sprites(pixels[i]);
        // The glow's corner lands where the whole square's corner rounds to
        // in pixels; where that lay at half a pixel above the top, rounding
        // the cut glow's corner would go the other way.
        const QPointF corner(qRound((left + 6.0 * i - margin) * ratio) / ratio,
                             qRound((mid - h / 2 - margin) * ratio) / ratio);
        painter.drawImage(corner + made.glowOffset, made.glow);
    }
    for (int i = 0; i < m_bars; ++i) {
        const double envelope = std::sin(M_PI * (i + 1) / (m_bars + 1));
        const double h = pixels[i] / ratio;
        painter.setOpacity(m_opacity * (0.45 + 0.55 * envelope));
        painter.drawImage(QPointF(left + 6.0 * i, mid - h / 2), sprites(pixels[i]).bar);
    }
}

} // namespace vellora
