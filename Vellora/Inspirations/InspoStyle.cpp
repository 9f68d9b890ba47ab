/*
 * Supplies the idea pages' colours: fixed light and dark pairs, and colours worked out from a
 * category's hex text. A missing category and text that does not parse end in a fixed fallback, so
 * callers need no check of their own. A ball's colour starts from its category and is then varied
 * by a seed taken from the idea's id alone.
 */
#include "Inspirations/InspoStyle.h"

#include "geometry/JarLayout.h"

using halvero::BallColor;
using halvero::InspirationCategory;

namespace vellora::InspoStyle {

DynamicColor pageTop() { return Theme::dynamic(0xF4FAF7, 0x1C2321); }
DynamicColor pageBottom() { return Theme::dynamic(0xFFFCF6, 0x1F1F22); }
DynamicColor card() { return Theme::dynamic(0xFFFFFF, 0x26282C); }
DynamicColor cardHover() { return Theme::dynamic(0xFFFFFF, 0x2B2E32); }
DynamicColor line() { return Theme::dynamic(0xBFD9CF, 0x3A4743); }
DynamicColor mint() { return Theme::dynamic(0x3FA888, 0x6CCBAA); }
DynamicColor mintSoft() { return Theme::dynamic(0xE3F4EC, 0x24332E); }
DynamicColor panelTop() { return Theme::dynamic(0xEEF7F3, 0x1E2624); }
DynamicColor panelBottom() { return Theme::dynamic(0xFBF6EC, 0x222220); }

QColor toColor(const BallColor &color)
{
    return QColor::fromRgbF(float(color.r), float(color.g), float(color.b), 1.0f);
}

DynamicColor ink(const std::optional<InspirationCategory> &category)
{
    const BallColor base = (category ? BallColor::fromHex(category->color) : std::nullopt)
                               .value_or(*BallColor::fromHex(QStringLiteral("#D9A43A")));
    return {toColor(base.accent(false)), toColor(base.accent(true))};
}

double lightening(std::uint64_t seed)
{
    // The low eight bits are dropped before the remainder is taken: seed 5376 gives 5376 >> 8 =
    // 21, 21 % 20 = 1, so 0.01.
    return double((seed >> 8) % 20) / 100.0;
}

BallColor ballColor(const std::optional<InspirationCategory> &category, const QString &id)
{
    const BallColor base = (category ? BallColor::fromHex(category->color) : std::nullopt)
                               .value_or(*BallColor::fromHex(QStringLiteral("#F2B84B")));
    const std::uint64_t seed = halvero::JarLayout::seed(id);
    const QStringList &palette = InspirationCategory::palette();
    // The remainder keeps the index inside the palette. The palette must not be empty and its
    // entries must parse, because the result is dereferenced unchecked.
    const BallColor tint = *BallColor::fromHex(palette.at(qsizetype(seed % std::uint64_t(palette.size()))));
    return base.mix(tint, 0.2).mix(BallColor::white(), lightening(seed));
}

QColor noneColor()
{
    return QColor(242, 184, 75);
}

QColor categoryColor(const InspirationCategory &category)
{
    return toColor(BallColor::fromHex(category.color).value_or(BallColor::ink()));
}

} // namespace vellora::InspoStyle
