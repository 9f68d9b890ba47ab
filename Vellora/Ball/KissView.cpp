/*
 * Paints the kiss burst as a function of the time since it began. The constructor renders the
 * costly part, the lips with their blurred shadow and highlight, into one image; paint() then only
 * moves, scales and fades that image and draws hearts and text around it. The shape helpers map
 * fractions of a rectangle to points, so the same outlines serve at any size. Nothing is stored
 * between frames, so each frame depends only on t, the size and the model.
 */
#include "KissView.h"

#include "Ball/BalloonShapes.h"
#include "Support/Painting/Blur.h"
#include "Support/Theme.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

using BalloonShapes::withAlpha;

// A soft copy of a path: drawn in one colour, its alpha blurred.
QImage blurred(const QPainterPath &path, const QColor &color, double radius, QSizeF size, double ratio)
{
    // The path comes in logical units and the image is in device pixels, hence the scale below and
    // the radius multiplied by the ratio: 6 at ratio 2 blurs by 12.
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(ratio, ratio);
        p.fillPath(path, Qt::black);
    }
    blurAlpha(image, int(std::lround(radius * ratio)));
    QPainter p(&image);
    // SourceIn keeps the blurred alpha and replaces the black with the colour. The two alphas
    // multiply: half coverage under a colour of alpha 0.25 leaves 0.125.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), color);
    p.end();
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace

const QList<QColor> &KissView::hearts()
{
    static const QList<QColor> colors = {QColor(0xFF, 0x5A, 0x7A), QColor(0xFF, 0x8F, 0xA8), QColor(0xE8, 0x36, 0x5D),
                                         QColor(0xFF, 0xB3, 0xC4)};
    return colors;
}

// Both lips start at the left corner (0, 0.5) and pass the right corner (1, 0.5). The upper one
// goes out along its top edge, dipping to 0.20 in the middle, and returns along its bottom edge.
// That edge reaches 0.52 at the centre while the lower lip begins at 0.56, so a thin gap opens
// between the corners.
QPainterPath KissView::lipsShape(const QRectF &r, bool upper)
{
    auto at = [&r](double fx, double fy) { return QPointF(r.left() + fx * r.width(), r.top() + fy * r.height()); };
    QPainterPath path;
    path.moveTo(at(0, 0.5));
    if (upper) {
        path.cubicTo(at(0.10, 0.38), at(0.22, 0.04), at(0.34, 0.06));
        path.cubicTo(at(0.42, 0.07), at(0.46, 0.18), at(0.50, 0.20));
        path.cubicTo(at(0.54, 0.18), at(0.58, 0.07), at(0.66, 0.06));
        path.cubicTo(at(0.78, 0.04), at(0.90, 0.38), at(1, 0.5));
        path.cubicTo(at(0.82, 0.50), at(0.62, 0.58), at(0.50, 0.52));
        path.cubicTo(at(0.38, 0.58), at(0.18, 0.50), at(0, 0.5));
    } else {
        path.cubicTo(at(0.18, 0.54), at(0.38, 0.62), at(0.50, 0.56));
        path.cubicTo(at(0.62, 0.62), at(0.82, 0.54), at(1, 0.5));
        path.cubicTo(at(0.92, 0.78), at(0.72, 1), at(0.50, 1));
        path.cubicTo(at(0.28, 1), at(0.08, 0.78), at(0, 0.5));
    }
    path.closeSubpath();
    return path;
}

QPainterPath KissView::lipCreases(const QRectF &r)
{
    auto at = [&r](double fx, double fy) { return QPointF(r.left() + fx * r.width(), r.top() + fy * r.height()); };
    // Each row holds start, end and control point, in that order. The control lies left of both
    // ends, so the strokes bow to the left. The first four sit on the lower lip, the last two on
    // the upper.
    static const double strokes[6][6] = {
        {0.30, 0.64, 0.315, 0.84, 0.28, 0.74}, {0.42, 0.66, 0.435, 0.92, 0.40, 0.79},
        {0.55, 0.66, 0.565, 0.92, 0.53, 0.79}, {0.68, 0.64, 0.695, 0.86, 0.66, 0.75},
        {0.36, 0.20, 0.375, 0.40, 0.34, 0.30}, {0.62, 0.20, 0.635, 0.40, 0.60, 0.30},
    };
    QPainterPath path;
    for (const auto &s : strokes) {
        path.moveTo(at(s[0], s[1]));
        path.quadTo(at(s[4], s[5]), at(s[2], s[3]));
    }
    return path;
}

