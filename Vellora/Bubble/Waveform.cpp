/*
 * Draws loudness values as bars that glide from one set to the next. setLevels stores a start and
 * a target list and restarts a short animation, and paintEvent blends the two by m_progress.
 */
#include "Bubble/Waveform.h"

#include "Support/AccentStore.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vellora {

Waveform::Waveform(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_animation.setDuration(70);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toDouble();
        update();
    });
}

// Levels outside the range are clamped; 0.5 gives 9 points.
double Waveform::barHeight(double level)
{
    return std::clamp(level, 0.0, 1.0) * 14 + 2;
}

void Waveform::setLevels(const QList<float> &levels)
{
    // The bars glide from where they are now to the new levels.
    QList<float> current = m_to;
    // Freezes the bars where they are drawn now: a bar going from 0.2 to 0.6 at half progress
    // becomes 0.4, the start of the next glide.
    for (qsizetype i = 0; i < current.size() && i < m_from.size(); ++i)
        current[i] = float(m_from[i] + (m_to[i] - m_from[i]) * m_progress);
    const bool resized = levels.size() != m_to.size();
    // With a different number of bars the old ones have no counterpart, so the new levels appear
    // at once.
    m_from = resized ? levels : current;
    m_to = levels;
    if (resized)
        updateGeometry();
    m_animation.stop();
    m_progress = 0;
    m_animation.start();
}

QSize Waveform::sizeHint() const
{
    const qsizetype n = m_to.size();
    // There is one gap fewer than bars: 5 bars need 10 + 8 = 18 points. No bars must give 0, not a
    // negative width.
    const double width = n == 0 ? 0 : n * barWidth + (n - 1) * gap;
    return QSize(int(std::ceil(width)), int(meterHeight));
}

void Waveform::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AccentStore::shared().color().color());
    for (qsizetype i = 0; i < m_to.size(); ++i) {
        const double from = i < m_from.size() ? m_from[i] : m_to[i];
        const double h = barHeight(from + (m_to[i] - from) * m_progress);
        const QRectF bar(i * (barWidth + gap), (height() - h) / 2, barWidth, h);
        painter.drawRoundedRect(bar, barWidth / 2, barWidth / 2);
    }
}

} // namespace vellora
