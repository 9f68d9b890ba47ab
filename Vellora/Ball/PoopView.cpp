/*
 * Paints a burst of emoji that hit the screen, leave stains and slide down, some of them giving
 * off wavy strands. The constructor prepares a sprite and a stain per piece; paint() works out all
 * poses, renders the strands and any newly landed emoji, then draws the pieces in bands of rows on
 * several threads or, failing that, on the given painter. Whatever the bands share must be
 * finished before they start, since they only read it. Sprites, stains, their origins and the
 * landed images are parallel lists with the model's piece index.
 */
#include "PoopView.h"

#include "Ball/BalloonShapes.h"
#include "Support/Painting/FrameBands.h"
#include "Support/Painting/PoolDraw.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vellora {

namespace {

const QColor brown(0x6B, 0x42, 0x26);

using BalloonShapes::hash;
using BalloonShapes::withAlpha;

} // namespace

// Eleven points around an ellipse, each at its own fraction of the radius, joined by curves. The
// radii come from a hash of seed and point, so one seed gives the same shape each time. The factor
// 31 exceeds the eleven points, so neighbouring seeds do not share hash inputs.
QPainterPath PoopView::splat(const QRectF &rect, int seed)
{
    const QPointF c = rect.center();
    const double hw = rect.width() / 2;
    const double hh = rect.height() / 2;
    QPainterPath path;
    for (int i = 0; i <= 11; ++i) {
        // The twelfth step wraps to point 0, so the outline closes exactly where it began.
        const int k = i % 11;
        const double theta = 2 * M_PI * k / 11;
        const double r = 0.62 + 0.38 * hash(double(seed) * 31 + k);
        const QPointF point(c.x() + std::cos(theta) * hw * r, c.y() + std::sin(theta) * hh * r);
        if (i == 0) {
            path.moveTo(point);
        } else {
            // The control point lies halfway between two points in angle, at 0.55 of the radius,
            // which pulls the edge inward and leaves lobes at the points. For i = 1 it is at about
            // 16 degrees, between 0 and 33.
            const double phi = 2 * M_PI * (i - 0.5) / 11;
            path.quadTo(QPointF(c.x() + std::cos(phi) * hw * 0.55, c.y() + std::sin(phi) * hh * 0.55), point);
        }
    }
    return path;
}

// Three strands at 0.2, 0.5 and 0.8 of the width, each climbing in twelve straight segments and
// swaying by up to 0.07 of the width. The term i sets the strands apart, t moves the wave and
// phase lets callers differ.
QPainterPath PoopView::stink(const QRectF &rect, double t, double phase)
{
    QPainterPath path;
    const double width = rect.width();
    const double height = rect.height();
    for (int i = 0; i < 3; ++i) {
        const double x0 = rect.left() + width * (0.2 + 0.3 * i);
        path.moveTo(x0, rect.bottom());
        for (int j = 1; j <= 12; ++j)
            path.lineTo(x0 + 0.07 * width * std::sin(i + 4 * t + phase + 7.0 * j / 12),
                        rect.bottom() - height * j / 12);
    }
    return path;
}

