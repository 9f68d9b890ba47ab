#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <utility>

namespace halvero {

// A pattern that only names literal text: words, groups of alternatives,
// optional parts and classes of single characters, with ^ and $ as anchors.
// Every text such a pattern can match is known when it is read, and so is
// the order in which the engine tries them, so its leftmost match is found
// by comparing those texts where the text's characters allow, without the
// engine's set-up and bookkeeping for every position it tries.
//
// Anything else (repeats, look-arounds, `.`, escapes for classes, flags)
// makes `read` decline, as does a pattern with too many texts to list.
class LiteralPattern {
public:
    static std::optional<LiteralPattern> read(const QString &pattern);

    int groupCount() const { return groups; }

    // Whether `find` gives the engine's answer on this text: $ also holds
    // before a line end that closes the text, which the listed texts do not
    // know of.
    bool handles(QStringView text) const;

    // The leftmost match at or after `from`; `spans` then holds its groups,
    // group 0 first, each as a [start, end) pair of UTF-16 offsets or
    // (-1, -1) when the group took no part. A buffer kept by the caller
    // spares an allocation per match.
    using Spans = QList<std::pair<qsizetype, qsizetype>>;
    bool find(QStringView text, qsizetype from, Spans &spans) const;

private:
    // One unit of the text (a class when `klass` is set), or a zero-width
    // anchor.
    struct Element {
        enum Kind : quint8 { Unit, Class, Start, End };
        Kind kind = Unit;
        char16_t unit = 0;
        int klass = -1;
    };
    // One text the pattern can match, with where each group lies in it
    // (offsets from the match's start; -1 for a group it leaves out).
    struct Path {
        QList<Element> elements;
        qsizetype length = 0;
        QList<std::pair<qsizetype, qsizetype>> groups;
        // Its first units (up to four, one per 16 bits), compared with the
        // text's next four at once; `headIsWhole` when they are the path.
        quint64 head = 0;
        quint64 headMask = 0;
        bool headIsWhole = false;
    };
    struct Parser;

    bool matchesAt(const Path &path, QStringView text, qsizetype at) const;
    bool inClass(int klass, char16_t c) const;

    QList<Path> paths;
    // Sorted, disjoint inclusive ranges per class.
    QList<QList<std::pair<char16_t, char16_t>>> classes;
    int groups = 0;
    bool hasEnd = false;
    // The paths that can open with a unit, in the engine's order; most
    // units of a text open none.
    QHash<char16_t, QList<int>> byFirst;
    std::array<quint64, 16> firstLowTen{}; // by the units' low ten bits
    // Paths that consume nothing (only anchors): they can match at the end
    // of the text only.
    QList<int> empty;
};

} // namespace halvero
