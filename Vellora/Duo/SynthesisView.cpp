/*
 * Draws an animated scene that follows from elapsed time, stage, keywords and sources. setTime()
 * turns the clock into elapsed seconds and asks changed() for the boxes that differ between the
 * old and new time; the region to repaint reaches paintEvent(), which keeps it in m_painting for
 * paintScene() and clipTo(). Both changed() and paintScene() take their positions from anchors(),
 * chip(), card() and particlePhase(), so a thing placed in only one of them leaves stale pixels.
 * Costly pictures are kept between frames and remade when their colours, pixel ratio, size or
 * sources change.
 */
#include "Duo/SynthesisView.h"

#include "Duo/Neon.h"
#include "Duo/SourceCard.h"
#include "Support/Theme.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

namespace {

// Sources index straight into the list from anchors(), so this must not exceed its four points.
constexpr int shownSources = 4;
constexpr int shownKeywords = 8;
// The core's widest layer is its glow, breathing up to 8 % past its size.
constexpr double glowDiameter = 150;
constexpr double glowBreath = 0.08;
constexpr double particleSide = 20;

double clamp01(double x)
{
    return std::clamp(x, 0.0, 1.0);
}

double fraction(double x)
{
    // Floor keeps the result in [0, 1) for negative times too: -0.25 gives 0.75, where fmod would
    // give -0.25.
    return x - std::floor(x);
}

QRectF circle(const QPointF &c, double diameter)
{
    return QRectF(c.x() - diameter / 2, c.y() - diameter / 2, diameter, diameter);
}

// A keyword's picture is drawn scaled to whole device pixels and placed on
// them: a copy blend, where a fractional scale would resample each pixel.
QSize chipPixels(const QImage &sprite, double scale)
{
    return QSize(std::max(1, int(std::lround(sprite.width() * scale))),
                 std::max(1, int(std::lround(sprite.height() * scale))));
}

QRectF chipBox(const QImage &sprite, const SynthesisView::Chip &placed, double ratio)
{
    // Rounds in device pixels, then goes back to points. At ratio 2, a centre at x = 100.3 and a
    // width of 51 pixels give a corner at 200.6 - 25.5 = 175.1, so 175 pixels or 87.5 points. Both
    // changed() and paintScene() take their box from here.
    const QSize pixels = chipPixels(sprite, placed.scale);
    const QPointF corner = placed.centre * ratio - QPointF(pixels.width(), pixels.height()) / 2;
    return QRectF(QPointF(std::round(corner.x()), std::round(corner.y())) / ratio, QSizeF(pixels) / ratio);
}

} // namespace

SynthesisView::SynthesisView(QWidget *parent) : QWidget(parent), m_cardSize(SourceCard::pictureSize())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SynthesisView::setKeywords(const QStringList &keywords)
{
    m_keywords = keywords.mid(0, shownKeywords);
    update();
}

void SynthesisView::setSources(const QList<halvero::ArticleComposer::Pick> &sources)
{
    m_sources = sources.mid(0, shownSources);
    // layers() compares only counts, so a new list of the same length would keep the old cards;
    // emptying them and setting an impossible line count has both remade.
    m_layers.cards.clear();
    m_layers.lineCount = -1;
    update();
}

void SynthesisView::setStage(int stage)
{
    m_stage = stage;
    // changed() applies the current stage to both of its times and so cannot see a stage switch;
    // the whole view is repainted instead.
    update();
}

void SynthesisView::setStart(const QDateTime &start)
{
    m_start = start;
    // m_elapsed still counts from the old start until the next setTime().
    m_startSeconds = Neon::referenceSeconds(start);
    update();
}

void SynthesisView::setBackdrop(Neon::Backdrop backdrop)
{
    m_backdrop = std::move(backdrop);
    // Opaque tells Qt not to clear the widget first, which is right only while a backdrop fills in
    // what lies beneath.
    setAttribute(Qt::WA_OpaquePaintEvent, bool(m_backdrop));
    update();
}

void SynthesisView::setTime(double now)
{
    const double before = m_elapsed;
    m_elapsed = now - m_startSeconds;
    // The still parts keep their pixels between frames; only a colour change
    // has to reach them as well.
    const QList<QRgb> colours = look();
    if (colours != m_look) {
        m_look = colours;
        update();
        return;
    }
    update(changed(before, m_elapsed));
}

