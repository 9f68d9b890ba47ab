/*
 * Draws small dots and glows from sprites shared between equal ones. make() rounds place and
 * radius to fine steps so that nearly equal glints meet under one key, and renders a sprite only
 * when none is kept; draw() then places the sprites on whole device pixels. Opacity stays outside
 * the sprite, so a fading glint needs no new picture. Both calls must be given the same ratio.
 */
#include "Universe/GlintSprites.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

// The whole part and the phase of a coordinate in steps of 1/phases pixel,
// rounded to the nearest step; the phase is never negative.
void split(double device, int phases, qint64 &whole, int &phase)
{
    const auto steps = qint64(std::floor(device * phases + 0.5));
    // Integer division rounds toward zero, so negative steps are rounded down by hand: -0.3 in
    // four phases is step -1, giving whole -1 and phase 3.
    whole = steps >= 0 ? steps / phases : -((-steps + phases - 1) / phases);
    phase = int(steps - whole * phases);
}

} // namespace

GlintSprites::Glint GlintSprites::make(Shape shape, const QColor &colour, double radius, QPointF at, double ratio,
                                       double opacity)
{
    qint64 wholeX = 0;
    qint64 wholeY = 0;
    int phaseX = 0;
    int phaseY = 0;
    const int phases = shape == Shape::dot ? dotPhases : glowPhases;
    split(at.x() * ratio, phases, wholeX, phaseX);
    split(at.y() * ratio, phases, wholeY, phaseY);
    // Counted in 64ths of a pixel and held to 16 bits, the room the key has for it.
    const int radius64 = std::clamp(int(std::lround(radius * ratio * 64)), 1, 0xFFFF);
    // Room for the radius, the antialiased edge and the phase.
    const int reach = (radius64 + 63) / 64 + 1;
    // The colour's alpha is left out because sprites are painted solid. Each phase has four bits,
    // so there can be at most 16 phases.
    const quint64 key = (quint64(shape == Shape::dot) << 60) | (quint64(colour.rgb() & 0xFFFFFF) << 32)
        | (quint64(radius64) << 8) | quint64(phaseX << 4) | quint64(phaseY);
    Glint glint;
    glint.at = QPoint(int(wholeX) - reach, int(wholeY) - reach);
    glint.opacity = opacity;
    glint.sprite = m_sprites.find(key, [&]() -> AgedPictures::Picture {
        // A radius of 1.5 pixels has a reach of 3 and a sprite 7 pixels wide.
        QImage sprite(2 * reach + 1, 2 * reach + 1, QImage::Format_ARGB32_Premultiplied);
        if (sprite.isNull())
            return {};
        sprite.fill(Qt::transparent);
        {
            QPainter painter(&sprite);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            const QPointF centre(reach + double(phaseX) / phases, reach + double(phaseY) / phases);
            // Taken from the rounded radius, so the picture depends on nothing but its key.
            const double r = radius64 / 64.0;
            QColor solid = colour;
            solid.setAlphaF(1);
            if (shape == Shape::glow) {
                QRadialGradient gradient(centre, r);
                QColor clear = solid;
                clear.setAlphaF(0);
                gradient.setColorAt(0, solid);
                gradient.setColorAt(1, clear);
                painter.setBrush(gradient);
            } else {
                painter.setBrush(solid);
            }
            painter.drawEllipse(centre, r, r);
        }
        return {sprite, {}};
    }).image;
    return glint;
}

void GlintSprites::draw(QPainter &painter, const QList<Glint> &glints, double ratio, const QRectF &view)
{
    if (glints.isEmpty())
        return;
    const QTransform kept = painter.worldTransform();
    const qreal opacity = painter.opacity();
    // Glint places count device pixels; the painter's own transform still applies after this
    // scale.
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio) * kept);
    for (const Glint &glint : glints) {
        // The view is in points, so the sprite's rectangle is divided by the ratio to compare
        // them.
        if (glint.opacity <= 0 || glint.sprite.isNull()
            || !view.intersects(QRectF(QPointF(glint.at) / ratio, QSizeF(glint.sprite.size()) / ratio)))
            continue;
        painter.setOpacity(opacity * std::min(glint.opacity, 1.0));
        painter.drawImage(glint.at, glint.sprite);
    }
    painter.setOpacity(opacity);
    painter.setWorldTransform(kept);
}

} // namespace vellora
