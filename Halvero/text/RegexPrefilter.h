#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

namespace halvero {

// A cheap test that a text cannot hold a match of a pattern: sets of
// characters of which every match must contain at least one, read once from
// the pattern's text. Most grammar patterns name words that a given sentence
// does not contain, and running the engine only to learn that costs far more
// than looking for a few characters.
//
// The reading is conservative: whatever it does not fully understand (inline
// flags, rare escapes, nested classes …) adds no requirement, so `mayMatch`
// only answers false where no match can exist.
class RegexPrefilter {
public:
    RegexPrefilter() = default;
    explicit RegexPrefilter(const QString &pattern);

    // Which code units a text holds, by their low ten bits: one pass over a
    // text serves every pattern tried on it.
    struct Presence {
        std::array<quint64, 16> bits{};
        quint64 folded = 0; // by the low six bits only
        constexpr Presence() = default;
        explicit Presence(QStringView text);
        // Reads another text in place.
        void assign(QStringView text);
        bool has(char16_t c) const { return bits[(c & 0x3FF) >> 6] & (quint64(1) << (c & 63)); }
        // Whether the text (the one read) holds a decimal digit, as \d
        // reads it; worked out on the first question.
        bool hasDigit(QStringView text) const;

    private:
        mutable qint8 digit = -1;
    };

    bool mayMatch(QStringView text) const;
    bool mayMatch(QStringView text, const Presence &presence) const;
    // Whether the pattern gave any requirement at all.
    bool isTrivial() const { return required.isEmpty(); }

    // Characters as inclusive ranges of UTF-16 code units, plus every decimal
    // digit when `digits` is set (\d, which ICU reads as any Nd character).
    struct CharSet {
        QList<std::pair<char16_t, char16_t>> ranges; // sorted, disjoint
        bool digits = false;
        // One bit per low byte of the members: most characters of a text
        // are ruled out by one test, without a search.
        std::array<quint64, 4> lowBytes{};
        // The members by their low ten bits, to compare with a text's
        // Presence; all set for sets too wide to list.
        std::array<quint64, 16> lowTen{};
        // For an alternation of words, each alternative's characters that
        // must all occur; then one of the words must be there in full, which
        // rules out far more than any one of their characters.
        QList<QList<char16_t>> words;

        qsizetype weight() const;
        // Exactly one character, no alternatives.
        bool isSingle() const;
        // Sorts and merges the ranges and fills lowBytes.
        void seal();
        bool occursIn(QStringView text) const;
        // Whether a unit may be where a member starts: a member itself, or
        // for \d also a high surrogate. Most units are ruled out by their
        // low byte, without a call.
        bool mayStartWith(char16_t c) const
        {
            if (!digits && !(lowBytes[(c & 0xFF) >> 6] & (quint64(1) << (c & 63))))
                return false;
            return mayStartWithMember(c);
        }
        bool mayStartWithMember(char16_t c) const;
    };

    // Where a match can start: the unit there is one of `first`, and the
    // text before it ends in none of `notAfter`. The engine narrows the
    // starts less: it reads past a leading look-ahead as if it were empty,
    // tries a negative look-behind of words at every position of a long run
    // of those words, and tests each unit of a long text against its sets
    // far more slowly. Absent when the start is not known or the pattern is
    // anchored at the text's start.
    //
    // Where the pattern opens with literal words (the day periods before a
    // clock time, say), a match starts with one of `lead`, followed by a
    // unit of `leadNext` when that is set: far fewer starts than the first
    // characters alone allow, and each start the engine is spared costs
    // more than comparing a few dozen words.
    //
    // Where it opens with a run of one set's characters instead (a numeral
    // before its unit, say), the run is `least` to `most` (-1: no bound)
    // of them from the start, and a unit of `next` must follow its end, or
    // where the engine would end it when it gives back characters.
    struct Run {
        CharSet set;
        qsizetype least = 1;
        qsizetype most = -1;
        CharSet next;
    };
    struct Start {
        CharSet first;
        QList<QString> notAfter;
        QList<QString> lead;
        std::optional<CharSet> leadNext;
        std::optional<Run> run;
        // For a pattern some of whose alternatives open with ^: the first
        // units of the others, which alone can start a match after the
        // text's start (`first` holds them all).
        std::optional<CharSet> later;
        // Words one of which the text before a match must end in (a
        // positive look-behind of plain words that opens the pattern).
        QList<QString> after;
    };
    const std::optional<Start> &start() const { return startTest; }
    // The same test for a pattern anchored at ^, which can only match at
    // the text's start: most texts fail it there, before the engine runs.
    const std::optional<Start> &anchoredStart() const { return anchoredTest; }
    static bool mayStartAt(const Start &start, QStringView text, qsizetype at);