QRegion SynthesisView::changed(double from, double to)
{
    if (from == to)
        return {};
    const QSizeF size = QSizeF(this->size());
    const QPointF c(size.width() / 2, size.height() / 2);
    const QList<QPointF> corners = anchors(size);
    QRegion region;
    // A pixel of room for antialiased edges and rounding to device pixels.
    const auto add = [&region](const QRectF &box) { region += box.toAlignedRect().adjusted(-1, -1, 1, 1); };

    // Where a thing's old and new places overlap (a frame apart, nearly
    // always), one box covers both: fewer rectangles make the region cheaper
    // to build and to clip to.
    const auto addBoth = [&add](const QRectF &before, const QRectF &after) {
        if (before.intersects(after)) {
            add(before.united(after));
        } else {
            add(before);
            add(after);
        }
    };

    // The core moves at any stage. The box is 150 * 1.08 = 162 points across, enough for the glow,
    // whose disc reaches about 70 * 1.08 + 1 = 76.6 points from the centre.
    add(circle(c, glowDiameter * (1 + glowBreath)));
    // The stage limits here, 2 for particles and 1 for cards, must stay the same as in
    // paintScene(), or moved things are left behind unpainted.
    if (m_stage >= 2) {
        for (int i = 0; i < m_sources.size(); ++i) {
            for (int k = 0; k < 5; ++k) {
                QRectF boxes[2];
                for (int j = 0; j < 2; ++j) {
                    const QPointF at = corners[i] + particlePhase(k, i, j == 0 ? from : to) * (c - corners[i]);
                    boxes[j] = QRectF(at.x() - particleSide / 2, at.y() - particleSide / 2, particleSide, particleSide);
                }
                // When the phase wraps, the particle jumps from the core back to its corner; its
                // two boxes then lie apart and stay two, instead of one box along the whole line.
                addBoth(boxes[0], boxes[1]);
            }
        }
    }
    const double ratio = devicePixelRatioF();
    const QString chipLook = chipKey(ratio);
    const int n = int(m_keywords.size());
    for (int k = 0; k < n; ++k) {
        const Chip chips[2] = {chip(k, n, m_stage, from, c), chip(k, n, m_stage, to, c)};
        if (chips[0].centre == chips[1].centre && chips[0].scale == chips[1].scale
            && chips[0].opacity == chips[1].opacity)
            continue;
        const QImage &sprite = chipSprite(m_keywords[k], chipLook, ratio);
        if (chips[0].opacity > 0 && chips[1].opacity > 0)
            addBoth(chipBox(sprite, chips[0], ratio), chipBox(sprite, chips[1], ratio));
        else if (chips[0].opacity > 0 || chips[1].opacity > 0)
            add(chipBox(sprite, chips[chips[0].opacity > 0 ? 0 : 1], ratio));
    }
    if (m_stage >= 1) {
        for (int i = 0; i < m_sources.size(); ++i) {
            const Card cards[2] = {card(i, from, corners[i], c), card(i, to, corners[i], c)};
            if (cards[0].centre == cards[1].centre && cards[0].opacity == cards[1].opacity)
                continue;
            for (const Card &placed : cards) {
                if (placed.opacity > 0)
                    add(QRectF(placed.centre - QPointF(m_cardSize.width() / 2, m_cardSize.height() / 2), m_cardSize));
            }
        }
    }
    return region;
}

QList<QPointF> SynthesisView::anchors(const QSizeF &size)
{
    const double w = size.width(), h = size.height();
    // Top left, top right, bottom left, bottom right, which is also the order the sources fill
    // them in. card() tells from the x which side a record flies in from.
    return {{100, 34}, {w - 100, 34}, {100, h - 34}, {w - 100, h - 34}};
}

