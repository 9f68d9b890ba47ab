#pragma once

#include "geometry/BallColor.h"
#include "knowledge/KnowledgeDoc.h"
#include "knowledge/KnowledgeGraph.h"

#include "Support/Theme.h"

#include <QColor>
#include <QString>

namespace vellora {

// The colours of the keyword universe: a keyword looks the same on the
// galaxy, in the side panel and in the month chart because all three ask
// here.
namespace UniverseStyle {

using halvero::BallColor;
using Kind = halvero::KnowledgeDoc::Kind;

BallColor kindColor(Kind kind);
// The dominant kind's colour, leaning at most a quarter of the way toward
// the runner-up; later kinds do not count.
BallColor nodeColor(const halvero::KnowledgeGraph::Node &node);
// Text and icons of a kind, readable on the light or the dark background.
DynamicColor ink(Kind kind);
// The symbol of a kind's record rows.
QString symbol(Kind kind);

// A ball colour as an opaque (or faded) sRGB colour.
QColor plain(const BallColor &color, double alpha = 1);

} // namespace UniverseStyle
} // namespace vellora
