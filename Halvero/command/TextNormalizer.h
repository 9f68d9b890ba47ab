#pragma once

#include "text/RegexCache.h"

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
std::optional<qint64> parse(QStringView text);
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

    // The groups of one consumed match, group 0 first, read from the text as
    // it stood before the match was consumed. A group's text is cut only when
    // a reader asks for it: most readers want one or two of a pattern's groups.
    class Match {
    public:
        Match(QString source, RegexMatch spans) : source(std::move(source)), spans(std::move(spans)) {}
        // Absent for a group that took no part or that the pattern lacks.
        std::optional<QString> value(qsizetype group) const;
        // The same without a copy, valid while the match lives: for groups
        // that are only read, such as numbers.
        std::optional<QStringView> view(qsizetype group) const;
        qsizetype size() const { return spans.groups.size(); }
        // `count` groups from `first` on, as view() gives them.
        QList<std::optional<QStringView>> views(qsizetype first, qsizetype count) const;

    private:
        QString source;
        RegexMatch spans;
    };

    QString text;

    // The first match; nullopt, and the text unchanged, when nothing matches
    // or the pattern does not compile.
    std::optional<Match> consume(const QString &pattern);
    // What is left, split at the marker and at ，,。.！!？?、；; and trimmed;
    // empty pieces are dropped.
    QStringList residualSegments() const;
};

} // namespace halvero
