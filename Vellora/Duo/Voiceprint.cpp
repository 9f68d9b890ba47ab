#include "Duo/Voiceprint.h"

#include "Duo/Neon.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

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
    update();
}

void Voiceprint::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    update();
}

void Voiceprint::setTime(double t)
{
    m_t = t;
    if (m_active)
        update();
}

void Voiceprint::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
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

QSize Voiceprint::sizeHint() const
{
    return QSize(int(std::ceil(stripWidth(m_bars))) + 16, int(std::ceil(m_height)));
}

void Voiceprint::paintEvent(QPaintEvent *)
{
    if (m_bars == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<double> bars = heights(m_levels, m_active, m_bars, m_height, m_t);
    const double left = (width() - stripWidth(m_bars)) / 2;
    const double mid = height() / 2.0;
    QLinearGradient fill(0, mid + m_height / 2, 0, mid - m_height / 2);
    fill.setColorAt(0, Neon::cyanMix());
    fill.setColorAt(0.5, Neon::accent());
    fill.setColorAt(1, Neon::violetMix());
    painter.setOpacity(m_opacity);
    QList<QPainterPath> shapes;
    QPainterPath unit;
    unit.addRoundedRect(QRectF(0, 0, 3, m_height), 1.5, 1.5);
    for (int i = 0; i < m_bars; ++i) {
        const double h = bars[i];
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(left + 6.0 * i, mid - h / 2, 3, h), 1.5, 1.5);
        shapes.append(capsule);
        // One blurred capsule, stretched to each bar, instead of a blur per frame.
        painter.save();
        painter.translate(left + 6.0 * i, mid - h / 2);
        painter.scale(1, h / m_height);
        Neon::paintShadow(painter, unit, Neon::accent(0.35), 6);
        painter.restore();
    }
    for (int i = 0; i < m_bars; ++i) {
        const double envelope = std::sin(M_PI * (i + 1) / (m_bars + 1));
        painter.setOpacity(m_opacity * (0.45 + 0.55 * envelope));
        painter.fillPath(shapes[i], fill);
    }
}

} // namespace vellora
