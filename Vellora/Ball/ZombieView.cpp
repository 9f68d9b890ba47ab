/*
 * Draws a zombie burst as a function of the time t: a flash, a ring of walking zombies, then a
 * front of one large lunging zombie, cracks and a white flash, and a groan in text before the
 * lunge. paint() works out the frame's front as data and hands it to drawFrontInBands(), or to
 * drawFront() when the bands are not used, so both must draw the same things in the same order.
 * The cracks image and the zombie's layer are mutable caches reused from frame to frame, which
 * makes paint() const but not fit to run twice at once on one view. The model is held by reference
 * and has to outlive the view.
 */
#include "ZombieView.h"

#include "Ball/BallSphere.h"
#include "Ball/BalloonShapes.h"
#include "Support/Painting/FrameBands.h"
#include "Support/Painting/RoundRaster.h"
#include "Support/Painting/PoolDraw.h"
#include "Support/Theme.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace vellora {

namespace {

const QColor ink(0x23, 0x30, 0x1A);

using BalloonShapes::hash;
using BalloonShapes::withAlpha;

// Takes a percentage of black: shade(25) mixes with the fraction 0.25.
QColor shade(double percent) { return qColor(ZombieBall::skin().mix(BallColor::black(), percent / 100)); }

void capsule(QPainter &p, QPointF center, double w, double h, const QBrush &brush)
{
    p.fillPath(BalloonShapes::capsule(QRectF(center.x() - w / 2, center.y() - h / 2, w, h)), brush);
}

} // namespace

BallColor ZombieBall::skin()
{
    static const BallColor color = *BallColor::fromHex(QStringLiteral("#8FAE6A"));
    return color;
}

bool ZombieBall::covers(const QTransform &toDevice, const QRectF &pixels) const
{
    // Works backwards, taking the pixels into the ball's own space, where the body is a plain
    // circle about the origin. A circle is convex, so if the four corners lie inside it,
    // everything between them does. Under a rotation mapRect() gives the bounding box, which can
    // only make the answer more cautious. With diameter 560 and a scale of 2, one pixel is 0.5
    // units wide and the limit is 280 - 2 * 0.5 = 279.
    bool invertible = false;
    const QTransform back = toDevice.inverted(&invertible);
    if (!invertible)
        return false;
    const QRectF shown = back.mapRect(pixels);
    // A pixel's worth inside the edge, where the body is fully opaque.
    const double inside = diameter / 2 - 2 * std::max(std::abs(back.m11()) + std::abs(back.m21()), 1e-9);
    for (const QPointF corner : {shown.topLeft(), shown.topRight(), shown.bottomLeft(), shown.bottomRight()})
        if (std::hypot(corner.x(), corner.y()) > inside)
            return false;
    return true;
}

bool ZombieBall::hidesAll(const QPainter &p) const
{
    // A painter that is not fully opaque would let the arms show through the body, so they must be
    // drawn then.
    if (p.opacity() < 1 || !p.device())
        return false;
    // What the painter's device shows.
    const QPaintDevice &device = *p.device();
    const double ratio = device.devicePixelRatioF();
    return covers(p.deviceTransform(), QRectF(0, 0, device.width() * ratio, device.height() * ratio));
}

