/*
 * Turns a pattern into an explicit list of the texts it can match and searches a text by comparing
 * against that list. `read` runs the recursive parser, which multiplies out alternatives and
 * optional parts; one sticky failure flag makes the whole pattern decline. It then gives each text
 * a packed head and files it under the units it can open with. `find` passes each position through
 * a bit filter, a hash lookup and a head comparison before it walks any elements. List order is
 * match priority throughout, so nothing may reorder the texts. Ask `handles` about a text before
 * relying on `find`.
 */
#include "text/LiteralPattern.h"

#include <algorithm>
#include <tuple>

namespace halvero {

namespace {

// More texts than this and comparing them one by one at a position costs
// more than the engine's own search.
constexpr qsizetype pathLimit = 256;
// A class is entered under each of its members; wider ones are left to the
// engine.
constexpr int classMemberLimit = 128;

bool isLineEnd(char16_t u)
{
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

bool isAsciiPunctuation(char16_t u)
{
    // The 0 that `peek` gives past the end fails this test, so a pattern ending in a lone
    // backslash is declined.
    return u < 0x80 && u > 0x20 && !((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'));
}

} // namespace

// Reads the pattern into its list of texts. Each construct yields its texts
// in the order a backtracking engine tries them: alternatives left to
// right, an optional part first taken and then left out, and a sequence
// varying its later parts before its earlier ones.
struct LiteralPattern::Parser {
    struct Partial {
        QList<Element> elements;
        qsizetype length = 0;
        // Offsets count from this partial's own start; `concat` shifts them when text is put in
        // front.
        QList<std::tuple<int, qsizetype, qsizetype>> spans; // group, start, end
    };
    using Paths = QList<Partial>;

    QStringView pattern;
    qsizetype at = 0;
    int groups = 0;
    bool failed = false;
    QList<QList<std::pair<char16_t, char16_t>>> classes;

    bool atEnd() const { return at >= pattern.size(); }
    char16_t peek(qsizetype ahead = 0) const
    {
        return at + ahead < pattern.size() ? pattern.at(at + ahead).unicode() : char16_t(0);
    }

    Paths fail()
    {
        // An empty list alone does not signal failure, so callers test this flag before using a
        // result.
        failed = true;
        return {};
    }

    static Paths concat(const Paths &left, const Paths &right)
    {
        Paths out;
        out.reserve(left.size() * right.size());
        // The right side varies fastest, which keeps the engine's order: (a|b)(c|d) gives ac, ad,
        // bc, bd.
        for (const Partial &a : left) {
            for (const Partial &b : right) {
                Partial p = a;
                p.elements.append(b.elements);
                // In ab(c) the group arrives as [0, 1) and, with two units before it, becomes [2,
                // 3).
                for (const auto &[group, start, end] : b.spans)
                    p.spans.append({group, start + a.length, end + a.length});
                p.length = a.length + b.length;
                out.append(std::move(p));
            }
        }
        return out;
    }

    Paths alternation()
    {
        Paths out = sequence();
        while (!failed && peek() == u'|') {
            ++at;
            out.append(sequence());
            if (out.size() > pathLimit)
                return fail();
        }
        return out;
    }

    Paths sequence()
    {
        // Starts from one empty text, not from no texts: `concat` with an empty list would give
        // nothing, and the empty branch of (a|) must still yield a text.
        Paths out{Partial{}};
        // A `)` is left unread for the enclosing group; at the top level it stops the parse early,
        // and `read` then declines because the pattern is not at its end.
        while (!failed && !atEnd() && peek() != u'|' && peek() != u')') {
            Paths piece = atom();
            if (failed)
                return {};
            const char16_t q = peek();
            if (q == u'*' || q == u'+' || q == u'{')
                return fail();
            if (q == u'?') {
                ++at;
                // Lazy and possessive forms change the order or the
                // backtracking; an optional part that can be empty or is
                // only an anchor repeats the engine's special cases.
                if (peek() == u'?' || peek() == u'+')
                    return fail();
                for (const Partial &p : piece) {
                    if (p.length == 0)
                        return fail();
                }
                // Added last because the engine tries the part before leaving it out: ab? lists
                // ab, then a.
                piece.append(Partial{});
            }
            // Tested before multiplying, so an oversized list is never built. Eight optional
            // letters give 256 texts and pass; a ninth would give 512.
            if (out.size() * piece.size() > pathLimit)
                return fail();
            out = concat(out, piece);
        }
        return out;
    }

    Paths single(Element element)
    {
        Partial p;
        p.elements.append(element);
        p.length = element.kind == Element::Unit || element.kind == Element::Class ? 1 : 0;
        return {p};
    }

    Paths atom()
    {
        const char16_t c = peek();
        // A character outside the BMP takes two units, and a following `?` would apply to the
        // second half only.
        if (QChar::isSurrogate(c))
            return fail();
        switch (c) {
        case u'(': {
            ++at;
            int group = -1;
            if (peek() == u'?') {
                if (peek(1) != u':')
                    return fail();
                at += 2;
            } else {
                // Numbered at the opening parenthesis, before the inside is parsed, so in ((a)b)
                // the outer group is 1 and the inner one 2.
                group = ++groups;
            }
            Paths inner = alternation();
            if (failed || peek() != u')')
                return fail();
            ++at;
            if (group > 0) {
                // The inner texts still start at offset 0 here, so the group spans each of them
                // whole. An empty branch gives (0, 0), which differs from a group that took no
                // part.
                for (Partial &p : inner)
                    p.spans.append({group, 0, p.length});
            }
            return inner;
        }
        case u'[':
            return klass();
        case u'\\': {
            const char16_t next = peek(1);
            // A letter or digit after a backslash can name a class, an assertion or a back
            // reference, so only punctuation is taken literally.
            if (!isAsciiPunctuation(next))
                return fail();
            at += 2;
            return single(Element{Element::Unit, next, -1});
        }
        case u'^':
            ++at;
            return single(Element{Element::Start, 0, -1});
        case u'$':
            ++at;
            return single(Element{Element::End, 0, -1});
        case u'.': case u'*': case u'+': case u'?': case u'{': case u'}': case u']': case u')':
            return fail();
        default:
            ++at;
            return single(Element{Element::Unit, c, -1});
        }
    }

    // A plain class: members and ranges of BMP characters, escapes of
    // punctuation only; negation, nesting, properties and set operations
    // are left to the engine.
    Paths klass()
    {
        ++at;
        if (peek() == u'^' || peek() == u':' || peek() == u'-' || peek() == u']')
            return fail();
        QList<std::pair<char16_t, char16_t>> ranges;
        // Reads one member and moves past it, escape included. The 0 it refuses is also what
        // `peek` returns at the end, so an unclosed range stops here.
        auto member = [this](char16_t &out) {
            char16_t c = peek();
            if (c == u'\\') {
                c = peek(1);
                if (!isAsciiPunctuation(c))
                    return false;
                ++at;
            } else if (c == u'[' || c == u']' || c == u'$' || c == u'{' || c == u'}' || c == u'&' || c == u'-' || c == 0) {
                return false;
            }
            if (QChar::isSurrogate(c))
                return false;
            ++at;
            out = c;
            return true;
        };
        while (!atEnd() && peek() != u']') {
            char16_t low = 0;
            if (!member(low))
                return fail();
            char16_t high = low;
            if (peek() == u'-') {
                ++at;
                if (!member(high) || high < low)
                    return fail();
            }
            ranges.append({low, high});
        }
        if (peek() != u']' || ranges.isEmpty())
            return fail();
        ++at;
        // Sorting by lower bound lets one pass merge the ranges and lets `inClass` stop early.
        std::sort(ranges.begin(), ranges.end());
        QList<std::pair<char16_t, char16_t>> merged;
        int members = 0;
        for (const auto &r : ranges) {
            // The + 1 also joins neighbours: a-c and d-f become a-f. The sum is an int, so it does
            // not wrap at 0xFFFF. Without merging, an overlap would be counted twice and would
            // enter a path twice under one unit.
            if (!merged.isEmpty() && r.first <= merged.last().second + 1)
                merged.last().second = std::max(merged.last().second, r.second);
            else
                merged.append(r);
        }
        for (const auto &r : merged)
            members += r.second - r.first + 1;
        if (members > classMemberLimit)
            return fail();
        classes.append(merged);
        return single(Element{Element::Class, 0, int(classes.size() - 1)});
    }
};

std::optional<LiteralPattern> LiteralPattern::read(const QString &pattern)
{
    Parser parser;
    parser.pattern = pattern;
    Parser::Paths partials = parser.alternation();
    if (parser.failed || !parser.atEnd() || partials.isEmpty())
        return std::nullopt;

    LiteralPattern out;
    out.groups = parser.groups;
    out.classes = parser.classes;
    for (const Parser::Partial &partial : partials) {
        Path path;
        path.elements = partial.elements;
        path.length = partial.length;
        // Groups start as absent, and only those on this path are filled in below: for (a)|(b),
        // the path b keeps (-1, -1) for group 1.
        path.groups.fill({-1, -1}, out.groups + 1);
        path.groups[0] = {0, partial.length};
        for (const auto &[group, start, end] : partial.spans)
            path.groups[group] = {start, end};
        const bool ends = std::any_of(path.elements.cbegin(), path.elements.cend(),
                                      [](const Element &e) { return e.kind == Element::End; });
        out.hasEnd = out.hasEnd || ends;
        // An empty match anywhere is the engine's special case.
        if (path.length == 0 && !ends)
            return std::nullopt;
        int units = 0;
        for (const Element &e : std::as_const(path.elements)) {
            // The head stops at the first class or anchor, since only fixed units can be compared
            // as bits. For ab it is 0x00620061 with mask 0xFFFFFFFF; for ^a both stay 0, so the
            // head test lets it through to `matchesAt`.
            if (e.kind != Element::Unit || units == 4)
                break;
            path.head |= quint64(e.unit) << (16 * units);
            path.headMask |= quint64(0xFFFF) << (16 * units);
            ++units;
        }
        path.headIsWhole = units == path.elements.size();
        out.paths.append(std::move(path));
    }
    for (int i = 0; i < out.paths.size(); ++i) {
        const Path &path = out.paths.at(i);
        // Leading anchors are skipped, so ^a is filed under a and its anchor is checked later by
        // `matchesAt`.
        const auto first = std::find_if(path.elements.cbegin(), path.elements.cend(), [](const Element &e) {
            return e.kind == Element::Unit || e.kind == Element::Class;
        });
        auto enter = [&out, i](char16_t c) {
            out.byFirst[c].append(i);
            // Sixteen words of 64 bits cover the low ten bits: a (0x61) sets bit 33 of word 1.
            // U+0461 shares that bit, so a set bit means only "perhaps" and `byFirst` decides.
            out.firstLowTen[(c & 0x3FF) >> 6] |= quint64(1) << (c & 63);
        };
        if (first == path.elements.cend()) {
            out.empty.append(i);
        } else if (first->kind == Element::Unit) {
            enter(first->unit);
        } else {
            for (const auto &[low, high] : out.classes.at(first->klass)) {
                for (char16_t c = low;; ++c) {
                    enter(c);
                    // Tested after entering and before the increment, because a range ending at
                    // 0xFFFF would otherwise wrap round and never finish.
                    if (c == high)
                        break;
                }
            }
        }
    }
    return out;
}

// For a$ on "a" plus a line feed the engine matches at 0, but `matchesAt` wants offset 1 to equal
// the size 2; such a text must go to the engine.
bool LiteralPattern::handles(QStringView text) const
{
    // Without the multi-line flag, $ holds at the end and before a line end
    // that closes the text, never before one inside it: only the last unit
    // matters, and a long pasted text is not read through for every pattern.
    return !hasEnd || text.isEmpty() || !isLineEnd(text.back().unicode());
}

bool LiteralPattern::inClass(int klass, char16_t c) const
{
    for (const auto &[low, high] : classes.at(klass)) {
        if (c < low)
            return false;
        if (c <= high)
            return true;
    }
    return false;
}

bool LiteralPattern::matchesAt(const Path &path, QStringView text, qsizetype at) const
{
    // The path's units and classes add up to `length`, so this one test keeps the reads below
    // within the text.
    if (at + path.length > text.size())
        return false;
    for (const Element &e : path.elements) {
        switch (e.kind) {
        case Element::Unit:
            if (text.at(at).unicode() != e.unit)
                return false;
            ++at;
            break;
        case Element::Class:
            if (!inClass(e.klass, text.at(at).unicode()))
                return false;
            ++at;
            break;
        case Element::Start:
            // Compared with the start of the text, not with the search's `from`: ^a cannot match
            // when the search begins later.
            if (at != 0)
                return false;
            break;
        case Element::End:
            if (at != text.size())
                return false;
            break;
        }
    }
    return true;
}

bool LiteralPattern::find(QStringView text, qsizetype from, Spans &spans) const
{
    // Group offsets are relative to the match and are moved to its place in the text. The buffer
    // is written only on success, so after a failed search it still holds the previous match.
    auto found = [&spans](const Path &path, qsizetype at) {
        spans.resize(path.groups.size());
        for (qsizetype g = 0; g < path.groups.size(); ++g) {
            const auto [start, end] = path.groups.at(g);
            spans[g] = start < 0 ? std::pair<qsizetype, qsizetype>{-1, -1} : std::pair{at + start, at + end};
        }
        return true;
    };
    const char16_t *units = reinterpret_cast<const char16_t *>(text.data());
    const qsizetype size = text.size();
    for (qsizetype at = std::max<qsizetype>(from, 0); at < size; ++at) {
        const char16_t c = units[at];
        if (!(firstLowTen[(c & 0x3FF) >> 6] & (quint64(1) << (c & 63))))
            continue;
        const auto bucket = byFirst.constFind(c);
        if (bucket == byFirst.cend())
            continue;
        // The next four units (fewer at the end), for the paths' heads.
        quint64 window = 0;
        if (size - at >= 4) {
            window = quint64(units[at]) | quint64(units[at + 1]) << 16 | quint64(units[at + 2]) << 32
                | quint64(units[at + 3]) << 48;
        } else {
            for (qsizetype k = 0; k < size - at; ++k)
                window |= quint64(units[at + k]) << (16 * k);
        }
        // The first path that fits wins, not the longest: a|ab on ab reports a, as the engine
        // does.
        for (int i : *bucket) {
            const Path &path = paths.at(i);
            // The length test must stay even for whole heads: near the end the missing units read
            // as 0 in the window and could equal a NUL in the pattern.
            if (at + path.length > size || (window & path.headMask) != path.head)
                continue;
            if (path.headIsWhole || matchesAt(path, text, at))
                return found(path, at);
        }
    }
    // These paths contain $ and so fit only at the text's end, where no path that consumes a unit
    // has room; trying them last keeps the match leftmost.
    if (from <= text.size()) {
        for (int i : empty) {
            if (matchesAt(paths.at(i), text, text.size()))
                return found(paths.at(i), text.size());
        }
    }
    return false;
}

} // namespace halvero
