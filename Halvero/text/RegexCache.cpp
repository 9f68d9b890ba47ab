#include "text/RegexCache.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

namespace halvero {

class CompiledRegex {
public:
    CompiledRegex(pcre2_code *code, uint32_t groups, bool jit) : code(code), groups(groups), jit(jit) {}
    CompiledRegex(const CompiledRegex &) = delete;
    CompiledRegex &operator=(const CompiledRegex &) = delete;
    ~CompiledRegex() { pcre2_code_free(code); }

    pcre2_code *const code;
    const uint32_t groups; // capture groups, group 0 not counted
    const bool jit;        // machine code was made; else the interpreter runs
    // The first unit of each character a match can start with; empty when
    // that is not known.
    std::vector<char16_t> firstUnits;

    // A pattern that opens with a lazy group from the start, "^(.*?)rest",
    // ends that group where the rest first matches: the rest, searched for
    // on its own, finds that place without the engine trying the whole rest
    // again after every character of the group.
    struct LazyHead {
        std::unique_ptr<const CompiledRegex> rest;
        bool wholeLine = false; // "^(?=.*$)": the text is one line
        bool nonEmpty = false;  // "(.+?)": the group takes a character at least
    };
    std::optional<LazyHead> head;
};

namespace {

std::atomic<bool> interpreterOnly{false};

// QString may hold lone surrogates, which PCRE2 refuses to read: a text (or
// a pattern made from one) that has any is read with U+FFFD in their place,
// one unit for one, so that every offset into it is an offset into the
// original.
QString withoutLoneSurrogates(QStringView text)
{
    QString out = text.toString();
    char16_t *units = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (QChar::isHighSurrogate(units[i]) && i + 1 < out.size() && QChar::isLowSurrogate(units[i + 1]))
            ++i;
        else if (QChar::isSurrogate(units[i]))
            units[i] = 0xFFFD;
    }
    return out;
}

// What the matching needs to know of a text, read in one pass for all the
// patterns run on it.
struct TextFacts {
    bool wellFormed = true; // no lone surrogate
    qsizetype lineEnd = -1; // the first line end, -1 for none
    // Which units the text holds, by their last ten bits: a unit whose bit
    // is clear is not in the text.
    std::array<quint64, 16> units{};

    void add(char16_t unit) { units[(unit >> 6) & 15] |= quint64(1) << (unit & 63); }
    bool mayHold(char16_t unit) const { return units[(unit >> 6) & 15] & (quint64(1) << (unit & 63)); }
};

TextFacts &readFacts(QStringView text, TextFacts &facts)
{
    facts = TextFacts();
    const char16_t *units = text.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = units[i];
        facts.add(unit);
        if (unit < 0x0A || (unit > 0x0D && unit < 0x85) || (unit > 0x85 && unit < 0x2028)
            || (unit > 0x2029 && !QChar::isSurrogate(unit)))
            continue;
        if (!QChar::isSurrogate(unit)) {
            if (facts.lineEnd < 0)
                facts.lineEnd = i;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(units[i + 1])) {
            ++i;
        } else {
            // Matched as U+FFFD (see withoutLoneSurrogates).
            facts.wellFormed = false;
            facts.add(0xFFFD);
        }
    }
    return facts;
}

PCRE2_SPTR unitsOf(QStringView text)
{
    // A null string has no buffer; PCRE2 wants one even for no units.
    static const char16_t none = 0;
    return reinterpret_cast<PCRE2_SPTR>(text.utf16() ? text.utf16() : &none);
}

// A repeat of a group made possessive, or an atomic group.
bool hasPossessiveGroup(QStringView pattern)
{
    if (pattern.contains(u"(?>"))
        return true;
    for (qsizetype i = pattern.indexOf(u')'); i >= 0; i = pattern.indexOf(u')', i + 1)) {
        qsizetype after = i + 1;
        if (after < pattern.size() && pattern.at(after) == u'{')
            after = pattern.indexOf(u'}', after);
        if (after >= 0 && after + 1 < pattern.size() && QStringView(u"?*+}").contains(pattern.at(after))
            && pattern.at(after + 1) == u'+')
            return true;
    }
    return false;
}