void ZombieBall::paint(QPainter &p, QPointF c) const
{
    const double k = diameter / 56;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(c);

    // Arms behind the body, fingers past their ends.
    const double side = reaching ? 1 : -1;
    // Asked only after the translate to c, because covers() takes the body to be centred at the
    // origin.
    const bool armsShow = !hidesAll(p);
    for (int a = 0; a < 2 && armsShow; ++a) {
        p.save();
        p.translate(side * 22 * k, (a == 0 ? 6 : 15) * k);
        p.rotate((a == 0 ? -10 : 8) + 6 * std::sin(2 * a + 6 * t));
        const QRectF arm(-13 * k, -4.5 * k, 26 * k, 9 * k);
        QLinearGradient light(arm.center().x(), arm.top(), arm.center().x(), arm.bottom());
        light.setColorAt(0, qColor(skin().mix(BallColor::white(), 0.05)));
        light.setColorAt(1, shade(25));
        p.fillPath(BalloonShapes::capsule(arm), light);
        // Three fingers of 3k with two gaps of 1k make 11k, hence the step of 4k from one finger
        // to the next. The row is placed so that it ends 3k beyond the arm on whichever side it
        // reaches to.
        const double rowWidth = 3 * 3 * k + 2 * k;
        const double rowLeft = reaching ? arm.right() - rowWidth + 3 * k : arm.left() - 3 * k;
        for (int f = 0; f < 3; ++f)
            capsule(p, {rowLeft + 1.5 * k + f * 4 * k, 0}, 3 * k, 5 * k, shade(15));
        p.restore();
    }

    // Drawn after the arms, so that it hides their inner ends, and before the face, which lies on
    // top of it.
    BallSphere{false, diameter, skin(), 0.8}.paint(p, QPointF());

    RoundRaster::circle(p, {14 * k, 12 * k}, 6 * k, withAlpha(shade(30), 0.5));
    RoundRaster::circle(p, {-17 * k, 8 * k}, 4 * k, withAlpha(shade(30), 0.4));

    p.save();
    p.translate(-6 * k, -17 * k);
    p.rotate(-18);
    capsule(p, {}, 16 * k, 1.4 * k, withAlpha(QColor(0x5A, 0x3A, 0x2A), 0.8));
    // Four stitches 4.1k apart, centred on the scar: -6.15, -2.05, 2.05 and 6.15.
    for (int i = 0; i < 4; ++i)
        capsule(p, {(-6.15 + 4.1 * i) * k, 0}, 1.1 * k, 5 * k, QColor(0x3A, 0x26, 0x1A));
    p.restore();

    // The round eye left, the X eye right, 9k apart.
    const double rowWidth = 13 * k + 9 * k + 11 * k;
    // The row is 33k wide and centred, which puts the round eye at -16.5k + 6.5k = -10k and the X
    // eye at 16.5k - 5.5k = 11k.
    const QPointF roundEye(-rowWidth / 2 + 6.5 * k, -3 * k);
    const QPointF xEye(rowWidth / 2 - 5.5 * k, -3 * k);
    RoundRaster::circle(p, roundEye, 13 * k, QColor(0xF2, 0xF0, 0xD8));
    // Different rates across and down make the pupil wander instead of circling. It strays at most
    // 2.5k on each axis, about 3.5k from the eye's centre.
    RoundRaster::circle(p, roundEye + QPointF(2.5 * k * std::sin(5 * t), 2.5 * k * std::cos(7 * t)), 4.5 * k,
           QColor(0xB3, 0x3A, 0x2A));
    RoundRaster::ring(p, roundEye, 6.5 * k, 1.2 * k, ink);
    for (double angle : {45.0, -45.0}) {
        p.save();
        p.translate(xEye);
        p.rotate(angle);
        capsule(p, {}, 10 * k, 2.4 * k, ink);
        p.restore();
    }

    p.save();
    p.translate(0, 11 * k);
    p.rotate(-7);
    // The mouth's stack is aligned at its top, 7k high.
    const double top = -3.5 * k;
    QPainterPath mouth;
    mouth.addRoundedRect(QRectF(-9 * k, top, 18 * k, 7 * k), 3 * k, 3 * k);
    p.fillPath(mouth, QColor(0x2A, 0x1A, 0x14));
    const QColor tooth(0xF2, 0xEB, 0xC8);
    const double teethWidth = 3.5 * k + 6 * k + 3 * k;
    // The teeth and their 6k gap take 12.5k, shifted 1k to the left, so they start at -7.25k and
    // the second one at 2.25k.
    const double teethLeft = -teethWidth / 2 - k;
    p.fillRect(QRectF(teethLeft, top, 3.5 * k, 3.5 * k), tooth);
    p.fillRect(QRectF(teethLeft + 9.5 * k, top + 0.5 * k, 3 * k, 2.5 * k), tooth);
    // The drool is 4k to 10k long. Half its length is added to its centre, so its upper end stays
    // at top + 6k and only the lower end moves.
    const double drool = (4 + 6 * std::abs(std::sin(1.5 * t))) * k;
    capsule(p, {6 * k, top + drool / 2 + 6 * k}, 2.2 * k, drool, withAlpha(QColor(0xBF, 0xE3, 0xF0), 0.85));
    p.restore();

    p.restore();
}

