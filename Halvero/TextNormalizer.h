#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvero {

// Brings recognised speech or typed text into the one shape the rule
// grammars read.
namespace TextNormalizer {

// Folds full-width digits and letters and the marks ～〜／： to ASCII and
// drops tabs, line ends, spaces and ideographic spaces. Idempotent.
QString basic(const QString &text);
// Replaces Chinese numerals before time and unit words, after clock words or
// a colon, and after 提前 with decimal digits.
QString convertNumerals(const QString &text);

} // namespace TextNormalizer

namespace ChineseNumber {

// 十二, 两千, 二〇二六, 一百零五, or ASCII digits; nullopt when unreadable or
// too large for 64 bits.
std::optional<qint64> parse(const QString &text);
// The value of a digit character (零〇一二两三…九), or -1.
int digitValue(QChar c);
// The value of a unit character (十百千), or 0.
int unitValue(QChar c);

} // namespace ChineseNumber

// A text from which a grammar consumes one pattern match after another. Each
// match leaves the invisible separator U+2063 in its place, so that text on
// its two sides never grows together and later captures stop there.
struct TextScanner {
    static constexpr char16_t marker = u'\u2063';

    QString text;

    // The groups of the first match, group 0 first (absent for a group that
    // took no part); nullopt, and the text unchanged, when nothing matches or
    // the pattern does not compile.
    std::optional<QList<std::optional<QString>>> consume(const QString &pattern);
    // What is left, split at the marker and at ，,。.！!？?、；; and trimmed;
    // empty pieces are dropped.
    QStringList residualSegments() const;
};

} // namespace halvero
