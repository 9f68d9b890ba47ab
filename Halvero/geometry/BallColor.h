#pragma once

#include <QList>
#include <QString>

#include <utility>

#include <optional>

namespace halvero {

// An sRGB colour of the floating ball, each channel in 0…1. The ball colour
// setting is stored as its hex text.
struct BallColor {
    double r = 0;
    double g = 0;
    double b = 0;

    BallColor() = default;
    // Each channel is clamped to 0…1; not-a-number becomes 0.
    BallColor(double red, double green, double blue);

    bool operator==(const BallColor &) const = default;

    // Surrounding spaces and tabs and one leading "#" are ignored; then
    // exactly six characters read as one unsigned hexadecimal number: six
    // digits, or a "+" and five, or a "-" and five zeros (no "0x"), else
    // nothing.
    static std::optional<BallColor> fromHex(const QString &text);
    // "#" and six upper-case hexadecimal digits.
    QString hex() const;

    static BallColor ink() { return {0x32 / 255.0, 0x3D / 255.0, 0x57 / 255.0}; }
    static BallColor white() { return {1, 1, 1}; }
    static BallColor black() { return {0, 0, 0}; }
    // The named swatches offered for the ball, in order.
    static const QList<std::pair<QString, BallColor>> &presets();

    // Per channel self + (other − self) × t, clamped to 0…1.
    BallColor mix(const BallColor &other, double t) const;
    // Relative luminance with sRGB linearisation.
    double luminance() const;
    // The light and dark ends of the sphere's shading.
    BallColor top() const { return mix(white(), 0.08); }
    BallColor bottom() const { return mix(black(), 0.2); }
    // Contrast ratio of the two luminances, 1…21.
    double contrast(const BallColor &other) const;
    bool wantsDarkFace() const { return luminance() > 0.42; }
    // The colour made readable against the page background (#1F1F22 when
    // dark, white otherwise): moved 8 % toward white or black at a time, at
    // most 20 times, until the contrast ratio reaches 4.5.
    BallColor accent(bool dark) const;
};

} // namespace halvero