PoopView::PoopView(const BalloonEggModel &model, QSizeF size, double pixelRatio)
    : m_model(model)
    , m_size(size)
    , m_pixelRatio(pixelRatio)
{
    const double m = std::min(size.width(), size.height());
    QFont emoji(QStringLiteral("Noto Color Emoji"));
    for (const BalloonEgg::Piece &piece : model.pieces()) {
        // The emoji's size. drawPiece() and stinkLayers() repeat this formula, and all three must
        // agree or the stains and strands no longer fit the emoji. A piece of size 0.1 on a
        // shorter side of 1000 gives 125.
        const double v = m * (0.9 * piece.size + 0.035);
        // QFont needs a pixel size above zero, so a tiny view still gets 1.
        emoji.setPixelSize(std::max(1, int(std::lround(v))));
        const double side = std::ceil(v * 1.3);
        QImage sprite(QSize(int(side * pixelRatio), int(side * pixelRatio)), QImage::Format_ARGB32_Premultiplied);
        // Set before painting here, so the painter already works in logical units; the stain below
        // scales by hand and gets its ratio last.
        sprite.setDevicePixelRatio(pixelRatio);
        sprite.fill(Qt::transparent);
        QPainter p(&sprite);
        p.setFont(emoji);
        p.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, QStringLiteral("💩"));
        p.end();
        m_sprites.append(sprite);
        // Whole pixels around the outline, so the splat keeps its edges.
        const QRectF outline(-0.75 * v, -0.65 * v, 1.5 * v, 1.3 * v);
        // For v = 125 the outline spans -93.75 to 93.75 across and -81.25 to 81.25 down; the
        // origin becomes (-95, -83) and the extent 190 by 166.
        const QPointF origin(std::floor(outline.left()) - 1, std::floor(outline.top()) - 1);
        const QSizeF extent(std::ceil(outline.right()) + 1 - origin.x(), std::ceil(outline.bottom()) + 1 - origin.y());
        QImage stain((extent * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
        stain.fill(Qt::transparent);
        QPainter s(&stain);
        s.setRenderHint(QPainter::Antialiasing);
        s.scale(pixelRatio, pixelRatio);
        s.translate(-origin);
        // The seed is the piece's index, as the stain is not appended yet.
        s.fillPath(splat(outline, int(m_splats.size())), withAlpha(brown, 0.38));
        s.end();
        stain.setDevicePixelRatio(pixelRatio);
        m_splats.append(stain);
        m_splatOrigins.append(origin);
    }
    // Null images mark pieces that have not been turned yet; paint() fills them in as they land.
    m_landed.resize(m_sprites.size());
    m_landedOrigins.resize(m_sprites.size());
}

// Renders the sprite at its final angle once, so later frames need no rotation. The angle is that
// of the first landed frame and is not looked at again. It writes to members from a const method,
// so it must run before the bands start.
void PoopView::turnLanded(qsizetype i, double angle) const
{
    const QImage &sprite = m_sprites[i];
    const QSizeF size = sprite.deviceIndependentSize();
    const double ratio = sprite.devicePixelRatio();
    QTransform turn;
    turn.rotate(angle);
    const QRectF bounds = turn.mapRect(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size));
    // Whole pixels around the turned emoji, as for the splats.
    const QPointF origin(std::floor(bounds.left()) - 1, std::floor(bounds.top()) - 1);
    const QSizeF extent(std::ceil(bounds.right()) + 1 - origin.x(), std::ceil(bounds.bottom()) + 1 - origin.y());
    QImage turned((extent * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    turned.fill(Qt::transparent);
    QPainter q(&turned);
    q.setRenderHint(QPainter::Antialiasing);
    q.setRenderHint(QPainter::SmoothPixmapTransform);
    q.scale(ratio, ratio);
    q.translate(-origin);
    q.rotate(angle);
    q.drawImage(QPointF(-size.width() / 2, -size.height() / 2), sprite);
    q.end();
    turned.setDevicePixelRatio(ratio);
    m_landed[i] = turned;
    m_landedOrigins[i] = origin;
}

void PoopView::paint(QPainter &p, double t) const
{
    const double width = m_size.width();
    const double height = m_size.height();
    const QPointF center = m_model.center();
    const BurstFlash flash{t, m_size, center, QColor(0xF3, 0xE2, 0xC4), QColor(0x7A, 0x4E, 0x2D)};

    const double cx = center.x() / width;
    const double cy = center.y() / height;
    const QList<BalloonEgg::Piece> &pieces = m_model.pieces();
    // Guards the parallel lists should the model hold a different number of pieces than when the
    // sprites were made.
    const qsizetype count = std::min(pieces.size(), m_sprites.size());
    QList<BalloonEgg::PoopPose> poses;
    poses.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        poses.append(BalloonEgg::poopPose(pieces[i], t, cx, cy));
    const QList<Layer> stinks = stinkLayers(poses, t);

    // Each piece's rows (device pixels), so that a band skips the pieces
    // it does not show.
    QList<std::pair<double, double>> rows(count, {0.0, -1.0});
    // The stink layers come in rising piece order, so one index walking forward matches them to
    // the pieces in a single pass.
    qsizetype nextStink = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const BalloonEgg::PoopPose &pose = poses[i];
        // The piece keeps the empty range 0 to -1, and drawPiece() returns early for it as well.
        if (!(pose.opacity > 0))
            continue;
        // The spin stops on landing and the squash is over by 0.8 s: from
        // then on the piece only moves, so its turned emoji is drawn as is.
        const bool landed = t >= 0.5 && pose.squash == 1;
        if (landed && m_landed[i].isNull())
            turnLanded(i, pose.angle);
        const double y = pose.y * height;
        // The emoji turned and squashed stays within its side from its
        // centre; the splat hangs below it and the smear above.
        const double reach = 1.5 * m_sprites[i].deviceIndependentSize().height();
        // Upward the range must also cover the smear, which reaches back to the resting height: a
        // piece that slid 400 down needs 400 above its centre, even if reach is 244.5.
        double upper = y - std::max(reach, (pose.y - pieces[i].restY) * height);
        double lower = y + reach;
        while (nextStink < stinks.size() && stinks[nextStink].piece < i)
            ++nextStink;
        if (nextStink < stinks.size() && stinks[nextStink].piece == i) {
            upper = std::min(upper, stinks[nextStink].at.y());
            lower = std::max(lower, stinks[nextStink].at.y() + stinks[nextStink].image.deviceIndependentSize().height());
        }
        // Two units of slack take up the rounding of image positions; the ratio then turns the
        // range into device rows.
        rows[i] = {(upper - 2) * m_pixelRatio, (lower + 2) * m_pixelRatio};
    }

    // First, on the frame's own painter: the flash may lay the frame's first
    // layer, which the bands then draw over.
    flash.paint(p);
    // Serves both ways of drawing. Pieces go in index order in every band, so overlaps look the
    // same across band borders.
    const auto draw = [&](QPainter &q, double top, double bottom) {
        q.save();
        q.setRenderHint(QPainter::Antialiasing);
        q.setRenderHint(QPainter::SmoothPixmapTransform);
        auto stink = stinks.begin();
        for (qsizetype i = 0; i < count; ++i) {
            if (rows[i].second < top || rows[i].first > bottom)
                continue;
            while (stink != stinks.end() && stink->piece < i)
                ++stink;
            drawPiece(q, i, pieces[i], poses[i], t, stink != stinks.end() && stink->piece == i ? &*stink : nullptr);
        }
        q.restore();
    };
    // Dozens of pieces and their stains cover much of the screen: in bands
    // of rows on several threads, a frame takes a fraction of the time.
    const bool banded = paintInBands(p, m_pixelRatio, QRect(QPoint(), (m_size * m_pixelRatio).toSize()), [&](QPainter &q) {
        // The band's painter is shifted up by its first row, so a shift of -300 on a device 100
        // rows high means rows 300 to 400.
        const double top = -q.transform().dy();
        draw(q, top, top + q.device()->height());
    });
    // When the work was not done in bands, the whole frame is drawn here, with limits so wide that
    // no piece is skipped.
    if (!banded)
        draw(p, -1e300, 1e300);
}

// Layers one piece from the back: stain, smear, emoji, strands. Bands run this at the same time,
// also for the same piece where it crosses a border, so it must not change any member.
void PoopView::drawPiece(QPainter &p, qsizetype i, const BalloonEgg::Piece &piece, const BalloonEgg::PoopPose &pose,
                         double t, const Layer *stink) const
{
    if (!(pose.opacity > 0))
        return;
    const double width = m_size.width();
    const double height = m_size.height();
    const double m = std::min(width, height);
    const double opacity = std::min(pose.opacity, 1.0);
    const QPointF at(pose.x * width, pose.y * height);
    const double v = m * (0.9 * piece.size + 0.035);
    if (t > 0.5) {
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.setOpacity(opacity);
        // The stain sits 0.12 v below the emoji's centre; its stored origin is the offset from
        // there to the image's corner.
        const QPointF origin = QPointF(at.x(), at.y() + 0.12 * v) + m_splatOrigins[i];
        p.drawImage(QPointF(std::round(origin.x()), std::round(origin.y())), m_splats[i]);
        p.restore();
        const double slid = (pose.y - piece.restY) * height;
        if (slid > 0) {
            // The smear joins the emoji's present centre to the height where it first rested. With
            // restY 0.4, pose.y 0.45 and a height of 1000 it is 50 tall, strongest at the emoji
            // and clear at the top.
            const QRectF smear(at.x() - 0.14 * v, at.y() - slid, 0.28 * v, slid);
            QLinearGradient fade(smear.bottomLeft(), smear.topLeft());
            fade.setColorAt(0, withAlpha(brown, 0.3 * opacity));
            fade.setColorAt(1, withAlpha(brown, 0));
            // Half the shorter side: a smear 35 wide gets 17.5 once it is long, but only 5 while
            // it is 10 tall.
            const double radius = std::min(smear.width(), smear.height()) / 2;
            QPainterPath capsule;
            capsule.addRoundedRect(smear, radius, radius);
            p.fillPath(capsule, fade);
        }
    }
    // Read only: several bands draw at once.
    const QImage &landed = std::as_const(m_landed)[i];
    if (t >= 0.5 && pose.squash == 1 && !landed.isNull()) {
        p.save();
        // Without smoothing a whole-pixel image is blended straight in,
        // not through the transforming fill.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.setOpacity(opacity);
        const QPointF origin = at + std::as_const(m_landedOrigins)[i];
        p.drawImage(QPointF(std::round(origin.x()), std::round(origin.y())), landed);
        p.restore();
    } else {
        const QImage &sprite = m_sprites[i];
        const QSizeF spriteSize = sprite.deviceIndependentSize();
        p.save();
        p.translate(at);
        p.rotate(pose.angle);
        // Squashed about the bottom centre, where it lands.
        p.translate(0, spriteSize.height() / 2);
        // What the height loses the width gains: squash 0.7 gives 1.3 wide and 0.7 high. The
        // shifts before and after keep the bottom edge in place.
        p.scale(2 - pose.squash, pose.squash);
        p.translate(0, -spriteSize.height() / 2);
        p.setOpacity(opacity);
        p.drawImage(QPointF(-spriteSize.width() / 2, -spriteSize.height() / 2), sprite);
        p.restore();
    }
    if (stink) {
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // Opacity is already in the pen's colour, so none is set here.
        p.drawImage(stink->at, stink->image);
        p.restore();
    }
}

QList<PoopView::Layer> PoopView::stinkLayers(const QList<BalloonEgg::PoopPose> &poses, double t) const
{
    QList<Layer> layers;
    if (!(t > 0.8))
        return layers;
    const double m = std::min(m_size.width(), m_size.height());
    const QList<BalloonEgg::Piece> &pieces = m_model.pieces();
    // Every sixth piece gets strands: of 20 pieces these are 0, 6, 12 and 18. Going upward gives
    // the order that paint() relies on.
    for (qsizetype i = 0; i < poses.size(); i += 6) {
        const BalloonEgg::PoopPose &pose = poses[i];
        if (!(pose.opacity > 0))
            continue;
        const QPointF at(pose.x * m_size.width(), pose.y * m_size.height());
        const double v = m * (0.9 * pieces[i].size + 0.035);
        Layer layer;
        layer.piece = i;
        layer.pen = QPen(QColor::fromRgbF(141 / 255.f, 163 / 255.f, 74 / 255.f, float(0.7 * std::min(pose.opacity, 1.0))),
                         std::max(0.04 * v, 1.5), Qt::SolidLine, Qt::RoundCap);
        // The strands rise above the emoji: for v = 125 the box runs from 175 to 62.5 above its
        // centre.
        layer.path = stink(QRectF(at.x() - 0.4 * v, at.y() - 0.95 * v - 0.45 * v, 0.8 * v, 0.9 * v), t, double(i));
        // Whole pixels around the strokes, so they land where they would
        // have been drawn.
        const double margin = layer.pen.widthF() / 2 + 1;
        const QRectF bounds = layer.path.controlPointRect().adjusted(-margin, -margin, margin, margin);
        layer.at = QPointF(std::floor(bounds.left()), std::floor(bounds.top()));
        const QSizeF size(std::ceil(bounds.right()) - layer.at.x(), std::ceil(bounds.bottom()) - layer.at.y());
        // Only allocated here; the pixels stay undefined until a pool thread clears them below.
        layer.image = QImage((size * m_pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
        layers.append(layer);
    }
    if (layers.isEmpty())
        return layers;
    // Each stroke is tall enough for Qt to share out among its threads and
    // wait, which cost more than the strokes; drawn on the pool's threads,
    // several at once, each fills in place.
    const int parts = int(std::min<qsizetype>(layers.size(), 4));
    // Taken once before the threads start, so the list detaches here if it must. Each thread then
    // touches its own elements only, and the list must not grow until they finish.
    Layer *const each = layers.data();
    const qsizetype total = layers.size();
    drawPartsOnPool(parts, [each, total, parts, this](int part) {
        // Layers are dealt out in turn: with seven layers and four parts, part 0 takes 0 and 4,
        // and part 3 takes just 3.
        for (qsizetype i = part; i < total; i += parts) {
            Layer &layer = each[i];
            layer.image.fill(Qt::transparent);
            QPainter q(&layer.image);
            q.setRenderHint(QPainter::Antialiasing);
            q.scale(m_pixelRatio, m_pixelRatio);
            q.translate(-layer.at);
            q.setBrush(Qt::NoBrush);
            q.setPen(layer.pen);
            // Stroked strand by strand, Qt's stroker does a good deal less
            // work than for the three at once.
            for (const QPolygonF &strand : layer.path.toSubpathPolygons())
                q.drawPolyline(strand);
            q.end();
            layer.image.setDevicePixelRatio(m_pixelRatio);
        }
    });
    return layers;
}

} // namespace vellora
