/*
 * Paints the balloon from its fields alone, back to front: sphere, gloss, sweat drops, face and
 * vein. Lengths are written for a ball 56 wide and multiplied by s, so the drawing grows with the
 * diameter. The mood picks one of five faces and, from 1 and from 3 upward, adds drops and the
 * vein, while redden shifts the body colour. The face helpers take centres, which face() works out
 * from the sizes of the parts.
 */
#include "BalloonBall.h"

#include "Ball/BallSphere.h"
#include "Ball/BalloonShapes.h"
#include "Support/Painting/RoundRaster.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vellora {

namespace {

const QColor deepInk = QColor::fromRgbF(31 / 255.f, 35 / 255.f, 51 / 255.f);
const QColor sweat(0x9F, 0xD8, 0xFF);

using BalloonShapes::withAlpha;

void fillCapsule(QPainter &p, QPointF center, double w, double h, const QColor &color)
{
    p.fillPath(BalloonShapes::capsule(QRectF(center.x() - w / 2, center.y() - h / 2, w, h)), color);
}

// A frowning eye: a sloped brow over a round eye, brows sloping down to the nose.
void angryEye(QPainter &p, QPointF center, const QColor &ink, double s, bool left)
{
    // Brow, gap and eye stacked: 11.1 * s, the same row height face() reserves for this mood. With
    // s = 1 the brow's centre is 4.25 above the middle and the eye's 2.05 below it.
    const double height = 2.6 * s + 1.5 * s + 7 * s;
    const QPointF brow = center + QPointF(0, -height / 2 + 1.3 * s);
    p.save();
    p.translate(brow);
    // Positive angles turn clockwise on screen, as y grows downward, so the left brow's inner end
    // drops.
    p.rotate(left ? 22 : -22);
    fillCapsule(p, {}, 10 * s, 2.6 * s, ink);
    p.restore();
    RoundRaster::circle(p, center + QPointF(0, height / 2 - 3.5 * s), 7 * s, ink);
}

void wideEye(QPainter &p, QPointF center, const QColor &ink, double s, double t)
{
    RoundRaster::circle(p, center, 12 * s, QColor::fromRgbF(1, 1, 1, 0.95f));
    RoundRaster::ring(p, center, 6 * s, 1.6 * s, ink);
    // The pupil shifts by at most 0.8 * s along each axis. The two rates differ, so it trembles
    // about instead of running round a circle.
    RoundRaster::circle(p, center + QPointF(0.8 * s * std::sin(37 * t), 0.8 * s * std::cos(41 * t)), 3 * s, deepInk);
}

void teeth(QPainter &p, QPointF center, const QColor &ink, double s, double width, double height)
{
    const double w = width * s;
    const double h = height * s;
    const QRectF block(center.x() - w / 2, center.y() - h / 2, w, h);
    QPainterPath rounded;
    rounded.addRoundedRect(block, 2 * s, 2 * s);
    p.fillPath(rounded, QColor::fromRgbF(1, 1, 1, 0.95f));
    const QColor lines = withAlpha(ink, ink.alphaF() * 0.7);
    const double divider = 0.9 * s;
    // Three dividers leave four equal teeth: 16 wide with s = 1 gives (16 - 2.7) / 4 = 3.325 per
    // tooth, with dividers starting at 3.325, 7.55 and 11.775.
    const double gap = (w - 3 * divider) / 4;
    for (int i = 1; i <= 3; ++i)
        p.fillRect(QRectF(block.left() + i * gap + (i - 1) * divider, block.top(), divider, h), lines);
    p.fillRect(QRectF(block.left(), center.y() - divider / 2, w, divider), lines);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 1.4 * s));
    QPainterPath inner;
    // Inset by half the pen width, so the outline stays inside the white block; the corner radius
    // shrinks by the same 0.7.
    inner.addRoundedRect(block.adjusted(0.7 * s, 0.7 * s, -0.7 * s, -0.7 * s), 1.3 * s, 1.3 * s);
    p.drawPath(inner);
}

// Centres of two elements in a row of the given widths and spacing.
std::pair<double, double> rowCentres(double left, double right, double spacing)
{
    // Widths 9 and 6 with spacing 12 make 27 in total, so the centres are -9 and 10.5 and the row
    // as a whole is centred on 0.
    const double total = left + spacing + right;
    return {-total / 2 + left / 2, total / 2 - right / 2};
}

