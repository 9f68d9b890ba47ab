#include "text/RegexPrefilter.h"

#include <QHash>
#include <QSet>

#include <unicode/uchar.h>

#include <algorithm>
#include <bitset>
#include <cstring>

namespace halvero {

namespace {

using CharSet = RegexPrefilter::CharSet;
using Requirement = QList<CharSet>; // every set must occur

// Sets this wide say little and cost a pass each; they are left out.
constexpr qsizetype widestUseful = 512;
constexpr qsizetype keptSets = 3;

// One bit per member by its low bits (8 for four words, 10 for sixteen);
// all bits for a range as wide as the table.
template <size_t N>
void markMembers(const QList<std::pair<char16_t, char16_t>> &ranges, std::array<quint64, N> &bits)
{
    constexpr uint span = N * 64;
    bits.fill(0);
    for (const auto &[low, high] : ranges) {
        if (uint(high - low) >= span - 1) {
            bits.fill(~quint64(0));
            return;
        }
        for (uint c = low; c <= high; ++c)
            bits[(c & (span - 1)) >> 6] |= quint64(1) << (c & 63);
    }
}

// Whether a BMP code unit is a decimal digit (Nd), as \d reads it.
bool isBmpDigit(char16_t c)
{
    // With, for each block of 1024 units, whether it holds a digit at all:
    // the ideographs of a Chinese text are ruled out by that alone.
    struct Digits {
        std::bitset<0x10000> units;
        quint64 blocks = 0;
    };
    static const Digits *digits = [] {
        auto *read = new Digits;
        for (UChar32 u = 0; u < 0x10000; ++u) {
            if (u_charType(u) == U_DECIMAL_DIGIT_NUMBER) {
                read->units.set(size_t(u));
                read->blocks |= quint64(1) << (u >> 10);
            }
        }
        return read;
    }();
    return (digits->blocks >> (c >> 10) & 1) && digits->units[c];
}

// Whether a decimal digit (\d) starts at unit k, beyond the BMP as well.
bool isDigitAt(const char16_t *s, qsizetype n, qsizetype k)
{
    const char16_t c = s[k];
    if (c < 0x80 ? (c >= u'0' && c <= u'9') : isBmpDigit(c))
        return true;
    return QChar::isHighSurrogate(c) && k + 1 < n && QChar::isLowSurrogate(s[k + 1])
        && u_charType(UChar32(QChar::surrogateToUcs4(c, s[k + 1]))) == U_DECIMAL_DIGIT_NUMBER;
}

bool isAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// The one set of a requirement worth testing for it, or none.
const CharSet *narrowest(const Requirement &requirement)
{
    const CharSet *best = nullptr;
    for (const CharSet &set : requirement) {
        if (!best || set.weight() < best->weight())
            best = &set;
    }
    return best;
}

constexpr qsizetype unbounded = -1;

struct Repeat {
    qsizetype least = 1;
    qsizetype most = 1; // unbounded for * + {n,}
};

// Reads the subset of the ICU syntax the grammars use. A construct it does
// not know sets `failed`, and the whole pattern then gets no requirement:
// guessing at its length could misread everything after it.
struct Reader {
    QStringView p;
    qsizetype i = 0;
    bool failed = false;
    bool anchoredAlternative = false; // some alternative of the whole opens with ^
    CharSet laterStarts{}; // the first units of the other alternatives of the whole
    // The words of the first positive look-behind that opens a pattern of
    // one alternative, read with `notAfter`.
    std::optional<QList<QString>> onlyAfter{};

    bool atEnd() const { return i >= p.size(); }
    QChar peek(qsizetype ahead = 0) const { return i + ahead < p.size() ? p.at(i + ahead) : QChar(); }
    // Steps over the ')' that ends a group just read, or marks the pattern unreadable.
    bool closeGroup()
    {
        if (failed || atEnd() || peek() != u')') {
            failed = true;
            return false;
        }
        ++i;
        return true;
    }

    Requirement alternation()
    {
        QList<Requirement> alternatives{sequence()};
        while (!failed && !atEnd() && peek() == u'|') {
            ++i;
            alternatives.append(sequence());
        }
        if (alternatives.size() == 1)
            return alternatives.first();
        // Every alternative must bring a set; the match holds one of them.
        CharSet united;
        bool allWords = true;
        for (const Requirement &alternative : std::as_const(alternatives)) {
            const CharSet *set = narrowest(alternative);
            if (!set)
                return {};
            united.ranges += set->ranges;
            united.digits = united.digits || set->digits;
            QList<char16_t> word;
            for (const CharSet &part : alternative) {
                if (part.isSingle())
                    word.append(part.ranges.first().first);
            }
            allWords = allWords && !word.isEmpty();
            united.words.append(word);
        }
        if (!allWords)
            united.words.clear();
        united.seal();
        return {united};
    }

    Requirement sequence()
    {
        Requirement all;
        while (!failed && !atEnd() && peek() != u'|' && peek() != u')') {
            Requirement item = atom();
            if (failed)
                break;
            if (quantifierMinimum() > 0)
                all += item;
        }
        return all;
    }

    // 1 when the atom before must occur, 0 when it may be absent.
    int quantifierMinimum()
    {
        const Repeat read = repeat();
        return failed || read.least == 0 ? 0 : 1;
    }