SynthesisView::Chip SynthesisView::chip(int index, int count, int stage, double t, const QPointF &centre)
{
    // Spreads the chips evenly over the ellipse and turns them by 0.45 radians a second, one round
    // in about 14 seconds. The second of four starts at a quarter turn. The count must not be
    // zero; the loops in changed() and paintScene() do not run when it is.
    const double theta = double(index) / count * 2 * M_PI + 0.45 * t;
    // From stage 3 the ellipse draws in to between 0.74 and 0.90 of its size; the chips' own scale
    // is left alone.
    const double s = stage >= 3 ? 0.82 + 0.08 * std::sin(1.5 * t) : 1.0;
    // Runs from 0 at the top of the ellipse to 1 at the bottom, as y grows downwards. Lower chips
    // are thus larger (0.85 to 1) and more opaque (0.55 to 1), as if nearer.
    const double lift = (std::sin(theta) + 1) / 2;
    const double depth = 0.85 + 0.15 * lift;
    // Each chip starts 0.12 seconds after the one before and takes half a second: index 3 fades in
    // from 0.36 to 0.86.
    const double appear = clamp01(2 * (t - 0.12 * index));
    return {centre + depth * s * QPointF(150 * std::cos(theta), 62 * std::sin(theta)), depth,
            (0.55 + 0.45 * lift) * appear};
}

SynthesisView::Card SynthesisView::card(int index, double t, const QPointF &anchor, const QPointF &centre)
{
    // Index 0 flies from 0.9 to 1.35 seconds, index 3 from 1.44 to 1.89. Before and after, the
    // clamp holds the card still, which lets changed() skip it.
    const double p = clamp01((t - 0.9 - 0.18 * index) / 0.45);
    // Fast at first, slow at the end: halfway through, 1 - 0.125 = 0.875 of the 60 points are
    // covered, so a card bound for x = 100 from the left is at 92.5. The opacity follows p itself
    // and is only 0.5 by then.
    const double eased = 1 - std::pow(1 - p, 3);
    const double x0 = anchor.x() < centre.x() ? anchor.x() - 60 : anchor.x() + 60;
    return {QPointF(x0 + eased * (anchor.x() - x0), anchor.y()), p};
}

double SynthesisView::particlePhase(int particle, int line, double t)
{
    return fraction(particle / 5.0 + 0.7 * t + 0.13 * line);
}

QString SynthesisView::chipKey(double ratio)
{
    return u'\x1f' + QString::number(Neon::accent().rgba(), 16) + QString::number(Theme::surface().color().rgba(), 16)
        + QString::number(ratio);
}

