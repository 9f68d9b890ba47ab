#pragma once

#include "knowledge/KnowledgeGraph.h"

#include <QList>

#include <array>

namespace halvero {

// Where one keyword circles the galaxy's centre; sizes are fractions of the
// galaxy's radius.
struct KnowledgeOrbit {
    double radius = 0; // 0.30 … 1.0, by ring
    double phase = 0;  // starting angle in radians
    double height = 0; // −1.0 … 0.998
    double size = 0;   // 0.68 … 1.29938
    double wobble = 0; // 0 … 2π
    double period = 0; // breathing period, 7.0 … 15.991
    bool operator==(const KnowledgeOrbit &) const = default;
};

// An orbit at one moment.
struct OrbitPoint {
    double x = 0;
    double z = 0;
    double height = 0;
    double depth = 0; // −1 far … 1 near
    bool operator==(const OrbitPoint &) const = default;
};

// Strong keywords on the inner ring, linked keywords side by side on theirs,
// everything else from each key's hash: the same graph always turns the same.
namespace KnowledgeOrbits {

struct Band {
    double share; // cumulative share of the nodes by rank
    double inner;
    double outer;
};
inline constexpr std::array<Band, 3> bands{{{0.2, 0.30, 0.46}, {0.56, 0.54, 0.72}, {1.0, 0.80, 1.0}}};

QList<KnowledgeOrbit> assign(const KnowledgeGraph &graph);
// Every node once: the start's component breadth first, strongest links
// first, then each further component from its highest-ranked node.
QList<int> walk(const KnowledgeGraph &graph, int from);
double angularSpeed(double radius);
OrbitPoint point(const KnowledgeOrbit &orbit, double t);
// Node indices by score, highest first; equal scores by key.
QList<int> ranked(const KnowledgeGraph &graph);

} // namespace KnowledgeOrbits
} // namespace halvero