QPainterPath ZombieView::cracks(const QRectF &rect, int seed, double progress)
{
    // Builds 13 rays of six segments each, then joins neighbouring rays into two broken rings.
    // Progress enters only through the length R, never through the angles, so every point moves
    // straight out from the centre as it grows and the star keeps its shape from frame to frame.
    const QPointF c = rect.center();
    const double R = 0.42 * std::hypot(rect.width(), rect.height()) * progress;
    const double base = 131.0 * seed;
    std::array<std::array<QPointF, 6>, 13> points;
    QPainterPath path;
    for (int i = 0; i < 13; ++i) {
        double a = 2 * M_PI * i / 13 + 0.4 * hash(base + i);
        path.moveTo(c);
        const double step = (0.55 + 0.45 * hash(base + 50 + i)) * R / 6;
        QPointF point = c;
        for (int j = 1; j <= 6; ++j) {
            // The turn is added to the running angle, so each bend carries on into the rest of the
            // ray.
            a += 0.5 * (hash(base + 10 * i + j) - 0.5);
            point += QPointF(step * std::cos(a), step * std::sin(a));
            path.lineTo(point);
            points[i][j - 1] = point;
        }
    }
    // The rings run through the second and fourth point of each ray, as the index starts at 0. The
    // hash leaves some pieces out, and the modulo joins the last ray to the first.
    for (int ring : {1, 3}) {
        for (int i = 0; i < 13; ++i) {
            if (hash(base + 100 * ring + i) > 0.3) {
                path.moveTo(points[i][ring]);
                path.lineTo(points[(i + 1) % 13][ring]);
            }
        }
    }
    return path;
}

ZombieView::ZombieView(const BalloonEggModel &model, QSizeF size, double pixelRatio)
    : m_model(model)
    , m_size(size)
    , m_pixelRatio(pixelRatio)
{
}

void ZombieView::drawCracks(const QPainterPath &path) const
{
    // Whole pixels around the strokes, so the picture lands on the pixel
    // grid it was drawn for.
    const QRectF bounds = path.controlPointRect().adjusted(-3, -3, 3, 3);
    m_cracksAt = QPointF(std::floor(bounds.left()), std::floor(bounds.top()));
    const QSizeF size(std::ceil(bounds.right()) - m_cracksAt.x(), std::ceil(bounds.bottom()) - m_cracksAt.y());
    const QSize pixels = (size * m_pixelRatio).toSize();
    if (m_cracks.size() != pixels)
        m_cracks = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // A reused image still carries the ratio set at the end of the last call. Left in place, it
    // would be applied on top of the explicit scale below.
    m_cracks.setDevicePixelRatio(1);
    m_cracks.fill(Qt::transparent);
    QPainter p(&m_cracks);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(m_pixelRatio, m_pixelRatio);
    p.translate(-m_cracksAt);
    p.setBrush(Qt::NoBrush);
    // Stroking the whole star at once costs several times more than its
    // cracks one by one. Drawn opaque first, so that where cracks meet they
    // do not darken, then tinted to the shadow's colour.
    const QList<QPolygonF> lines = path.toSubpathPolygons();
    p.setPen(QPen(Qt::black, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const QPolygonF &line : lines)
        p.drawPolyline(line);
    // SourceIn keeps the coverage already drawn and replaces its colour, so the strokes turn to
    // 45% black and the rest stays clear. SourceOver has to be back before the highlight is drawn.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(m_cracksAt, size), QColor::fromRgbF(0, 0, 0, 0.45f));
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.translate(-0.8, -0.8);
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.95f), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const QPolygonF &line : lines)
        p.drawPolyline(line);
    p.end();
    // Set only once the painter has ended; with it, drawImage() shows the picture at its size in
    // points.
    m_cracks.setDevicePixelRatio(m_pixelRatio);
}