void face(QPainter &p, QPointF c, const QColor &ink, double s, int mood, double t)
{
    // Eyes on top, mouth below, the pair centred on c.
    auto column = [&](double rowHeight, double spacing, double mouthHeight) {
        // Heights 9 and 5 with spacing 6 make 20: the eyes sit 5.5 above c and the mouth 7.5
        // below.
        const double total = rowHeight + spacing + mouthHeight;
        return std::pair{c.y() - total / 2 + rowHeight / 2, c.y() + total / 2 - mouthHeight / 2};
    };
    // A mood outside the range takes the nearest face, so the default branch is mood 4.
    switch (std::clamp(mood, 0, 4)) {
    case 0: {
        const auto [l, r] = rowCentres(6 * s, 6 * s, 12 * s);
        fillCapsule(p, {c.x() + l, c.y()}, 6 * s, 11.5 * s, ink);
        fillCapsule(p, {c.x() + r, c.y()}, 6 * s, 11.5 * s, ink);
        break;
    }
    case 1: {
        const auto [eyes, mouth] = column(9 * s, 7 * s, 2.2 * s);
        const auto [l, r] = rowCentres(9 * s, 6 * s, 12 * s);
        fillCapsule(p, {c.x() + l, eyes}, 9 * s, 3 * s, ink);
        fillCapsule(p, {c.x() + r, eyes}, 6 * s, 9 * s, ink);
        fillCapsule(p, {c.x(), mouth}, 9 * s, 2.2 * s, ink);
        break;
    }
    case 2: {
        const auto [eyes, mouth] = column(9 * s, 6 * s, 5 * s);
        const auto [l, r] = rowCentres(8 * s, 8 * s, 12 * s);
        QPen pen(ink, 2.6 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(BalloonShapes::chevron(QRectF(c.x() + l - 4 * s, eyes - 4.5 * s, 8 * s, 9 * s), false));
        p.drawPath(BalloonShapes::chevron(QRectF(c.x() + r - 4 * s, eyes - 4.5 * s, 8 * s, 9 * s), true));
        RoundRaster::circle(p, {c.x(), mouth}, 5 * s, ink);
        break;
    }
    case 3: {
        const auto [eyes, mouth] = column(11.1 * s, 4 * s, 6 * s);
        const auto [l, r] = rowCentres(10 * s, 10 * s, 10 * s);
        angryEye(p, {c.x() + l, eyes}, ink, s, true);
        angryEye(p, {c.x() + r, eyes}, ink, s, false);
        teeth(p, {c.x(), mouth}, ink, s, 16, 6);
        break;
    }
    default: {
        const auto [eyes, mouth] = column(12 * s, 4 * s, 9 * s);
        const auto [l, r] = rowCentres(12 * s, 12 * s, 10 * s);
        wideEye(p, {c.x() + l, eyes}, ink, s, t);
        wideEye(p, {c.x() + r, eyes}, ink, s, t);
        teeth(p, {c.x(), mouth}, ink, s, 20, 9);
        break;
    }
    }
}

} // namespace

BallColor BalloonBall::bodyColor() const
{
    static const BallColor red = *BallColor::fromHex(QStringLiteral("#E5402F"));
    return color.mix(red, redden);
}

void BalloonBall::paint(QPainter &p, QPointF c) const
{
    const BallColor body = bodyColor();
    // Chosen from the reddened body, not from the plain colour, so the face suits the shade it is
    // drawn on.
    const QColor ink = faceInk(body, false);
    const double d = diameter;
    const double s = d / 56;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    // The last value stays 1 up to a diameter of 224 and then falls as the balloon grows, to 0.5
    // at 448.
    BallSphere{false, d, body, std::min(4 * 56 / d, 1.0)}.paint(p, c);

    p.save();
    p.translate(c + QPointF(-0.20 * d, -0.26 * d));
    p.rotate(-24);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(1, 1, 1, float(0.08 + 0.12 * redden)));
    p.drawEllipse(QPointF(), 0.16 * d, 0.06 * d);
    p.restore();

    if (mood >= 1) {
        // This drop bobs by s up and down; the second one uses a cosine at another rate, so the
        // two do not move in step.
        const QPointF at = c + QPointF(18 * s, -15 * s + s * std::sin(3 * t));
        p.fillPath(BalloonShapes::drop(QRectF(at.x() - 2.5 * s, at.y() - 3.75 * s, 5 * s, 7.5 * s)),
                   withAlpha(sweat, 0.9));
    }
    if (mood >= 3) {
        const QPointF at = c + QPointF(-19 * s, -12 * s + s * std::cos(3.4 * t));
        p.fillPath(BalloonShapes::drop(QRectF(at.x() - 2 * s, at.y() - 3 * s, 4 * s, 6 * s)), withAlpha(sweat, 0.85));
    }

    face(p, c + QPointF(0, -2 * s), ink, s, mood, t);

    if (mood >= 3) {
        const QPointF at = c + QPointF(-16 * s, -18 * s);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor::fromRgbF(139 / 255.f, 26 / 255.f, 16 / 255.f, 0.75f), 1.4 * s, Qt::SolidLine,
                      Qt::RoundCap));
        p.drawPath(BalloonShapes::vein(QRectF(at.x() - 4 * s, at.y() - 4 * s, 8 * s, 8 * s)));
    }
    p.restore();
}

} // namespace vellora