    // For a pattern every match of which ends, right before its closing
    // $, with one of a few literal words (a run of trailing particles): a
    // text that does not end so (less a closing line end) holds no match,
    // and the engine, trying every start, would read the whole run back
    // from each.
    const QList<QString> &endWords() const { return ending; }
    bool mayEnd(QStringView text) const { return ending.isEmpty() || endsInWord(text); }

    // For a pattern anchored at ^ that can match nothing there: the units a
    // match that takes something can start with. A text that opens with
    // none of them holds only the empty match at its start.
    const std::optional<CharSet> &nonEmptyStart() const { return nonEmpty; }

    // For a pattern every match of which ends where its final `$` holds:
    // the most UTF-16 units a match can span, so that no start further
    // than that from the end can match.
    std::optional<qsizetype> tailSpan() const { return tail; }

    // For a pattern `^(?=.*$)(.*?)rest` (or `^(.*?)rest`, or with `.+?`)
    // whose rest knows where it starts: the lazy group only moves the rest
    // along the text one character at a time, so on a text without line
    // ends the match is the rest's own match at the first position where it
    // matches. `restAt` is where the rest begins in the pattern.
    struct LazyHead {
        qsizetype restAt = 0;
        bool nonEmpty = false; // .+? : the group takes at least one character
    };
    const std::optional<LazyHead> &lazyHead() const { return lazy; }

    // For a pattern of literal words that ends in `$`: every text a match
    // can be. On a text without line ends, a match starts only where the
    // rest of the text is one of them (and, when `anchored` at ^, only
    // there where the text is one of them).
    struct Whole {
        QList<QString> words;
        bool anchored = false;
    };
    const std::optional<Whole> &wholeWords() const { return whole; }

private:
    // Every set must occur in the text; the few most selective are kept.
    QList<CharSet> required;

    // The same sets laid out flat for the test against a Presence, which
    // runs for every pattern on every text: a set of characters first by
    // its members' low six bits against the text's folded bits, then by
    // the words of the presence bits it touches; an alternation first by
    // one key character of each word (a few words of presence bits: most
    // texts hold none of them), then by each word's folded bits and then
    // its exact bits.
    struct Probe {
        quint64 mask = 0;
        quint32 bucket = 0; // all of mask must be set in Presence::bits[bucket]
    };
    struct Test {
        quint64 folded = ~quint64(0); // of a set of characters' members
        qsizetype set = 0; // in `required`, for the exact pass over the text
        quint32 begin = 0; // of words
        quint32 end = 0;
        // Probes of the set's members, or of the words' key characters:
        // one of them must be set.
        quint32 keysBegin = 0;
        quint32 keysEnd = 0;
        bool words = false;
    };
    std::vector<Test> tests;
    std::vector<quint64> wordFolded;
    std::vector<std::pair<quint32, quint32>> wordProbes; // per word, its range of probes
    std::vector<Probe> probes;
    bool wordPresent(size_t word, const Presence &presence) const;
    bool mayMatchExactly(QStringView text, const Presence &presence) const;
    void layOut();
    std::optional<Start> startTest;
    std::optional<Start> anchoredTest;
    std::optional<CharSet> nonEmpty;
    QList<QString> ending;
    std::array<quint64, 4> endingLast{}; // the words' last units, by their low byte
    bool endsInWord(QStringView text) const;
    std::optional<qsizetype> tail;
    std::optional<LazyHead> lazy;
    std::optional<Whole> whole;
};

} // namespace halvero
