#include "FrameBands.h"

#include "Support/Painting/PoolDraw.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>

namespace vellora {

bool paintInBands(QPainter &p, double pixelRatio, QRect rows, const std::function<void(QPainter &band)> &paint)
{
    QPaintEngine *engine = p.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || p.hasClipping() || p.opacity() != 1
        || p.compositionMode() != QPainter::CompositionMode_SourceOver || !engine->systemClip().isEmpty())
        return false;
    // A redirected painter (a widget's, into its backing store) may shift
    // and clip in ways not seen here.
    QPaintDevice *device = p.device();
    if (!device || device->devType() != QInternal::Image || engine->paintDevice() != device
        || p.deviceTransform() != QTransform::fromScale(pixelRatio, pixelRatio))
        return false;
    auto *image = static_cast<QImage *>(device);
    // A shared image would be copied on write, away from the painter's pixels.
    if (image->format() != QImage::Format_ARGB32_Premultiplied || !image->isDetached() || image->isNull())
        return false;
    rows = QRect(0, rows.top(), image->width(), rows.height()) & image->rect();
    if (rows.isEmpty())
        return true;
    uchar *const bits = image->bits();
    const qsizetype stride = image->bytesPerLine();
    // A band of under about a hundred rows costs more in setting up its
    // drawing than its share of the pixels saves.
    const int bands = std::clamp(rows.height() / 128, 1, 4);
    const QPainter::RenderHints hints = p.renderHints();
    drawPartsOnPool(bands, [&](int band) {
        const int top = rows.top() + rows.height() * band / bands;
        const int bottom = rows.top() + rows.height() * (band + 1) / bands;
        QImage part(bits + top * stride, image->width(), bottom - top, stride, QImage::Format_ARGB32_Premultiplied);
        QPainter q(&part);
        q.setRenderHints(hints);
        q.setTransform(QTransform(pixelRatio, 0, 0, pixelRatio, 0, -top));
        paint(q);
    });
    return true;
}

} // namespace vellora
