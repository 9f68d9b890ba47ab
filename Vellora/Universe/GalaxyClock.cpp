/*
 * Keeps what a galaxy view carries from one frame to the next and works out where its words stand.
 * tick() gives the animation time, place() turns the graph's orbits at that time into a list
 * sorted back to front, easing each word's focus in the clock on the way, and hit() searches such
 * a list from the front. place() returns its list without storing it: hit() sees only what has
 * been put in frame. The remaining functions choose the active words and the timing and sizes of
 * currents and dots.
 */
#include "Universe/GalaxyClock.h"

#include "Support/Painting/Blur.h"
#include "Support/Theme.h"
#include "Universe/NebulaTextures.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace vellora {

using halvero::KnowledgeGraph;
using halvero::KnowledgeOrbits::point;

// The pointer leads into the hash, so use it before asking for another label: an insertion may
// move the entries. A label that could not be made gives null and is not kept.
const QImage *LabelCache::image(const QString &text, bool bold)
{
    const QString key = (bold ? QStringLiteral("b:") : QStringLiteral("r:")) + text;
    auto found = m_cache.constFind(key);
    if (found != m_cache.cend())
        return &found.value();
    const QFont font = Theme::font(16, bold ? QFont::DemiBold : QFont::Medium);
    const QFontMetricsF metrics(font);
    const QSizeF textSize(metrics.horizontalAdvance(text), metrics.height());
    // Three points of room on each side for the shadow, at two pixels a point: a text 40 points
    // wide gives 92 pixels.
    const int width = int(std::ceil((textSize.width() + 6) * 2));
    const int height = int(std::ceil((textSize.height() + 6) * 2));
    const auto render = [&](const QColor &colour, QPointF offset) {
        QImage layer(width, height, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(2, 2);
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QPointF(3, 3 + metrics.ascent()) + offset, text);
        return layer;
    };
    // Only the shadow is blurred, half a point lower; the white text goes over it afterwards and
    // stays sharp.
    QImage label = gaussianBlur(render(QColor(0, 0, 0, 191), QPointF(0, 0.5)), 2.5);
    if (label.isNull())
        return nullptr;
    {
        QPainter painter(&label);
        painter.drawImage(0, 0, render(Qt::white, {}));
    }
    return &m_cache.insert(key, label).value();
}

GalaxyGeo GalaxyGeo::make(QSizeF size, double top, double leading, double bottom, double trailing)
{
    GalaxyGeo geo;
    const double innerWidth = size.width() - leading - trailing;
    const double innerHeight = size.height() - top - bottom;
    geo.center = QPointF(leading + innerWidth / 2, top + innerHeight / 2);
    // Dividing by the tilt makes the flattened orbit's half height 0.44 of the free height. A free
    // area of 1000 by 700 allows 497 by height and 450 by width, so 450. The floor of 80 holds
    // even when the insets leave nothing.
    geo.radius = std::max(80.0, std::min(innerHeight * 0.44 / 0.62, 0.45 * innerWidth));
    geo.size = size;
    return geo;
}

GalaxyClock::GalaxyClock(Now now) : m_now(std::move(now))
{
    // The parameter hides the method of the same name and has been moved from, hence this->.
    activeSince = this->now();
}

double GalaxyClock::systemNow()
{
    static const qint64 reference = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    return double(QDateTime::currentMSecsSinceEpoch() - reference) / 1000.0;
}

double GalaxyClock::tick(std::optional<double> date, bool slow)
{
    if (!date)
        return 40;
    // The first frame has no predecessor and moves nothing; a clock set back counts as 0 and a
    // long pause as 0.1 s, so the animation never jumps.
    const double dt = last ? std::min(std::max(*date - *last, 0.0), 0.1) : 0.0;
    last = date;
    const double target = slow ? 0.1 : 1.0;
    // With dt 0.1 a slowing clock goes from speed 1 to 0.73, three tenths of the way to 0.1, and t
    // gains 0.073.
    speed += (target - speed) * std::min(3 * dt, 1.0);
    t += speed * dt;
    return t;
}

double GalaxyClock::ease(const QString &key, double target, bool instant)
{
    if (instant) {
        focus[key] = target;
        return target;
    }
    const double current = now();
    const auto previous = lastEase.constFind(key);
    // Measured per key on the real clock, not on t, so slowing the galaxy does not slow the focus.
    // A key's first call only notes the time. Steps of 0.1 s or more take a focus from 0 to 0.7,
    // then 0.91.
    const double k = previous == lastEase.cend() ? 0.0 : 7 * std::min(std::max(current - *previous, 0.0), 0.1);
    lastEase[key] = current;
    double next = focus.value(key, 0) + (target - focus.value(key, 0)) * std::min(k, 1.0);
    // Without this the value would creep toward the target for many frames; here it settles on it
    // exactly.
    if (std::abs(next - target) < 0.002)
        next = target;
    focus[key] = next;
    return next;
}

std::optional<int> GalaxyClock::hit(QPointF point) const
{
    for (auto it = frame.crbegin(); it != frame.crend(); ++it) {
        const QPointF d = point - it->p;
        const double distance = std::hypot(d.x(), d.y());
        // Small words keep a reach of 16 points; above a radius of 10 it grows with them, 17 at
        // 11, without a jump.
        const double reach = it->r <= 10 ? 16 : it->r + 6;
        if (distance <= reach || QRectF(it->p.x() - 34, it->p.y() + 2, 68, 22).contains(point))
            return it->index;
    }
    return std::nullopt;
}