QRect ZombieView::lungeRect(const QTransform &pose, const ZombieBall &zombie) const
{
    // The arms and fingers reach 39 of the 56 points from the centre, the
    // shadows a few points more.
    const double k = zombie.diameter / 56;
    // For a diameter of 560, k is 10 and the reach 420. Centred at (960, 540) on a 1920 by 1080
    // view without rotation or scaling, the layer spans 540 to 1380 across and 120 to 960 down; at
    // a pixel ratio of 2 that is 1680 by 1680 pixels from (1080, 240).
    const double reach = 40 * k + 20;
    const QRectF shown = pose.mapRect(QRectF(-reach, -reach, 2 * reach, 2 * reach)) & QRectF(QPointF(), m_size);
    if (shown.isEmpty())
        return {};
    // Whole pixels, so that the layer lands on the pixel grid it was drawn for.
    const QPointF origin(std::floor(shown.left()), std::floor(shown.top()));
    const QSizeF extent(std::ceil(shown.right()) - origin.x(), std::ceil(shown.bottom()) - origin.y());
    return {(origin * m_pixelRatio).toPoint(), (extent * m_pixelRatio).toSize()};
}

void ZombieView::sizeLunge(const QRect &layer) const
{
    // A layer of the same size keeps its old pixels and a new one starts undefined, so whoever
    // draws into it must clear it or cover it fully.
    if (m_lunge.size() != layer.size())
        m_lunge = QImage(layer.size(), QImage::Format_ARGB32_Premultiplied);
}

void ZombieView::drawLunging(QPainter &p, const QTransform &pose, const ZombieBall &zombie, double opacity) const
{
    const QRect layer = lungeRect(pose, zombie);
    if (layer.isEmpty())
        return;
    sizeLunge(layer);
    // The layer fades the zombie as one picture. Grown past the screen, the
    // zombie is a handful of screen-sized fills: Qt would share each out
    // among its threads and wait, which costs more than the fills.
    drawOnPool([&] {
        m_lunge.setDevicePixelRatio(1);
        m_lunge.fill(Qt::transparent);
        QPainter q(&m_lunge);
        // The layer's corner is in device pixels, so this shift has to come before the scale; the
        // pose, in points, is combined last.
        q.translate(-layer.topLeft());
        q.scale(m_pixelRatio, m_pixelRatio);
        q.setTransform(pose, true);
        zombie.paint(q, QPointF());
        q.end();
        m_lunge.setDevicePixelRatio(m_pixelRatio);
    });
    p.save();
    // The layer lands on whole pixels, so smoothing has nothing to do.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.setOpacity(opacity);
    p.drawImage(QPointF(layer.topLeft()) / m_pixelRatio, m_lunge);
    p.restore();
}

void ZombieView::drawFront(QPainter &p, const Front &front) const
{
    // Back to front: the cracks lie over the zombie and the flash over both.
    if (front.zombie)
        drawLunging(p, front.pose, *front.zombie, front.opacity);
    if (front.cracks > 0) {
        p.save();
        p.setOpacity(front.cracks);
        p.drawImage(m_cracksAt, m_cracks);
        p.restore();
    }
    if (front.flash.isValid())
        p.fillRect(QRectF(QPointF(), m_size), front.flash);
}