    // The quantifier after an atom, if any; lazy and possessive forms take
    // the same counts.
    Repeat repeat()
    {
        Repeat read;
        if (atEnd())
            return read;
        const QChar c = peek();
        if (c == u'?') {
            read = {0, 1};
            ++i;
        } else if (c == u'*') {
            read = {0, unbounded};
            ++i;
        } else if (c == u'+') {
            read = {1, unbounded};
            ++i;
        } else if (c == u'{') {
            const qsizetype close = p.indexOf(u'}', i);
            if (close < 0) {
                failed = true;
                return read;
            }
            const QStringView body = p.sliced(i + 1, close - i - 1);
            const qsizetype comma = body.indexOf(u',');
            bool ok = false;
            read.least = (comma < 0 ? body : body.left(comma)).toInt(&ok);
            if (ok && comma < 0)
                read.most = read.least;
            else if (ok && comma == body.size() - 1)
                read.most = unbounded;
            else if (ok)
                read.most = body.sliced(comma + 1).toInt(&ok);
            if (!ok) {
                failed = true;
                return read;
            }
            i = close + 1;
        } else {
            return read;
        }
        if (!atEnd() && (peek() == u'?' || peek() == u'+'))
            ++i;
        return read;
    }

    Requirement atom()
    {
        const QChar c = peek();
        if (c.isSurrogate()) {
            failed = true;
            return {};
        }
        switch (c.unicode()) {
        case u'(':
            return group();
        case u'[':
            return characterClass();
        case u'.':
        case u'^':
        case u'$':
            ++i;
            return {};
        case u'*':
        case u'+':
        case u'?':
        case u'{':
        case u'}':
        case u']':
            failed = true;
            return {};
        case u'\\':
            return escape();
        default:
            ++i;
            return {single(c.unicode())};
        }
    }

    static CharSet single(char16_t c)
    {
        CharSet set;
        set.ranges.append({c, c});
        set.seal();
        return set;
    }

    Requirement group()
    {
        ++i; // (
        bool lookaround = false;
        bool negative = false;
        if (peek() == u'?') {
            const QChar kind = peek(1);
            if (kind == u':' || kind == u'>') {
                i += 2;
            } else if (kind == u'=' || kind == u'!') {
                negative = kind == u'!';
                i += 2;
                lookaround = true;
            } else if (kind == u'<' && (peek(2) == u'=' || peek(2) == u'!')) {
                negative = peek(2) == u'!';
                i += 3;
                lookaround = true;
            } else {
                failed = true; // flags, named groups, comments
                return {};
            }
        }
        Requirement inner = alternation();
        if (!closeGroup())
            return {};
        // What a look-around sees is not part of the match, but what a
        // positive one requires must still be in the text.
        return lookaround && negative ? Requirement() : inner;
    }

    Requirement escape()
    {
        if (i + 1 >= p.size()) {
            failed = true;
            return {};
        }
        const QChar e = p.at(i + 1);
        i += 2;
        if (!isAsciiAlnum(e)) {
            if (e.isSurrogate()) {
                failed = true;
                return {};
            }
            return {single(e.unicode())};
        }
        switch (e.unicode()) {
        case u'd': {
            CharSet set;
            set.digits = true;
            return {set};
        }
        case u'D': case u's': case u'S': case u'w': case u'W': case u'b': case u'B': case u'A': case u'z':
        case u'Z': case u'G': case u'h': case u'H': case u'v': case u'V': case u'R': case u'X':
            return {};
        case u'p':
        case u'P':
            if (peek() == u'{') {
                const qsizetype close = p.indexOf(u'}', i);
                if (close >= 0) {
                    i = close + 1;
                    return {};
                }
            }
            failed = true;
            return {};
        default:
            failed = true; // \Q, \x, \u, \N, back references …
            return {};
        }
    }

    // One class member: a character, possibly escaped; nullopt for a member
    // that stands for more (\d, \s, \p{…}), which `wide` then records.
    std::optional<char16_t> member(bool &wide, bool &digits)
    {
        QChar c = peek();
        if (c == u'[' || c.isSurrogate()) {
            failed = true;
            return std::nullopt;
        }
        if (c != u'\\') {
            ++i;
            return c.unicode();
        }
        const QChar e = peek(1);
        i += 2;
        if (e.isNull() || e.isSurrogate()) {
            failed = true;
            return std::nullopt;
        }
        if (!isAsciiAlnum(e))
            return e.unicode();
        if (e == u'd') {
            digits = true;
            return std::nullopt;
        }
        if (e == u's' || e == u'w' || e == u'S' || e == u'W' || e == u'D') {
            wide = true;
            return std::nullopt;
        }
        if ((e == u'p' || e == u'P') && peek() == u'{') {
            const qsizetype close = p.indexOf(u'}', i);
            if (close >= 0) {
                i = close + 1;
                wide = true;
                return std::nullopt;
            }
        }
        failed = true;
        return std::nullopt;
    }

    Requirement characterClass()
    {
        ++i; // [
        bool negated = false;
        if (peek() == u'^') {
            negated = true;
            ++i;
        }
        if (peek() == u']' || peek() == u':') {
            failed = true; // ICU's ranges of names and empty-looking classes
            return {};
        }
        CharSet set;
        bool wide = false;
        while (!failed && !atEnd() && peek() != u']') {
            if (peek() == u'&' && peek(1) == u'&') {
                failed = true;
                return {};
            }
            if (peek() == u'-' && (peek(1) == u'-' || peek(1) == u'[')) {
                failed = true;
                return {};
            }
            const auto low = member(wide, set.digits);
            if (failed)
                return {};
            if (!low)
                continue;
            if (peek() == u'-' && peek(1) != u']' && !peek(1).isNull()) {
                ++i;
                const auto high = member(wide, set.digits);
                if (failed || !high || *high < *low) {
                    failed = true;
                    return {};
                }
                set.ranges.append({*low, *high});
            } else {
                set.ranges.append({*low, *low});
            }
        }
        if (failed || atEnd()) {
            failed = true;
            return {};
        }
        ++i; // ]
        if (negated || wide)
            return {};
        set.seal();
        return {set};
    }

    // ---- Where a match starts

    // What the unit at a match's start must be, read from the front of a
    // part. `open` when the part can match without consuming anything there,
    // so that what follows it decides as well.
    struct StartSet {
        CharSet set;
        bool open = true;
    };

