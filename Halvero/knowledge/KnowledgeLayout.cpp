/*
 * Turns keyword nodes and weighted edges into canvas coordinates that depend on the input alone.
 * fnv() hashes a key into a starting point, and place() lets forces move the points, scales the
 * result to the canvas and parts circles that come too close. The simulation runs on local arrays
 * centred on zero, and the nodes are written only in the last loop. Each node's radius must be set
 * beforehand, since the fit and the parting read it.
 */
#include "knowledge/KnowledgeLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace halvero::KnowledgeLayout {

quint64 fnv(const QString &text)
{
    quint64 h = 0xcbf29ce484222325ULL;
    for (const char byte : text.toUtf8()) {
        // Going through quint8 keeps bytes above 127 positive where char is signed; otherwise
        // accented keys would hash differently from one platform to another.
        h ^= quint64(quint8(byte));
        h *= 0x100000001b3ULL;
    }
    return h;
}

void place(QList<KnowledgeGraph::Node> &nodes, const QList<KnowledgeGraph::Edge> &edges, double width,
           double height, int iterations)
{
    const size_t n = size_t(nodes.size());
    if (n == 0)
        return;
    const double W = width;
    const double H = height;
    std::vector<double> x(n, 0.0), y(n, 0.0), radius(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        radius[i] = nodes[qsizetype(i)].radius;
        if (n == 1)
            break;
        const quint64 h = fnv(nodes[qsizetype(i)].key);
        const double angle = double(h % 3600) / 3600.0 * 2.0 * std::numbers::pi;
        const double spread = double((h >> 12) % 1000) / 1000.0 * 0.7 + 0.25;
        x[i] = std::cos(angle) * spread * W * 0.4;
        y[i] = std::sin(angle) * spread * H * 0.4;
    }

    // Distance the forces aim for: 31 nodes on 1000 × 620 give sqrt(20000) × 0.55, about 78.
    const double k = std::sqrt(W * H / double(n)) * 0.55;
    double temperature = 0.08 * W;
    std::vector<double> dx(n), dy(n);
    for (int iteration = 0; iteration < iterations; ++iteration) {
        std::fill(dx.begin(), dx.end(), 0.0);
        std::fill(dy.begin(), dy.end(), 0.0);
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = i + 1; j < n; ++j) {
                double ddx = x[i] - x[j];
                double ddy = y[i] - y[j];
                double d = std::sqrt(ddx * ddx + ddy * ddy);
                // Nodes seeded on the same point are pushed apart along a
                // fixed direction rather than divided by zero.
                if (d < 0.01) {
                    d = 0.02;
                    ddx = -double(j - i) * 0.01;
                    ddy = 0.01;
                }
                const double force = k * k / d;
                dx[i] += ddx / d * force;
                dy[i] += ddy / d * force;
                dx[j] -= ddx / d * force;
                dy[j] -= ddy / d * force;
            }
        }
        for (const KnowledgeGraph::Edge &edge : edges) {
            const size_t a = size_t(edge.a);
            const size_t b = size_t(edge.b);
            // A negative index turns into a huge size_t, so this one test covers both ends.
            if (a >= n || b >= n)
                continue;
            const double ddx = x[a] - x[b];
            const double ddy = y[a] - y[b];
            const double d = std::max(std::sqrt(ddx * ddx + ddy * ddy), 0.01);
            // Leaving the centre pull aside, a lone pair with weight 0.6 balances this against the
            // repulsion k²/d at d = k; weaker links settle farther apart.
            const double f = (edge.weight + 0.4) * d * d / k;
            dx[a] -= ddx / d * f;
            dy[a] -= ddy / d * f;
            dx[b] += ddx / d * f;
            dy[b] += ddy / d * f;
        }
        // Positions change only once all forces of the round are summed. A move is capped by
        // temperature, which starts at 80 for a width of 1000 and shrinks by 1.5% a round to a
        // floor of 1.5.
        for (size_t i = 0; i < n; ++i) {
            dx[i] += x[i] * -0.9 * k / W;
            dy[i] += y[i] * -1.6 * k / H;
            const double len = std::max(std::sqrt(dx[i] * dx[i] + dy[i] * dy[i]), 0.01);
            const double step = std::min(temperature, len);
            x[i] += dx[i] / len * step;
            y[i] += dy[i] / len * step;
        }
        temperature = std::max(temperature * 0.985, 1.5);
    }

    double minX = x[0] - radius[0], maxX = x[0] + radius[0];
    double minY = y[0] - radius[0], maxY = y[0] + radius[0];
    for (size_t i = 1; i < n; ++i) {
        minX = std::min(minX, x[i] - radius[i]);
        maxX = std::max(maxX, x[i] + radius[i]);
        minY = std::min(minY, y[i] - radius[i]);
        maxY = std::max(maxY, y[i] + radius[i]);
    }
    // Margins of 26 a side make up the 52. A box of 1200 × 500 on a 1000 × 620 canvas gives
    // min(0.79, 1.136, 1.6) = 0.79. Only positions are scaled, not radii, so circles can overlap
    // afterwards and need the passes below.
    const double s = std::min({(W - 52) / std::max(maxX - minX, 1.0), (H - 52) / std::max(maxY - minY, 1.0), 1.6});
    const double cx = (minX + maxX) / 2;
    const double cy = (minY + maxY) / 2;
    for (size_t i = 0; i < n; ++i) {
        x[i] = (x[i] - cx) * s + W / 2;
        y[i] = (y[i] - cy) * s + H / 2;
    }

    // Parting one pair or clamping to the margins can bring others together, so passes repeat
    // until nothing moves, with 200 as the limit.
    for (int pass = 0; pass < 200; ++pass) {
        bool moved = false;
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = i + 1; j < n; ++j) {
                const double ddx = x[j] - x[i];
                const double ddy = y[j] - y[i];
                const double d = std::max(std::sqrt(ddx * ddx + ddy * ddy), 0.01);
                const double need = radius[i] + radius[j] + 18;
                if (need <= d)
                    continue;
                // Radii 20 and 30 at distance 60 need 68, so each moves 4.1 and they end 68.2
                // apart.
                const double push = (need - d) * 0.5 + 0.1;
                const double sx = d < 0.02 ? push : ddx / d * push;
                const double sy = d < 0.02 ? 0.0 : ddy / d * push;
                x[i] -= sx;
                y[i] -= sy;
                x[j] += sx;
                y[j] += sy;
                moved = true;
            }
        }
        // The upper bound wins when a circle is too large for the canvas.
        for (size_t i = 0; i < n; ++i) {
            x[i] = std::min(W - 26 - radius[i], std::max(x[i], radius[i] + 26));
            y[i] = std::min(H - 26 - radius[i], std::max(y[i], radius[i] + 26));
        }
        if (!moved)
            break;
    }

    for (size_t i = 0; i < n; ++i) {
        nodes[qsizetype(i)].x = x[i];
        nodes[qsizetype(i)].y = y[i];
    }
}

} // namespace halvero::KnowledgeLayout