// Runs from the bottom tip up the left side to the notch at (0.5, 0.24), then mirrors that down
// the right. The controls at -0.02 and 1.02 lie outside the rectangle, but the curve itself stays
// within it.
QPainterPath KissView::heartShape(const QRectF &r)
{
    auto at = [&r](double fx, double fy) { return QPointF(r.left() + fx * r.width(), r.top() + fy * r.height()); };
    QPainterPath path;
    path.moveTo(at(0.5, 0.95));
    path.cubicTo(at(0.1, 0.68), at(-0.02, 0.42), at(0.08, 0.22));
    path.cubicTo(at(0.18, 0.02), at(0.44, 0.02), at(0.5, 0.24));
    path.cubicTo(at(0.56, 0.02), at(0.82, 0.02), at(0.92, 0.22));
    path.cubicTo(at(1.02, 0.42), at(0.9, 0.68), at(0.5, 0.95));
    path.closeSubpath();
    return path;
}

double KissView::lipsScale(double t)
{
    double pop = 1;
    // A quarter sine from 0 to 1.12 at 0.3 s, then a straight line down to 1 at 0.45 s; t = 0.375
    // gives 1.06.
    if (t < 0.3)
        pop = 1.12 * std::sin(t / 0.3 * M_PI / 2);
    else if (t < 0.45)
        pop = 1.12 - 0.12 * (t - 0.3) / 0.15;
    double smack = 1;
    if (t > 1 && t < 2.2)
        smack = 1 + 0.07 * std::max(0.0, std::sin((t - 1) * 2 * M_PI / 0.6));
    return std::max(0.0, pop) * smack;
}

