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

constexpr int shownSources = 4;
constexpr int shownKeywords = 8;

double clamp01(double x)
{
    return std::clamp(x, 0.0, 1.0);
}

double fraction(double x)
{
    return x - std::floor(x);
}

QRectF circle(const QPointF &c, double diameter)
{
    return QRectF(c.x() - diameter / 2, c.y() - diameter / 2, diameter, diameter);
}

} // namespace

SynthesisView::SynthesisView(QWidget *parent) : QWidget(parent)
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
    update();
}

void SynthesisView::setStage(int stage)
{
    m_stage = stage;
    update();
}

void SynthesisView::setStart(const QDateTime &start)
{
    m_start = start;
    m_startSeconds = Neon::referenceSeconds(start);
    update();
}

void SynthesisView::setTime(double now)
{
    m_elapsed = now - m_startSeconds;
    update();
}

QList<QPointF> SynthesisView::anchors(const QSizeF &size)
{
    const double w = size.width(), h = size.height();
    return {{100, 34}, {w - 100, 34}, {100, h - 34}, {w - 100, h - 34}};
}

SynthesisView::Chip SynthesisView::chip(int index, int count, int stage, double t, const QPointF &centre)
{
    const double theta = double(index) / count * 2 * M_PI + 0.45 * t;
    const double s = stage >= 3 ? 0.82 + 0.08 * std::sin(1.5 * t) : 1.0;
    const double lift = (std::sin(theta) + 1) / 2;
    const double depth = 0.85 + 0.15 * lift;
    const double appear = clamp01(2 * (t - 0.12 * index));
    return {centre + depth * s * QPointF(150 * std::cos(theta), 62 * std::sin(theta)), depth,
            (0.55 + 0.45 * lift) * appear};
}

SynthesisView::Card SynthesisView::card(int index, double t, const QPointF &anchor, const QPointF &centre)
{
    const double p = clamp01((t - 0.9 - 0.18 * index) / 0.45);
    const double eased = 1 - std::pow(1 - p, 3);
    const double x0 = anchor.x() < centre.x() ? anchor.x() - 60 : anchor.x() + 60;
    return {QPointF(x0 + eased * (anchor.x() - x0), anchor.y()), p};
}

double SynthesisView::particlePhase(int particle, int line, double t)
{
    return fraction(particle / 5.0 + 0.7 * t + 0.13 * line);
}

const QImage &SynthesisView::chipSprite(const QString &keyword, double ratio)
{
    const QString key = keyword + u'\x1f' + QString::number(Neon::accent().rgba(), 16)
        + QString::number(Theme::surface().color().rgba(), 16) + QString::number(ratio);
    auto found = m_chips.constFind(key);
    if (found != m_chips.constEnd())
        return *found;
    const QFont font = Theme::font(11.5, QFont::Medium);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(keyword);
    const double margin = 8;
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
    if (m_chips.size() > 64)
        m_chips.clear();
    return *m_chips.insert(key, image);
}