pcre2_code *compileUnits(QStringView pattern, uint32_t options, int &error)
{
    // Every line end ends a line for `.` and `$`, not only LF.
    static pcre2_compile_context *const context = [] {
        pcre2_compile_context *made = pcre2_compile_context_create(nullptr);
        pcre2_set_newline(made, PCRE2_NEWLINE_ANY);
        return made;
    }();
    PCRE2_SIZE offset = 0;
    return pcre2_compile(unitsOf(pattern), PCRE2_SIZE(pattern.size()), options, &error, &offset, context);
}

// Whether the shortcuts below may read a pattern: no `|` outside every group
// splits it, its characters mean what they are (no settings inside it such
// as case or spacing, no quoting, no verbs), and it refers to no group by
// number and not to the search's start (\G, \K), which would read
// differently in a pattern searched on its own.
bool readsPlainly(QStringView pattern)
{
    if (pattern.contains(u"(*") || pattern.contains(u"\\Q"))
        return false;
    int depth = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'\\') {
            // \c takes the next character, whatever it is, as a control one.
            if (++i < pattern.size() && (pattern.at(i).isDigit() || QStringView(u"gkGKc").contains(pattern.at(i))))
                return false;
        } else if (c == u'[') {
            // A class ends at the first `]` that is not its first member.
            qsizetype j = i + 1;
            if (j < pattern.size() && pattern.at(j) == u'^')
                ++j;
            if (j < pattern.size() && pattern.at(j) == u']')
                ++j;
            for (; j < pattern.size() && pattern.at(j) != u']'; ++j) {
                if (pattern.at(j) == u'\\')
                    ++j;
            }
            i = j;
        } else if (c == u'(') {
            const QStringView kind = pattern.sliced(i + 1).left(3);
            if (kind.startsWith(u'?') && !kind.startsWith(u"?:") && !kind.startsWith(u"?=") && !kind.startsWith(u"?!")
                && !kind.startsWith(u"?<=") && !kind.startsWith(u"?<!") && !kind.startsWith(u"?>"))
                return false;
            ++depth;
        } else if (c == u')') {
            if (--depth < 0)
                return false;
        } else if (c == u'|' && depth == 0) {
            return false;
        }
    }
    return depth == 0;
}

