/*
 * Searches for simple patterns without a regular-expression engine, by listing the texts a pattern
 * can match and comparing them directly. read() lets Parser expand the SimplePattern tree into
 * paths, then files each path under the characters it can begin with; it returns nothing when the
 * pattern does not fit this scheme. find() walks the text, uses that index to skip positions and
 * tries the remaining paths in order. Path order is the order of preference, so it has to survive
 * each step from Parser to find(). handles() tells whether a given text suits the listed paths.
 */
#include "LiteralPattern.h"

#include "SimplePattern.h"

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

// LF, VT, FF, CR, NEL and the Unicode line and paragraph separators.
bool isLineEnd(char16_t u)
{
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

} // namespace

// Lists the texts of a pattern as read by SimplePattern. Each construct
// yields its texts in the order a backtracking engine tries them:
// alternatives left to right, an optional part first taken and then left
// out, and a sequence varying its later parts before its earlier ones.
struct LiteralPattern::Parser {
    using Node = SimplePattern::Node;
    // One listed text under construction. Length counts consumed characters only, and spans are
    // relative to the start of this piece until concat() shifts them.
    struct Partial {
        QList<Element> elements;
        qsizetype length = 0;
        QList<std::tuple<int, qsizetype, qsizetype>> spans; // group, start, end
    };
    using Paths = QList<Partial>;

    const SimplePattern &pattern;
    bool failed = false;

    // Sets the flag and returns an empty list, so callers test the flag to stop early.
    Paths fail()
    {
        failed = true;
        return {};
    }

    // Joins each left text with each right one, the right varying fastest. For (a|b)c? the lists
    // [a, b] and [c, nothing] give ac, a, bc, b, the order a greedy engine would try.
    static Paths concat(const Paths &left, const Paths &right)
    {
        Paths out;
        out.reserve(left.size() * right.size());
        for (const Partial &a : left) {
            for (const Partial &b : right) {
                Partial p = a;
                p.elements.append(b.elements);
                // In x(ab) the group spans 0 to 2 within its own piece; the x before it moves that
                // to 1 to 3.
                for (const auto &[group, start, end] : b.spans)
                    p.spans.append({group, start + a.length, end + a.length});
                p.length = a.length + b.length;
                out.append(std::move(p));
            }
        }
        return out;
    }

    Paths alternatives(const SimplePattern::Alternatives &alternatives)
    {
        Paths out;
        for (const SimplePattern::Sequence &sequence : alternatives) {
            out.append(this->sequence(sequence));
            if (failed || out.size() > pathLimit)
                return fail();
        }
        return out;
    }

    Paths sequence(const SimplePattern::Sequence &sequence)
    {
        // Starts with one empty text, not an empty list, because joining with an empty list would
        // give nothing.
        Paths out{Partial{}};
        for (const Node &node : sequence) {
            // Once, or greedily optional; any other repeat has no fixed list.
            const bool optional = node.min == 0 && node.max == 1 && !node.lazy;
            if (!(node.min == 1 && node.max == 1) && !optional)
                return fail();
            Paths piece = this->node(node);
            if (failed)
                return {};
            // The empty text goes last, since a greedy optional part is first tried as present. It
            // carries no spans, so a group left out stays unset.
            if (optional)
                piece.append(Partial{});
            // Tested before joining, so an oversized list is never built: eight two-way choices
            // give 256 texts and pass, a ninth would give 512.
            if (out.size() * piece.size() > pathLimit)
                return fail();
            out = concat(out, piece);
        }
        return out;
    }

    static Paths single(Element element)
    {
        Partial p;
        p.elements.append(element);
        // Units and classes take one character each, while Start and End only test the position.
        // matchesAt() relies on this sum for its bounds check.
        p.length = element.kind == Element::Unit || element.kind == Element::Class ? 1 : 0;
        return {p};
    }

    Paths node(const Node &node)
    {
        switch (node.kind) {
        case Node::Unit:
            return single(Element{Element::Unit, node.unit, node.klass});
        case Node::Class: {
            if (node.negated || node.digits)
                return fail();
            int members = 0;
            for (const auto &[low, high] : pattern.classRanges(node.klass))
                members += high - low + 1;
            if (members > classMemberLimit)
                return fail();
            return single(Element{Element::Class, 0, node.klass});
        }
        case Node::Start:
            return single(Element{Element::Start, 0, -1});
        case Node::End:
            return single(Element{Element::End, 0, -1});
        case Node::Group: {
            Paths inner = alternatives(node.alternatives);
            if (node.group > 0) {
                // Added after the inner groups, over the full length of each text. Groups without
                // a positive number record nothing.
                for (Partial &p : inner)
                    p.spans.append({node.group, 0, p.length});
            }
            return inner;
        }
        default:
            return fail();
        }
    }
};

