/*
 * Paints a picture file as a rounded, cropped thumbnail, or a symbol while there is no image to
 * show. Every paint asks the shared cache; an undecoded picture leads to one request, and its
 * arrival to a repaint that looks again. Clicks go out through the callbacks.
 */
#include "Notes/ImageThumb.h"

#include "Writing/FileMenu.h"
#include "Writing/ImageCache.h"
#include "Support/Appearance.h"
#include "Support/CardSurface.h"
#include "Support/ContinuousCorners.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

namespace vellora {

namespace {
constexpr double radius = 8;
} // namespace

ImageThumb::ImageThumb(const QUrl &url, std::function<void()> onOpen, std::function<void()> onRemove,
                       QWidget *parent)
    : QWidget(parent), m_url(url), m_onOpen(std::move(onOpen)), m_onRemove(std::move(onRemove))
{
    setFixedSize(thumbWidth, thumbHeight);
    setCursor(Qt::PointingHandCursor);
    connect(&Appearance::shared(), &Appearance::changed, this, qOverload<>(&QWidget::update));
}

void ImageThumb::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame = QRectF(rect());
    const QPainterPath shape = continuousRoundedRect(frame, radius);
    painter.fillPath(shape, Theme::raised().color());
    // Looked up on every paint: a replaced file shows its new picture. One
    // not decoded yet is asked for and painted when it arrives.
    const ImageCache::Lookup found = ImageCache::find(m_url);
    // The flag stops repaints during a decode from asking again. It is set before the request, so
    // an answer arriving at once would still clear it.
    if (found.state == ImageCache::Lookup::State::undecoded && !m_waiting) {
        m_waiting = true;
        ImageCache::request(m_url, this, [this](const QImage &) {
            m_waiting = false;
            update();
        });
    }
    const QImage &image = found.image;
    if (!image.isNull()) {
        painter.save();
        // The clip rounds the picture's corners; restore() lifts it before the border is painted.
        painter.setClipPath(shape);
        // Covers the frame and lets the excess be clipped: a square picture becomes 112 × 112 and
        // loses 14 at the top and 14 at the bottom.
        const QSizeF filled = image.deviceIndependentSize().scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(frame.center() - QPointF(filled.width() / 2, filled.height() / 2), filled), image);
        painter.restore();
    } else {
        // Reached while the decode is pending and also when the lookup yields no image.
        const double side = 17;
        Symbols::paint(painter, QRectF(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                       QStringLiteral("photo"), Theme::text3().color());
    }
    Card::paintBorder(painter, frame, radius);
}

void ImageThumb::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the thumbnail cancels the click, as with a button.
    if (rect().contains(event->position().toPoint()) && event->button() == Qt::LeftButton && m_onOpen)
        m_onOpen();
}

void ImageThumb::contextMenuEvent(QContextMenuEvent *event)
{
    fileMenu(m_url, m_onRemove, this)->popup(event->globalPos());
}

} // namespace vellora