// The characters a match can start with, for a pattern that opens with
// groups of plain words ("(取消|关掉|删掉)(提醒|闹钟)", "(?:的)?(?:标题|名字)"):
// the first characters of the words of each leading group, and of the group
// after it while the group may be skipped. Empty when the pattern opens
// otherwise or leaves it open.
QString firstCharacters(QStringView pattern)
{
    static constexpr QStringView special = u"\\()[]{}|.^$*+?#";
    // Whether what follows a character or group lets it be left out.
    const auto optional = [](QStringView rest) {
        return !rest.isEmpty() && QStringView(u"?*{").contains(rest.front());
    };
    if (!readsPlainly(pattern))
        return {};
    QString firsts;
    qsizetype at = 0;
    while (true) {
        if (at >= pattern.size())
            return {};
        // A look-behind reads no character of the match.
        if (pattern.sliced(at).startsWith(u"(?<=") || pattern.sliced(at).startsWith(u"(?<!")) {
            int depth = 0;
            for (; at < pattern.size(); ++at) {
                const QChar c = pattern.at(at);
                if (c == u'\\') {
                    ++at;
                } else if (c == u'[') {
                    // To the class's end: its first member is not one.
                    for (at += 2; at < pattern.size() && pattern.at(at) != u']'; ++at) {
                        if (pattern.at(at) == u'\\')
                            ++at;
                    }
                } else if (c == u'(') {
                    ++depth;
                } else if (c == u')' && --depth == 0) {
                    break;
                }
            }
            ++at;
            continue;
        }
        // A plain character.
        if (const QChar c = pattern.at(at); !special.contains(c) && !c.isSpace()) {
            const qsizetype width = c.isHighSurrogate() && at + 1 < pattern.size() ? 2 : 1;
            const QStringView first = pattern.sliced(at, width);
            if (!firsts.contains(first))
                firsts.append(first);
            at += width;
            if (!optional(pattern.sliced(at)))
                return firsts;
            if (pattern.at(at) == u'{')
                return {};
            ++at;
            if (at < pattern.size() && (pattern.at(at) == u'?' || pattern.at(at) == u'+'))
                ++at;
            continue;
        }
        qsizetype i = 0;
        if (pattern.sliced(at).startsWith(u"(?:"))
            i = at + 3;
        else if (pattern.sliced(at).startsWith(u"(") && !pattern.sliced(at).startsWith(u"(?"))
            i = at + 1;
        else
            return {};
        // Each word opens with a character that is itself and is not
        // repeated; the group closes at the first `)` of its own level.
        bool wordStart = true;
        int depth = 0;
        for (;; ++i) {
            if (i >= pattern.size())
                return {};
            const QChar c = pattern.at(i);
            if (wordStart && c == u'[') {
                // A class of plain characters: any of them.
                qsizetype j = i + 1;
                for (; j < pattern.size() && pattern.at(j) != u']'; ++j) {
                    if (QStringView(u"\\[-^").contains(pattern.at(j)))
                        return {};
                    if (!firsts.contains(pattern.at(j)) || pattern.at(j).isSurrogate())
                        firsts.append(pattern.at(j));
                }
                if (j == i + 1 || j >= pattern.size() || optional(pattern.sliced(j + 1)))
                    return {};
                wordStart = false;
                i = j;
            } else if (wordStart) {
                const qsizetype width = c.isHighSurrogate() && i + 1 < pattern.size() ? 2 : 1;
                if (special.contains(c) || c.isSpace() || optional(pattern.sliced(i + width)))
                    return {};
                const QStringView first = pattern.sliced(i, width);
                if (!firsts.contains(first))
                    firsts.append(first);
                wordStart = false;
                i += width - 1;
            } else if (c == u'\\') {
                ++i;
            } else if (c == u'[') {
                return {};
            } else if (c == u'(') {
                ++depth;
            } else if (c == u')' && depth > 0) {
                --depth;
            } else if (c == u')') {
                break;
            } else if (c == u'|' && depth == 0) {
                wordStart = true;
            }
        }
        at = i + 1;
        // A group that may be skipped lets the next one start the match.
        if (at < pattern.size() && (pattern.at(at) == u'?' || pattern.at(at) == u'*')) {
            ++at;
            if (at < pattern.size() && (pattern.at(at) == u'?' || pattern.at(at) == u'+'))
                ++at;
            continue;
        }
        if (at < pattern.size() && pattern.at(at) == u'{')
            return {};
        return firsts;
    }
}

// PCRE2 finds a match's start quickly when it can begin with one or two
// characters only; among many (a group of verbs) it tries the whole pattern
// at every position. A look-ahead for those characters, in front of the
// pattern, turns most positions down at once and changes no match.
QString firstCharacterTest(const QString &firsts)
{
    if (QStringView(firsts).toUcs4().size() < 3)
        return {};
    QString test = QStringLiteral("(?=[");
    for (const QChar c : firsts) {
        if (c.unicode() < 0x80 && !c.isLetterOrNumber())
            test.append(u'\\');
        test.append(c);
    }
    return test + QStringLiteral("])");
}

