#include "command/TextNormalizer.h"

#include "text/RegexCache.h"
#include "text/Text.h"

#include <algorithm>
#include <array>

namespace halvero {

namespace {

// A numeral is read from its first character: no unit word is a numeral, so
// a match is always a whole run, and starting inside one only costs time.
const QString numeralBeforeUnit = QStringLiteral(
    "(?<![零〇一二两三四五六七八九十百千])([零〇一二两三四五六七八九十百千]+)(?=(?:点|點|时|時|分钟|分|个半小时|个小时|个钟头|小时|钟头|天|号|日|月|年|周|个|刻))");
const QString numeralAfterClock = QStringLiteral("(?<=[点點时時:])([零〇一二两三四五六七八九十百千]+)");
const QString numeralAfterAdvance = QStringLiteral("(?<=提前)([零〇一二两三四五六七八九十百千]+)");

// Rewrites group 1 of every match in one pass, so that a long text with
// many numerals is copied once. A numeral is read where it stands: no match
// needs a string of its own.
QString replaceNumerals(const QString &text, const QString &pattern)
{
    QString out;
    qsizetype copied = 0;
    // Every match holds a numeral, so the search goes on at its end.
    for (qsizetype from = 0; from < text.size();) {
        const auto match = Regex::firstSpans(pattern, text, from);
        if (!match)
            break;
        from = match->end(0);
        const qsizetype start = match->start(1);
        if (start < 0)
            continue;
        const QStringView numeral = QStringView(text).sliced(start, match->end(1) - start);
        const auto value = ChineseNumber::parse(numeral);
        if (!value)
            continue;
        if (out.isEmpty())
            out.reserve(text.size());
        out.append(QStringView(text).sliced(copied, start - copied));
        out.append(QString::number(*value));
        copied = start + numeral.size();
    }
    if (copied == 0)
        return text;
    out.append(QStringView(text).sliced(copied));
    return out;
}

bool isSeparator(QChar c)
{
    switch (c.unicode()) {
    case TextScanner::marker:
    case u'，': case u',': case u'。': case u'.': case u'！': case u'!':
    case u'？': case u'?': case u'、': case u'；': case u';':
        return true;
    default:
        return false;
    }
}

// What `basic` makes of one unit: itself, another unit, or nothing (-1).
// Every unit it changes lies in the BMP, so surrogate halves pass through
// untouched and pairs stay intact.
int folded(char16_t u)
{
    if ((u > 0x20 && u < 0x3000) || (u > 0x301C && u < 0xFF0F))
        return u;
    if ((u >= 0xFF10 && u <= 0xFF19) || (u >= 0xFF21 && u <= 0xFF3A) || (u >= 0xFF41 && u <= 0xFF5A))
        return u - 0xFEE0;
    switch (u) {
    case 0x301C: case 0xFF5E: return u'~';
    case 0xFF0F: return u'/';
    case 0xFF1A: return u':';
    case 0x09: case 0x0A: case 0x0D: case 0x20: case 0x3000: return -1;
    default: return u;
    }
}

} // namespace

QString TextNormalizer::basic(const QString &text)
{
    const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    qsizetype same = 0;
    while (same < size && folded(units[same]) == units[same])
        ++same;
    // Most sentences hold nothing to fold and are shared rather than copied.
    // A text over a buffer it does not own (raw data) is copied all the
    // same: what the readers cut from it must not point into the caller's
    // memory.
    if (same == size && text.data_ptr().isMutable())
        return text;
    QString out(size, Qt::Uninitialized);
    char16_t *write = reinterpret_cast<char16_t *>(out.data());
    std::copy(units, units + same, write);
    qsizetype length = same;
    for (qsizetype i = same; i < size; ++i) {
        const int u = folded(units[i]);
        if (u >= 0)
            write[length++] = char16_t(u);
    }
    out.truncate(length);
    return out;
}

QString TextNormalizer::convertNumerals(const QString &text)
{
    // One sentence is converted again and again by the readers of the
    // different grammars; each thread remembers the last few.
    struct Converted {
        QString from;
        QString to;
    };
    thread_local std::array<Converted, 4> recent;
    thread_local size_t next = 0;
    for (const Converted &c : recent) {
        if (c.from.size() == text.size() && c.from == text && !c.from.isNull())
            return c.to;
    }
    // Every rule reads a run of these characters; most sentences say their
    // numbers in digits, and then none of the rules can find anything.
    const bool hasNumeral = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return ChineseNumber::digitValue(c) >= 0 || ChineseNumber::unitValue(c) > 0;
    });
    QString out = text;
    if (hasNumeral) {
        out = replaceNumerals(out, numeralBeforeUnit);
        out = replaceNumerals(out, numeralAfterClock);
        out = replaceNumerals(out, numeralAfterAdvance);
    }
    recent[next] = Converted{text, out};
    next = (next + 1) % recent.size();
    return out;
}