bool ZombieView::drawFrontInBands(QPainter &p, const Front &front) const
{
    // The rows the front touches, in device pixels.
    const QRect layer = front.zombie ? lungeRect(front.pose, *front.zombie) : QRect();
    QRect touched = layer;
    if (front.cracks > 0)
        touched |= QRect((m_cracksAt * m_pixelRatio).toPoint(), m_cracks.size());
    if (front.flash.isValid())
        touched |= QRect(QPoint(), (m_size * m_pixelRatio).toSize());
    const bool layered = front.zombie && front.opacity < 1 && !layer.isEmpty();
    if (layered)
        sizeLunge(layer);
    // Taken here once: bits() counts detaches, which the bands must not do
    // at once.
    uchar *const lunge = layered ? m_lunge.bits() : nullptr;
    const qsizetype lungeStride = m_lunge.bytesPerLine();
    // The zombie, the flash and the blends each cover the screen: in bands
    // of rows on several threads, a frame takes a fraction of the time.
    return paintInBands(p, m_pixelRatio, touched, [&](QPainter &q) {
        // Takes points to the band's own pixels. Its vertical shift is minus the band's first row
        // on the screen, from which top is found below.
        const QTransform toRows = q.transform();
        if (front.zombie && !layered) {
            // Fully opaque, the zombie needs no layer of its own.
            q.save();
            q.setTransform(front.pose * toRows);
            front.zombie->paint(q, QPointF());
            q.restore();
        } else if (layered) {
            const int top = int(std::lround(-toRows.dy()));
            // The rows shared by band and layer. For a band of rows 200 to 399 and a layer from
            // row 240 to 1919, from is 240 and to is 400, so the part has 160 rows, begins at the
            // layer's first row and is drawn at 240 - 200 = 40 in the band.
            const int from = std::max(top, layer.top());
            const int to = std::min(top + q.device()->height(), layer.bottom() + 1);
            if (from < to) {
                // Wraps those rows of m_lunge without copying them, so the stride has to be that
                // of the whole layer.
                QImage part(lunge + (from - layer.top()) * lungeStride, layer.width(), to - from, lungeStride,
                            QImage::Format_ARGB32_Premultiplied);
                const QTransform toPart =
                    front.pose * QTransform(m_pixelRatio, 0, 0, m_pixelRatio, -layer.left(), -from);
                // Where the opaque body covers all of it, a clear would only
                // be painted over.
                if (!front.zombie->covers(toPart, QRectF(part.rect())))
                    part.fill(Qt::transparent);
                QPainter z(&part);
                z.setTransform(toPart);
                front.zombie->paint(z, QPointF());
                z.end();
                q.save();
                // The part is already in device pixels; the band's scale would enlarge it a second
                // time.
                q.resetTransform();
                q.setOpacity(front.opacity);
                q.drawImage(QPoint(layer.left(), from - top), part);
                q.restore();
            }
        }
        if (front.cracks > 0) {
            q.setOpacity(front.cracks);
            q.drawImage(m_cracksAt, std::as_const(m_cracks));
            q.setOpacity(1);
        }
        if (front.flash.isValid())
            q.fillRect(QRectF(QPointF(), m_size), front.flash);
    });
}

