/*
 * Reads a regular expression into a tree of nodes by recursive descent, then matches that tree
 * against UTF-16 text by backtracking. The parser gives up at the first construct it does not
 * model, and its failure flag unwinds every level, so a pattern is either read whole or declined.
 * While matching, the work still to do hangs in a linked chain of frames on the call stack, and a
 * step succeeds only if the rest of the chain does. Captures are written directly into the
 * caller's list and put back when a path fails. The matcher omits checks that the parser has
 * already settled, so the two must change together.
 */
#include "SimplePattern.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace halvero {

namespace {

// Upper bound on the members a class lists, counted after overlaps are merged and before any
// negation; `\d` inside the class does not count towards it.
constexpr int classMemberLimit = 4096;

// Decides which characters a backslash may turn into plain literals. Letters and digits are
// excluded because an escape such as `\b` or `\1` has a meaning of its own, and so are the space,
// control characters and 0, which `peek` returns past the end.
bool isAsciiPunctuation(char16_t u)
{
    return u < 0x80 && u > 0x20 && !((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'));
}

// \d is every decimal digit (general category Nd), as the engine reads it.
bool isDigit(char16_t c)
{
    // ASCII is settled here without a call into ICU; only other characters need the Unicode
    // lookup.
    if (c < 0x80)
        return c >= '0' && c <= '9';
    return u_isdigit(c);
}

// True for nodes that take exactly one UTF-16 unit per repeat. Repeat counting and look-behind
// widths both rest on that equality of nodes and units.
bool isSingle(const SimplePattern::Node &node)
{
    using Node = SimplePattern::Node;
    return node.kind == Node::Unit || node.kind == Node::Class || node.kind == Node::Digit || node.kind == Node::Any;
}

// Builds the filter used by `alternativesAt`: one entry per alternative, in the same order. For
// `ab|c*|[xy]` the entries are a, 0, 0, since `c*` may take nothing and a class has no single
// opening unit. An entry of 0 only means that the alternative must be tried.
std::vector<char16_t> firstUnits(const SimplePattern::Alternatives &alternatives)
{
    using Node = SimplePattern::Node;
    std::vector<char16_t> out;
    for (const SimplePattern::Sequence &sequence : alternatives) {
        const bool unit = !sequence.empty() && sequence.front().kind == Node::Unit && sequence.front().min >= 1;
        out.push_back(unit ? sequence.front().unit : char16_t(0));
    }
    return out;
}

} // namespace

// Cursor and results of one parse. `at` moves only forwards, and the methods call each other in
// the order alternatives, sequence, atom, quantifier, with groups leading back to alternatives.
// Once `failed` is set the partial nodes are meaningless and must not be used.
struct SimplePattern::Parser {
    QStringView pattern;
    qsizetype at = 0;
    int groups = 0;
    bool failed = false;
    bool lineSensitive = false;
    bool groupRepeats = false;
    QList<QList<std::pair<char16_t, char16_t>>> classes;

    bool atEnd() const { return at >= pattern.size(); }
    // Gives 0 past the end, so comparisons with a syntax character simply fail there and callers
    // need no separate bounds check.
    char16_t peek(qsizetype ahead = 0) const
    {
        return at + ahead < pattern.size() ? pattern.at(at + ahead).unicode() : char16_t(0);
    }
    // Returns false so that a caller can record the failure and leave in a single statement.
    bool fail()
    {
        failed = true;
        return false;
    }

    // Yields at least one sequence, possibly empty: `a|` gives two, the second matching the empty
    // text. The order is kept because the matcher takes the first alternative that leads to a
    // match.
    Alternatives alternatives()
    {
        Alternatives out;
        out.push_back(sequence());
        while (!failed && peek() == u'|') {
            ++at;
            out.push_back(sequence());
        }
        return out;
    }

    Sequence sequence()
    {
        Sequence out;
        // A closing bracket ends the sequence without being consumed. Inside a group, `group`
        // takes it; at the top level it stays unread, which makes `read` decline the pattern.
        while (!failed && !atEnd() && peek() != u'|' && peek() != u')') {
            Node node;
            if (!atom(node) || !quantifier(node))
                return {};
            out.push_back(std::move(node));
        }
        return out;
    }

    // The fewest units a match can take.
    static qsizetype shortest(const Alternatives &alternatives)
    {
        // Starts at -1 to mean "none seen yet", because 0 is a real result. For `ab|c` the lengths
        // 2 and 1 give 1, while for `ab|c*` the result is 0. Anchors and look-arounds add nothing,
        // as they consume no text.
        qsizetype best = -1;
        for (const Sequence &sequence : alternatives) {
            qsizetype length = 0;
            for (const Node &node : sequence) {
                if (isSingle(node))
                    length += node.min;
                else if (node.kind == Node::Group)
                    length += node.min * shortest(node.alternatives);
            }
            best = best < 0 ? length : std::min(best, length);
        }
        return std::max<qsizetype>(best, 0);
    }

    // Reads a decimal repeat count from 0 to 1000. The limit is tested after each digit, so `out`
    // cannot overflow however many digits follow.
    bool number(int &out)
    {
        if (peek() < u'0' || peek() > u'9')
            return fail();
        out = 0;
        while (peek() >= u'0' && peek() <= u'9') {
            out = out * 10 + (peek() - u'0');
            if (out > 1000)
                return fail();
            ++at;
        }
        return true;
    }

    // Applies an optional repeat to the node just read; without one the node keeps its default of
    // exactly once. Anchors and look-arounds cannot be repeated here and make the parse fail.
    bool quantifier(Node &node)
    {
        const char16_t q = peek();
        if (q != u'?' && q != u'*' && q != u'+' && q != u'{')
            return true;
        if (node.kind == Node::Group) {
            // A group that can match empty brings the engine's rules for
            // empty rounds along.
            if (q == u'{' || shortest(node.alternatives) == 0)
                return fail();
            ++at;
            // `+` gives 1 to unbounded, `*` 0 to unbounded and `?` 0 to 1. Only the unbounded
            // forms set `groupRepeats`, since their recursion depth grows with the text.
            node.min = q == u'+' ? 1 : 0;
            node.max = q == u'?' ? 1 : -1;
            groupRepeats = groupRepeats || node.max < 0;
        } else if (isSingle(node)) {
            ++at;
            if (q == u'?') {
                node.min = 0;
            } else if (q == u'*') {
                node.min = 0;
                node.max = -1;
            } else if (q == u'+') {
                node.max = -1;
            } else {
                // `{3}` sets both bounds to 3, `{2,}` gives 2 to unbounded and `{2,5}` gives 2 to
                // 5. `{,5}` fails because a lower bound is required, and `{5,2}` fails the order
                // check below.
                if (!number(node.min))
                    return false;
                node.max = node.min;
                if (peek() == u',') {
                    ++at;
                    node.max = -1;
                    if (peek() != u'}' && !number(node.max))
                        return false;
                }
                if (peek() != u'}' || (node.max >= 0 && node.max < node.min))
                    return fail();
                ++at;
            }
        } else {
            return fail();
        }
        // A `+` after a quantifier makes it possessive, meaning it never gives back what it took.
        // The matcher always backtracks into repeats, so such a pattern is declined.
        if (peek() == u'+')
            return fail();
        if (peek() == u'?') {
            ++at;
            node.lazy = true;
        }
        // A further quantifier, as in `a*?*`, is refused rather than read as a literal or a repeat
        // of a repeat.
        if (peek() == u'?' || peek() == u'*' || peek() == u'+' || peek() == u'{')
            return fail();
        return true;
    }

    // Reads one item without its repeat and leaves `at` just behind it. On failure the position no
    // longer matters.
    bool atom(Node &node)
    {
        const char16_t c = peek();
        // A character outside the basic plane takes two units, whereas a node stands for one, so a
        // repeat after it would bind to the second half only.
        if (QChar::isSurrogate(c))
            return fail();
        switch (c) {
        case u'(':
            return group(node);
        case u'[':
            return klass(node);
        case u'\\':
            if (peek(1) == u'd') {
                node.kind = Node::Digit;
            } else if (isAsciiPunctuation(peek(1))) {
                node.kind = Node::Unit;
                node.unit = peek(1);
            } else {
                return fail();
            }
            at += 2;
            return true;
        case u'.':
            ++at;
            node.kind = Node::Any;
            lineSensitive = true;
            return true;
        case u'^':
            ++at;
            node.kind = Node::Start;
            return true;
        case u'$':
            ++at;
            node.kind = Node::End;
            lineSensitive = true;
            return true;
        case u'*': case u'+': case u'?': case u'{': case u'}': case u']': case u')':
            return fail();
        default:
            ++at;
            node.kind = Node::Unit;
            node.unit = c;
            return true;
        }
    }

    // Reads a bracketed group or look-around, with `at` on the opening bracket. The two-character
    // and three-character prefixes decide the kind; any other `(?` form, such as a flag or a named
    // group, is declined.
    bool group(Node &node)
    {
        ++at;
        node.kind = Node::Group;
        if (peek() == u'?') {
            const char16_t kind = peek(1);
            if (kind == u':') {
                at += 2;
            } else if (kind == u'=' || kind == u'!') {
                node.kind = Node::Ahead;
                node.negative = kind == u'!';
                at += 2;
            } else if (kind == u'<' && (peek(2) == u'=' || peek(2) == u'!')) {
                node.kind = Node::Behind;
                node.negative = peek(2) == u'!';
                at += 3;
            } else {
                return fail();
            }
        } else {
            // The number is taken before the contents are read, so captures count by opening
            // bracket: in `((a)b)` the outer group is 1 and the inner one 2.
            node.group = ++groups;
        }
        // Taken after the group's own number is assigned, so a later difference means captures
        // nested inside.
        const int groupsBefore = groups;
        node.alternatives = alternatives();
        if (failed || peek() != u')')
            return fail();
        node.firsts = firstUnits(node.alternatives);
        ++at;
        // A look-ahead that keeps what it captured, and look-behinds of more
        // than fixed words and classes, are left to the engine.
        if (node.kind == Node::Ahead && !node.negative && groups != groupsBefore)
            return fail();
        if (node.kind == Node::Behind) {
            if (groups != groupsBefore)
                return fail();
            for (const Sequence &sequence : node.alternatives) {
                for (const Node &part : sequence) {
                    // With every part matching exactly one unit, an alternative's node count is
                    // its width. `behindAt` relies on this to step back by `sequence.size()`.
                    if (part.kind == Node::Any || !isSingle(part) || part.min != 1 || part.max != 1)
                        return fail();
                }
            }
        }
        return true;
    }

    // Reads a bracketed class into sorted, merged ranges stored in `classes`, and leaves their
    // index in the node. Anything with a special reading inside a class, such as a nested set or
    // an unescaped `&`, declines the pattern.
    bool klass(Node &node)
    {
        ++at;
        node.kind = Node::Class;
        if (peek() == u'^') {
            ++at;
            node.negated = true;
        }
        if (peek() == u'^' || peek() == u':' || peek() == u'-' || peek() == u']')
            return fail();
        QList<std::pair<char16_t, char16_t>> ranges;
        // One member; false for \d (taken into `node.digits`) or a failure.
        auto member = [this, &node](char16_t &out, bool &ok) {
            char16_t c = peek();
            ok = false;
            if (c == u'\\') {
                c = peek(1);
                if (c == u'd') {
                    at += 2;
                    node.digits = true;
                    ok = true;
                    return false;
                }
                // `ok` is still false here, which tells the caller that this is a failure and not
                // the `\d` case above.
                if (!isAsciiPunctuation(c))
                    return false;
                ++at;
            } else if (c == u'[' || c == u'$' || c == u'{' || c == u'}' || c == u'&' || c == u'-' || c == 0) {
                return false;
            }
            if (QChar::isSurrogate(c))
                return false;
            ++at;
            out = c;
            ok = true;
            return true;
        };
        while (!atEnd() && peek() != u']') {
            char16_t low = 0;
            bool ok = false;
            if (!member(low, ok)) {
                if (!ok)
                    return fail();
                // `\d` adds no range and cannot begin one: in `[\d-x]` the hyphen is read next as
                // a member and refused.
                continue;
            }
            char16_t high = low;
            if (peek() == u'-') {
                ++at;
                // `\d` as the upper end makes `member` return false, so it fails here just as a
                // descending range like `z-a` does.
                if (!member(high, ok) || high < low)
                    return fail();
            }
            ranges.append({low, high});
        }
        if (peek() != u']' || (ranges.isEmpty() && !node.digits))
            return fail();
        ++at;
        // Sorting by lower bound lets one pass merge everything, and lets `single` stop at the
        // first range that begins above the character.
        std::sort(ranges.begin(), ranges.end());
        QList<std::pair<char16_t, char16_t>> merged;
        int members = 0;
        for (const auto &r : ranges) {
            // Adding 1 joins neighbours as well as overlaps: `0-4` and `5-9` become `0-9`. The sum
            // is an int, so an upper bound of 0xFFFF does not wrap to 0.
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
        node.klass = int(classes.size() - 1);
        return true;
    }
};

// The nodes hold characters and indices, not views of the pattern, so the result does not depend
// on `pattern` staying alive.
std::optional<SimplePattern> SimplePattern::read(const QString &pattern)
{
    Parser parser;
    parser.pattern = pattern;
    Alternatives top = parser.alternatives();
    // Unread input without a failure means a closing bracket that nothing opened.
    if (parser.failed || !parser.atEnd())
        return std::nullopt;
    SimplePattern out;
    out.top = std::move(top);
    out.topFirsts = firstUnits(out.top);
    out.classes = parser.classes;
    out.groups = parser.groups;
    out.lineSensitive = parser.lineSensitive;
    out.groupRepeats = parser.groupRepeats;
    // Looks only at the first node of each alternative, so `(^a)` is not counted as anchored. That
    // costs some needless tries but no matches.
    out.startOnly = std::all_of(out.top.cbegin(), out.top.cend(), [](const Sequence &sequence) {
        return !sequence.empty() && sequence.front().kind == Node::Start;
    });
    return out;
}

namespace {

// What is left to match: the rest of a sequence, then what follows it; or
// the close of a group, which records where the group ended.
struct Frame {
    // Frames and the pointers between them refer to locals of calls still running, so a frame must
    // not outlive the call that made it.
    const SimplePattern::Sequence *sequence = nullptr;
    size_t index = 0;
    const Frame *next = nullptr;
    int close = 0;      // a group to close here; -1 accepts (inside a look-around)
    // Where the group began. It waits here until the group closes, so an unfinished round leaves
    // the earlier capture untouched.
    qsizetype opened = 0;
    const SimplePattern::Node *loop = nullptr; // a repeated group, after `rounds` rounds
    int rounds = 0;
};

} // namespace

// State of one match attempt. A `then` or `next` pointer means "what must match afterwards"; null
// stands for the end of the whole pattern.
struct SimplePattern::Matcher {
    const SimplePattern &pattern;
    const char16_t *units;
    qsizetype size;
    QList<std::pair<qsizetype, qsizetype>> &spans;
    qsizetype end = -1;

    bool single(const Node &node, char16_t c) const
    {
        switch (node.kind) {
        case Node::Unit:
            return c == node.unit;
        case Node::Digit:
            return isDigit(c);
        case Node::Any:
            return true; // texts with line ends are left to the engine
        case Node::Class: {
            bool in = node.digits && isDigit(c);
            // Ranges are sorted, so a character below the current lower bound is in none of the
            // later ones. Negation is applied after the loop and therefore also covers `\d`:
            // `[^\d]` rejects digits.
            for (const auto &[low, high] : pattern.classes.at(node.klass)) {
                if (in || c < low)
                    break;
                in = c <= high;
            }
            return in != node.negated;
        }
        default:
            return false;
        }
    }

    bool alternativesAt(const Alternatives &alternatives, const std::vector<char16_t> &firsts, qsizetype at,
                        const Frame *then)
    {
        const char16_t here = at < size ? units[at] : char16_t(0);
        for (size_t i = 0; i < alternatives.size(); ++i) {
            // At the end of the text `here` is 0, so alternatives that need an opening unit are
            // skipped, while those with a 0 entry, including empty ones, are still tried.
            if (firsts[i] && firsts[i] != here)
                continue;
            const Frame frame{&alternatives[i], 0, then, 0, 0};
            if (run(&frame, at))
                return true;
        }
        return false;
    }

    // One round of a group, then `then`.
    bool round(const Node &node, const Frame *then, qsizetype at)
    {
        const Frame close{nullptr, 0, then, node.group, at};
        return alternativesAt(node.alternatives, node.firsts, at, node.group > 0 ? &close : then);
    }

    // A repeated group after `done` rounds: another round or what follows,
    // in the order its greed asks for. A round never matches empty.
    bool rounds(const Node &node, const Frame *then, qsizetype at, int done)
    {
        const bool more = node.max < 0 || done < node.max;
        const bool enough = done >= node.min;
        // Comes due when the next round ends, and leads back into `rounds` with the count raised
        // by one. Since the parser refuses repeated groups that can match empty, each round
        // advances `at` and the recursion ends.
        const Frame again{nullptr, 0, then, 0, 0, &node, done + 1};
        if (node.lazy)
            return (enough && run(then, at)) || (more && round(node, &again, at));
        return (more && round(node, &again, at)) || (enough && run(then, at));
    }

    // Compares each alternative with the units just before `at`. One that is longer than the text
    // before `at` cannot match, and an empty one always does.
    bool behindAt(const Node &node, qsizetype at) const
    {
        for (const Sequence &sequence : node.alternatives) {
            const qsizetype length = qsizetype(sequence.size());
            if (length > at)
                continue;
            bool all = true;
            for (qsizetype i = 0; i < length && all; ++i)
                all = single(sequence[size_t(i)], units[at - length + i]);
            if (all)
                return true;
        }
        return false;
    }

    // Matches everything in the chain from position `at`. Steps with only one way forward loop in
    // place; steps with a choice recurse, so that a false result brings control back to try the
    // next option.
    bool run(const Frame *from, qsizetype at)
    {
        Frame current;
        const Frame *frame = from;
        while (true) {
            if (!frame) {
                end = at;
                return true;
            }
            // These tests come before `sequence` is touched, because accept, loop and close frames
            // carry a null sequence. Accepting leaves `end` alone, since a look-around must not
            // decide where the match ends.
            if (frame->close < 0)
                return true;
            if (frame->loop)
                return rounds(*frame->loop, frame->next, at, frame->rounds);
            if (frame->close > 0) {
                // The capture is set before the rest is tried and restored if the rest fails, so a
                // failed path leaves no trace and a repeated group ends up with its last
                // successful round.
                const auto before = spans[frame->close];
                spans[frame->close] = {frame->opened, at};
                if (run(frame->next, at))
                    return true;
                spans[frame->close] = before;
                return false;
            }
            if (frame->index == frame->sequence->size()) {
                frame = frame->next;
                continue;
            }
            const Node &node = (*frame->sequence)[frame->index];
            // Copies the fields of `frame` instead of pointing to it, so overwriting `current`
            // below is harmless even when `frame` is `current`.
            const Frame next{frame->sequence, frame->index + 1, frame->next, 0, 0};
            switch (node.kind) {
            case Node::Unit:
            case Node::Class:
            case Node::Digit:
            case Node::Any: {
                // The common case of a unit taken exactly once advances without recursion, so a
                // long literal adds no call depth.
                if (node.min == 1 && node.max == 1) {
                    if (at >= size || !single(node, units[at]))
                        return false;
                    ++at;
                    current = next;
                    frame = &current;
                    continue;
                }
                const qsizetype room = size - at;
                // Capped by the text that remains, which keeps `units[at + count]` inside the
                // text.
                const qsizetype limit = node.max < 0 ? room : std::min<qsizetype>(node.max, room);
                qsizetype count = 0;
                while (count < limit && single(node, units[at + count]))
                    ++count;
                if (count < node.min)
                    return false;
                // The longest run is measured once, then its lengths are tried in order. For
                // `a{2,4}` on `aaaab` the count is 4: greedy tries 4, 3, 2 and lazy tries 2, 3, 4.
                if (node.lazy) {
                    for (qsizetype k = node.min; k <= count; ++k) {
                        if (run(&next, at + k))
                            return true;
                    }
                } else {
                    for (qsizetype k = count; k >= node.min; --k) {
                        if (run(&next, at + k))
                            return true;
                    }
                }
                return false;
            }
            case Node::Group:
                if (node.min == 1 && node.max == 1)
                    return round(node, &next, at);
                return rounds(node, &next, at, 0);
            case Node::Ahead: {
                const Frame accept{nullptr, 0, nullptr, -1, 0};
                // Saved only for the negative form. Its contents may capture, and finding them
                // means failure, so those captures must be undone; the parser allows no captures
                // in the positive form.
                const QList<std::pair<qsizetype, qsizetype>> before = node.negative ? spans : QList<std::pair<qsizetype, qsizetype>>();
                const bool found = alternativesAt(node.alternatives, node.firsts, at, &accept);
                if (node.negative) {
                    if (found) {
                        spans = before;
                        return false;
                    }
                } else if (!found) {
                    return false;
                }
                // `at` is unchanged, so matching goes on from where the look-ahead stood.
                current = next;
                frame = &current;
                continue;
            }
            case Node::Behind:
                if (behindAt(node, at) == node.negative)
                    return false;
                current = next;
                frame = &current;
                continue;
            case Node::Start:
                if (at != 0)
                    return false;
                current = next;
                frame = &current;
                continue;
            case Node::End:
                if (at != size)
                    return false;
                current = next;
                frame = &current;
                continue;
            }
            return false;
        }
    }
};

// Needs `at` between 0 and the text's size, because look-behinds read backwards from it. On
// failure every span is (-1, -1), since the failed paths have restored what they set.
bool SimplePattern::matchAt(QStringView text, qsizetype at, QList<std::pair<qsizetype, qsizetype>> &spans) const
{
    spans.fill({-1, -1}, groups + 1);
    Matcher matcher{*this, reinterpret_cast<const char16_t *>(text.data()), text.size(), spans};
    if (!matcher.alternativesAt(top, topFirsts, at, nullptr))
        return false;
    // The end is known only once the chain has run out, so group 0 is filled in last; capture
    // numbers start at 1 and never write to it.
    spans[0] = {at, matcher.end};
    return true;
}

} // namespace halvero