std::unique_ptr<CompiledRegex> compileOne(const QString &pattern)
{
    const QString firsts = firstCharacters(pattern);
    const QString units = firstCharacterTest(firsts) + pattern;
    uint32_t options = PCRE2_UTF | PCRE2_UCP;
    // PCRE2 10.42 makes a repeat possessive when an optional possessive or
    // atomic group follows it ("b?(?:a)?+b" then misses "xb"); later
    // releases do not. Such patterns go without that optimisation.
    if (hasPossessiveGroup(units))
        options |= PCRE2_NO_AUTO_POSSESS;
    int error = 0;
    pcre2_code *code = compileUnits(units, options, error);
    if (!code)
        return nullptr;
    // It also takes a first character from a leading look-ahead as if the
    // match had already read it, and then looks for the last one required
    // after it only ("(?=b)[ab]*b" misses "xb"): such patterns go without
    // those shortcuts.
    uint32_t firstType = 0;
    pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODETYPE, &firstType);
    if (firstType == 1 && units.contains(u"(?=")) {
        pcre2_code_free(code);
        code = compileUnits(units, options | PCRE2_NO_START_OPTIMIZE, error);
        if (!code)
            return nullptr;
    }
    uint32_t groups = 0;
    pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
    // Without executable memory (a hardened sandbox) the JIT compiler fails
    // and the interpreter runs the pattern: slower, same answers.
    const bool jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
    auto regex = std::make_unique<CompiledRegex>(code, groups, jit);
    for (qsizetype i = 0; i < firsts.size(); ++i) {
        regex->firstUnits.push_back(firsts.at(i).unicode());
        if (firsts.at(i).isHighSurrogate())
            ++i;
    }
    return regex;
}

// Whether a pattern's rest can be searched for on its own and mean there
// what it meant after the lazy group.
bool standsAlone(QStringView rest)
{
    return !rest.isEmpty() && !QStringView(u"*+?{").contains(rest.front()) && readsPlainly(rest);
}

std::shared_ptr<const CompiledRegex> compile(const QString &pattern)
{
    // Patterns escaped from user text may hold lone surrogates: they are
    // read as the text is (see withoutLoneSurrogates).
    TextFacts facts;
    const QString units = readFacts(pattern, facts).wellFormed ? pattern : withoutLoneSurrogates(pattern);
    std::unique_ptr<CompiledRegex> regex = compileOne(units);
    if (!regex)
        return nullptr;
    struct Head {
        QStringView text;
        bool wholeLine;
        bool nonEmpty;
    };
    static const Head heads[] = {{u"^(?=.*$)(.*?)", true, false},
                                 {u"^(?=.*$)(.+?)", true, true},
                                 {u"^(.*?)", false, false},
                                 {u"^(.+?)", false, true}};
    for (const Head &head : heads) {
        if (!units.startsWith(head.text))
            continue;
        const QString rest = units.mid(head.text.size());
        if (!standsAlone(rest))
            break;
        std::unique_ptr<CompiledRegex> restRegex = compileOne(rest);
        if (restRegex && restRegex->groups + 1 == regex->groups)
            regex->head = CompiledRegex::LazyHead{std::move(restRegex), head.wholeLine, head.nonEmpty};
        break;
    }
    return regex;
}

// What a thread keeps for matching: the offsets of the last match, and the
// stack the machine code backtracks on. The default stack (32 KiB on the
// thread's own) is too small for a lazy group read across a long pasted
// text; this one grows on demand.
struct MatchState {
    pcre2_match_data *data = nullptr;
    uint32_t pairs = 0;
    pcre2_match_context *context = nullptr;
    pcre2_jit_stack *stack = nullptr;
    // The last match's offsets: PCRE2's own, or those of a pattern with a
    // lazy head, worked out from its rest's.
    const PCRE2_SIZE *offsets = nullptr;
    std::vector<PCRE2_SIZE> headOffsets;

    MatchState() = default;
    MatchState(const MatchState &) = delete;
    MatchState &operator=(const MatchState &) = delete;
    ~MatchState()
    {
        pcre2_match_data_free(data);
        pcre2_match_context_free(context);
        pcre2_jit_stack_free(stack);
    }

