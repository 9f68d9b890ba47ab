/*
 * Shows playback progress as a filled track and turns left-button presses and drags into seek
 * requests. The pointer never changes the bar itself: it only calls `m_onSeek`, and the fill moves
 * when `setProgress` is called with a new value.
 */
#include "Writing/Scrubber.h"

#include "Support/AccentStore.h"
#include "Support/Appearance.h"
#include "Support/ContinuousCorners.h"
#include "Support/Theme.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace vellora {

Scrubber::Scrubber(std::function<void(double)> onSeek, QWidget *parent) : QWidget(parent), m_onSeek(std::move(onSeek))
{
    setFixedHeight(int(barHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("播放进度"));
    setAccessibleDescription(valueText(0));
    setCursor(Qt::PointingHandCursor);
    // Colours are looked up during painting, so a repaint is enough to follow an appearance
    // change.
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void Scrubber::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    setAccessibleDescription(valueText(progress));
    update();
}

// Not clamped: x = -20 in a bar of 200 gives -0.1. The minimum width of 1 prevents division by
// zero.
double Scrubber::fraction(double x, double width)
{
    return x / std::max(width, 1.0);
}

// Truncates, so 0.429 reads as 42%; infinite or NaN progress reads as 0%.
QString Scrubber::valueText(double progress)
{
    const double percent = progress * 100;
    return QString::number(std::isfinite(percent) ? qint64(percent) : 0) + u'%';
}

QSize Scrubber::sizeHint() const
{
    return QSize(120, int(barHeight));
}

void Scrubber::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, (height() - trackHeight) / 2, width(), trackHeight);
    painter.fillPath(continuousRoundedRect(track, trackHeight / 2), Theme::raised().color());
    // Progress outside 0 to 1 is kept within the track.
    const double filled = std::clamp(width() * m_progress, 0.0, double(width()));
    if (filled > 0) {
        const QRectF fill(track.left(), track.top(), filled, trackHeight);
        painter.fillPath(continuousRoundedRect(fill, trackHeight / 2), AccentStore::shared().color(1).color());
    }
}

void Scrubber::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    if (m_onSeek)
        m_onSeek(fraction(event->position().x(), width()));
}

void Scrubber::mouseMoveEvent(QMouseEvent *event)
{
    // A move event has no button of its own, so the held buttons are tested.
    if (!(event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(event);
    if (m_onSeek)
        m_onSeek(fraction(event->position().x(), width()));
}

} // namespace vellora
