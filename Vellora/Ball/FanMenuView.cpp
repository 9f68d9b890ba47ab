/*
 * Paints the fan menu from a shared state object: a ring that spreads on opening, a curved trace
 * from the ball to each anchor, and the drawers on top. appear() turns the time and an index into
 * a progress from 0 to 1, and traces, drawer transforms and the outline all take it from there,
 * which keeps them in step. A state change starts a frame timer that repaints until animating() is
 * false. With reduced motion or visual effects off, a far future time stands in for the clock and
 * gives the settled picture. Layout positions are y-up screen coordinates and pass through
 * toView() before painting.
 */
#include "FanMenuView.h"

#include "Support/MonotonicClock.h"
#include "Ball/BallSphere.h"
#include "Support/Appearance.h"
#include "Support/SettingsStore.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTimer>

#include <cmath>
#include <limits>
#include <numbers>

namespace vellora {

namespace {

// Later than any real clock value, so entrances and the sheen count as finished and the opening
// ring is over. paintTraces() compares against it to hold the sparks still.
constexpr double farFuture = 1e12;

// The point at t on the quadratic curve from o to q with control k; t = 0 gives o and t = 1 gives
// q.
QPointF bezier(QPointF o, QPointF k, QPointF q, double t)
{
    const double u = 1 - t;
    return u * u * o + 2 * u * t * k + t * t * q;
}

QColor withAlpha(const BallColor &c, double alpha) { return qColor(c, std::clamp(alpha, 0.0, 1.0)); }

} // namespace

FanMenuState::FanMenuState(QObject *parent)
    : QObject(parent)
    , openedAt(monotonicNow())
    , hoverSince(monotonicNow())
{
}

void FanMenuState::setHovered(std::optional<int> index)
{
    // The tracking timer reports the same index many times a second; without this test each report
    // would restart the sheen.
    if (index == m_hovered)
        return;
    m_hovered = index;
    hoverSince = monotonicNow();
    emit stateChanged();
}

// Flips y as well as shifting. With a frame at y 100 and 50 high, a point at y 150 lands at 0 and
// one at y 100 lands at 50.
QPointF FanMenuState::toView(QPointF p) const { return {p.x() - frame.x(), frame.y() + frame.height() - p.y()}; }

QRectF FanMenuState::toView(const QRectF &r) const
{
    // In y-up coordinates r.y() is the lower edge, so the view's top comes from y plus height. In
    // a frame from 100 to 150, a rectangle at 110 and 30 high starts at 10.
    return {r.x() - frame.x(), frame.y() + frame.height() - (r.y() + r.height()), r.width(), r.height()};
}

FanMenuView::FanMenuView(FanMenuState &state, SettingsStore &settings, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_settings(settings)
    , m_frameTimer(new QTimer(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    clock = monotonicNow;
    // Frames run only while something moves: the entrance, the fold-back,
    // the hover sheen and the sparks of a hovered trace.
    m_frameTimer->setInterval(1000 / 60);
    // Repaints before testing for the end, so one last frame shows the settled state after the
    // motion stops.
    connect(m_frameTimer, &QTimer::timeout, this, [this] {
        update();
        if (!animating())
            m_frameTimer->stop();
    });
    // Starts the timer only for a visible view; a change without motion still gets its single
    // repaint.
    connect(&state, &FanMenuState::stateChanged, this, [this] {
        update();
        if (animating() && isVisible())
            m_frameTimer->start();
    });
    connect(&settings, &SettingsStore::ballColorChanged, this, qOverload<>(&QWidget::update));
}

BallColor FanMenuView::accent(const BallColor &c)
{
    // A light ball colour is used as it is; a darker one is mixed with white so that lines and
    // icons stand out on the dark drawers.
    return c.luminance() > 0.55 ? c : c.mix(BallColor::white(), 0.42);
}

double FanMenuView::appear(const FanMenuState &state, int index, double now)
{
    // Each drawer starts 0.022 s after the one before and takes 0.3 s, so index 2 starts at 0.044
    // s.
    const double d = (now - state.openedAt - 0.022 * index) / 0.3;
    // Cubic ease-out, quick at first and slow at the end: halfway through the time, d = 0.5 gives
    // 0.875. The cap on d holds the result at 1 afterwards.
    double progress = d < 0 ? 0 : 1 - std::pow(1 - std::min(d, 1.0), 3);
    // Multiplying lets a menu closed during its entrance fold back from where it stands, with no
    // jump. The factor falls evenly to 0 in 0.14 s.
    if (state.closingAt)
        progress *= std::max(0.0, 1 - (now - *state.closingAt) / 0.14);
    return progress;
}

double FanMenuView::animationNow() const
{
    if (Motion::reduced() || !m_settings.visualEffects())
        return farFuture;
    return clock();
}

bool FanMenuView::animating() const
{
    if (Motion::reduced() || !m_settings.visualEffects())
        return false;
    const double now = clock();
    // Slightly longer than the 0.14 s fold-back, so the frames last until the drawers have gone.
    if (m_state.closingAt)
        return now - *m_state.closingAt < 0.2;
    // The sparks on a hovered trace loop without end, so frames must run as long as something is
    // hovered.
    if (m_state.hovered())
        return true;
    // Covers the last drawer's entrance plus half a second: five items give 0.3 + 0.11 + 0.5 =
    // 0.91 s. This also outlasts the 0.5 s opening ring.
    return now - m_state.openedAt < 0.3 + 0.022 * m_state.items.size() + 0.5;
}

void FanMenuView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintMenu(p, animationNow());
}

void FanMenuView::paintMenu(QPainter &p, double now) const
{
    p.setRenderHint(QPainter::Antialiasing);
    paintTraces(p, now);
    // The items and the frames are separate lists in the state, so the shorter one sets the limit
    // and neither is indexed past its end.
    const int count = int(std::min(m_state.items.size(), m_state.layout.frames.size()));
    for (int i = 0; i < count; ++i)
        paintDrawer(p, i, m_state.items[i], now);
}

void FanMenuView::paintDrawer(QPainter &p, int i, const FanItem &item, double now) const
{
    const double a = appear(m_state, i, now);
    if (a <= 0)
        return;
    const QRectF r = m_state.toView(m_state.layout.frames[i]);
    const bool hov = m_state.hovered() == i;
    const bool right = m_state.layout.side == FanLayout::Side::right;
    const BallColor ball = m_settings.ballColor();
    const BallColor A = accent(ball);
    // Drives the sheen, which crosses once in 0.45 s after the hover began; drawers that are not
    // hovered count as finished.
    const double progress = hov ? std::min((now - m_state.hoverSince) / 0.45, 1.0) : 1;
    const BallColor F = ball.mix(BallColor::black(), 0.62).mix(*BallColor::fromHex(QStringLiteral("#0A0E1A")), 0.55);
    const double w = r.width();
    const double h = r.height();

    p.save();
    p.setOpacity(a);
    // Combined with the painter's present transform, not put in its place. From here on the origin
    // is the drawer's centre, which is why the box runs from minus half to plus half.
    p.setWorldTransform(drawerTransform(i, a), true);
    const QRectF box(-w / 2, -h / 2, w, h);
    QPainterPath shape;
    shape.addRoundedRect(box, 8, 8);

    // Shadow.
    {
        const QColor shadowColour = hov ? withAlpha(A, 0.35) : QColor::fromRgbF(0, 0, 0, 0.25f);
        const double radius = hov ? 10 : 6;
        const double dy = hov ? 0 : 2;
        p.setPen(Qt::NoPen);
        // Imitates a blur with three rounded rectangles, largest first, each at a quarter of the
        // alpha. They overlap towards the drawer, so the shadow is darkest there: on hover they
        // grow by 10, 6.7 and 3.3.
        for (int step = 3; step >= 1; --step) {
            QColor layer = shadowColour;
            layer.setAlphaF(shadowColour.alphaF() / 4);
            p.setBrush(layer);
            const double grow = radius * step / 3;
            p.drawRoundedRect(box.adjusted(-grow, -grow + dy, grow, grow + dy), 8 + grow, 8 + grow);
        }
    }

    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0.08f, 0.09f, 0.12f, 0.35f)); // stands in for the translucent material
    p.drawPath(shape);
    p.setBrush(withAlpha(F, 0.9));
    p.drawPath(shape);