    void prepareFor(const CompiledRegex &regex)
    {
        if (!data || pairs < regex.groups + 1) {
            pcre2_match_data_free(data);
            pairs = std::max<uint32_t>(regex.groups + 1, 16);
            data = pcre2_match_data_create(pairs, nullptr);
        }
        if (regex.jit && !stack) {
            stack = pcre2_jit_stack_create(32 * 1024, 8 * 1024 * 1024, nullptr);
            context = pcre2_match_context_create(nullptr);
            pcre2_jit_stack_assign(context, nullptr, stack);
        }
    }
};
thread_local MatchState state;

// PCRE2 could check each text itself, but it reads the whole rest of the
// text again on every search, and a caller that walks a long text match by
// match would pay that at each match. The last few texts read are held
// instead: while one is, its buffer can neither change nor be reused, so the
// same buffer and size are the same text. A sentence is read as itself and
// as a few cuts of it, each by many patterns in turn. The facts returned
// stay as they are until the thread's next call.
const TextFacts &factsOf(const QString &text)
{
    struct Held {
        QString text;
        TextFacts facts;
    };
    thread_local std::array<Held, 4> held;
    thread_local size_t next = 0;
    thread_local TextFacts loose;
    for (const Held &h : held) {
        if (h.text.constData() == text.constData() && h.text.size() == text.size() && !h.text.isNull())
            return h.facts;
    }
    // Literals and raw data are not held by a copy.
    if (!text.data_ptr().isMutable())
        return readFacts(text, loose);
    Held &slot = held[next];
    next = (next + 1) % held.size();
    slot.text = text;
    return readFacts(text, slot.facts);
}

// One text as PCRE2 reads it: the text itself or, when it holds lone
// surrogates, a repaired copy with the same offsets. It lives for one call
// of the layer.
struct Subject {
    explicit Subject(const QString &text) : units(text), facts(factsOf(text))
    {
        if (!facts.wellFormed) {
            repaired = withoutLoneSurrogates(text);
            units = repaired;
        }
    }
    QStringView units;
    const TextFacts &facts;
    QString repaired;
};

// One search by PCRE2; its result code, the offsets in `state.data`. A text
// without any character the pattern can start with is not searched: the
// patterns of a sentence mostly look for words it does not hold.
int run(const CompiledRegex &regex, const Subject &subject, qsizetype from)
{
    if (!regex.firstUnits.empty() && std::none_of(regex.firstUnits.begin(), regex.firstUnits.end(), [&](char16_t unit) {
            return subject.facts.mayHold(unit);
        }))
        return PCRE2_ERROR_NOMATCH;
    state.prepareFor(regex);
    const PCRE2_SPTR units = unitsOf(subject.units);
    const auto size = PCRE2_SIZE(subject.units.size());
    if (regex.jit && !interpreterOnly.load(std::memory_order_relaxed)) {
        // The machine code checks no options and no UTF: the text is known
        // to be well-formed.
        const int rc = pcre2_jit_match(regex.code, units, size, PCRE2_SIZE(from), 0, state.data, state.context);
        // Its stack has a bound; the interpreter keeps its backtracking on
        // the heap.
        if (rc != PCRE2_ERROR_JIT_STACKLIMIT)
            return rc;
    }
    return pcre2_match(regex.code, units, size, PCRE2_SIZE(from), PCRE2_NO_UTF_CHECK | PCRE2_NO_JIT, state.data,
                       state.context);
}

