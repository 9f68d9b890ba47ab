#pragma once

#include "geometry/BallColor.h"
#include "records/Inspirations.h"
#include "Support/Theme.h"

#include <QColor>
#include <QString>

#include <optional>

namespace vellora {

// The paper-and-mint palette of the idea pages, the ink of a category and
// the colour of an idea's ball.
namespace InspoStyle {

DynamicColor pageTop();
DynamicColor pageBottom();
DynamicColor card();
DynamicColor cardHover();
DynamicColor line();
DynamicColor mint();
DynamicColor mintSoft();
DynamicColor panelTop();
DynamicColor panelBottom();

// Text and marks of a category, readable on the light and the dark page.
DynamicColor ink(const std::optional<halvero::InspirationCategory> &category);
// The same idea in the same category always gets the same colour; ideas of
// one category differ a little in hue and lightness.
halvero::BallColor ballColor(const std::optional<halvero::InspirationCategory> &category, const QString &id);
// The lightening of a ball, 0.00…0.19, from its idea's seed.
double lightening(std::uint64_t seed);

// Ideas without category, the same in both looks.
QColor noneColor();
// A category's own colour, or the ball ink when its text is no colour.
QColor categoryColor(const halvero::InspirationCategory &category);
QColor toColor(const halvero::BallColor &color);

} // namespace InspoStyle
} // namespace vellora
