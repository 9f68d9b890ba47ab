#pragma once

#include <QString>
#include <QStringView>

#include <cmath>
#include <limits>
#include <optional>

namespace halvero::intentnumbers {

// The numbers of the grammars come from \d, which in ICU also matches other
// scripts' digits; only ASCII digits with an optional sign count as readable,
// and a number that does not fit 64 bits is unreadable.
inline std::optional<qint64> readInteger(std::optional<QStringView> text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    const QStringView s = *text;
    bool negative = false;
    if (s.at(0) == u'+' || s.at(0) == u'-') {
        negative = s.at(0) == u'-';
        i = 1;
        if (s.size() == 1)
            return std::nullopt;
    }
    qint64 value = 0;
    for (; i < s.size(); ++i) {
        const char16_t c = s.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        if (__builtin_mul_overflow(value, qint64(10), &value)
            || __builtin_add_overflow(value, qint64(negative ? -(c - u'0') : (c - u'0')), &value))
            return std::nullopt;
    }
    return value;
}

// A decimal such as 1.5 written in ASCII digits; nullopt otherwise.
inline std::optional<double> readDecimal(std::optional<QStringView> text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    for (QChar c : *text) {
        if (!(c.unicode() >= u'0' && c.unicode() <= u'9') && c != u'.')
            return std::nullopt;
    }
    bool ok = false;
    const double value = text->toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A count of minutes as the command model stores it; nullopt when the product
// of a spoken amount is too large to be meant.
inline std::optional<int> toMinutes(qint64 value)
{
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value);
}

inline std::optional<int> toMinutes(double value)
{
    // Halves away from zero, as std::round does.
    const double rounded = std::round(value);
    if (!std::isfinite(rounded) || rounded > double(std::numeric_limits<int>::max())
        || rounded < double(std::numeric_limits<int>::min()))
        return std::nullopt;
    return int(rounded);
}

inline std::optional<qint64> product(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (__builtin_mul_overflow(a, b, &out))
        return std::nullopt;
    return out;
}

inline std::optional<qint64> sum(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (__builtin_add_overflow(a, b, &out))
        return std::nullopt;
    return out;
}

} // namespace halvero::intentnumbers