// The match of a pattern with a lazy head, searched for from the start: the
// rest's leftmost match, provided the group before it reads no line end
// (and, for "(?=.*$)", the text has none but one closing it).
bool findAfterHead(const CompiledRegex &regex, const CompiledRegex::LazyHead &head, const Subject &subject)
{
    const QStringView text = subject.units;
    qsizetype furthest = text.size(); // where the group can end at the latest
    if (const qsizetype lineEnd = subject.facts.lineEnd; lineEnd >= 0) {
        const bool closing = lineEnd == text.size() - 1
            || (lineEnd == text.size() - 2 && text.at(lineEnd) == u'\r' && text.at(lineEnd + 1) == u'\n');
        if (head.wholeLine && !closing)
            return false;
        furthest = lineEnd;
    }
    qsizetype from = 0;
    if (head.nonEmpty) {
        if (furthest == 0)
            return false;
        from = text.size() > 1 && text.at(0).isHighSurrogate() && text.at(1).isLowSurrogate() ? 2 : 1;
    }
    if (run(*head.rest, subject, from) < 0)
        return false;
    const PCRE2_SIZE *rest = pcre2_get_ovector_pointer(state.data);
    if (qsizetype(rest[0]) > furthest)
        return false;
    // Group 0 from the start, group 1 up to the rest, the rest's groups after.
    state.headOffsets.resize(2 * (size_t(regex.groups) + 1));
    PCRE2_SIZE *out = state.headOffsets.data();
    out[0] = 0;
    out[1] = rest[1];
    out[2] = 0;
    out[3] = rest[0];
    std::copy(rest + 2, rest + 2 * (size_t(head.rest->groups) + 1), out + 4);
    state.offsets = out;
    return true;
}

// The leftmost match at or after `from`; its offsets are then in
// `state.offsets`. False for no match, and for a search that gave up at the
// engine's limits (a pattern that backtracks without end), which matches
// nothing.
bool find(const CompiledRegex &regex, const Subject &subject, qsizetype from)
{
    if (from == 0 && regex.head)
        return findAfterHead(regex, *regex.head, subject);
    // A start inside a surrogate pair is one no search would try.
    if (from > 0 && from < subject.units.size() && subject.units.at(from).isLowSurrogate()
        && subject.units.at(from - 1).isHighSurrogate())
        ++from;
    if (run(regex, subject, from) < 0)
        return false;
    state.offsets = pcre2_get_ovector_pointer(state.data);
    return true;
}

// What a caller needs of a match: whether there is one (the group list
// stays empty), where its groups are (their texts empty), or every group
// with its text.
enum class Want { Found, Spans, Groups };

RegexMatch currentMatch(const CompiledRegex &regex, const QString &text, Want want)
{
    RegexMatch match;
    if (want == Want::Found)
        return match;
    const PCRE2_SIZE *offsets = state.offsets;
    // Filled in place: every group starts absent.
    match.groups.resize(regex.groups + 1);
    std::optional<RegexMatch::Group> *groups = match.groups.data();
    for (uint32_t g = 0; g <= regex.groups; ++g) {
        const PCRE2_SIZE start = offsets[2 * g];
        const PCRE2_SIZE end = offsets[2 * g + 1];
        if (start == PCRE2_UNSET || end < start)
            continue;
        const qsizetype length = qsizetype(end - start);
        groups[g] = RegexMatch::Group{qsizetype(start), length,
                                      want == Want::Groups ? text.mid(qsizetype(start), length) : QString()};
    }
    return match;
}

std::pair<qsizetype, qsizetype> wholeMatch()
{
    return {qsizetype(state.offsets[0]), qsizetype(state.offsets[1])};
}

// Calls `each` for every match from the start, as a search goes on: at the
// end of a match, or after an empty one one character further, a CRLF
// counting as one (else `$` would hold again between its CR and its LF).
// `each` reads the match from `state` and returns false to stop.
template <typename Each> void forEachMatch(const CompiledRegex &regex, const QString &text, Each each)
{
    const Subject subject(text);
    for (qsizetype from = 0; from <= text.size() && find(regex, subject, from);) {
        const auto [start, end] = wholeMatch();
        if (!each())
            return;
        if (end > start) {
            from = end;
            continue;
        }
        if (end >= text.size())
            return;
        const QChar here = text.at(end);
        const bool twoUnits = end + 1 < text.size()
            && ((here == u'\r' && text.at(end + 1) == u'\n')
                || (here.isHighSurrogate() && text.at(end + 1).isLowSurrogate()));
        from = end + (twoUnits ? 2 : 1);
    }
}