const QList<halvero::KnowledgeOrbit> &GalaxyClock::orbits(const KnowledgeGraph &graph)
{
    // Equal graphs share their lists, so the comparison is cheap on every
    // frame but the first after a new graph.
    if (!m_cachedGraph || !(*m_cachedGraph == graph)) {
        m_cachedOrbits = halvero::KnowledgeOrbits::assign(graph);
        m_cachedGraph = graph;
    }
    return m_cachedOrbits;
}

namespace Galaxy {

std::optional<QString> primaryKey(const std::optional<QString> &hovered, const std::optional<QString> &pinned,
                                  const QStringList &highlights)
{
    if (hovered)
        return hovered;
    if (pinned)
        return pinned;
    if (!highlights.isEmpty())
        return highlights.first();
    return std::nullopt;
}

QStringList activeKeys(const std::optional<QString> &hovered, const std::optional<QString> &pinned,
                       const QStringList &highlights)
{
    QStringList keys;
    const auto add = [&keys](const QString &key) {
        if (!keys.contains(key))
            keys.append(key);
    };
    if (hovered)
        add(*hovered);
    if (pinned)
        add(*pinned);
    for (const QString &key : highlights)
        add(key);
    // Cut from the end, so the hovered and pinned words always survive.
    if (keys.size() >= 5)
        keys = keys.mid(0, 4);
    return keys;
}

bool isLit(const KnowledgeGraph &graph, int index, const QSet<QString> &active)
{
    for (const KnowledgeGraph::Edge &edge : graph.edges) {
        if (edge.a != index && edge.b != index)
            continue;
        const int other = edge.other(index);
        // An edge pointing outside the node list is passed over.
        if (other >= 0 && other < graph.nodes.size() && active.contains(graph.nodes[other].key))
            return true;
    }
    return false;
}

QList<Placed> place(GalaxyClock &clock, const KnowledgeGraph &graph, const GalaxyGeo &geo, double t,
                    const QSet<QString> &active, bool still, QPointF parallax)
{
    const QList<halvero::KnowledgeOrbit> &orbits = clock.orbits(graph);
    const double R = geo.radius;
    const double s = R / 330;
    QList<Placed> placed;
    placed.reserve(graph.nodes.size());
    for (int i = 0; i < graph.nodes.size() && i < orbits.size(); ++i) {
        const KnowledgeGraph::Node &node = graph.nodes[i];
        const halvero::OrbitPoint at = point(orbits[i], t);
        double X = geo.center.x() + at.x * R;
        // Screen y grows downwards: the orbit's z is flattened by the tilt, and height lifts the
        // word.
        double Y = geo.center.y() + at.z * R * geo.tilt - at.height * R * 0.13;
        // Nearer words shift more with the parallax: 14 at depth -1, 32 at depth 1.
        const double G = (at.depth + 1) * 18 * 0.5 + 14;
        X -= parallax.x() * G;
        Y -= 0.7 * parallax.y() * G;
        const bool isActive = active.contains(node.key);
        // Other words lean toward the mouse, by about 5.9 points at a distance of 85, while active
        // ones hold their place. The floor of 1 avoids dividing by zero right under the mouse.
        if (clock.mouse && !isActive) {
            const QPointF v = *clock.mouse - QPointF(X, Y);
            const double M = std::max(std::hypot(v.x(), v.y()), 1.0);
            const QPointF pull = 16 * std::exp(-M / 85) * v / M;
            X += pull.x();
            Y += pull.y();
        }
        const double f = clock.ease(node.key, isActive ? 1 : 0, still);
        // Full focus makes the radius 2.1 times as large; depth 1 gives a factor of 1.1 where
        // depth -1 gives 0.62.
        const double r = (1 + 1.1 * f) * ((at.depth + 1) * 0.24 + 0.62) * node.radius * orbits[i].size * s * 0.62;
        placed.append(Placed{i, QPointF(X, Y), r, at.depth + 2 * f, f});
    }
    // Stable, so words of equal depth keep the graph's order and do not swap from frame to frame.
    std::stable_sort(placed.begin(), placed.end(), [](const Placed &l, const Placed &r) { return l.depth < r.depth; });
    return placed;
}

double currentDelay(qsizetype order)
{
    // A negative order, as indexOf() gives for a missing entry, starts at once.
    return order < 0 ? 0 : 0.07 * double(order);
}

double currentProgress(double elapsed, double delay)
{
    // Zero until the delay has passed: 0.28 s elapsed with a delay of 0.07 gives about 0.5.
    return std::clamp((elapsed - delay) * 2.4, 0.0, 1.0);
}

int dotCount(qsizetype documents)
{
    return int(std::min<qsizetype>(documents, 18));
}

double dotRadius(int occurrences)
{
    // One occurrence gives 2.4; growth stops at 4.4, reached with nine.
    return 2.4 + std::min((occurrences - 1) * 0.25, 2.0);
}

double hash(double a, double b)
{
    const double x = std::sin(12.9898 * a + 78.233 * b) * 43758.5453;
    // Subtracting the floor rather than truncating keeps negative products from giving a negative
    // result.
    return x - std::floor(x);
}

} // namespace Galaxy
} // namespace vellora