const QImage &SynthesisView::chipSprite(const QString &keyword, const QString &look, double ratio)
{
    const QString key = keyword + look;
    auto found = m_chips.constFind(key);
    if (found != m_chips.constEnd())
        return *found;
    const QFont font = Theme::font(11.5, QFont::Medium);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(keyword);
    const double margin = 8;
    // The margin gives the shadow room. For a text 50 points wide the pill is 68 by 22 and the
    // picture 84 by 38, or 168 by 76 pixels at ratio 2.
    const QRectF pill(margin, margin, textWidth + 18, 22);
    QImage image(QSize(int(std::ceil((pill.width() + 2 * margin) * ratio)),
                       int(std::ceil((pill.height() + 2 * margin) * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(pill, 11, 11);
    Neon::paintShadow(painter, capsule, Neon::accent(0.18), 5, QPointF(0, 1));
    painter.fillPath(capsule, Theme::surface().color());
    painter.setPen(QPen(Neon::accent(0.45), 1));
    painter.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 10.5, 10.5);
    painter.setFont(font);
    painter.setPen(Theme::text().color());
    painter.drawText(pill, Qt::AlignCenter, keyword);
    painter.end();
    // Emptied before the insert, not after it, so that the returned reference points to a live
    // entry. It holds until the next call, which may clear or grow the table.
    if (m_chips.size() > 64)
        m_chips.clear();
    return *m_chips.insert(key, image);
}

const QImage &SynthesisView::scaledChip(int index, const QImage &sprite, const QSize &size)
{
    if (size == sprite.size())
        return sprite;
    if (m_scaled.size() <= index)
        m_scaled.resize(index + 1);
    ScaledChip &kept = m_scaled[index];
    // The slot belongs to a position, not a word; the cache key tells when another sprite has come
    // to that position.
    if (kept.source == sprite.cacheKey() && kept.image.size() == size)
        return kept.image;
    const double ratio = sprite.devicePixelRatio();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        // Sampled as the nearest pixel, as the chips have always been drawn.
        QPainter painter(&image);
        painter.scale(double(size.width()) / sprite.width(), double(size.height()) / sprite.height());
        painter.drawImage(QPointF(0, 0), sprite);
    }
    kept = {sprite.cacheKey(), image};
    return kept.image;
}

QList<QRgb> SynthesisView::look()
{
    // setTime() compares this list to repaint everything, and layers() to drop its pictures. A
    // colour used in a kept layer has to be in it, or the layer stays in the old colour.
    return {Neon::accent().rgba(),          Neon::cyanMix().rgba(),          Neon::violetMix().rgba(),
            Theme::surface().color().rgba(), Theme::cardBorder().color().rgba(), Theme::text().color().rgba(),
            Theme::text3().color().rgba()};
}

const SynthesisView::Layers &SynthesisView::layers(double ratio)
{
    const QList<QRgb> colours = look();
    // A fresh Layers has no cards and a line count of -1, so both are made again further down.
    if (m_layers.look != colours || m_layers.ratio != ratio) {
        m_layers = Layers();
        m_layers.look = colours;
        m_layers.ratio = ratio;
        const QColor surface = Theme::surface().color();
        const QColor border = Theme::cardBorder().color();
        m_layers.disc = Neon::sprite(u"core-disc:%1:%2"_s.arg(surface.rgba(), 0, 16).arg(border.rgba(), 0, 16),
                                     QSizeF(64, 64), ratio, [&](QPainter &p) {
                                         const QPointF o(32, 32);
                                         p.setPen(Qt::NoPen);
                                         p.setBrush(surface);
                                         p.drawEllipse(circle(o, 62));
                                         p.setPen(QPen(border, 1));
                                         p.setBrush(Qt::NoBrush);
                                         p.drawEllipse(circle(o, 61));
                                     });
        const QString colourKey = u"%1:%2:%3"_s.arg(Neon::accent().rgba(), 0, 16)
                                      .arg(Neon::cyanMix().rgba(), 0, 16)
                                      .arg(Neon::violetMix().rgba(), 0, 16);
        m_layers.icon = Neon::sprite(u"core-icon:"_s + colourKey, QSizeF(56, 56), ratio, [](QPainter &p) {
            const QPointF o(28, 28);
            const double side = 24;
            const QRectF iconBox(o.x() - side / 2, o.y() - side / 2, side, side);
            QPainterPath halo;
            halo.addEllipse(iconBox.adjusted(5, 5, -5, -5));
            Neon::paintShadow(p, halo, Neon::cyanMix(0.4), 6);
            Neon::paintSymbol(p, iconBox, u"wand.and.stars"_s, Neon::gradient(iconBox));
        });
        const QColor glow = Neon::cyanMix(0.6);
        const QColor fills[2] = {Neon::cyanMix(), Neon::violetMix()};
        for (int i = 0; i < 2; ++i) {
            m_layers.particles[i] = Neon::sprite(
                u"particle:%1:%2"_s.arg(glow.rgba(), 0, 16).arg(fills[i].rgba(), 0, 16),
                QSizeF(particleSide, particleSide), ratio, [&](QPainter &p) {
                    QPainterPath dot;
                    dot.addEllipse(circle(QPointF(particleSide / 2, particleSide / 2), 4));
                    Neon::paintShadow(p, dot, glow, 3);
                    p.fillPath(dot, fills[i]);
                });
        }
    }
    if (m_layers.cards.size() != m_sources.size()) {
        m_layers.cards.clear();
        for (const halvero::ArticleComposer::Pick &pick : std::as_const(m_sources))
            m_layers.cards.append(SourceCard::picture(pick, ratio));
    }
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    if (m_layers.lineCount != m_sources.size() || m_layers.lines.size() != pixels) {
        m_layers.lineCount = m_sources.size();
        m_layers.lines = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_layers.lines.setDevicePixelRatio(ratio);
        m_layers.lines.fill(Qt::transparent);
        QPainter painter(&m_layers.lines);
        painter.setRenderHint(QPainter::Antialiasing);
        const QSizeF size = QSizeF(this->size());
        const QPointF c(size.width() / 2, size.height() / 2);
        const QList<QPointF> corners = anchors(size);
        for (int i = 0; i < m_sources.size(); ++i) {
            QLinearGradient fade(corners[i], c);
            fade.setColorAt(0, Neon::cyanMix(0));
            fade.setColorAt(1, Neon::accent(0.5));
            QPen dashed(QBrush(fade), 1, Qt::CustomDashLine);
            dashed.setDashPattern({3, 5});
            painter.setPen(dashed);
            painter.drawLine(corners[i], c);
        }
    }
    return m_layers;
}

void SynthesisView::paintCore(QPainter &painter, const QPointF &c, double t)
{
    const Layers &still = layers(Neon::ratioOf(painter));
    // The disc, the icon and the glow are kept pictures; the ring and the
    // arc are worked out pixel by pixel.

    // 1. Glow. Its radius is kept to whole device pixels: a pixel's colour
    // then moves by at most a level of 255, and each breath reuses a few
    // dozen pictures instead of filling the gradient on every frame.
    const double ratio = Neon::ratioOf(painter);
    const double breath = 1 + glowBreath * std::sin(std::fmod(2.4 * t, 2 * M_PI));
    // The breath runs between 0.92 and 1.08, so at ratio 2 the radius takes the 23 whole values
    // from 129 to 151 pixels.
    const int radius = std::max(1, int(std::lround(70 * breath * ratio)));
    // The picture starts on a whole device pixel; the centre keeps its
    // fraction of one inside it.
    const QPointF centre = c * ratio;
    // Leaves room for the disc, which ends one point past the radius, plus 2 pixels. At ratio 2
    // and radius 140 the picture starts 144 pixels before the centre's whole pixel and is 290
    // across.
    const QPoint corner(int(std::floor(centre.x())) - radius - 2 - int(std::ceil(ratio)),
                        int(std::floor(centre.y())) - radius - 2 - int(std::ceil(ratio)));
    const QPointF inside = (centre - QPointF(corner)) / ratio;
    const int side = 2 * (radius + 3 + int(std::ceil(ratio)));
    const QColor middle = Neon::accent(0.6);
    const QColor rim = Neon::cyanMix(0.2);
    // The centre's place inside the picture is part of the key: in a view of odd width at ratio 1
    // it lies on half a pixel, and a glow drawn for a whole one would sit off centre.
    const QString key = u"core-glow:%1:%2:%3:%4,%5"_s.arg(middle.rgba(), 0, 16)
                            .arg(rim.rgba(), 0, 16)
                            .arg(radius)
                            .arg(inside.x())
                            .arg(inside.y());
    const QImage glow = Neon::sprite(key, QSizeF(side, side) / ratio, ratio, [&](QPainter &p) {
        const double r = radius / ratio;
        QRadialGradient gradient(inside, r);
        // The stops are shares of the radius: full colour over the inner 4 of 70 parts, then the
        // rim colour at 37, halfway from there to the edge.
        gradient.setColorAt(4.0 / 70, middle);
        gradient.setColorAt(0, middle);
        gradient.setColorAt((4.0 / 70 + 1) / 2, rim);
        gradient.setColorAt(1, Qt::transparent);
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        // The gradient is clear from its radius on: the disc stops a point past it.
        p.drawEllipse(circle(inside, 2 * (r + 1)));
    });
    painter.drawImage(QPointF(corner) / ratio, glow);

    // 2. Ring, its colours turning with it.
    Neon::strokeRing(painter, c, 74 - 3, 3, std::fmod(120 * t, 360.0));

    // 3. Arc, the other way round.
    Neon::strokeArc(painter, c, 94, 1.5, 0.62 * 360, std::fmod(-75 * t, 360.0));

    // 4. Disc.
    Neon::drawSprite(painter, still.disc, c);

    // 5. Icon, pulsing: kept at each whole device pixel size it passes
    // through and placed on whole pixels, instead of resampled every frame.
    const double pulse = 1 + 0.06 * std::sin(std::fmod(3 * t, 2 * M_PI));
    // Between 0.94 and 1.06 of the kept size: an icon of 112 pixels passes through 105 to 119.
    const int iconSide = std::max(1, int(std::lround(still.icon.width() * pulse)));
    QImage icon = still.icon;
    if (iconSide != still.icon.width()) {
        const QSizeF drawn = QSizeF(iconSide, iconSide) / ratio;
        icon = Neon::sprite(u"core-icon:%1@%2"_s.arg(still.icon.cacheKey()).arg(iconSide), drawn, ratio,
                            [&](QPainter &p) {
                                p.setRenderHint(QPainter::SmoothPixmapTransform);
                                p.drawImage(QRectF(QPointF(0, 0), drawn), still.icon);
                            });
    }
    const QPointF iconCorner = centre - QPointF(iconSide, iconSide) / 2;
    painter.drawImage(QPointF(std::round(iconCorner.x()), std::round(iconCorner.y())) / ratio, icon);
}

void SynthesisView::paintEvent(QPaintEvent *event)
{
    // Stored first, because paintScene() and clipTo() read it while the frame is drawn.
    m_painting = event->region();
    Neon::paintFrame(*this, m_frame, m_painting, [this](QPainter &painter) { paintScene(painter); }, m_backdrop);
}

bool SynthesisView::clipTo(QPainter &painter, const QRectF &box) const
{
    // Images at a fraction of a pixel or scaled come out of the raster
    // engine rounded one way under a rectangular clip and another under a
    // clip of many rectangles; a frame must match the whole picture, so each
    // layer is clipped to the one rectangle around what it must repaint.
    // What it draws there beyond the region is never shown.
    const QRect needed = (m_painting & box.toAlignedRect().adjusted(-1, -1, 1, 1)).boundingRect();
    // On false the previous clip stays set, so callers must skip their drawing.
    if (needed.isEmpty())
        return false;
    // Replaces the clip of the layer before rather than narrowing it, so no reset is needed
    // between layers.
    painter.setClipRect(needed);
    return true;
}

void SynthesisView::paintScene(QPainter &painter)
{
    const double t = m_elapsed;
    const QSizeF size = QSizeF(this->size());
    const QPointF c(size.width() / 2, size.height() / 2);
    const QList<QPointF> corners = anchors(size);
    const Layers &still = layers(Neon::ratioOf(painter));

    // 1. Lines and particles. The lines lie on whole pixels: any clip keeps
    // them. Under a clip of one rectangle the raster engine blends the
    // picture in place; under the whole region it goes span by span.
    if (m_stage >= 2 && !m_sources.isEmpty()) {
        for (const QRect &rect : m_painting) {
            painter.setClipRect(rect);
            painter.drawImage(QPointF(0, 0), still.lines);
        }
        for (int i = 0; i < m_sources.size(); ++i) {
            const QPointF a = corners[i];
            for (int k = 0; k < 5; ++k) {
                const double f = particlePhase(k, i, t);
                const QPointF at = a + f * (c - a) - QPointF(particleSide / 2, particleSide / 2);
                if (!clipTo(painter, QRectF(at, QSizeF(particleSide, particleSide))))
                    continue;
                // Clear at both ends and full halfway, which hides the jump from the core back to
                // the corner.
                painter.setOpacity(std::sin(M_PI * f));
                painter.drawImage(at, still.particles[k % 2]);
            }
        }
        painter.setOpacity(1);
    }

    // 2. Keywords on their ellipse.
    const double ratio = devicePixelRatioF();
    // Made from the widget's own ratio, as in changed(), so both find the same sprites and the
    // same boxes.
    const QString chipLook = chipKey(ratio);
    const int n = int(m_keywords.size());
    for (int k = 0; k < n; ++k) {
        const Chip placed = chip(k, n, m_stage, t, c);
        if (placed.opacity <= 0)
            continue;
        const QImage &sprite = chipSprite(m_keywords[k], chipLook, ratio);
        const QRectF box = chipBox(sprite, placed, ratio);
        if (!clipTo(painter, box))
            continue;
        painter.setOpacity(placed.opacity);
        painter.drawImage(box.topLeft(), scaledChip(k, sprite, chipPixels(sprite, placed.scale)));
    }
    // paintCore() sets no opacity of its own and would take over the last chip's.
    painter.setOpacity(1);

    // 3. Core.
    if (clipTo(painter, circle(c, glowDiameter * (1 + glowBreath))))
        paintCore(painter, c, t);

    // 4. Records flying in.
    if (m_stage >= 1) {
        for (int i = 0; i < m_sources.size(); ++i) {
            const Card placed = card(i, t, corners[i], c);
            if (placed.opacity <= 0)
                continue;
            const QPointF at = placed.centre - QPointF(m_cardSize.width() / 2, m_cardSize.height() / 2);
            if (!clipTo(painter, QRectF(at, m_cardSize)))
                continue;
            painter.setOpacity(placed.opacity);
            // layers() has made one card for each source, so the index is in range.
            painter.drawImage(at, still.cards[i]);
        }
        painter.setOpacity(1);
    }
}

} // namespace vellora