    // nullopt when a construct leaves the start unknown (., \s, negated
    // classes …) or the reading failed. At the top, `notAfter` collects the
    // negative look-behinds of plain words that come before anything else.
    std::optional<StartSet> startOfAlternation(QList<QString> *notAfter = nullptr, bool top = false)
    {
        std::optional<StartSet> all = startOfTopSequence(notAfter, top);
        while (!failed && !atEnd() && peek() == u'|') {
            ++i;
            if (notAfter)
                notAfter->clear(); // the look-behinds belong to one alternative only
            onlyAfter.reset();
            const std::optional<StartSet> next = startOfTopSequence(nullptr, top);
            if (!all || !next) {
                all.reset();
                continue;
            }
            all->set.ranges += next->set.ranges;
            all->set.digits = all->set.digits || next->set.digits;
            all->open = all->open || next->open;
        }
        if (failed)
            return std::nullopt;
        return all;
    }

    // One alternative; at the top, the first units of those that do not
    // open with ^ are gathered in `laterStarts` as well.
    std::optional<StartSet> startOfTopSequence(QList<QString> *notAfter, bool top)
    {
        const bool anchoredBefore = anchoredAlternative;
        anchoredAlternative = false;
        std::optional<StartSet> read = startOfSequence(notAfter, top);
        if (top && read && !anchoredAlternative) {
            laterStarts.ranges += read->set.ranges;
            laterStarts.digits = laterStarts.digits || read->set.digits;
        }
        anchoredAlternative = anchoredAlternative || anchoredBefore;
        return read;
    }

    std::optional<StartSet> startOfSequence(QList<QString> *notAfter, bool top)
    {
        StartSet acc;
        bool closed = false;
        bool unknown = false;
        bool consumedBefore = false; // a look-behind after an atom is not at the start
        while (!failed && !atEnd() && peek() != u'|' && peek() != u')') {
            const QChar c = peek();
            if (closed || unknown) {
                atom(); // read past the rest
                quantifierMinimum();
                continue;
            }
            if (c == u'^' || c == u'$') {
                anchoredAlternative = anchoredAlternative || (top && c == u'^' && !consumedBefore);
                ++i;
                continue;
            }
            if (c == u'\\' && QStringView(u"bBAzZG").contains(peek(1))) {
                i += 2;
                continue;
            }
            if (c == u'(' && peek(1) == u'?' && peek(2) != u':' && peek(2) != u'>') {
                // A look-around: read it whole, then see what it says.
                const bool ahead = peek(2) == u'=';
                const bool negativeBehind = peek(2) == u'<' && peek(3) == u'!';
                const bool positiveBehind = peek(2) == u'<' && peek(3) == u'=';
                const qsizetype body = i + (peek(2) == u'<' ? 4 : 3);
                std::optional<StartSet> inner;
                if (ahead) {
                    i = body;
                    inner = startOfAlternation();
                    if (!closeGroup())
                        return std::nullopt;
                } else {
                    atom();
                }
                if (failed)
                    return std::nullopt;
                if (ahead && inner && !inner->open) {
                    acc.set.ranges += inner->set.ranges;
                    acc.set.digits = acc.set.digits || inner->set.digits;
                    closed = true;
                } else if (negativeBehind && notAfter && !consumedBefore) {
                    if (const auto words = plainWords(p.sliced(body, i - 1 - body)))
                        *notAfter += *words;
                } else if (positiveBehind && notAfter && !consumedBefore && !onlyAfter) {
                    onlyAfter = plainWords(p.sliced(body, i - 1 - body));
                }
                continue;
            }
            consumedBefore = true;
            std::optional<StartSet> part;
            if (c == u'(') {
                ++i;
                if (peek() == u'?')
                    i += 2; // (?: or (?>
                part = startOfAlternation();
                if (!closeGroup())
                    return std::nullopt;
            } else {
                const Requirement read = atom();
                if (failed)
                    return std::nullopt;
                // A character, \d or a listed class names its set; the rest
                // (., \s, [^…] …) could start with anything.
                if (read.size() == 1 && (!read.first().ranges.isEmpty() || read.first().digits))
                    part = StartSet{read.first(), false};
            }
            const int minimum = quantifierMinimum();
            if (failed)
                return std::nullopt;
            if (!part) {
                unknown = true;
                continue;
            }
            acc.set.ranges += part->set.ranges;
            acc.set.digits = acc.set.digits || part->set.digits;
            if (minimum > 0 && !part->open)
                closed = true;
        }
        if (failed || unknown)
            return std::nullopt;
        acc.open = !closed;
        return acc;
    }

