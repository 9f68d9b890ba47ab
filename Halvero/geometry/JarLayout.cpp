/*
 * Turns ids into repeatable positions: pile packs one ball per id into staggered rows from the
 * floor up, and spot places a single dot by its rank. Both take their scatter from firstFour,
 * which hashes the id with seed and draws from a fresh Generator, so no state outlives a call. A
 * ball's slot depends on the order and number of the ids, its jitter on its own id and the
 * diameter.
 */
#include "geometry/JarLayout.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace halvero::JarLayout {

std::uint64_t seed(const QString &id)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char byte : id.toUtf8()) {
        // The cast matters where char is signed: a byte of 0x80 or more would otherwise
        // sign-extend and flip the upper hash bits too.
        hash ^= std::uint8_t(byte);
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::uint64_t Generator::advance()
{
    m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
    return m_state;
}

double Generator::next()
{
    return double(advance() >> 11) / 9007199254740992.0; // top 53 bits over 2^53
}

namespace {

struct Draws {
    double r1, r2, r3, r4;
};

Draws firstFour(const QString &id)
{
    Generator generator(seed(id));
    const double r1 = generator.next();
    const double r2 = generator.next();
    const double r3 = generator.next();
    const double r4 = generator.next();
    return {r1, r2, r3, r4};
}

// Which columns a partly filled row uses: an insertion pass whose every
// comparison is a coin toss of the row's first id.
QList<int> chosenColumns(int slotCount, int remaining, const QString &firstID)
{
    QList<int> columns(slotCount);
    for (int c = 0; c < slotCount; ++c)
        columns[c] = c;
    if (remaining >= slotCount)
        return columns;
    Generator generator(seed(firstID));
    // With 3 slots and 2 balls, tosses 0, 0, 1 turn [0,1,2] into [1,0,2], then [1,2,0], and stop;
    // the first two, sorted, leave column 0 empty.
    for (int j = 1; j < slotCount; ++j) {
        for (int k = j - 1;; --k) {
            if (generator.advance() >> 63)
                break;
            std::swap(columns[k], columns[k + 1]);
            if (k == 0)
                break;
        }
    }
    columns.resize(remaining);
    std::sort(columns.begin(), columns.end());
    return columns;
}

} // namespace

QList<Ball> pile(const QList<QString> &ids, double width, double height, double maxDiameter, double minDiameter)
{
    const qsizetype n = ids.size();
    // Written as !(x > 0) so that NaN is turned away as well.
    if (n == 0 || !(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
        return {};
    // A smallest size that is not a positive number would let the shrinking
    // below run on forever.
    if (!(minDiameter > 0) || !std::isfinite(minDiameter) || std::isnan(maxDiameter))
        return {};

    // First guess: the squares around the balls cover 60% of the area. For 300 by 400 and 20 ids
    // that is 60; if the limits allow it, 5 per row in 7 rows gives 35 - 3 = 32 places and nothing
    // shrinks.
    double d = std::sqrt(width * height * 0.6 / double(n));
    d = std::max(std::min(d, maxDiameter), minDiameter);
    while (d > minDiameter) {
        const qint64 perRow = std::max<qint64>(1, qint64(width / d));
        const qint64 rows = std::max<qint64>(1, qint64((height - d) / (0.87 * d)) + 1);
        const qint64 capacity = perRow * rows - rows / 2;
        if (capacity >= n)
            break;
        d -= 0.5;
    }

    const qint64 whole = qint64(width / d);
    const int perRow = int(std::max<qint64>(1, whole));
    // Odd rows sit half a diameter to the right and so lose one slot, except where that would
    // leave none.
    const int oddRow = whole < 2 ? 1 : perRow - 1;
    const double margin = (width - perRow * d) / 2;

    QList<Ball> balls;
    balls.reserve(n);
    for (int row = 0; balls.size() < n; ++row) {
        const bool even = row % 2 == 0;
        const int slotCount = even ? perRow : oddRow;
        const int remaining = int(n - balls.size());
        const QList<int> columns = chosenColumns(slotCount, remaining, ids.at(balls.size()));
        const double offset = even ? 0.5 : 1.0;
        for (const int c : columns) {
            const Draws r = firstFour(ids.at(balls.size()));
            double x = (c + offset) * d + margin + (r.r1 - 0.5) * d * 0.12;
            double y = row * 0.87 * d + d / 2 + (r.r2 - 0.5) * d * 0.08;
            // When d exceeds the width or height the two limits cross, which std::clamp does not
            // allow; here the upper limit wins.
            x = std::min(std::max(x, d / 2), width - d / 2);
            y = std::min(std::max(y, d / 2), height - d / 2);
            balls.append({x, y, d, r.r3, r.r4});
        }
    }
    return balls;
}

Spot spot(const QString &id, int index, int count)
{
    const double t = count >= 2 ? double(index) / double(count - 1) : 0.0;
    // The share of the height in use grows with the count: 3 dots spread over 0.35, 15 over 0.5,
    // 26 or more over 0.85.
    const double fill = std::clamp(double(count) / 30.0, 0.35, 0.85);
    const Draws r = firstFour(id);
    const double y = std::clamp(0.1 + fill * t + (r.r1 - 0.5) * 0.18, 0.04, 0.96);
    return {0.1 + 0.8 * r.r2, y, 0.7 + 0.6 * r.r3, r.r4};
}

} // namespace halvero::JarLayout