// Keeps a reference to the model, which must therefore outlive this view. The lips are rendered
// for the given pixel ratio and size, so a change of either needs a new view.
KissView::KissView(const BalloonEggModel &model, QSizeF size, double pixelRatio)
    : m_model(model)
    , m_size(size)
{
    // Sizes follow the shorter side: for 1000 the lips are 620 wide and 347.2 high.
    const double s = std::min(size.width(), size.height());
    const double W = 0.62 * s;
    const double H = 0.56 * W;
    // Margin for the shadow's offset and blur.
    const double margin = 16;
    const QSizeF canvas(W + 2 * margin, H + 2 * margin);
    const QRectF frame(margin, margin, W, H);
    m_lips = QImage((canvas * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    m_lips.fill(Qt::transparent);
    QPainter p(&m_lips);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(pixelRatio, pixelRatio);
    QPainterPath shadow = lipsShape(frame.translated(4, 6), true).united(lipsShape(frame.translated(4, 6), false));
    p.drawImage(QPointF(), blurred(shadow, withAlpha(QColor(0xC2, 0x18, 0x3F), 0.25), 6, canvas, pixelRatio));
    // Both gradients span the whole mouth, not one lip. The upper lip therefore shows roughly the
    // first half of its ramp and the lower lip the second half of its own.
    QLinearGradient upper(frame.center().x(), frame.top(), frame.center().x(), frame.bottom());
    upper.setColorAt(0, QColor(0xF0, 0x43, 0x5F));
    upper.setColorAt(1, QColor(0xC8, 0x19, 0x3C));
    p.fillPath(lipsShape(frame, true), upper);
    QLinearGradient lower(frame.center().x(), frame.top(), frame.center().x(), frame.bottom());
    lower.setColorAt(0, QColor(0xE0, 0x2A, 0x4D));
    lower.setColorAt(1, QColor(0xA3, 0x10, 0x2F));
    p.fillPath(lipsShape(frame, false), lower);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withAlpha(QColor(0x8A, 0x0C, 0x26), 0.35), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
    p.drawPath(lipCreases(frame));
    QPainterPath highlight;
    // H is 0.56 W, so 0.17 W below the centre is about 0.8 of the way down: the glint lies on the
    // lower lip, a little to the left.
    const QPointF glint = frame.center() + QPointF(-0.08 * W, 0.17 * W);
    highlight.addEllipse(glint, 0.11 * W, 0.03 * W);
    p.drawImage(QPointF(), blurred(highlight, QColor::fromRgbF(1, 1, 1, 0.32f), 2, canvas, pixelRatio));
    p.end();
    // Set only after painting: with the ratio already on the image, the painter would scale by it
    // in addition to the scale above.
    m_lips.setDevicePixelRatio(pixelRatio);
}

void KissView::paint(QPainter &p, double t) const
{
    const QPointF c = m_model.center();
    BurstFlash{t, m_size, c, QColor(0xFF, 0xD6, 0xE0), QColor(0xFF, 0x8F, 0xA8)}.paint(p);
    const double s = std::min(m_size.width(), m_size.height());
    // Full until 3.9 s and gone at 4.6 s; t = 4.25 gives 0.5. Hearts, lips and text share it.
    const double fade = std::clamp((4.6 - t) / 0.7, 0.0, 1.0);

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QList<BalloonEgg::Piece> &pieces = m_model.pieces();
    const QList<QColor> &colors = hearts();
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const BalloonEgg::Piece &piece = pieces[i];
        // A heart lives 2.2 s from its own start. With fadeDelay 0.5 it appears at 0.95 s and ends
        // at 3.15 s.
        const double start = 0.25 + 1.4 * piece.fadeDelay;
        const double life = (t - start) / 2.2;
        if (!(life > 0 && life < 1))
            continue;
        const double font = 14 + 300 * piece.size;
        // The heart's own fade takes the last 30% of its life, so life 0.85 gives half, and is
        // multiplied by the common fade.
        const double opacity = fade * (life > 0.7 ? (1 - life) / 0.3 : 1);
        if (opacity <= 0)
            continue;
        // Sideways the heart keeps its spread and sways by up to 14 units, with i shifting the
        // phase so that neighbours differ. It starts 0.08 s below the centre and rises steadily:
        // for s = 1000 and restY 0.5 it climbs 500 and ends 420 above the centre.
        const QPointF at(c.x() + (0.18 + 0.25 * piece.restX) * std::cos(piece.angle) * s + 14 * std::sin(i + 9 * life),
                         c.y() + 0.08 * s - (0.35 + 0.3 * piece.restY) * s * life);
        p.save();
        p.translate(at);
        p.rotate(piece.spin * 0.6);
        const double grow = life < 0.15 ? life / 0.15 : 1;
        p.scale(grow, grow);
        p.setOpacity(opacity);
        const double side = font * 0.9;
        // The double remainder keeps the index valid for negative colours too: -1 becomes 3 with
        // four colours.
        p.fillPath(heartShape(QRectF(-side / 2, -side / 2, side, side)),
                   colors.at(((piece.color % colors.size()) + colors.size()) % colors.size()));
        p.restore();
    }

    const double scale = lipsScale(t);
    if (scale > 0 && fade > 0) {
        // The image has the same margin on every side, so centring it centres the lips as well.
        const QSizeF lips = m_lips.deviceIndependentSize();
        p.save();
        p.translate(c);
        p.rotate(-8);
        p.scale(scale, scale);
        p.setOpacity(fade);
        p.drawImage(QPointF(-lips.width() / 2, -lips.height() / 2), m_lips);
        p.restore();
    }

    if (t > 0.45 && fade > 0) {
        const QString text = QStringLiteral("mua~");
        p.save();
        p.setFont(Theme::font(0.075 * s, QFont::ExtraBold));
        p.translate(c.x() + 0.3 * s, c.y() - 0.24 * s);
        p.rotate(-12);
        // The text starts as the lips settle at 0.45 s and is full size at 0.63 s. Its box is
        // centred on the origin, so it grows from its middle.
        const double grow = std::min((t - 0.45) / 0.18, 1.0);
        p.scale(grow, grow);
        p.setOpacity(fade);
        const QRectF box(-0.5 * s, -0.1 * s, s, 0.2 * s);
        p.setPen(QColor::fromRgbF(1, 1, 1, 0.8f));
        p.drawText(box.translated(2, 2), Qt::AlignCenter, text);
        p.setPen(QColor(0xE8, 0x36, 0x5D));
        p.drawText(box, Qt::AlignCenter, text);
        p.restore();
    }
    p.restore();
}

} // namespace vellora
