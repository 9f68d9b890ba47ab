#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

namespace halvero {

// A pattern of the plain constructs the grammars are written in, tried at
// one position of a text in the order ICU's backtracking engine tries it,
// so that it gives the same match: literals, classes, \d and `.`, groups and
// alternatives, ^ and $, repeats (greedy or lazy) of single characters and
// of groups that cannot match empty, look-aheads, and look-behinds of fixed
// words and classes.
//
// The engine costs a couple of thousand instructions per position it is
// asked to try, even where the first character already fails; this runs
// such tries for a few dozen.
//
// Whatever else a pattern holds (back-references, flags, atomic groups,
// possessive repeats, properties, counted repeats of groups) makes `read`
// decline.
class SimplePattern {
public:
    static std::optional<SimplePattern> read(const QString &pattern);

    int groupCount() const { return groups; }

    // Whether `matchAt` gives the engine's answer on a text of this size,
    // with or without surrogates and line ends: it reads the text one UTF-16
    // unit at a time, and leaves line ends (where `.` stops and before which
    // `$` also holds) to the engine. A repeated group goes one call deeper
    // per round, so long texts are left to the engine's own stack.
    bool handles(qsizetype size, bool surrogates, bool lineEnds) const
    {
        return !surrogates && !(lineSensitive && lineEnds) && (!groupRepeats || size <= longestForGroupRepeats);
    }

    // Tries a match starting exactly at `at`; on success `spans` holds every
    // group, group 0 first, as [start, end) or (-1, -1) where a group took
    // no part.
    bool matchAt(QStringView text, qsizetype at, QList<std::pair<qsizetype, qsizetype>> &spans) const;
    // Every alternative opens with ^: only the text's start can match.
    bool anchored() const { return startOnly; }

    struct Node;
    using Sequence = std::vector<Node>;
    using Alternatives = std::vector<Sequence>;
    using Ranges = QList<std::pair<char16_t, char16_t>>;

    // The pattern as read, for readers of their own (LiteralPattern).
    const Alternatives &alternatives() const { return top; }
    // A class's members as sorted, disjoint inclusive ranges.
    const Ranges &classRanges(int klass) const { return classes.at(klass); }

private:
    struct Parser;
    struct Matcher;

    Alternatives top;
    std::vector<char16_t> topFirsts;
    QList<Ranges> classes;
    int groups = 0;
    bool lineSensitive = false;
    bool startOnly = false;
    bool groupRepeats = false;
    static constexpr qsizetype longestForGroupRepeats = 256;
};

struct SimplePattern::Node {
    enum Kind : quint8 { Unit, Class, Digit, Any, Group, Ahead, Behind, Start, End };
    Kind kind = Unit;
    char16_t unit = 0;
    int klass = -1;       // Class; a class may also take every digit
    bool digits = false;  // Class: \d inside it
    bool negated = false; // Class: [^…]
    int min = 1, max = 1; // repeat of a single character or a group; max -1 = unbounded
    bool lazy = false;
    int group = 0;        // Group: capture number, 0 for (?:…)
    bool negative = false; // Ahead, Behind
    Alternatives alternatives; // Group, Ahead, Behind
    // Per alternative, the unit it must open with, or 0: most alternatives
    // of a word list are ruled out by it without being tried.
    std::vector<char16_t> firsts;
};

} // namespace halvero