void ZombieView::paint(QPainter &p, double t) const
{
    const double w = m_size.width();
    const double h = m_size.height();
    const double s = std::min(w, h);
    const double diag = std::hypot(w, h);
    // Full until t = 4.4, then down to nothing at 5.2.
    const double fade = std::clamp((5.2 - t) / 0.8, 0.0, 1.0);
    const double lungeEnd = BalloonEgg::lungeAt + BalloonEgg::lungeDuration;
    const QPointF c = m_model.center();
    BurstFlash{t, m_size, c, QColor(0xD8, 0xF0, 0xC0), QColor(0x6E, 0x8F, 0x4E)}.paint(p);

    const QList<BalloonEgg::Zombie> &zombies = m_model.zombies();
    for (qsizetype i = 0; i < zombies.size(); ++i) {
        const BalloonEgg::Zombie &z = zombies[i];
        const double d = BalloonEgg::zombieDistance(z, t);
        const double r = d * diag;
        // Sizes follow the shorter side and distances the diagonal. A walker is larger the further
        // it is from the centre: at d = 0.5 it is 1.4 times its base size.
        const double D = s * z.size * (1 + 0.8 * d);
        const double bob = -0.12 * std::abs(std::sin(z.gait * t)) * D;
        const QPointF at(c.x() + r * std::cos(z.angle), c.y() + r * std::sin(z.angle) + bob);
        const double grow = std::min(4 * t, 1.0);
        // Entirely off the overlay: nothing to draw.
        if (grow <= 0 || at.x() + D < -D || at.x() - D > w + D || at.y() + D < -D || at.y() - D > h + D)
            continue;
        p.save();
        p.translate(at);
        p.rotate(9 * std::sin(0.5 * z.gait * t));
        p.scale(grow, grow);
        // Adding the index puts each walker's arms, pupil and drool at a different moment. The
        // arms point away from the centre, to the right for walkers on the right half.
        ZombieBall{D, t + double(i), std::cos(z.angle) >= 0}.paint(p, QPointF());
        p.restore();
    }

    Front front;
    if (t < lungeEnd + 0.25) {
        const double L = BalloonEgg::lungeScale(t);
        // Opaque up to the end of the lunge, then gone within a quarter of a second: 0.1 s after
        // it the opacity is 0.6.
        front.opacity = t < lungeEnd ? 1 : std::max(0.0, 1 - 4 * (t - lungeEnd));
        if (front.opacity > 0) {
            front.pose.translate(c.x(), c.y());
            // The order matters: the zombie is scaled and swayed about its own centre, then moved
            // to the burst's centre.
            front.pose.rotate(t < BalloonEgg::lungeAt ? 7 * std::sin(3.2 * t) : 0);
            const double grow = std::min(2 * t + 0.5, 1.0);
            front.pose.scale(grow, grow);
            front.zombie = ZombieBall{0.3 * s * L, t, true};
        }
    }
    if (t > lungeEnd) {
        // Derived from the first walker, so the seed is the same on every frame and the cracks
        // grow without jumping.
        const int seed = zombies.isEmpty() ? 1 : int(std::trunc(1000 * zombies.first().angle));
        // Half grown after 0.09 s. The minimum makes it exactly 1 from 0.18 s on, so the
        // comparison below stops the redrawing.
        const double progress = std::min((t - lungeEnd) / 0.18, 1.0);
        if (progress != m_cracksProgress) {
            drawCracks(cracks(QRectF(0, 0, w, h), seed, progress));
            m_cracksProgress = progress;
        }
        front.cracks = fade;
        // Falls from 0.35 to 0 over 0.15 s. Afterwards the colour stays invalid, which means no
        // flash to the drawing methods.
        if (t < lungeEnd + 0.15)
            front.flash = QColor::fromRgbF(1, 1, 1, float(0.35 * (1 - (t - lungeEnd) / 0.15)));
    }
    // Cracks alone are a small blit; the zombie and the flash fill the screen.
    if (!((front.zombie || front.flash.isValid()) && drawFrontInBands(p, front)))
        drawFront(p, front);

    // Only while the big zombie groans, before it lunges: no cracks or flash
    // are drawn yet, so it lies over all of the front.
    if (t > 0.6 && t < BalloonEgg::lungeAt) {
        const QString text = QStringLiteral("呃啊……");
        p.save();
        p.setFont(Theme::font(0.045 * s, QFont::ExtraBold));
        // The box is centred 0.22s right of and 0.2s above the burst's centre, and shakes by 2
        // points to either side.
        const QRectF box(c.x() + 0.22 * s - 0.3 * s + 2 * std::sin(20 * t), c.y() - 0.2 * s - 0.05 * s, 0.6 * s,
                         0.1 * s);
        p.setPen(QColor::fromRgbF(1, 1, 1, 0.7f));
        p.drawText(box.translated(1.5, 1.5), Qt::AlignCenter, text);
        p.setPen(QColor(0x4E, 0x6B, 0x35));
        p.drawText(box, Qt::AlignCenter, text);
        p.restore();
    }
}

} // namespace vellora
