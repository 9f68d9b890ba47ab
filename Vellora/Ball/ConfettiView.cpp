/*
 * Draws a burst's confetti of little ball faces. The constructor renders each of the model's
 * pieces once into a trimmed sprite, and paint then only moves, turns, scales and fades these
 * sprites for the time since the burst. Sprites and their centres are matched to the model's
 * pieces by index, so a new list of pieces needs a new view.
 */
#include "ConfettiView.h"

#include "Ball/BallSphere.h"
#include "Ball/FaceView.h"
#include "Support/Painting/Blur.h"
#include "Support/Theme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <optional>

namespace vellora {

namespace {

// Faces outside 1 to 6 give no expression, and FaceView is then painted without one.
std::optional<FidgetExpression> expressionOf(int face)
{
    switch (face) {
    case 1:
    case 6:
        return FidgetExpression::joy;
    case 2:
        return FidgetExpression::wink;
    case 3:
        return FidgetExpression::surprised;
    case 4:
        return FidgetExpression::curious;
    case 5:
        return FidgetExpression::dizzy;
    default:
        return std::nullopt;
    }
}

} // namespace

const QList<BallColor> &ConfettiView::palette()
{
    // Built on the first call and shared afterwards. A hex string that fails to parse is left out,
    // so users must take the length from the list.
    static const QList<BallColor> colors = [] {
        QList<BallColor> list;
        for (const auto &preset : BallColor::presets())
            list.append(preset.second);
        for (const char *hex : {"#FF7A59", "#7AD3FF", "#B79CF0", "#7BD88F"})
            if (auto color = BallColor::fromHex(QString::fromLatin1(hex)))
                list.append(*color);
        return list;
    }();
    return colors;
}

ConfettiView::ConfettiView(const BalloonEggModel &model, QSizeF size, double pixelRatio)
    : m_model(model)
    , m_size(size)
{
    const double m = std::min(size.width(), size.height());
    const QList<BallColor> &colors = palette();
    for (const BalloonEgg::Piece &piece : model.pieces()) {
        // Piece sizes are fractions of the overlay's shorter side: 0.05 of 1000 is a body of 50,
        // in a square of 84.
        const double s = piece.size * m;
        // The second remainder brings negative indexes into range, as % keeps the sign: with 10
        // colours, -3 becomes 7.
        const BallColor color = colors.at(((piece.color % colors.size()) + colors.size()) % colors.size());
        // Room for the drop shadows below the body.
        const double side = std::ceil(s * 1.6 + 4);
        QImage sprite(QSize(int(side * pixelRatio), int(side * pixelRatio)), QImage::Format_ARGB32_Premultiplied);
        sprite.setDevicePixelRatio(pixelRatio);
        sprite.fill(Qt::transparent);
        QPainter p(&sprite);
        const QPointF c(side / 2, side / 2);
        BallSphere{false, s, color, 0.5}.paint(p, c);
        FaceView face;
        face.size = s;
        face.ink = faceInk(color, false);
        face.expression = expressionOf(piece.face);
        face.paint(p, c);
        p.end();
        // Each frame draws every sprite turned and scaled, at a cost that
        // follows its area; the square left room for shadows that are much
        // smaller on most pieces. A clear margin keeps the filtered edge the same.
        const QRect shown = visibleBounds(sprite).adjusted(-2, -2, 2, 2) & sprite.rect();
        QImage cut = sprite.copy(shown);
        cut.setDevicePixelRatio(pixelRatio);
        m_sprites.append(cut);
        // The cut is in device pixels and the centre in logical ones: a centre at 42 with 10
        // pixels cut at ratio 2 moves to 37.
        m_centers.append(c - QPointF(shown.topLeft()) / pixelRatio);
    }
}

void ConfettiView::paint(QPainter &p, double t) const
{
    const double W = m_size.width();
    const double H = m_size.height();
    const QPointF center = m_model.center();
    const BallColor ring = BallColor::ink().mix(BallColor::white(), 0.6);
    // Must come before the pieces: on an uncleared frame it lays the first layer and returns the
    // painter to SourceOver, so the sprites' clear corners blend instead of erasing.
    BurstFlash{t, m_size, center, Qt::white, qColor(ring), 0.55}.paint(p);

    const QList<BalloonEgg::Piece> &pieces = m_model.pieces();
    const double cx = center.x() / W;
    const double cy = center.y() / H;
    // A frame drawn in bands paints each band on its own: pieces wholly
    // outside this painter's device are not worth Qt's transformed blit.
    const QRectF device(0, 0, p.device()->width(), p.device()->height());
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Bounded by both lists, since the model's pieces can be replaced after the sprites were made.
    for (qsizetype i = 0; i < pieces.size() && i < m_sprites.size(); ++i) {
        const BalloonEgg::Piece &piece = pieces[i];
        const BalloonEgg::PiecePose pose = BalloonEgg::pose(piece, t, cx, cy, W / H);
        if (!(pose.opacity > 0))
            continue;
        p.save();
        p.translate(pose.x * W, pose.y * H);
        // The turn stops after 1.2 s: a spin of 300 ends at 360 degrees.
        p.rotate(std::min(t, 1.2) * piece.spin);
        p.scale(pose.scale, pose.scale);
        const QRectF sprite(-m_centers[i], m_sprites[i].deviceIndependentSize());
        // Compared in device pixels through the full transform, including a band's offset; the
        // mapped box encloses the turned sprite, so no visible piece is dropped.
        if (p.deviceTransform().mapRect(sprite).intersects(device)) {
            p.setOpacity(std::min(pose.opacity, 1.0));
            p.drawImage(-m_centers[i], m_sprites[i]);
        }
        p.restore();
    }
    p.restore();
}

} // namespace vellora