    // The words of a look-behind body of plain characters (明天|后天, or
    // one listed class of single characters); nullopt for anything else.
    static std::optional<QList<QString>> plainWords(QStringView body)
    {
        QList<QString> words;
        if (body.startsWith(u'[') && body.endsWith(u']') && !body.startsWith(u"[^")) {
            Reader reader{body};
            const Requirement set = reader.characterClass();
            if (reader.failed || !reader.atEnd() || set.size() != 1 || set.first().digits
                || set.first().weight() > 64)
                return std::nullopt;
            for (const auto &[low, high] : set.first().ranges) {
                for (uint c = low; c <= high; ++c)
                    words.append(QString(QChar(char16_t(c))));
            }
            return words;
        }
        QString word;
        for (qsizetype k = 0; k < body.size(); ++k) {
            const QChar c = body.at(k);
            if (c == u'|') {
                if (word.isEmpty())
                    return std::nullopt;
                words.append(word);
                word.clear();
                continue;
            }
            if (c.isSurrogate() || QStringView(u"[](){}.*+?^$").contains(c))
                return std::nullopt;
            if (c == u'\\') {
                if (k + 1 >= body.size() || isAsciiAlnum(body.at(k + 1)) || body.at(k + 1).isSurrogate())
                    return std::nullopt;
                word.append(body.at(++k));
                continue;
            }
            word.append(c);
        }
        if (word.isEmpty())
            return std::nullopt;
        words.append(word);
        return words;
    }
};


// ---- How long a match can be

qsizetype longestAlternation(Reader &r, int *alternatives = nullptr);

// The most units one atom can take: 0 for what takes none, 2 for whatever
// may be a character beyond the BMP; unbounded for what is not understood.
// `^` counts as not understood: where it stands decides where a match can
// start at all.
qsizetype longestAtom(Reader &r)
{
    const QChar c = r.peek();
    if (c.isSurrogate()) {
        r.failed = true;
        return unbounded;
    }
    switch (c.unicode()) {
    case u'(': {
        if (r.peek(1) == u'?') {
            const QChar kind = r.peek(2);
            if (kind == u'=' || kind == u'!' || kind == u'<') {
                r.atom(); // a look-around takes nothing
                return r.failed ? unbounded : 0;
            }
            if (kind != u':' && kind != u'>') {
                r.failed = true;
                return unbounded;
            }
            r.i += 3;
        } else {
            ++r.i;
        }
        const qsizetype inner = longestAlternation(r);
        if (!r.closeGroup())
            return unbounded;
        return inner;
    }
    case u'[':
        r.characterClass();
        return r.failed ? unbounded : 2;
    case u'.':
        ++r.i;
        return 2;
    case u'$':
        ++r.i;
        return 0;
    case u'\\': {
        const QChar e = r.peek(1);
        if (!e.isNull() && !isAsciiAlnum(e) && !e.isSurrogate()) {
            r.i += 2;
            return 1;
        }
        if (e == u'b' || e == u'B' || e == u'z' || e == u'Z') {
            r.i += 2;
            return 0;
        }
        if (QStringView(u"dDsSwWhHvV").contains(e)) {
            r.i += 2;
            return 2;
        }
        if (e == u'p' || e == u'P') {
            r.escape();
            return r.failed ? unbounded : 2;
        }
        r.failed = true;
        return unbounded;
    }
    case u'^':
    case u'*':
    case u'+':
    case u'?':
    case u'{':
    case u'}':
    case u']':
    case u'|':
    case u')':
        r.failed = true;
        return unbounded;
    default:
        ++r.i;
        return 1;
    }
}

qsizetype longestSequence(Reader &r)
{
    qsizetype total = 0;
    while (!r.failed && !r.atEnd() && r.peek() != u'|' && r.peek() != u')') {
        const qsizetype atom = longestAtom(r);
        const Repeat repeat = r.repeat();
        if (r.failed)
            return unbounded;
        if (atom == 0)
            continue;
        if (atom == unbounded || repeat.most == unbounded)
            total = unbounded;
        else if (total != unbounded)
            total += atom * repeat.most;
    }
    return r.failed ? unbounded : total;
}

qsizetype longestAlternation(Reader &r, int *alternatives)
{
    qsizetype most = longestSequence(r);
    int count = 1;
    while (!r.failed && !r.atEnd() && r.peek() == u'|') {
        ++r.i;
        const qsizetype next = longestSequence(r);
        most = (most == unbounded || next == unbounded) ? unbounded : std::max(most, next);
        ++count;
    }
    if (alternatives)
        *alternatives = count;
    return r.failed ? unbounded : most;
}

// How many alternatives the whole pattern has at its top; 0 when it cannot
// be read.
int topAlternatives(QStringView pattern)
{
    Reader r{pattern};
    int count = 1;
    r.sequence();
    while (!r.failed && !r.atEnd() && r.peek() == u'|') {
        ++r.i;
        r.sequence();
        ++count;
    }
    return r.failed || !r.atEnd() ? 0 : count;
}

// ---- The literal words a match opens with

constexpr qsizetype mostLeadWords = 64;

QList<QString> joined(const QList<QString> &heads, const QList<QString> &tails)
{
    QList<QString> out;
    out.reserve(heads.size() * tails.size());
    for (const QString &head : heads) {
        for (const QString &tail : tails)
            out.append(head + tail);
    }
    return out;
}

QList<QString> deduplicated(QList<QString> words)
{
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

std::optional<QList<QString>> wordsOfAlternation(Reader &r, qsizetype limit);

// Every text one atom can match, when that is a short list of literals;
// nullopt (with the reader back where it was) otherwise. What takes no
// characters (look-arounds, anchors) matches the empty text.
std::optional<QList<QString>> wordsOfAtom(Reader &r, qsizetype limit)
{
    const qsizetype at = r.i;
    const QChar c = r.peek();
    if (c.isSurrogate())
        return std::nullopt;
    if (c == u'(') {
        if (r.peek(1) == u'?') {
            const QChar kind = r.peek(2);
            if (kind == u'=' || kind == u'!' || kind == u'<') {
                r.atom();
                if (r.failed)
                    return std::nullopt;
                return QList<QString>{QString()};
            }
            if (kind != u':' && kind != u'>')
                return std::nullopt;
            r.i += 3;
        } else {
            ++r.i;
        }
        auto inner = wordsOfAlternation(r, limit);
        if (!inner || r.failed || r.atEnd() || r.peek() != u')') {
            r.failed = false;
            r.i = at;
            return std::nullopt;
        }
        ++r.i;
        return inner;
    }
    if (c == u'^' || c == u'$') {
        ++r.i;
        return QList<QString>{QString()};
    }
    if (c == u'\\') {
        const QChar e = r.peek(1);
        if (e == u'b' || e == u'B') {
            r.i += 2;
            return QList<QString>{QString()};
        }
        if (!e.isNull() && !isAsciiAlnum(e) && !e.isSurrogate()) {
            r.i += 2;
            return QList<QString>{QString(e)};
        }
        return std::nullopt;
    }
    if (QStringView(u"[.*+?{}]|)").contains(c) || c.isNull())
        return std::nullopt;
    ++r.i;
    return QList<QString>{QString(c)};
}

// The words of a sequence read whole, or nullopt when some part of it is
// not a short list of literals.
std::optional<QList<QString>> wordsOfSequence(Reader &r, qsizetype limit)
{
    QList<QString> words{QString()};
    while (!r.failed && !r.atEnd() && r.peek() != u'|' && r.peek() != u')') {
        const auto atom = wordsOfAtom(r, limit);
        if (!atom)
            return std::nullopt;
        const Repeat repeat = r.repeat();
        if (r.failed || repeat.most == unbounded || repeat.most > 3)
            return std::nullopt;
        QList<QString> next;
        QList<QString> power{QString()};
        for (qsizetype n = 0; n <= repeat.most; ++n) {
            if (n >= repeat.least)
                next += joined(words, power);
            if (n < repeat.most)
                power = joined(power, *atom);
            if (next.size() > limit || power.size() > limit)
                return std::nullopt;
        }
        words = deduplicated(next);
    }
    return words;
}

std::optional<QList<QString>> wordsOfAlternation(Reader &r, qsizetype limit)
{
    QList<QString> all;
    while (true) {
        const auto words = wordsOfSequence(r, limit);
        if (!words || r.failed)
            return std::nullopt;
        all += *words;
        if (all.size() > limit)
            return std::nullopt;
        if (r.atEnd() || r.peek() != u'|')
            break;
        ++r.i;
    }
    return deduplicated(all);
}

// The literal words a match of a one-alternative pattern opens with, read
// atom by atom from its front while they stay few, and the units that can
// follow them; nullopt when that says no more than the first characters.
struct Lead {
    QList<QString> words;
    std::optional<CharSet> next;
};

std::optional<Lead> leadOf(QStringView pattern)
{
    Reader r{pattern};
    QList<QString> words{QString()};
    bool followKnown = true; // whether what comes after the words starts the rest
    while (!r.failed && !r.atEnd()) {
        const qsizetype at = r.i;
        const auto atom = wordsOfAtom(r, mostLeadWords);
        if (!atom)
            break;
        const Repeat repeat = r.repeat();
        if (r.failed)
            return std::nullopt;
        if (repeat.most == unbounded || repeat.most > 3) {
            // x+ opens with x, and then no one knows; x* says nothing.
            if (repeat.least == 1 && words.size() * atom->size() <= mostLeadWords) {
                words = deduplicated(joined(words, *atom));
                followKnown = false;
            } else {
                r.i = at;
            }
            break;
        }
        QList<QString> next;
        QList<QString> power{QString()};
        bool tooMany = false;
        for (qsizetype n = 0; n <= repeat.most && !tooMany; ++n) {
            if (n >= repeat.least)
                next += joined(words, power);
            if (n < repeat.most)
                power = joined(power, *atom);
            tooMany = next.size() > mostLeadWords || power.size() > mostLeadWords;
        }
        if (tooMany) {
            r.i = at;
            break;
        }
        words = deduplicated(next);
    }
    if (r.failed)
        return std::nullopt;
    Lead lead;
    lead.words = words;
    if (followKnown && !r.atEnd()) {
        Reader rest{pattern};
        rest.i = r.i;
        const auto first = rest.startOfSequence(nullptr, false);
        if (!rest.failed && first && !first->open) {
            lead.next = first->set;
            lead.next->seal();
        }
    }
    // Nothing gained: every match may open with anything the rest allows.
    if (words.contains(QString()) && !lead.next)
        return std::nullopt;
    if (words == QList<QString>{QString()})
        return std::nullopt;
    return lead;
}

// For a pattern of several alternatives, every word one of them opens
// with, when each opens with words (what follows the words is left out);
// nullopt otherwise.
std::optional<QList<QString>> leadOfAlternatives(QStringView pattern)
{
    QList<qsizetype> ends;
    Reader r{pattern};
    r.sequence();
    while (!r.failed && !r.atEnd() && r.peek() == u'|') {
        ends.append(r.i);
        ++r.i;
        r.sequence();
    }
    if (r.failed || !r.atEnd() || ends.isEmpty())
        return std::nullopt;
    ends.append(pattern.size());
    QList<QString> all;
    qsizetype from = 0;
    for (qsizetype end : std::as_const(ends)) {
        const auto lead = leadOf(pattern.sliced(from, end - from));
        if (!lead || lead->words.contains(QString()))
            return std::nullopt;
        all += lead->words;
        if (all.size() > 2 * mostLeadWords)
            return std::nullopt;
        from = end + 1;
    }
    return deduplicated(all);
}

// The run of one set's characters a one-alternative pattern opens with,
// after what takes no characters (look-arounds, ^), maybe as the only thing
// in a group; and what must follow it. nullopt when the pattern opens
// otherwise or the rest says nothing about its first unit.
std::optional<RegexPrefilter::Run> runOf(QStringView pattern)
{
    Reader r{pattern};
    while (!r.atEnd()) {
        if (r.peek() == u'^') {
            ++r.i;
        } else if (r.peek() == u'(' && r.peek(1) == u'?' && QStringView(u"=!<").contains(r.peek(2))) {
            r.atom();
            if (r.failed)
                return std::nullopt;
        } else {
            break;
        }
    }
    bool grouped = false;
    if (r.peek() == u'(') {
        grouped = true;
        ++r.i;
        if (r.peek() == u'?') {
            if (r.peek(1) != u':' && r.peek(1) != u'>')
                return std::nullopt;
            r.i += 2;
        }
    }
    if (r.atEnd() || r.peek() == u'(')
        return std::nullopt;
    const Requirement read = r.atom();
    if (r.failed || read.size() != 1 || read.first().digits || read.first().ranges.isEmpty())
        return std::nullopt;
    const Repeat repeat = r.repeat();
    if (r.failed || repeat.least < 1)
        return std::nullopt;
    if (grouped && (!r.closeGroup() || (!r.atEnd() && QStringView(u"?*+{").contains(r.peek()))))
        return std::nullopt;
    Reader rest{pattern};
    rest.i = r.i;
    auto next = rest.startOfSequence(nullptr, false);
    if (rest.failed || !next || next->open)
        return std::nullopt;
    next->set.seal();
    RegexPrefilter::Run run{read.first(), repeat.least, repeat.most, next->set};
    for (const CharSet *set : {&run.set, &run.next}) {
        for (const auto &[low, high] : set->ranges) {
            if (QChar::isSurrogate(low) || QChar::isSurrogate(high) || (low < 0xD800 && high > 0xDFFF))
                return std::nullopt;
        }
    }
    return run;
}

// Every text a match can be, for a pattern of literal words anchored at
// the end (and maybe at the start). Nothing that makes the engine match
// less than the words say may occur: look-arounds, other anchors, atomic
// groups, possessive quantifiers.
std::optional<QList<QString>> wholeWordsOf(QStringView pattern, bool &anchored)
{
    qsizetype slashes = 0;
    for (qsizetype k = pattern.size() - 2; k >= 0 && pattern.at(k) == u'\\'; --k)
        ++slashes;
    if (!pattern.endsWith(u'$') || slashes % 2 != 0 || topAlternatives(pattern) != 1)
        return std::nullopt;
    anchored = pattern.startsWith(u'^');
    const QStringView body = pattern.sliced(anchored ? 1 : 0).chopped(1);
    for (const char16_t *limiting : {u"$", u"^", u"(?=", u"(?!", u"(?<", u"(?>", u"\\b", u"\\B", u"?+", u"*+", u"++", u"}+"}) {
        if (body.contains(QStringView(limiting)))
            return std::nullopt;
    }
    Reader r{body};
    auto words = wordsOfAlternation(r, 256);
    if (!words || r.failed || !r.atEnd())
        return std::nullopt;
    return words;
}

// The words one of which ends every match of a one-alternative pattern
// right before its closing $: the last atom there, taken at least once,
// when it is a short list of literals.
std::optional<QList<QString>> endWordsOf(QStringView pattern)
{
    if (!pattern.endsWith(u'$') || topAlternatives(pattern) != 1)
        return std::nullopt;
    Reader r{pattern};
    qsizetype lastStart = -1;
    qsizetype lastEnd = -1;
    Repeat lastRepeat;
    while (!r.failed && !r.atEnd()) {
        const qsizetype at = r.i;
        if (at == pattern.size() - 1 && r.peek() == u'$')
            break;
        r.atom();
        lastEnd = r.i;
        lastRepeat = r.repeat();
        lastStart = at;
    }
    if (r.failed || lastStart < 0 || r.i != pattern.size() - 1 || lastRepeat.least < 1)
        return std::nullopt;
    Reader last{pattern.sliced(lastStart, lastEnd - lastStart)};
    const auto words = wordsOfAtom(last, 64);
    if (!words || last.failed || !last.atEnd() || words->contains(QString()))
        return std::nullopt;
    return words;
}

bool isLineTerminator(char16_t u)
{
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

} // namespace

bool RegexPrefilter::CharSet::isSingle() const
{
    return !digits && words.isEmpty() && ranges.size() == 1 && ranges.first().first == ranges.first().second;
}

qsizetype RegexPrefilter::CharSet::weight() const
{
    if (!words.isEmpty())
        return words.size();
    qsizetype n = digits ? 64 : 0; // \d reaches far beyond the ten ASCII digits
    for (const auto &[low, high] : ranges)
        n += qsizetype(high) - qsizetype(low) + 1;
    return n;
}

void RegexPrefilter::CharSet::seal()
{
    std::sort(ranges.begin(), ranges.end());
    QList<std::pair<char16_t, char16_t>> merged;
    for (const auto &range : std::as_const(ranges)) {
        if (!merged.isEmpty() && range.first <= merged.last().second + 1)
            merged.last().second = std::max(merged.last().second, range.second);
        else
            merged.append(range);
    }
    ranges = merged;
    markMembers(ranges, lowBytes);
    // \d takes digits of every script and of the supplementary planes.
    if (digits)
        lowTen.fill(~quint64(0));
    else
        markMembers(ranges, lowTen);
}

bool RegexPrefilter::CharSet::occursIn(QStringView text) const
{
    const qsizetype n = text.size();
    const char16_t *s = text.utf16();
    for (qsizetype k = 0; k < n; ++k) {
        const char16_t c = s[k];
        if (digits && isDigitAt(s, n, k))
            return true;
        if (!(lowBytes[(c & 0xFF) >> 6] & (quint64(1) << (c & 63))))
            continue;
        // The last range that starts at or before c.
        auto after = std::upper_bound(ranges.cbegin(), ranges.cend(), c,
                                      [](char16_t v, const auto &range) { return v < range.first; });
        if (after != ranges.cbegin() && c <= std::prev(after)->second)
            return true;
    }
    return false;
}

RegexPrefilter::RegexPrefilter(const QString &pattern)
{
    Reader reader{pattern};
    Requirement all = reader.alternation();
    if (reader.failed || !reader.atEnd())
        return;
    all.erase(std::remove_if(all.begin(), all.end(),
                             [](const CharSet &set) { return set.weight() == 0 || set.weight() > widestUseful; }),
              all.end());
    std::stable_sort(all.begin(), all.end(), [](const CharSet &a, const CharSet &b) { return a.weight() < b.weight(); });
    required = all.mid(0, keptSets);
    layOut();

    if (pattern.endsWith(u'$')) {
        Reader r{pattern};
        int alternatives = 0;
        const qsizetype most = longestAlternation(r, &alternatives);
        qsizetype slashes = 0;
        for (qsizetype k = pattern.size() - 2; k >= 0 && pattern.at(k) == u'\\'; --k)
            ++slashes;
        if (!r.failed && r.atEnd() && alternatives == 1 && most != unbounded && slashes % 2 == 0)
            tail = most;
    }

    if (auto words = endWordsOf(pattern)) {
        ending = *words;
        for (const QString &word : std::as_const(ending))
            endingLast[(word.back().unicode() & 0xFF) >> 6] |= quint64(1) << (word.back().unicode() & 63);
    }

    bool anchored = false;
    if (auto words = wholeWordsOf(pattern, anchored))
        whole = Whole{*words, anchored};

    static const QString lazyHeads[] = {QStringLiteral("^(?=.*$)(.*?)"), QStringLiteral("^(?=.*$)(.+?)"),
                                        QStringLiteral("^(.*?)"), QStringLiteral("^(.+?)")};
    for (const QString &head : lazyHeads) {
        if (!pattern.startsWith(head))
            continue;
        const QStringView rest = QStringView(pattern).sliced(head.size());
        if (topAlternatives(pattern) == 1 && topAlternatives(rest) == 1
            && RegexPrefilter(rest.toString()).start())
            lazy = LazyHead{head.size(), head.contains(u".+?")};
        break;
    }

    Reader starts{pattern};
    QList<QString> notAfter;
    std::optional<Reader::StartSet> first = starts.startOfAlternation(&notAfter, true);
    // The engine tries an alternative that opens with ^ at the text's start
    // only; a scan of the text for first characters would only cost time.
    // Where only some alternatives do, the others alone decide the starts
    // after the first.
    const bool anchoredWhole = starts.anchoredAlternative && pattern.startsWith(u'^') && topAlternatives(pattern) == 1;
    if (starts.failed || !starts.atEnd() || !first)
        return;
    first->set.seal();
    const bool plainUnits = std::none_of(first->set.ranges.cbegin(), first->set.ranges.cend(), [](const auto &range) {
        return QChar::isSurrogate(range.first) || QChar::isSurrogate(range.second)
            || (range.first < 0xD800 && range.second > 0xDFFF);
    });
    if (first->open) {
        if (anchoredWhole && plainUnits)
            nonEmpty = first->set;
        return;
    }
    if (first->set.ranges.isEmpty() && !first->set.digits)
        return;
    if (!plainUnits)
        return;
    Start test{first->set, notAfter, {}, {}, {}, {}, starts.onlyAfter.value_or(QList<QString>())};
    if (starts.anchoredAlternative && !anchoredWhole) {
        test.later = starts.laterStarts;
        test.later->seal();
    }
    if (topAlternatives(pattern) == 1) {
        if (auto lead = leadOf(pattern)) {
            test.lead = lead->words;
            test.leadNext = lead->next;
        } else {
            test.run = runOf(pattern);
        }
    } else if (auto words = leadOfAlternatives(pattern)) {
        test.lead = *words;
    }
    if (anchoredWhole)
        anchoredTest = std::move(test);
    else
        startTest = std::move(test);
}

bool RegexPrefilter::CharSet::mayStartWithMember(char16_t c) const
{
    if (digits && (c < 0x80 ? (c >= u'0' && c <= u'9') : (isBmpDigit(c) || QChar::isHighSurrogate(c))))
        return true;
    if (!(lowBytes[(c & 0xFF) >> 6] & (quint64(1) << (c & 63))))
        return false;
    auto after = std::upper_bound(ranges.cbegin(), ranges.cend(), c,
                                  [](char16_t v, const auto &range) { return v < range.first; });
    return after != ranges.cbegin() && c <= std::prev(after)->second;
}

bool RegexPrefilter::mayStartAt(const Start &start, QStringView text, qsizetype at)
{
    const CharSet &first = at > 0 && start.later ? *start.later : start.first;
    if (at >= text.size() || !first.mayStartWith(text.at(at).unicode()))
        return false;
    for (const QString &word : start.notAfter) {
        const qsizetype n = word.size();
        if (at >= n && text.at(at - 1) == word.back() && text.sliced(at - n, n) == word)
            return false;
    }
    if (!start.after.isEmpty()) {
        const auto before = [&](const QString &word) {
            const qsizetype n = word.size();
            return at >= n && text.at(at - 1) == word.back() && text.sliced(at - n, n) == word;
        };
        if (std::none_of(start.after.cbegin(), start.after.cend(), before))
            return false;
    }
    if (start.run) {
        // The engine may end the run at any of its units, giving back the
        // rest: one of those ends must be followed by what comes next.
        const Run &run = *start.run;
        const char16_t *units = text.utf16();
        qsizetype taken = 0;
        for (qsizetype p = at; p < text.size() && (run.most < 0 || taken < run.most) && run.set.mayStartWith(units[p]);
             ++p) {
            ++taken;
            if (taken >= run.least && p + 1 < text.size() && run.next.mayStartWith(units[p + 1]))
                return true;
        }
        return false;
    }
    if (start.lead.isEmpty())
        return true;
    const char16_t *from = text.utf16() + at;
    const qsizetype room = text.size() - at;
    for (const QString &word : start.lead) {
        const qsizetype n = word.size();
        // Most words differ at their first unit: compare that first.
        if (n > room || (n > 0 && word.front().unicode() != from[0])
            || std::memcmp(word.constData(), from, size_t(n) * sizeof(char16_t)) != 0)
            continue;
        if (!start.leadNext || (n < room && start.leadNext->mayStartWith(from[n])))
            return true;
    }
    return false;
}

bool RegexPrefilter::endsInWord(QStringView text) const
{
    const char16_t *units = text.utf16();
    const auto endsAt = [&](qsizetype end) {
        if (end < 1 || !(endingLast[(units[end - 1] & 0xFF) >> 6] & (quint64(1) << (units[end - 1] & 63))))
            return false;
        return std::any_of(ending.cbegin(), ending.cend(), [&](const QString &word) {
            const qsizetype n = word.size();
            return n <= end && word.back().unicode() == units[end - 1]
                && std::memcmp(word.constData(), units + end - n, size_t(n) * sizeof(char16_t)) == 0;
        });
    };
    // $ holds at the end, and before a line end (or \r\n) that closes the text.
    const qsizetype n = text.size();
    return endsAt(n) || (n >= 1 && isLineTerminator(text.at(n - 1).unicode()) && endsAt(n - 1))
        || (n >= 2 && text.at(n - 2) == u'\r' && text.at(n - 1) == u'\n' && endsAt(n - 2));
}

RegexPrefilter::Presence::Presence(QStringView text)
{
    assign(text);
}

void RegexPrefilter::Presence::assign(QStringView text)
{
    bits.fill(0);
    digit = -1;
    quint64 all = 0;
    for (QChar c : text) {
        const quint64 bit = quint64(1) << (c.unicode() & 63);
        bits[(c.unicode() & 0x3FF) >> 6] |= bit;
        all |= bit;
    }
    folded = all;
}

bool RegexPrefilter::Presence::hasDigit(QStringView text) const
{
    if (digit < 0) {
        digit = 0;
        for (qsizetype k = 0; k < text.size() && !digit; ++k)
            digit = isDigitAt(text.utf16(), text.size(), k) ? 1 : 0;
    }
    return digit > 0;
}

void RegexPrefilter::layOut()
{
    tests.clear();
    wordFolded.clear();
    wordProbes.clear();
    probes.clear();
    // Which words of the presence bits a list of characters touches.
    const auto addProbes = [this](const std::array<quint64, 16> &lowTen) {
        for (quint32 bucket = 0; bucket < lowTen.size(); ++bucket) {
            if (lowTen[bucket])
                probes.push_back(Probe{lowTen[bucket], bucket});
        }
    };
    for (qsizetype k = 0; k < required.size(); ++k) {
        const CharSet &set = required.at(k);
        Test test;
        test.set = k;
        test.words = !set.words.isEmpty();
        if (!test.words) {
            // The low six bits of every member; \d and sets too wide to
            // list leave them all set.
            if (!set.digits) {
                test.folded = 0;
                for (quint64 part : set.lowTen)
                    test.folded |= part;
            }
            // \d reaches beyond any list of units: no cheap probe.
            test.keysBegin = quint32(probes.size());
            if (!set.digits)
                addProbes(set.lowTen);
            test.keysEnd = quint32(probes.size());
            tests.push_back(test);
            continue;
        }
        // Each word needs one key character; words share keys where they
        // can (后天 and 大后天 both have 天), so that the keys touch few
        // words of the presence bits.
        std::array<quint64, 16> keys{};
        QList<QList<char16_t>> uncovered = set.words;
        while (!uncovered.isEmpty()) {
            QHash<char16_t, int> reach;
            for (const QList<char16_t> &chars : std::as_const(uncovered)) {
                for (char16_t c : QSet<char16_t>(chars.cbegin(), chars.cend()))
                    ++reach[c];
            }
            char16_t best = uncovered.first().first();
            for (auto it = reach.cbegin(); it != reach.cend(); ++it) {
                if (it.value() > reach.value(best) || (it.value() == reach.value(best) && it.key() < best))
                    best = it.key();
            }
            keys[(best & 0x3FF) >> 6] |= quint64(1) << (best & 63);
            uncovered.removeIf([best](const QList<char16_t> &chars) { return chars.contains(best); });
        }
        test.keysBegin = quint32(probes.size());
        addProbes(keys);
        test.keysEnd = quint32(probes.size());
        test.begin = quint32(wordFolded.size());
        for (const QList<char16_t> &chars : set.words) {
            quint64 folded = 0;
            std::array<quint64, 16> exact{};
            for (char16_t c : chars) {
                folded |= quint64(1) << (c & 63);
                exact[(c & 0x3FF) >> 6] |= quint64(1) << (c & 63);
            }
            const quint32 first = quint32(probes.size());
            addProbes(exact);
            wordFolded.push_back(folded);
            wordProbes.emplace_back(first, quint32(probes.size()));
        }
        test.end = quint32(wordFolded.size());
        tests.push_back(test);
    }
}

bool RegexPrefilter::mayMatch(QStringView text) const
{
    if (required.isEmpty())
        return true;
    return mayMatch(text, Presence(text));
}

bool RegexPrefilter::wordPresent(size_t word, const Presence &presence) const
{
    const auto [begin, end] = wordProbes[word];
    for (quint32 p = begin; p < end; ++p) {
        if ((presence.bits[probes[p].bucket] & probes[p].mask) != probes[p].mask)
            return false;
    }
    return true;
}

bool RegexPrefilter::mayMatch(QStringView text, const Presence &presence) const
{
    // Every set first by its cheap probe, most texts fail one of those;
    // the passes over words and the text only for the few left.
    for (const Test &test : tests) {
        if (!(presence.folded & test.folded))
            return false;
        if (test.keysBegin == test.keysEnd)
            continue; // \d
        const Probe *probe = probes.data() + test.keysBegin;
        const Probe *const end = probes.data() + test.keysEnd;
        while (probe != end && !(presence.bits[probe->bucket] & probe->mask))
            ++probe;
        if (probe == end)
            return false;
    }
    return mayMatchExactly(text, presence);
}

bool RegexPrefilter::mayMatchExactly(QStringView text, const Presence &presence) const
{
    for (const Test &test : tests) {
        if (test.words) {
            // A word is possible when all of its characters' bits are set;
            // most words fail on their folded bits already.
            const quint64 absent = ~presence.folded;
            quint32 w = test.begin;
            while (w < test.end && ((wordFolded[w] & absent) || !wordPresent(w, presence)))
                ++w;
            if (w == test.end)
                return false;
            continue;
        }
        const CharSet &set = required.at(test.set);
        if (set.digits) {
            // Any digit will do; otherwise one of the listed characters.
            if (!presence.hasDigit(text) && (set.ranges.isEmpty() || !set.occursIn(text)))
                return false;
            continue;
        }
        if (!set.occursIn(text))
            return false;
    }
    return true;
}

} // namespace halvero