// A pattern's thread-wide entry, found by the address of the pattern's text
// before any hashing: a sentence runs a couple of hundred patterns, most of
// them literals of the code that come again with the same buffer.
struct Slot {
    const QChar *address = nullptr;
    qsizetype size = 0;
    const CompiledRegex *regex = nullptr;
};
constinit thread_local std::array<Slot, 1024> recent{};

// The patterns this thread has run, by the address of their text. Each entry
// holds the text, so that buffer can neither be freed nor changed while the
// entry lives: the same address and size are the same pattern.
struct Known {
    QString text;
    std::shared_ptr<const CompiledRegex> regex;
};
thread_local QHash<const QChar *, Known> known;

[[gnu::noinline]] const CompiledRegex *lookUp(const QString &pattern, Slot &slot)
{
    const auto hit = known.constFind(pattern.constData());
    if (hit != known.constEnd() && hit->text.size() == pattern.size()) {
        slot = Slot{pattern.constData(), pattern.size(), hit->regex.get()};
        return slot.regex;
    }
    std::shared_ptr<const CompiledRegex> regex = RegexCache::shared().pattern(pattern);
    if (!regex)
        return nullptr;
    // Inputs can make patterns of their own (calendar names); keep the
    // table small.
    if (known.size() >= 4096) {
        recent.fill(Slot{});
        known.clear();
    }
    known.insert(pattern.constData(), Known{pattern, regex});
    slot = Slot{pattern.constData(), pattern.size(), regex.get()};
    return slot.regex;
}

inline const CompiledRegex *regexFor(const QString &pattern)
{
    Slot &slot = recent[(quintptr(pattern.constData()) >> 3) & (recent.size() - 1)];
    if (slot.address == pattern.constData() && slot.size == pattern.size())
        return slot.regex;
    return lookUp(pattern, slot);
}

std::optional<RegexMatch> search(const QString &pattern, const QString &text, qsizetype from, Want want)
{
    if (from < 0 || from > text.size())
        return std::nullopt;
    const CompiledRegex *regex = regexFor(pattern);
    if (!regex)
        return std::nullopt;
    const Subject subject(text);
    if (!find(*regex, subject, from))
        return std::nullopt;
    return currentMatch(*regex, text, want);
}

// A replacement template read once for all matches: runs of literal text,
// and the groups to put between them. nullopt for a template that names a
// group the pattern does not have, or puts a `$` before anything but a
// group number.
struct Piece {
    QString literal;
    int group = -1;
};

std::optional<QList<Piece>> readTemplate(const QString &replacement, uint32_t groups)
{
    QList<Piece> pieces;
    QString literal;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        if (c == u'\\') {
            // The character after a backslash stands for itself; a
            // backslash at the very end stands for nothing.
            if (++i < replacement.size())
                literal.append(replacement.at(i));
            continue;
        }
        if (c != u'$') {
            literal.append(c);
            continue;
        }
        // As many digits as still name a group: "$12" with one group is
        // group 1 and a "2".
        uint32_t group = 0;
        int digits = 0;
        while (i + 1 < replacement.size() && replacement.at(i + 1).isDigit()) {
            const uint32_t next = group * 10 + uint32_t(replacement.at(i + 1).digitValue());
            if (next > groups)
                break;
            group = next;
            ++digits;
            ++i;
        }
        if (digits == 0)
            return std::nullopt;
        pieces.append(Piece{literal, int(group)});
        literal.clear();
    }
    pieces.append(Piece{literal, -1});
    return pieces;
}

} // namespace

RegexCache &RegexCache::shared()
{
    static RegexCache *instance = new RegexCache; // lives for the process
    return *instance;
}

std::shared_ptr<const CompiledRegex> RegexCache::pattern(const QString &pattern)
{
    std::lock_guard<std::mutex> guard(lock);
    const auto it = cache.constFind(pattern);
    if (it != cache.constEnd())
        return it.value();
    std::shared_ptr<const CompiledRegex> made = compile(pattern);
    if (!made)
        return nullptr;
    // Most patterns are literals of the code, but some are built from the
    // user's own names (calendars, idea categories, notes): over a long run
    // the dictionary is emptied when it is full. Callers holding a pattern
    // keep it.
    if (cache.size() >= 2048)
        cache.clear();
    cache.insert(pattern, made);
    return made;
}