    if (hov) {
        // Runs from the edge facing the ball to the far edge, strongest near the ball.
        QLinearGradient wash(right ? box.topLeft() : box.topRight(), right ? box.topRight() : box.topLeft());
        wash.setColorAt(0, withAlpha(A, 0.22));
        wash.setColorAt(1, withAlpha(A, 0.06));
        p.setBrush(wash);
        p.drawPath(shape);
        p.save();
        p.setClipPath(shape);
        const double bandW = 0.4 * w;
        // The band starts fully outside the edge nearest the ball and ends fully outside the
        // other. At progress 0.5 both formulas give 0.3 w, which centres a band 0.4 w wide.
        const double x = right ? (1.4 * progress - 0.4) * w : (1 - 1.4 * progress) * w;
        const QRectF band(box.left() + x, box.top(), bandW, h);
        QLinearGradient sheen(band.topLeft(), band.topRight());
        sheen.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0));
        // The sheen fades as it travels and is fully clear at progress 1, so nothing remains once
        // it has crossed.
        sheen.setColorAt(0.5, QColor::fromRgbF(1, 1, 1, float((1 - progress) * 0.16)));
        sheen.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
        p.fillRect(band, sheen);
        p.restore();
    }

    p.setBrush(Qt::NoBrush);
    // In the dark look the drawers stand on dark cards (the bubble among
    // them), where neither their dark body nor their shadow shows an edge:
    // a brighter rim does.
    const QPen rim = Appearance::isDark() ? QPen(QColor::fromRgbF(1, 1, 1, 0.26f), 1)
                                          : QPen(QColor::fromRgbF(1, 1, 1, 0.10f), 0.5);
    p.setPen(hov ? QPen(withAlpha(A, 0.7), 1) : rim);
    // Inset by half a unit so that a pen of width 1 stays inside the drawer; the radius drops from
    // 8 to 7.5 to follow the same corner.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);

    // Side bar on the ball's side, only under the pointer: a short pale bar
    // on every drawer at rest read as a stray stroke after the shortcut text.
    if (hov) {
        const double barH = h - 12;
        const double barX = right ? box.left() + 3 : box.right() - 5;
        const QRectF bar(barX, -barH / 2, 2, barH);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(A, 0.3));
        p.drawRoundedRect(bar.adjusted(-2, -2, 2, 2), 3, 3);
        p.setBrush(qColor(A));
        p.drawRoundedRect(bar, 1, 1);
    }

    // Icon, title and shortcut.
    const QRectF content = box.adjusted(10, 0, -10, 0);
    const QColor iconColour = hov ? qColor(A) : QColor::fromRgbF(1, 1, 1, 0.72f);
    Symbols::paint(p, QRectF(content.left() + 2, -6, 12, 12), item.icon, iconColour);
    double titleRight = content.right();
    if (item.shortcut) {
        p.setFont(Theme::monospacedDigits(10));
        QFont mono = p.font();
        mono.setStyleHint(QFont::Monospace);
        mono.setFamily(QStringLiteral("monospace"));
        p.setFont(mono);
        const double sw = QFontMetricsF(mono).horizontalAdvance(*item.shortcut);
        p.setPen(QColor::fromRgbF(1, 1, 1, 0.30f));
        p.drawText(QRectF(content.right() - sw, box.top(), sw, h), Qt::AlignVCenter | Qt::AlignRight, *item.shortcut);
        // The shortcut is measured first and keeps its full width; the title gives way and ends 4
        // units before it.
        titleRight = content.right() - sw - 4;
    }
    const QFont titleFont = Theme::font(12.5, hov ? QFont::DemiBold : QFont::Normal);
    p.setFont(titleFont);
    p.setPen(QColor::fromRgbF(1, 1, 1, hov ? 1.0f : 0.86f));
    // The title starts 25 units into the content, clear of the icon. A drawer 138 wide has 118 of
    // content, which leaves 93 for a title without a shortcut; longer text is elided.
    const QRectF titleRect(content.left() + 16 + 9, box.top(), titleRight - (content.left() + 25), h);
    p.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               QFontMetricsF(titleFont).elidedText(item.title, Qt::ElideRight, titleRect.width()));
    p.restore();
}

