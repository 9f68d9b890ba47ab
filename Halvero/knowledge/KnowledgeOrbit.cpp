/*
 * Gives each keyword node an orbit on one of three rings and computes where it stands at a time t.
 * assign() takes the ring from ranked() and the place on it from walk(), then draws the rest from
 * the hash of the key. point() depends only on the orbit and t, so a caller can ask for moments in
 * any order without keeping state.
 */
#include "knowledge/KnowledgeOrbit.h"

#include "knowledge/KnowledgeLayout.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>

namespace halvero::KnowledgeOrbits {

QList<int> ranked(const KnowledgeGraph &graph)
{
    QList<int> order;
    for (int i = 0; i < graph.nodes.size(); ++i)
        order.append(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const KnowledgeGraph::Node &x = graph.nodes[a];
        const KnowledgeGraph::Node &y = graph.nodes[b];
        if (x.score != y.score)
            return x.score > y.score;
        return KeywordExtractor::keyLess(x.key, y.key);
    });
    return order;
}

QList<int> walk(const KnowledgeGraph &graph, int from)
{
    const int n = int(graph.nodes.size());
    QList<int> result;
    QList<bool> visited(n, false);
    // ranked() holds all indices, so nodes without links are still reached, and a start outside
    // the graph is simply skipped.
    QList<int> starts{from};
    starts.append(ranked(graph));
    for (int start : starts) {
        if (start < 0 || start >= n || visited[start])
            continue;
        visited[start] = true;
        std::deque<int> queue{start};
        while (!queue.empty()) {
            const int node = queue.front();
            queue.pop_front();
            result.append(node);
            QList<KnowledgeGraph::Edge> edges = graph.edgesOf(node);
            std::stable_sort(edges.begin(), edges.end(),
                             [](const KnowledgeGraph::Edge &x, const KnowledgeGraph::Edge &y) {
                                 return x.weight > y.weight;
                             });
            for (const KnowledgeGraph::Edge &edge : edges) {
                const int other = edge.other(node);
                if (other >= 0 && other < n && !visited[other]) {
                    // Marked when queued, not when taken out; otherwise a node linked to two
                    // queued ones could enter the result twice.
                    visited[other] = true;
                    queue.push_back(other);
                }
            }
        }
    }
    return result;
}

QList<KnowledgeOrbit> assign(const KnowledgeGraph &graph)
{
    const int n = int(graph.nodes.size());
    QList<KnowledgeOrbit> orbits;
    if (n == 0)
        return orbits;
    const QList<int> order = ranked(graph);
    QList<int> ringOf(n, 0);
    std::array<int, 3> members{0, 0, 0};
    for (int r = 0; r < n; ++r) {
        int ring = 2;
        // With ten nodes the limits are 2 and 5.6: ranks 0–1 go to the inner ring, 2–5 to the
        // middle one, 6–9 to the outer.
        if (r < bands[0].share * n)
            ring = 0;
        else if (r < bands[1].share * n)
            ring = 1;
        ringOf[order[r]] = ring;
        members[size_t(ring)] += 1;
    }
    QList<int> slotOf(n, 0);
    std::array<int, 3> counters{0, 0, 0};
    for (int node : walk(graph, order.first()))
        slotOf[node] = counters[size_t(ringOf[node])]++;

    constexpr double tau = 2 * std::numbers::pi;
    for (int i = 0; i < n; ++i) {
        const quint64 h = KnowledgeLayout::fnv(graph.nodes[i].key);
        const int ring = ringOf[i];
        const Band &band = bands[size_t(ring)];
        const double m = std::max(members[size_t(ring)], 1);
        KnowledgeOrbit orbit;
        // Slots lie tau / m apart, each ring is turned by another half slot, and the hash shifts a
        // node by at most 0.15 of a slot, so the order on the ring holds. Ring 1 with four members
        // and slot 2 gives 2.5 / 4 of a turn, 225°, before the shift.
        orbit.phase = tau * ((double((h >> 3) % 1000) / 1000 - 0.5) * 0.3 + ring * 0.5 + slotOf[i]) / m;
        orbit.radius = double((h >> 13) % 1000) / 1000 * (band.outer - band.inner) + band.inner;
        orbit.height = double((h >> 23) % 1000) / 1000 * 2.0 - 1.0;
        orbit.size = double((h >> 33) % 1000) / 1000 * 0.62 + 0.68;
        orbit.wobble = double((h >> 43) % 1000) / 1000 * tau;
        orbit.period = double((h >> 53) % 1000) / 1000 * 9.0 + 7.0;
        orbits.append(orbit);
    }
    return orbits;
}

double angularSpeed(double radius)
{
    // Radius 1 gives 0.05 radians per unit of t, radius 0.3 gives 0.0605: inner nodes turn faster.
    return (1 + 0.3 * (1 - radius)) * 0.05;
}

OrbitPoint point(const KnowledgeOrbit &orbit, double t)
{
    constexpr double tau = 2 * std::numbers::pi;
    // Uses the fixed radius, not the breathing r: a speed that varied with r would be multiplied
    // by the whole of t and swing the angle wider as t grows.
    const double theta = angularSpeed(orbit.radius) * t + orbit.phase;
    const double r = orbit.radius * (1 + 0.045 * std::sin(tau * t / orbit.period + orbit.wobble));
    const double v = orbit.height * (0.8 + 0.2 * std::sin(tau * t / (1.7 * orbit.period) + 2 * orbit.wobble));
    return {r * std::cos(theta), r * std::sin(theta), v, std::sin(theta)};
}

} // namespace halvero::KnowledgeOrbits