int RegexCache::size() const
{
    std::lock_guard<std::mutex> guard(lock);
    return int(cache.size());
}

void RegexCache::setInterpreterOnly(bool only)
{
    interpreterOnly.store(only);
}

std::optional<QString> RegexMatch::text(int group) const
{
    if (group < 0 || group >= groups.size() || !groups[group])
        return std::nullopt;
    return groups[group]->text;
}

qsizetype RegexMatch::start(int group) const
{
    if (group < 0 || group >= groups.size() || !groups[group])
        return -1;
    return groups[group]->start;
}

qsizetype RegexMatch::end(int group) const
{
    if (group < 0 || group >= groups.size() || !groups[group])
        return -1;
    return groups[group]->start + groups[group]->length;
}

namespace Regex {

bool isValid(const QString &pattern)
{
    return regexFor(pattern) != nullptr;
}

bool matches(const QString &pattern, const QString &text)
{
    return search(pattern, text, 0, Want::Found).has_value();
}

std::optional<RegexMatch> firstMatch(const QString &pattern, const QString &text, qsizetype from)
{
    return search(pattern, text, from, Want::Groups);
}

std::optional<RegexMatch> firstSpans(const QString &pattern, const QString &text, qsizetype from)
{
    return search(pattern, text, from, Want::Spans);
}

std::optional<QList<std::optional<QString>>> firstGroups(const QString &pattern, const QString &text)
{
    auto match = firstMatch(pattern, text);
    if (!match)
        return std::nullopt;
    QList<std::optional<QString>> out;
    out.reserve(match->groups.size());
    for (const auto &g : match->groups)
        out.append(g ? std::optional<QString>(g->text) : std::nullopt);
    return out;
}

QList<RegexMatch> allMatches(const QString &pattern, const QString &text)
{
    QList<RegexMatch> out;
    const CompiledRegex *regex = regexFor(pattern);
    if (!regex)
        return out;
    forEachMatch(*regex, text, [&] {
        out.append(currentMatch(*regex, text, Want::Groups));
        return true;
    });
    return out;
}

QString replace(const QString &pattern, const QString &text, const QString &replacement)
{
    const CompiledRegex *regex = regexFor(pattern);
    if (!regex)
        return text;
    // Most texts hold no match: they come back as they are, without a copy
    // and without reading the template.
    std::optional<QList<Piece>> pieces;
    QString out;
    qsizetype copied = 0;
    bool found = false;
    forEachMatch(*regex, text, [&] {
        if (!pieces) {
            pieces = readTemplate(replacement, regex->groups);
            if (!pieces)
                return false;
        }
        const auto [start, end] = wholeMatch();
        const PCRE2_SIZE *offsets = state.offsets;
        out.append(QStringView(text).sliced(copied, start - copied));
        for (const Piece &piece : *pieces) {
            out.append(piece.literal);
            if (piece.group < 0 || offsets[2 * piece.group] == PCRE2_UNSET)
                continue;
            const qsizetype from = qsizetype(offsets[2 * piece.group]);
            out.append(QStringView(text).sliced(from, qsizetype(offsets[2 * piece.group + 1]) - from));
        }
        copied = end;
        found = true;
        return true;
    });
    if (!found)
        return text;
    out.append(QStringView(text).sliced(copied));
    return out;
}

QString escape(const QString &literal)
{
    // \Q…\E cannot hold "\E" itself, so escape every non-alphanumeric instead.
    QString out;
    out.reserve(literal.size() * 2);
    for (QChar c : literal) {
        const ushort u = c.unicode();
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u >= 0x80;
        if (!plain)
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out;
}

} // namespace Regex
} // namespace halvero
