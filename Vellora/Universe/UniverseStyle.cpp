/*
 * Turns a record kind, or a graph node's mix of kinds, into the colours and symbol names it is
 * drawn with. The functions hold no state; kindColor() is the base that nodeColor() and ink()
 * build on, and plain() converts the result for Qt's painting.
 */
#include "Universe/UniverseStyle.h"

#include <QList>

#include <algorithm>

namespace vellora::UniverseStyle {

BallColor kindColor(Kind kind)
{
    switch (kind) {
    case Kind::meeting: return *BallColor::fromHex(QStringLiteral("#7FA8F0"));
    case Kind::note: return *BallColor::fromHex(QStringLiteral("#5FC2A0"));
    case Kind::inspiration: return *BallColor::fromHex(QStringLiteral("#F2B84B"));
    case Kind::duo: return *BallColor::fromHex(QStringLiteral("#B79CF0"));
    }
    // Reached when the value is none of the kinds above; it falls back to the note colour, as
    // symbol() does with its icon.
    return *BallColor::fromHex(QStringLiteral("#5FC2A0"));
}

BallColor nodeColor(const halvero::KnowledgeGraph::Node &node)
{
    QList<std::pair<Kind, int>> pairs;
    for (auto it = node.kinds.cbegin(); it != node.kinds.cend(); ++it)
        pairs.append({it.key(), it.value()});
    // Largest count first. Equal counts are ordered by raw value, so a tie gives the same leading
    // colour whatever order the map yields.
    std::sort(pairs.begin(), pairs.end(), [](const auto &l, const auto &r) {
        if (l.second != r.second)
            return l.second > r.second;
        return halvero::KnowledgeDoc::rawValue(l.first) < halvero::KnowledgeDoc::rawValue(r.first);
    });
    if (pairs.isEmpty())
        return kindColor(Kind::note);
    if (pairs.size() == 1)
        return kindColor(pairs[0].first);
    const double a = pairs[0].second;
    const double b = pairs[1].second;
    // Counts of 6 and 2 mix in 2 / 8 * 0.5 = 0.125 of the second colour; a tie such as 3 and 3
    // reaches the limit of 0.25.
    return kindColor(pairs[0].first).mix(kindColor(pairs[1].first), b / (a + b) * 0.5);
}

DynamicColor ink(Kind kind)
{
    const BallColor colour = kindColor(kind);
    return {plain(colour.accent(false)), plain(colour.accent(true))};
}

QString symbol(Kind kind)
{
    switch (kind) {
    case Kind::meeting: return QStringLiteral("calendar");
    case Kind::note: return QStringLiteral("doc.text");
    case Kind::inspiration: return QStringLiteral("sparkles");
    case Kind::duo: return QStringLiteral("square.and.pencil");
    }
    return QStringLiteral("doc.text");
}

QColor plain(const BallColor &color, double alpha)
{
    return QColor::fromRgbF(float(color.r), float(color.g), float(color.b), float(alpha));
}

} // namespace vellora::UniverseStyle