void SynthesisView::paintCore(QPainter &painter, const QPointF &c, double t)
{
    const double ratio = Neon::ratioOf(painter);
    const QString colours = u"%1:%2:%3"_s.arg(Neon::accent().rgba(), 0, 16)
                                .arg(Neon::cyanMix().rgba(), 0, 16)
                                .arg(Neon::violetMix().rgba(), 0, 16);
    // The disc and the icon are still pictures, drawn once per colours and
    // moved on every frame; the soft and thin layers are drawn afresh.

    // 1. Glow, drawn afresh at its size: growing a picture of it would
    // resample every pixel of its square.
    const double glow = 1 + 0.08 * std::sin(std::fmod(2.4 * t, 2 * M_PI));
    QRadialGradient gradient(c, 70 * glow);
    gradient.setColorAt(4.0 / 70, Neon::accent(0.6));
    gradient.setColorAt(0, Neon::accent(0.6));
    gradient.setColorAt((4.0 / 70 + 1) / 2, Neon::cyanMix(0.2));
    gradient.setColorAt(1, Qt::transparent);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(circle(c, 150 * glow));

    // 2. Ring, its colours turning with it.
    Neon::strokeRing(painter, c, 74 - 3, 3, std::fmod(120 * t, 360.0));

    // 3. Arc, the other way round.
    painter.save();
    painter.translate(c);
    painter.rotate(std::fmod(-75 * t, 360.0));
    QPainterPath path;
    const QRectF box = circle(QPointF(0, 0), 94);
    path.arcMoveTo(box, 0);
    path.arcTo(box, 0, -0.62 * 360);
    painter.setPen(QPen(QBrush(Neon::angular(QPointF(0, 0))), 1.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(path);
    painter.restore();

    // 4. Disc.
    const QColor surface = Theme::surface().color();
    const QColor border = Theme::cardBorder().color();
    const QImage disc = Neon::sprite(u"core-disc:%1:%2"_s.arg(surface.rgba(), 0, 16).arg(border.rgba(), 0, 16),
                                     QSizeF(64, 64), ratio, [&](QPainter &p) {
                                         const QPointF o(32, 32);
                                         p.setPen(Qt::NoPen);
                                         p.setBrush(surface);
                                         p.drawEllipse(circle(o, 62));
                                         p.setPen(QPen(border, 1));
                                         p.setBrush(Qt::NoBrush);
                                         p.drawEllipse(circle(o, 61));
                                     });
    Neon::drawSprite(painter, disc, c);

    // 5. Icon.
    const double pulse = 1 + 0.06 * std::sin(std::fmod(3 * t, 2 * M_PI));
    const QImage icon = Neon::sprite(u"core-icon:"_s + colours, QSizeF(56, 56), ratio, [](QPainter &p) {
        const QPointF o(28, 28);
        const double side = 24;
        const QRectF iconBox(o.x() - side / 2, o.y() - side / 2, side, side);
        QPainterPath halo;
        halo.addEllipse(iconBox.adjusted(5, 5, -5, -5));
        Neon::paintShadow(p, halo, Neon::cyanMix(0.4), 6);
        Neon::paintSymbol(p, iconBox, u"wand.and.stars"_s, Neon::gradient(iconBox));
    });
    Neon::drawSprite(painter, icon, c, pulse);
}

void SynthesisView::paintEvent(QPaintEvent *event)
{
    Neon::paintFrame(*this, m_frame, event->region(), [this](QPainter &painter) { paintScene(painter); });
}

void SynthesisView::paintScene(QPainter &painter)
{
    const double t = m_elapsed;
    const QSizeF size = QSizeF(this->size());
    const QPointF c(size.width() / 2, size.height() / 2);
    const QList<QPointF> corners = anchors(size);

    // 1. Lines and particles.
    if (m_stage >= 2) {
        const double ratio = Neon::ratioOf(painter);
        const QColor glow = Neon::cyanMix(0.6);
        auto particle = [&](const QColor &fill) {
            return Neon::sprite(u"particle:%1:%2"_s.arg(glow.rgba(), 0, 16).arg(fill.rgba(), 0, 16), QSizeF(20, 20),
                                ratio, [&](QPainter &p) {
                                    QPainterPath dot;
                                    dot.addEllipse(circle(QPointF(10, 10), 4));
                                    Neon::paintShadow(p, dot, glow, 3);
                                    p.fillPath(dot, fill);
                                });
        };
        const QImage particles[2] = {particle(Neon::cyanMix()), particle(Neon::violetMix())};
        for (int i = 0; i < m_sources.size(); ++i) {
            const QPointF a = corners[i];
            QLinearGradient fade(a, c);
            fade.setColorAt(0, Neon::cyanMix(0));
            fade.setColorAt(1, Neon::accent(0.5));
            QPen dashed(QBrush(fade), 1, Qt::CustomDashLine);
            dashed.setDashPattern({3, 5});
            painter.setPen(dashed);
            painter.drawLine(a, c);
            painter.setPen(Qt::NoPen);
            for (int k = 0; k < 5; ++k) {
                const double f = particlePhase(k, i, t);
                const QPointF at = a + f * (c - a);
                painter.save();
                painter.setOpacity(std::sin(M_PI * f));
                painter.drawImage(at - QPointF(10, 10), particles[k % 2]);
                painter.restore();
            }
        }
    }

    // 2. Keywords on their ellipse.
    const double ratio = devicePixelRatioF();
    const int n = int(m_keywords.size());
    for (int k = 0; k < n; ++k) {
        const Chip placed = chip(k, n, m_stage, t, c);
        if (placed.opacity <= 0)
            continue;
        const QImage &sprite = chipSprite(m_keywords[k], ratio);
        const QSizeF logical(sprite.width() / ratio, sprite.height() / ratio);
        painter.save();
        painter.setOpacity(placed.opacity);
        painter.translate(placed.centre);
        painter.scale(placed.scale, placed.scale);
        painter.drawImage(QPointF(-logical.width() / 2, -logical.height() / 2), sprite);
        painter.restore();
    }

    // 3. Core.
    paintCore(painter, c, t);

    // 4. Records flying in.
    if (m_stage >= 1) {
        for (int i = 0; i < m_sources.size(); ++i) {
            const Card placed = card(i, t, corners[i], c);
            if (placed.opacity <= 0)
                continue;
            painter.save();
            painter.setOpacity(placed.opacity);
            SourceCard::paintCached(painter, placed.centre, m_sources[i]);
            painter.restore();
        }
    }
}

} // namespace vellora