// Places a drawer for progress a, for painting and for the outline alike. QTransform applies the
// last call first: the drawer is scaled, then turned, then moved. At a = 0 it sits on the ball's
// centre, unturned and at 0.72 of its size; at a = 1 it fills its layout frame at its full angle.
QTransform FanMenuView::drawerTransform(int i, double a) const
{
    const QRectF r = m_state.toView(m_state.layout.frames[i]);
    const bool right = m_state.layout.side == FanLayout::Side::right;
    const QPointF c = m_state.toView(m_state.ballCenter);
    QTransform t;
    const QPointF centre = c + (r.center() - c) * a;
    t.translate(centre.x(), centre.y());
    // The layout's angle is in radians and rotate() takes degrees.
    t.rotate(m_state.layout.angles.value(i) * a * 180 / std::numbers::pi);
    // Grow out of the edge facing the ball.
    const double edgeX = right ? -r.width() / 2 : r.width() / 2;
    // Moving the edge to the origin, scaling and moving back keeps that edge in place while the
    // rest grows away from it.
    t.translate(edgeX, 0);
    t.scale(0.72 + 0.28 * a, 0.72 + 0.28 * a);
    t.translate(-edgeX, 0);
    return t;
}

QPainterPath FanMenuView::outline() const
{
    const double now = animationNow();
    QPainterPath path;
    // With the default odd-even rule, the area where two drawers overlap would become a hole;
    // winding keeps it filled.
    path.setFillRule(Qt::WindingFill);
    const int count = int(std::min(m_state.items.size(), m_state.layout.frames.size()));
    for (int i = 0; i < count; ++i) {
        const double a = appear(m_state, i, now);
        // A drawer that has not appeared adds nothing, matching paintDrawer(), which skips it on
        // the same test.
        if (a <= 0)
            continue;
        const QSizeF size = m_state.layout.frames[i].size();
        QPainterPath drawer;
        drawer.addRoundedRect(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), 8, 8);
        path.addPath(drawerTransform(i, a).map(drawer));
    }
    return path;
}

