/*
 * Builds the light and dark colour pairs and the fonts that widgets draw with. The two-look
 * palette functions go through dynamic() to a DynamicColor, which stays unresolved until color()
 * asks Appearance which side applies. A caller that keeps the resulting QColor instead of the pair
 * keeps the look of that moment, and has to ask again after the appearance changes.
 */
#include "Support/Theme.h"

#include "Support/Appearance.h"

#include <cmath>

namespace vellora {

QColor DynamicColor::color() const
{
    return resolved(Appearance::isDark());
}

QColor DynamicColor::color(const QWidget *widget) const
{
    return resolved(Appearance::isDark(widget));
}

// Replaces the alpha of both sides in a copy; an alpha already there is overwritten, not
// multiplied.
DynamicColor DynamicColor::withAlpha(double alpha) const
{
    DynamicColor copy = *this;
    copy.light.setAlphaF(float(alpha));
    copy.dark.setAlphaF(float(alpha));
    return copy;
}

namespace Theme {

namespace {
QColor opaque(quint32 rgb, double alpha = 1)
{
    // Takes the bytes from the top down: 0x16A34A gives red 0x16, green 0xA3 and blue 0x4A.
    QColor colour = QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    colour.setAlphaF(float(alpha));
    return colour;
}
} // namespace

DynamicColor dynamic(quint32 light, quint32 dark, double alpha)
{
    return {opaque(light, alpha), opaque(dark, alpha)};
}

DynamicColor surface() { return dynamic(0xFFFFFF, 0x1C1C1E); }
DynamicColor raised() { return dynamic(0xF3F3F6, 0x2A2A2E); }
DynamicColor text() { return dynamic(0x1A1A1F, 0xEDEDF0); }
DynamicColor text2() { return dynamic(0x55555E, 0xA4A4AC); }
DynamicColor text3() { return dynamic(0x8A8A94, 0x7E7E88); }
DynamicColor hairline() { return text().withAlpha(0.08); }
DynamicColor sidebar() { return dynamic(0xF5F5F7, 0x18181A); }
DynamicColor canvas() { return dynamic(0xFFFFFF, 0x1F1F22); }
DynamicColor card() { return dynamic(0xFBFBFC, 0x252528); }
DynamicColor cardHover() { return dynamic(0xF6F6F9, 0x2B2B2F); }
DynamicColor cardBorder() { return dynamic(0xE9E9EE, 0x343439); }
DynamicColor selection() { return dynamic(0xFFFFFF, 0x2E2E33); }
DynamicColor positive() { return dynamic(0x16A34A, 0x4CC38A); }
DynamicColor negative() { return dynamic(0xDC2626, 0xE5484D); }
DynamicColor alarmText() { return dynamic(0xB3321C, 0xF08A76); }

QColor alarmTop() { return opaque(0xDE4630); }
QColor alarmBottom() { return opaque(0xC63A25); }
QColor face() { return opaque(0xF3EEE4); }
QColor pupil() { return opaque(0x1B2134); }
QColor binding() { return opaque(0xC4381F); }

QFont font(double size, QFont::Weight weight)
{
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Color Emoji")});
    // Whole pixels only, rounded to the nearest: 12.6 becomes 13.
    f.setPixelSize(int(std::lround(size)));
    f.setWeight(weight);
    return f;
}

QFont monospacedDigits(double size, QFont::Weight weight)
{
    QFont f = font(size, weight);
    // Swaps the families but keeps the size and weight that font() set.
    f.setFamilies({QStringLiteral("Noto Sans Mono CJK SC"), QStringLiteral("DejaVu Sans Mono")});
    f.setStyleHint(QFont::Monospace);
    return f;
}

QFont rounded(double size, QFont::Weight weight)
{
    QFont f = font(size, weight);
    // Quicksand (installed by scripts/install-deps) keeps its medium weight
    // as a family of its own. Chinese text falls through to the interface
    // font.
    QStringList families;
    // The order is the fallback order: at medium weight it runs Quicksand Medium, Quicksand, Noto
    // Sans CJK SC, Noto Color Emoji.
    if (weight == QFont::Medium)
        families << QStringLiteral("Quicksand Medium");
    families << QStringLiteral("Quicksand") << f.families();
    f.setFamilies(families);
    return f;
}

QFont meta() { return font(11); }
QFont caption() { return font(12); }
QFont body() { return font(13); }
QFont bodyMedium() { return font(13, QFont::Medium); }
QFont title() { return font(15, QFont::DemiBold); }

} // namespace Theme
} // namespace vellora
