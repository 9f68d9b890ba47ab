#pragma once

#include "knowledge/KnowledgeGraph.h"
#include "knowledge/KnowledgeOrbit.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace vellora {

class NebulaTextures;

// Word labels rendered once per word and weight, white with a soft shadow,
// at two pixels per point.
class LabelCache {
public:
    const QImage *image(const QString &text, bool bold);
    int size() const { return int(m_cache.size()); }

private:
    QHash<QString, QImage> m_cache;
};

// One keyword placed in one frame.
struct Placed {
    int index = 0;
    QPointF p;
    double r = 0;     // halo (2.2 + focus)·r, core 0.32·r
    double depth = 0; // orbit depth + 2·focus: the drawing order
    double focus = 0;
};

// The frame's geometry: the galaxy centred in what the page's panels leave.
struct GalaxyGeo {
    QPointF center;
    double radius = 80; // R, the unit of orbit radii
    double tilt = 0.62;
    QSizeF size;

    // Insets are top, leading, bottom, trailing.
    static GalaxyGeo make(QSizeF size, double top, double leading, double bottom, double trailing);
};

// Everything that changes from frame to frame in one galaxy view: animation
// time, speed, focus easing, the last frame's placements (for hit testing),
// the orbit cache, the labels and the textures.
class GalaxyClock {
public:
    // Seconds since 2001-01-01 UTC; the system clock when empty.
    using Now = std::function<double()>;

    explicit GalaxyClock(Now now = {});

    static double systemNow();
    double now() const { return m_now ? m_now() : systemNow(); }

    // A still frame (no date) answers 40 and changes nothing. Otherwise time
    // advances by speed·dt, dt never negative and at most 0.1 s, while the
    // speed eases toward a tenth when slow and full speed otherwise.
    double tick(std::optional<double> now, bool slow);
    // Eases one key's focus toward its target over about a seventh of a
    // second; instant jumps.
    double ease(const QString &key, double target, bool instant);
    // Front-most first; the label rectangle under a node counts too.
    std::optional<int> hit(QPointF point) const;

    // Orbits of the graph, recomputed only when the graph changes.
    const QList<halvero::KnowledgeOrbit> &orbits(const halvero::KnowledgeGraph &graph);

    double t = 0;
    std::optional<double> last;
    double speed = 1.0;
    std::optional<QPointF> mouse;
    double activeSince = 0;
    QHash<QString, double> focus;
    QHash<QString, double> lastEase;
    QList<Placed> frame;
    LabelCache labels;
    std::shared_ptr<const NebulaTextures> textures;
    std::optional<QString> loadingKey;

private:
    Now m_now;
    std::optional<halvero::KnowledgeGraph> m_cachedGraph;
    QList<halvero::KnowledgeOrbit> m_cachedOrbits;
};

// The pure decisions of a galaxy frame.
namespace Galaxy {

// Hover, then pin, then the first highlight.
std::optional<QString> primaryKey(const std::optional<QString> &hovered, const std::optional<QString> &pinned,
                                  const QStringList &highlights);
// Hover and pin, then the highlights, once each, at most four.
QStringList activeKeys(const std::optional<QString> &hovered, const std::optional<QString> &pinned,
                       const QStringList &highlights);
// Some edge joins the node to an active one.
bool isLit(const halvero::KnowledgeGraph &graph, int index, const QSet<QString> &active);
// Every node with an orbit, back to front.
QList<Placed> place(GalaxyClock &clock, const halvero::KnowledgeGraph &graph, const GalaxyGeo &geo, double t,
                    const QSet<QString> &active, bool still, QPointF parallax);

// A current toward a node's k-th neighbour starts 0.07 s after the first
// and grows to full length in 1/2.4 s.
double currentDelay(qsizetype order);
double currentProgress(double elapsed, double delay);
// Records circling the primary word: at most 18, larger for a record that
// counts many times.
int dotCount(qsizetype documents);
double dotRadius(int occurrences);

// The procedural hash behind stars, jitter and sparks: the same inputs give
// the same value on every frame.
double hash(double a, double b);

} // namespace Galaxy
} // namespace vellora