std::optional<LiteralPattern> LiteralPattern::read(const QString &pattern)
{
    const auto simple = SimplePattern::read(pattern);
    if (!simple)
        return std::nullopt;
    Parser parser{*simple};
    Parser::Paths partials = parser.alternatives(simple->alternatives());
    if (parser.failed || partials.isEmpty())
        return std::nullopt;

    LiteralPattern out;
    out.groups = simple->groupCount();
    QHash<int, int> classOf; // the reading's class numbers to ours
    for (const Parser::Partial &partial : partials) {
        Path path;
        path.length = partial.length;
        // One slot per group, with the whole match at index 0. Groups that this path does not pass
        // through keep -1, which find() hands on as unset.
        path.groups.fill({-1, -1}, out.groups + 1);
        path.groups[0] = {0, partial.length};
        for (const auto &[group, start, end] : partial.spans)
            path.groups[group] = {start, end};
        // Classes are kept by their ranges: the reading is not kept.
        for (Element e : partial.elements) {
            if (e.kind == Element::Class) {
                // Each class is stored once, numbered by first use, so paths that share a class
                // also share its ranges.
                if (!classOf.contains(e.klass)) {
                    classOf.insert(e.klass, int(out.classes.size()));
                    out.classes.append(simple->classRanges(e.klass));
                }
                e.klass = classOf.value(e.klass);
            }
            path.elements.append(e);
        }
        const bool ends = std::any_of(path.elements.cbegin(), path.elements.cend(),
                                      [](const Element &e) { return e.kind == Element::End; });
        out.hasEnd = out.hasEnd || ends;
        // An empty match anywhere is the engine's special case.
        if (path.length == 0 && !ends)
            return std::nullopt;
        out.paths.append(std::move(path));
    }
    for (int i = 0; i < out.paths.size(); ++i) {
        const Path &path = out.paths.at(i);
        // Looks past a leading Start or End to the first element that takes a character, since the
        // index is by character.
        const auto first = std::find_if(path.elements.cbegin(), path.elements.cend(), [](const Element &e) {
            return e.kind == Element::Unit || e.kind == Element::Class;
        });
        // Appending i in rising order keeps each bucket in order of preference. The bit set marks
        // the low byte of c: for "a", 0x61, that is word 1, bit 33.
        auto enter = [&out, i](char16_t c) {
            out.byFirst[c].append(i);
            out.firstLowBytes[(c & 0xFF) >> 6] |= quint64(1) << (c & 63);
        };
        // These paths take no character. The check above let them through only because they
        // contain an End, so they can match only at the end of the text.
        if (first == path.elements.cend()) {
            out.empty.append(i);
        } else if (first->kind == Element::Unit) {
            enter(first->unit);
        } else {
            for (const auto &[low, high] : out.classes.at(first->klass)) {
                // The test sits inside the loop because a 16-bit c would wrap from 0xFFFF to 0 and
                // never pass a range that ends there.
                for (char16_t c = low;; ++c) {
                    enter(c);
                    if (c == high)
                        break;
                }
            }
        }
    }
    return out;
}

// matchesAt() accepts End only at the very end of the text, whereas the $ of common engines may
// also match before a closing line break. Texts with a line end are therefore turned down when a
// path uses End.
bool LiteralPattern::handles(QStringView text) const
{
    return !hasEnd || std::none_of(text.cbegin(), text.cend(), [](QChar c) { return isLineEnd(c.unicode()); });
}

bool LiteralPattern::inClass(int klass, char16_t c) const
{
    for (const auto &[low, high] : classes.at(klass)) {
        // Giving up early here depends on the ranges being in ascending order.
        if (c < low)
            return false;
        if (c <= high)
            return true;
    }
    return false;
}

bool LiteralPattern::matchesAt(const Path &path, QStringView text, qsizetype at) const
{
    // Checked once for the whole path, so the text.at() calls below stay within bounds.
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
            // Start means the beginning of the given text, not the position from which find() was
            // asked to search.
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

// Returns the leftmost match, and at one position the first path that fits. The result holds a
// start and end for the whole match and then for each group; an empty list means no match.
LiteralPattern::Spans LiteralPattern::find(QStringView text, qsizetype from) const
{
    auto spansAt = [this, &text](const Path &path, qsizetype at) {
        Spans out;
        out.reserve(path.groups.size());
        // Path spans count from the start of the match, so the position is added, except to the -1
        // of an unset group.
        for (const auto &[start, end] : path.groups)
            out.append(start < 0 ? std::pair<qsizetype, qsizetype>{-1, -1} : std::pair{at + start, at + end});
        Q_UNUSED(text);
        return out;
    };
    const char16_t *units = reinterpret_cast<const char16_t *>(text.data());
    for (qsizetype at = std::max<qsizetype>(from, 0); at < text.size(); ++at) {
        const char16_t c = units[at];
        // A cheap test that spares a hash lookup for most characters that cannot begin a match.
        // Different characters can share a low byte, U+4E2D and "-" both having 0x2D, so the exact
        // lookup below is still needed.
        if (!(firstLowBytes[(c & 0xFF) >> 6] & (quint64(1) << (c & 63))))
            continue;
        const auto bucket = byFirst.constFind(c);
        if (bucket == byFirst.cend())
            continue;
        for (int i : *bucket) {
            if (matchesAt(paths.at(i), text, at))
                return spansAt(paths.at(i), at);
        }
    }
    // Runs after the loop, since a match further left wins. With from equal to the text size the
    // loop does nothing, and this is the only chance to match.
    if (from <= text.size()) {
        for (int i : empty) {
            if (matchesAt(paths.at(i), text, text.size()))
                return spansAt(paths.at(i), text.size());
        }
    }
    return {};
}

} // namespace halvero
