#include "Duo/Neon.h"

#include "Support/AccentStore.h"
#include "Support/Blur.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTimeZone>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora::Neon {

QColor accent(double alpha)
{
    return AccentStore::shared().color(alpha).color();
}

QColor cyanMix(double alpha)
{
    return AccentStore::shared().color(u"#2BB8E0"_s, 0.6, alpha).color();
}

QColor violetMix(double alpha)
{
    return AccentStore::shared().color(u"#C45CE0"_s, 0.55, alpha).color();
}

QColor accentTint()
{
    return accent(0.12);
}

void paintBackground(QPainter &painter, const QRectF &rect)
{
    painter.fillRect(rect, Theme::canvas().color());
    auto glow = [&](QPointF unit, double radius, const QColor &color) {
        const QPointF centre(rect.left() + unit.x() * rect.width(), rect.top() + unit.y() * rect.height());
        QRadialGradient gradient(centre, radius);
        gradient.setColorAt(0, color);
        QColor clear = color;
        clear.setAlpha(0);
        gradient.setColorAt(1, clear);
        painter.fillRect(rect, gradient);
    };
    glow({0.2, 0.12}, 360, accent(0.10));
    glow({0.85, 0.92}, 320, cyanMix(0.08));
}

QLinearGradient gradient(const QRectF &rect)
{
    QLinearGradient result(rect.left(), rect.center().y(), rect.right(), rect.center().y());
    result.setColorAt(0, cyanMix());
    result.setColorAt(0.5, accent());
    result.setColorAt(1, violetMix());
    return result;
}

QConicalGradient angular(const QPointF &centre)
{
    // Qt sweeps counter-clockwise on screen; the stops are mirrored so the
    // colours follow the clock like the rest of the writer's motion.
    QConicalGradient result(centre, 0);
    result.setColorAt(0, cyanMix());
    result.setColorAt(1.0 / 3, violetMix());
    result.setColorAt(2.0 / 3, accent());
    result.setColorAt(1, cyanMix());
    return result;
}

double referenceSeconds(const QDateTime &date)
{
    static const qint64 reference = QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    return double(date.toMSecsSinceEpoch() - reference) / 1000.0;
}

void paintSymbol(QPainter &painter, const QRectF &rect, const QString &name, const QBrush &brush)
{
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage mask(QSize(int(std::ceil(rect.width() * ratio)), int(std::ceil(rect.height() * ratio))),
                QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull())
        return;
    mask.setDevicePixelRatio(ratio);
    mask.fill(Qt::transparent);
    {
        QPainter inner(&mask);
        inner.setRenderHint(QPainter::Antialiasing);
        Symbols::paint(inner, QRectF(0, 0, rect.width(), rect.height()), name, Qt::black);
        inner.setCompositionMode(QPainter::CompositionMode_SourceIn);
        inner.translate(-rect.topLeft());
        inner.fillRect(rect, brush);
    }
    painter.drawImage(rect.topLeft(), mask);
}

void paintShadow(QPainter &painter, const QPainterPath &shape, const QColor &color, double radius,
                 const QPointF &offset)
{
    if (color.alpha() == 0 || shape.isEmpty())
        return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF bounds = shape.boundingRect();
    // The sprite depends on the outline's size, not its place: shapes are
    // drawn at the sprite's origin and moved into place when painted.
    double outline = 0;
    for (int i = 0; i < shape.elementCount(); ++i) {
        const QPainterPath::Element element = shape.elementAt(i);
        outline += (i + 1) * ((element.x - bounds.left()) * 31 + (element.y - bounds.top()));
    }
    const QString key = u"%1x%2:%3:%7:%4:%5:%6"_s.arg(bounds.width(), 0, 'f', 1)
                            .arg(bounds.height(), 0, 'f', 1)
                            .arg(shape.elementCount())
                            .arg(color.rgba(), 0, 16)
                            .arg(radius)
                            .arg(ratio)
                            .arg(outline, 0, 'f', 1);
    static QCache<QString, QImage> sprites(64);
    const double margin = std::ceil(radius * 2 + 1);
    QImage *sprite = sprites.object(key);
    if (!sprite) {
        auto *made = new QImage(QSize(int(std::ceil((bounds.width() + 2 * margin) * ratio)),
                                      int(std::ceil((bounds.height() + 2 * margin) * ratio))),
                                QImage::Format_ARGB32_Premultiplied);
        made->setDevicePixelRatio(ratio);
        made->fill(Qt::transparent);
        {
            QPainter inner(made);
            inner.setRenderHint(QPainter::Antialiasing);
            inner.translate(margin - bounds.left(), margin - bounds.top());
            inner.fillPath(shape, Qt::black);
        }
        blurAlpha(*made, int(std::round(radius * ratio)));
        {
            // Only the alpha was blurred: colour it afterwards so the
            // premultiplied channels stay consistent.
            QPainter tint(made);
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(QRectF(0, 0, made->width(), made->height()), color);
        }
        sprites.insert(key, made);
        sprite = made;
    }
    painter.drawImage(bounds.topLeft() - QPointF(margin, margin) + offset, *sprite);
}

} // namespace vellora::Neon