int ChineseNumber::digitValue(QChar c)
{
    switch (c.unicode()) {
    case u'零': case u'〇': return 0;
    case u'一': return 1;
    case u'二': case u'两': return 2;
    case u'三': return 3;
    case u'四': return 4;
    case u'五': return 5;
    case u'六': return 6;
    case u'七': return 7;
    case u'八': return 8;
    case u'九': return 9;
    default: return -1;
    }
}

int ChineseNumber::unitValue(QChar c)
{
    switch (c.unicode()) {
    case u'十': return 10;
    case u'百': return 100;
    case u'千': return 1000;
    default: return 0;
    }
}

std::optional<qint64> ChineseNumber::parse(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;

    // ASCII decimal integer with an optional sign.
    {
        qsizetype i = (text.at(0) == u'+' || text.at(0) == u'-') ? 1 : 0;
        bool ascii = i < text.size();
        for (qsizetype k = i; k < text.size() && ascii; ++k)
            ascii = text.at(k) >= u'0' && text.at(k) <= u'9';
        if (ascii) {
            bool ok = false;
            const qint64 v = text.toLongLong(&ok);
            if (ok)
                return v;
            return std::nullopt; // too large for 64 bits
        }
    }

    // Two or more digit characters: positional (二〇二六 = 2026).
    bool allDigits = true;
    for (QChar c : text)
        allDigits = allDigits && digitValue(c) >= 0;
    if (allDigits && text.size() >= 2) {
        qint64 value = 0;
        for (QChar c : text) {
            if (__builtin_mul_overflow(value, qint64(10), &value) ||
                __builtin_add_overflow(value, qint64(digitValue(c)), &value))
                return std::nullopt;
        }
        return value;
    }

    // Sections: a digit is pending until a unit multiplies it (a unit alone
    // counts once); units are not ordered, a trailing digit is ones.
    qint64 total = 0;
    qint64 pending = 0;
    for (QChar c : text) {
        const int digit = digitValue(c);
        if (digit >= 0) {
            pending = digit;
            continue;
        }
        const int unit = unitValue(c);
        if (unit == 0)
            return std::nullopt;
        total += qint64(unit) * (pending == 0 ? 1 : pending);
        pending = 0;
    }
    return total + pending;
}

std::optional<TextScanner::Match> TextScanner::consume(const QString &pattern)
{
    auto match = Regex::firstSpans(pattern, text);
    if (!match)
        return std::nullopt;
    const qsizetype start = match->start(0);
    const qsizetype length = match->end(0) - start;
    // The text searched is held by the match until its groups are read; the
    // cut below copies it either way, as the pattern cache holds it too.
    Match consumed(text, std::move(*match));
    static constexpr QChar separator{marker};
    text.replace(start, length, &separator, 1);
    return consumed;
}

std::optional<QString> TextScanner::Match::value(qsizetype group) const
{
    const auto cut = view(group);
    return cut ? std::optional<QString>(cut->toString()) : std::nullopt;
}

std::optional<QStringView> TextScanner::Match::view(qsizetype group) const
{
    const qsizetype start = spans.start(int(group));
    if (start < 0)
        return std::nullopt;
    return QStringView(source).sliced(start, spans.end(int(group)) - start);
}

QList<std::optional<QStringView>> TextScanner::Match::views(qsizetype first, qsizetype count) const
{
    QList<std::optional<QStringView>> out;
    out.reserve(count);
    for (qsizetype g = first; g < first + count; ++g)
        out.append(view(g));
    return out;
}

QStringList TextScanner::residualSegments() const
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isSeparator(text.at(i)))
            continue;
        const QStringView piece = Text::trimmingWhitespace(QStringView(text).sliced(start, i - start));
        // A piece that is the whole text shares it: a pattern that found
        // nothing in that text is then known to find nothing in the piece.
        if (!piece.isEmpty())
            out.append(text.mid(piece.data() - text.constData(), piece.size()));
        start = i + 1;
    }
    return out;
}

} // namespace halvero
