/*
 * Reads the ball colour from hex text, writes it back, and shifts it until it stands out from a
 * page background. Channels are handled as doubles in 0…1; bytes appear only at the edges, in
 * fromHex() and hex(). accent() relies on luminance() to measure the contrast and on mix() to move
 * the colour.
 */
#include "BallColor.h"
#include "Text.h"

#include <algorithm>
#include <cmath>

namespace halvero {

std::optional<BallColor> BallColor::fromHex(const QString &text)
{
    QString digits = Text::trimmingWhitespaceAndNewlines(text);
    if (digits.startsWith(u'#'))
        digits.remove(0, 1);
    if (digits.size() != 6)
        return std::nullopt;
    // toUInt() alone is too lenient: it would take the six characters "0x12AB" as a number, so
    // every character must prove to be a hex digit first.
    for (QChar c : digits) {
        const char16_t u = c.unicode();
        const bool hexDigit = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!hexDigit)
            return std::nullopt;
    }
    const uint value = digits.toUInt(nullptr, 16);
    return BallColor{((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

QString BallColor::hex() const
{
    // Rounds instead of cutting off, so n / 255 from fromHex() comes back as n; 0.5 gives 127.5,
    // then 128, written as "80".
    auto byte = [](double c) { return int(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
    return QStringLiteral("#%1%2%3")
        .arg(byte(r), 2, 16, QLatin1Char('0'))
        .arg(byte(g), 2, 16, QLatin1Char('0'))
        .arg(byte(b), 2, 16, QLatin1Char('0'))
        .toUpper();
}

BallColor BallColor::mix(const BallColor &other, double t) const
{
    auto channel = [t](double from, double to) { return std::clamp(from + (to - from) * t, 0.0, 1.0); };
    return {channel(r, other.r), channel(g, other.g), channel(b, other.b)};
}

double BallColor::luminance() const
{
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

BallColor BallColor::accent(bool dark) const
{
    const BallColor background = dark ? BallColor{0x1F / 255.0, 0x1F / 255.0, 0x22 / 255.0} : white();
    const BallColor target = dark ? white() : black();
    const double backgroundLuminance = background.luminance();
    BallColor colour = *this;
    for (int step = 0; step < 20; ++step) {
        const double l = colour.luminance();
        // The lighter of the two goes on top, so the ratio is at least 1 whichever side the colour
        // is on.
        const double ratio = (std::max(l, backgroundLuminance) + 0.05) / (std::min(l, backgroundLuminance) + 0.05);
        if (ratio >= 4.5)
            break;
        // Each step covers 8 % of the distance still left. White on a white page falls to 0.92,
        // 0.846 and so on, and stops after ten steps at about 0.43.
        colour = colour.mix(target, 0.08);
    }
    return colour;
}

} // namespace halvero
