/*
 * Holds a colour as three channels from 0 to 1, converts it to and from six-digit hex text, and
 * adjusts it until it stands out from a light or dark background. The constructor clamps its
 * input, so whatever fromHex and mix compute ends up in range. accent builds on mix and luminance.
 */
#include "geometry/BallColor.h"
#include "text/Text.h"

#include <algorithm>
#include <cmath>

namespace halvero {

namespace {
// NaN needs its own test, because clamp would hand it back unchanged.
double channel(double c) { return std::isnan(c) ? 0 : std::clamp(c, 0.0, 1.0); }
} // namespace

BallColor::BallColor(double red, double green, double blue)
    : r(channel(red))
    , g(channel(green))
    , b(channel(blue))
{
}

const QList<std::pair<QString, BallColor>> &BallColor::presets()
{
    // Built once, on the first call. Each literal must be valid hex, since the optional is
    // dereferenced without a check.
    static const QList<std::pair<QString, BallColor>> list = {
        {QStringLiteral("墨蓝"), ink()},
        {QStringLiteral("松绿"), *fromHex(QStringLiteral("#2F6B5E"))},
        {QStringLiteral("葡萄紫"), *fromHex(QStringLiteral("#5B4B8A"))},
        {QStringLiteral("珊瑚"), *fromHex(QStringLiteral("#E0765C"))},
        {QStringLiteral("芥黄"), *fromHex(QStringLiteral("#E2B33C"))},
        {QStringLiteral("天蓝"), *fromHex(QStringLiteral("#5AA3D8"))},
        {QStringLiteral("樱粉"), *fromHex(QStringLiteral("#E79BB4"))},
        {QStringLiteral("石墨"), *fromHex(QStringLiteral("#3A3A3F"))},
    };
    return list;
}

// Symmetric, and 1 for equal luminances; 0.05 keeps the divisor above zero for black.
double BallColor::contrast(const BallColor &other) const
{
    const double a = luminance();
    const double b = other.luminance();
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

std::optional<BallColor> BallColor::fromHex(const QString &text)
{
    // A line break is not white space here: such text is no colour.
    QString digits = Text::trimmingWhitespace(text);
    if (digits.startsWith(u'#'))
        digits.remove(0, 1);
    // Counted before the sign is removed, so a signed text has five digits. Short forms such as
    // "#FFF" fail here.
    if (digits.size() != 6)
        return std::nullopt;
    // Six characters read as one unsigned number: a sign may lead, and a
    // minus only before a value of zero, so "+0FFFF" is cyan and "-00000"
    // black while "-00001" is no colour.
    const bool minus = digits.front() == u'-';
    if (minus || digits.front() == u'+')
        digits.remove(0, 1);
    for (QChar c : digits) {
        const char16_t u = c.unicode();
        const bool hexDigit = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!hexDigit)
            return std::nullopt;
    }
    // At most six checked hex digits remain, so the value fits 24 bits and the conversion cannot
    // fail.
    const uint value = digits.toUInt(nullptr, 16);
    if (minus && value != 0)
        return std::nullopt;
    return BallColor{((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0};
}

QString BallColor::hex() const
{
    // Rounds to the nearest step: 0.5 gives 127.5, then 128, printed as 80.
    auto byte = [](double c) { return int(std::lround(channel(c) * 255)); };
    return QStringLiteral("#%1%2%3")
        .arg(byte(r), 2, 16, QLatin1Char('0'))
        .arg(byte(g), 2, 16, QLatin1Char('0'))
        .arg(byte(b), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// t = 0 gives this colour and 1 the other; beyond that range the constructor clamps each channel.
BallColor BallColor::mix(const BallColor &other, double t) const
{
    return {r + (other.r - r) * t, g + (other.g - g) * t, b + (other.b - b) * t};
}

double BallColor::luminance() const
{
    // Undoes the sRGB curve first, as the weights hold for linear light; they add up to 1.
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

// A colour that already reaches 4.5 comes back unchanged. Against a background of luminance 1,
// that takes a luminance of at most 1.05 / 4.5 - 0.05, about 0.183.
BallColor BallColor::accent(bool dark) const
{
    const BallColor background = dark ? BallColor{0x1F / 255.0, 0x1F / 255.0, 0x22 / 255.0} : white();
    const BallColor target = dark ? white() : black();
    const double backgroundLuminance = background.luminance();
    BallColor colour = *this;
    for (int step = 0; step < 20; ++step) {
        const double l = colour.luminance();
        const double ratio = (std::max(l, backgroundLuminance) + 0.05) / (std::min(l, backgroundLuminance) + 0.05);
        if (ratio >= 4.5)
            break;
        // Each step keeps 92% of the distance to the target, so about 19% is left after all 20.
        colour = colour.mix(target, 0.08);
    }
    return colour;
}

} // namespace halvero