void FanMenuView::paintTraces(QPainter &p, double now) const
{
    const BallColor A = accent(m_settings.ballColor());
    const QPointF c = m_state.toView(m_state.ballCenter);
    p.save();
    if (!m_state.closingAt && now - m_state.openedAt < 0.5) {
        // k goes from 0 to 1 in half a second. At 0.25 s it is 0.5, so the ring stands 12 outside
        // the ball's radius with an alpha of 0.275.
        const double k = 2 * (now - m_state.openedAt);
        const double radius = m_state.ballRadius + 3 + 18 * k;
        p.setPen(QPen(withAlpha(A, (1 - k) * 0.55), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, radius, radius);
    }
    const double R = m_state.ballRadius + 3;
    // With motion off the phases become 0 and 0.5, so the sparks rest at the start and the middle
    // of the curve.
    const double T = now >= farFuture ? 0 : now;
    // A spark takes 1 / 1.6 = 0.625 s for the curve, and the two stay half a run apart.
    const double phases[] = {std::fmod(1.6 * T, 1.0), std::fmod(1.6 * T + 0.5, 1.0)};
    for (int i = 0; i < m_state.layout.anchors.size(); ++i) {
        const double b = appear(m_state, i, now);
        if (b <= 0.01)
            continue;
        const QPointF q = m_state.toView(m_state.layout.anchors[i]);
        const QPointF d = q - c;
        // The lower bound of 1 prevents a division by zero when an anchor lies on the ball's
        // centre.
        const double L = std::max(std::hypot(d.x(), d.y()), 1.0);
        // The trace starts on a circle 3 outside the ball's radius, at the point facing the
        // anchor, and not at the centre.
        const QPointF o = c + d * (R / L);
        // The control point covers 62% of the way across but only 12% of the way up or down, so
        // the curve leaves mostly sideways and bends towards the anchor later.
        const QPointF k(o.x() + (q.x() - o.x()) * 0.62, o.y() + (q.y() - o.y()) * 0.12);
        // The curve's first b, split by de Casteljau.
        QPainterPath trace(o);
        trace.quadTo(o + (k - o) * b, bezier(o, k, q, b));
        const bool hov = m_state.hovered() == i;
        double endRadius = 1.6;
        p.setBrush(Qt::NoBrush);
        if (hov) {
            // Three strokes of falling width and rising strength, ending in a thin white core,
            // make the hovered trace look lit.
            p.setPen(QPen(withAlpha(A, 0.25), 6, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(trace);
            p.setPen(QPen(withAlpha(A, 0.8), 2.5, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(trace);
            p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.85f), 0.8, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(trace);
            p.setPen(Qt::NoPen);
            for (double phi : phases) {
                const QPointF spark = bezier(o, k, q, phi);
                QRadialGradient glow(spark, 5);
                glow.setColorAt(0, withAlpha(A, 0.7));
                glow.setColorAt(1, withAlpha(A, 0));
                p.setBrush(glow);
                p.drawEllipse(spark, 5, 5);
                p.setBrush(Qt::white);
                p.drawEllipse(spark, 1.2, 1.2);
            }
            endRadius = 2.6;
        } else {
            // While one item is hovered the other traces dim, so that the lit one stands out.
            const double alpha = m_state.hovered() ? 0.14 : 0.30;
            p.setPen(QPen(withAlpha(A, alpha), 0.7, Qt::SolidLine, Qt::RoundCap));
            p.drawPath(trace);
        }
        // The end dot waits until the trace has nearly reached the anchor; earlier it would float
        // ahead of the line.
        if (b > 0.95) {
            p.setPen(Qt::NoPen);
            p.setBrush(hov ? qColor(A) : withAlpha(A, 0.5));
            p.drawEllipse(q, endRadius, endRadius);
        }
    }
    p.restore();
}

} // namespace vellora
