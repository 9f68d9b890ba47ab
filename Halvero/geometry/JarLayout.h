#pragma once

#include <QList>
#include <QString>

#include <cstdint>

namespace halvero {

// Where the balls of an idea jar go. Only the ids decide the scatter, so a
// ball keeps its place and tint from one drawing to the next.
namespace JarLayout {

// One ball of the large jar; x from the left, y above the floor, in points.
struct Ball {
    double x = 0;
    double y = 0;
    double diameter = 0;
    double pick = 0;
    double pick2 = 0;
    bool operator==(const Ball &) const = default;
};

// One dot of a small shelf jar, in fractions of the jar from its bottom left.
struct Spot {
    double x = 0;
    double y = 0;
    double size = 1;
    double phase = 0;
    bool operator==(const Spot &) const = default;
};

// The 64-bit FNV-1a hash of the id's UTF-8 bytes.
std::uint64_t seed(const QString &id);

// A 64-bit linear congruential generator; each draw is a real in [0, 1).
class Generator {
public:
    explicit Generator(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t advance();
    double next();

private:
    std::uint64_t m_state;
};

QList<Ball> pile(const QList<QString> &ids, double width, double height, double maxDiameter, double minDiameter);
Spot spot(const QString &id, int index, int count);

} // namespace JarLayout
} // namespace halvero
