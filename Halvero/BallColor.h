#pragma once

#include <QString>

#include <optional>

namespace halvero {

// An sRGB colour of the floating ball, each channel in 0…1. The ball colour
// setting is stored as its hex text.
struct BallColor {
    double r = 0;
    double g = 0;
    double b = 0;

    bool operator==(const BallColor &) const = default;

    // Surrounding white space and one leading "#" are ignored; then exactly
    // six hexadecimal digits, else nothing.
    static std::optional<BallColor> fromHex(const QString &text);
    // "#" and six upper-case hexadecimal digits.
    QString hex() const;

    static BallColor ink() { return {0x32 / 255.0, 0x3D / 255.0, 0x57 / 255.0}; }
    static BallColor white() { return {1, 1, 1}; }
    static BallColor black() { return {0, 0, 0}; }

    // Per channel self + (other − self) × t, clamped to 0…1.
    BallColor mix(const BallColor &other, double t) const;
    // Relative luminance with sRGB linearisation.
    double luminance() const;
    bool wantsDarkFace() const { return luminance() > 0.42; }
    // The colour made readable against the page background (#1F1F22 when
    // dark, white otherwise): moved 8 % toward white or black at a time, at
    // most 20 times, until the contrast ratio reaches 4.5.
    BallColor accent(bool dark) const;
};

} // namespace halvero
