#include "text/RegexCache.h"

#include "text/LiteralPattern.h"
#include "text/RegexPrefilter.h"

#include <array>

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace halvero {

namespace {

icu::UnicodeString aliasOf(const QString &text)
{
    // Read-only alias: ICU works in UTF-16 like QString, so offsets agree.
    // constData, never utf16(): utf16() reallocates a string of raw data in
    // place, which races when several threads read the same text.
    return icu::UnicodeString(false, reinterpret_cast<const char16_t *>(text.constData()),
                              int32_t(text.size()));
}

QString toQString(const icu::UnicodeString &s)
{
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

// What a caller needs of a match: whether there is one (the group list
// stays empty), where its groups are (their texts empty), or every group
// with its text.
enum class Want { Found, Spans, Groups };

RegexMatch::Group groupAt(const QString &text, qsizetype start, qsizetype end, Want want)
{
    return RegexMatch::Group{start, end - start, want == Want::Groups ? text.mid(start, end - start) : QString()};
}

std::optional<RegexMatch> currentMatch(icu::RegexMatcher &m, const QString &text, Want want = Want::Groups)
{
    UErrorCode status = U_ZERO_ERROR;
    RegexMatch match;
    if (want == Want::Found)
        return match;
    const int32_t count = m.groupCount();
    // Filled in place: every group starts absent.
    match.groups.resize(count + 1);
    std::optional<RegexMatch::Group> *groups = match.groups.data();
    for (int32_t g = 0; g <= count; ++g) {
        status = U_ZERO_ERROR;
        const int32_t s = m.start(g, status);
        const int32_t e = m.end(g, status);
        if (U_SUCCESS(status) && s >= 0)
            groups[g] = groupAt(text, s, e, want);
    }
    return match;
}

constexpr int patternLimit = 2048;

// What the calling thread reaches on every call, laid out so that reaching
// it costs no first-use check (constant-initialised, trivially destroyed):
// most calls end here, the pattern found by the address of its text and
// ruled out by the presence of the text's units.
struct Slot {
    const QChar *address = nullptr;
    qsizetype size = 0;
    RegexCache::Prepared *entry = nullptr;
};
struct Quick {
    // A sentence runs a couple of hundred patterns: the last one met at
    // each of a few hundred addresses is found without hashing at all.
    std::array<Slot, 1024> recent{};
    // The text whose presence was read last, held by `heldText`: while the
    // copy shares its buffer nobody can change or free it, so the same
    // buffer and size are the same text.
    const QChar *textData = nullptr;
    qsizetype textSize = -1;
    RegexPrefilter::Presence presence;
    // Texts without a buffer of their own (literals, raw data) are read
    // afresh each time, here, keeping the held text's presence.
    RegexPrefilter::Presence fresh;
};
constinit thread_local Quick quick;
thread_local QString heldText;

Slot &slotOf(const QString &pattern)
{
    return quick.recent[(quintptr(pattern.constData()) >> 3) & (quick.recent.size() - 1)];
}

} // namespace

RegexCache &RegexCache::shared()
{
    static RegexCache *instance = new RegexCache; // lives for the process
    return *instance;
}

// What one thread keeps of a pattern it has run: the compiled pattern, a
// matcher to reset for each text (making one costs more than most matches),
// and the prefilter that spares running it on texts that cannot match.
struct RegexCache::Prepared {
    QString text;
    std::shared_ptr<const icu::RegexPattern> compiled;
    RegexPrefilter prefilter;
    std::unique_ptr<icu::RegexMatcher> matcher; // declared last: it points into compiled
    // For a pattern of literal text, every text it can match: no engine.
    std::optional<LiteralPattern> literal;
    // For a pattern with a lazy head, its rest, run on its own.
    std::unique_ptr<Prepared> rest;
    // How many of the thread's remembered misses are of this pattern.
    int remembered = 0;
};

namespace {

// The last patterns that found nothing in a text, each with the text held:
// while it is held, its buffer can neither change nor be reused, so the same
// buffer and size are the same text. A stage that runs a pattern again on a
// text it left as it was (the cleaners run theirs twice) gets the answer
// without reading the text again.
struct Miss {
    RegexCache::Prepared *entry = nullptr;
    QString text;
};
thread_local std::array<Miss, 8> misses;
thread_local size_t nextMiss = 0;

bool knownMiss(const RegexCache::Prepared *entry, const QString &text)
{
    // Most patterns have no miss remembered: no look at the list.
    if (!entry->remembered)
        return false;
    for (const Miss &miss : misses) {
        if (miss.entry == entry && miss.text.constData() == text.constData() && miss.text.size() == text.size())
            return true;
    }
    return false;
}

void rememberMiss(RegexCache::Prepared *entry, const QString &text)
{
    // Literals and raw data are not held by a copy.
    if (!text.data_ptr().isMutable())
        return;
    Miss &miss = misses[nextMiss];
    if (miss.entry)
        --miss.entry->remembered;
    miss = Miss{entry, text};
    ++entry->remembered;
    nextMiss = (nextMiss + 1) % misses.size();
}

} // namespace

std::shared_ptr<const icu::RegexPattern> RegexCache::compiled(const QString &pattern)
{
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.constFind(pattern);
    if (it != cache.constEnd())
        return it.value();
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> made(icu::RegexPattern::compile(aliasOf(pattern), 0, parseError, status));
    if (U_FAILURE(status) || !made)
        return nullptr;
    std::shared_ptr<const icu::RegexPattern> shared(made.release());
    // Most patterns are literals of the code, but some are built from the
    // user's own names (calendars, idea categories, notes): over a long run
    // the dictionary is emptied when it is full. Callers holding a pattern
    // keep it.
    if (cache.size() >= patternLimit)
        cache.clear();
    cache.insert(pattern, shared);
    return shared;
}

RegexCache::Prepared *RegexCache::prepared(const QString &pattern)
{
    // The grammars pass the same few hundred literals again and again. A
    // per-thread table keyed by the text's address finds them without hashing
    // a long pattern or taking the lock; the stored text is compared in full,
    // so an address reused for another pattern falls through. Patterns built
    // at run time have fresh addresses and are found by their text.
    thread_local QHash<const QChar *, std::shared_ptr<Prepared>> byAddress;
    thread_local QHash<QString, std::shared_ptr<Prepared>> byText;
    Slot &slot = slotOf(pattern);
    if (slot.address == pattern.constData() && slot.size == pattern.size())
        return slot.entry;
    const auto hit = byAddress.constFind(pattern.constData());
    if (hit != byAddress.constEnd()) {
        // The entry shares the pattern's buffer, which therefore cannot have
        // been freed or changed: the same buffer is the same text.
        const QString &known = (*hit)->text;
        if ((known.constData() == pattern.constData() && known.size() == pattern.size()) || known == pattern) {
            if (known.constData() == pattern.constData())
                slot = Slot{pattern.constData(), pattern.size(), hit->get()};
            return hit->get();
        }
    }
    const auto same = byText.constFind(pattern);
    if (same != byText.constEnd())
        return same->get();

    std::shared_ptr<const icu::RegexPattern> shared = compiled(pattern);
    if (!shared)
        return nullptr;
    // Inputs can make patterns of their own (calendar names); keep the tables small.
    if (byText.size() >= 4096) {
        misses.fill(Miss{});
        quick.recent.fill(Slot{});
        byText.clear();
        byAddress.clear();
    }
    auto entry = std::make_shared<Prepared>();
    entry->text = pattern;
    entry->compiled = shared;
    entry->prefilter = RegexPrefilter(pattern);
    entry->literal = LiteralPattern::read(pattern);
    if (const auto &lazy = entry->prefilter.lazyHead()) {
        const QString rest = pattern.mid(lazy->restAt);
        if (auto restCompiled = compiled(rest)) {
            entry->rest = std::make_unique<Prepared>();
            entry->rest->text = rest;
            entry->rest->compiled = std::move(restCompiled);
            entry->rest->prefilter = RegexPrefilter(rest);
        }
    }
    byText.insert(pattern, entry);
    return byAddress.insert(pattern.constData(), entry)->get();
}

std::shared_ptr<const icu::RegexPattern> RegexCache::pattern(const QString &pattern)
{
    const Prepared *entry = prepared(pattern);
    return entry ? entry->compiled : nullptr;
}

namespace {

// Which units the text holds, worked out once for the many patterns tried on
// one sentence.
[[gnu::noinline]] const RegexPrefilter::Presence &readPresence(const QString &text)
{
    if (!text.data_ptr().isMutable()) {
        quick.fresh.assign(text);
        return quick.fresh;
    }
    heldText = text;
    quick.textData = text.constData();
    quick.textSize = text.size();
    quick.presence.assign(text);
    return quick.presence;
}

inline const RegexPrefilter::Presence &presenceOf(const QString &text)
{
    // No other buffer can start where the held one does while it is held.
    if (text.constData() == quick.textData && text.size() == quick.textSize)
        return quick.presence;
    return readPresence(text);
}

// A pattern ready to run on one text: its thread state and its matcher,
// already set on the text.
struct Run {
    RegexCache::Prepared *entry = nullptr;
    icu::RegexMatcher *matcher = nullptr;
    explicit operator bool() const { return matcher; }
};

// The thread's state of a pattern worth running on a text: nullptr when the
// pattern does not compile or cannot match the text.
[[gnu::always_inline]] inline RegexCache::Prepared *worthRunning(const QString &pattern, const QString &text)
{
    const Slot &slot = slotOf(pattern);
    RegexCache::Prepared *entry = slot.address == pattern.constData() && slot.size == pattern.size()
                                      ? slot.entry
                                      : RegexCache::shared().prepared(pattern);
    if (!entry)
        return nullptr;
    // A pattern anchored at the text's start that must take something
    // there: the first unit rules most texts out at once.
    if (const auto &head = entry->prefilter.anchoredStart()) {
        if (text.isEmpty() || !head->first.mayStartWith(text.front().unicode()))
            return nullptr;
    }
    if (!entry->prefilter.isTrivial() && !entry->prefilter.mayMatch(text, presenceOf(text)))
        return nullptr;
    if (!entry->prefilter.mayEnd(text))
        return nullptr;
    if (knownMiss(entry, text))
        return nullptr;
    return entry;
}

// The pattern's matcher set on the input; the input must outlive every use
// of it before the thread's next call. Made only for a text worth running
// on: most patterns are ruled out first.
Run runOn(RegexCache::Prepared *entry, const icu::UnicodeString &input)
{
    UErrorCode status = U_ZERO_ERROR;
    if (!entry->matcher) {
        entry->matcher.reset(entry->compiled->matcher(input, status));
        if (U_FAILURE(status)) {
            entry->matcher.reset();
            return {};
        }
        return {entry, entry->matcher.get()};
    }
    entry->matcher->reset(input);
    return {entry, entry->matcher.get()};
}

// Where `.` stops and before which `$` also holds: the shortcuts below
// read a text without these as one line.
bool hasLineEnd(QStringView text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029)
            return true;
    }
    return false;
}

// The leftmost match at or after `from`, the one find(from) gives. Where the
// prefilter knows where matches can start, only those starts are tried, each
// as find would try it (anchored there, seeing the whole text around it).
bool findFrom(const Run &run, QStringView text, qsizetype from)
{
    UErrorCode status = U_ZERO_ERROR;
    // A pattern of a few literal words before $ matches where the rest of
    // the text is one of them; the engine, not knowing that, tries every
    // position of the text.
    const auto &whole = run.entry->prefilter.wholeWords();
    if (whole && !hasLineEnd(text)) {
        qsizetype best = -1;
        for (const QString &word : whole->words) {
            const qsizetype at = text.size() - word.size();
            if (at < from || (best >= 0 && at >= best) || (whole->anchored && at != 0))
                continue;
            if (text.sliced(at) == word)
                best = at;
        }
        return best >= 0 && run.matcher->lookingAt(int64_t(best), status) && U_SUCCESS(status);
    }
    // A match that must end at $ cannot start further from the end than it
    // is long ($ also holds before a final \r\n). Starting inside a
    // surrogate pair would try a start find never tries.
    if (const auto span = run.entry->prefilter.tailSpan()) {
        qsizetype nearest = text.size() - *span - 2;
        if (nearest > 0 && text.at(nearest).isLowSurrogate() && text.at(nearest - 1).isHighSurrogate())
            --nearest;
        from = std::max(from, nearest);
    }
    const auto &start = run.entry->prefilter.start();
    if (!start) {
        const auto &head = run.entry->prefilter.anchoredStart();
        if (head && from == 0 && !RegexPrefilter::mayStartAt(*head, text, 0))
            return false;
        return run.matcher->find(int64_t(from), status) && U_SUCCESS(status);
    }
    // Most units of a long text are ruled out by their low byte alone.
    const auto &lowBytes = start->first.lowBytes;
    const bool anyByte = start->first.digits;
    const char16_t *units = text.utf16();
    for (qsizetype at = from; at < text.size(); ++at) {
        const char16_t c = units[at];
        if (!anyByte && !(lowBytes[(c & 0xFF) >> 6] & (quint64(1) << (c & 63))))
            continue;
        if (!RegexPrefilter::mayStartAt(*start, text, at))
            continue;
        if (run.matcher->lookingAt(int64_t(at), status))
            return U_SUCCESS(status);
        if (U_FAILURE(status))
            return false;
    }
    return false;
}

// Where the search for the next match goes on, as find() goes on: at the
// end of a match, or one character further after an empty one.
qsizetype nextFrom(QStringView text, qsizetype start, qsizetype end)
{
    if (end > start)
        return end;
    if (end >= text.size())
        return text.size() + 1;
    const bool pair = text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate();
    return end + (pair ? 2 : 1);
}

qsizetype nextFrom(QStringView text, const icu::RegexMatcher &m)
{
    UErrorCode status = U_ZERO_ERROR;
    const qsizetype start = m.start(status);
    const qsizetype end = m.end(status);
    return U_FAILURE(status) ? text.size() + 1 : nextFrom(text, start, end);
}

// The match of a pattern with a lazy head: the lazy group ends where its
// rest first matches, which the rest's own start test finds without the
// engine trying the rest after every character of the head. nullopt with
// `tried` false when the text needs the engine itself (line ends).
std::optional<RegexMatch> lazyMatch(RegexCache::Prepared *entry, const QString &text, bool &tried, Want want)
{
    tried = false;
    if (!entry->rest || hasLineEnd(text))
        return std::nullopt;
    const icu::UnicodeString input = aliasOf(text);
    const Run run = runOn(entry->rest.get(), input);
    if (!run)
        return std::nullopt;
    tried = true;
    qsizetype first = 0;
    if (entry->prefilter.lazyHead()->nonEmpty) {
        if (text.isEmpty())
            return std::nullopt;
        first = text.at(0).isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate() ? 2 : 1;
    }
    if (!findFrom(run, text, first))
        return std::nullopt;
    if (want == Want::Found)
        return RegexMatch();
    std::optional<RegexMatch> rest = currentMatch(*run.matcher, text, want);
    const qsizetype head = rest->start(0);
    const qsizetype end = rest->end(0);
    RegexMatch match;
    match.groups.reserve(rest->groups.size() + 1);
    match.groups.append(groupAt(text, 0, end, want));
    match.groups.append(groupAt(text, 0, head, want));
    match.groups.append(rest->groups.mid(1));
    return match;
}

// A literal pattern's match as the engine reports it.
RegexMatch literalMatch(const LiteralPattern::Spans &spans, const QString &text, Want want)
{
    RegexMatch match;
    if (want == Want::Found)
        return match;
    match.groups.resize(spans.size());
    std::optional<RegexMatch::Group> *groups = match.groups.data();
    for (qsizetype g = 0; g < spans.size(); ++g) {
        const auto [start, end] = spans.at(g);
        if (start >= 0)
            groups[g] = groupAt(text, start, end, want);
    }
    return match;
}

// The first match of a pattern worth running on the text.
[[gnu::noinline]] std::optional<RegexMatch> searchWith(RegexCache::Prepared *entry, const QString &text, qsizetype from,
                                                      Want want)
{
    if (entry->literal && entry->literal->handles(text)) {
        thread_local LiteralPattern::Spans spans;
        if (!entry->literal->find(text, from, spans)) {
            if (from == 0)
                rememberMiss(entry, text);
            return std::nullopt;
        }
        return literalMatch(spans, text, want);
    }
    if (from == 0 && entry->rest) {
        bool tried = false;
        auto match = lazyMatch(entry, text, tried, want);
        if (tried) {
            if (!match)
                rememberMiss(entry, text);
            return match;
        }
    }
    const icu::UnicodeString input = aliasOf(text);
    const Run run = runOn(entry, input);
    if (!run)
        return std::nullopt;
    if (!findFrom(run, text, from)) {
        // Nothing from the start means nothing from anywhere later.
        if (from == 0)
            rememberMiss(run.entry, text);
        return std::nullopt;
    }
    return currentMatch(*run.matcher, text, want);
}

// Most calls end in the prefilter: they pay for nothing else.
[[gnu::always_inline]] inline std::optional<RegexMatch> search(const QString &pattern, const QString &text,
                                                              qsizetype from, Want want)
{
    if (from < 0 || from > text.size())
        return std::nullopt;
    RegexCache::Prepared *entry = worthRunning(pattern, text);
    if (!entry)
        return std::nullopt;
    return searchWith(entry, text, from, want);
}

} // namespace

int RegexCache::size() const
{
    std::lock_guard<std::mutex> guard(lock);
    return int(cache.size());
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
    return RegexCache::shared().pattern(pattern) != nullptr;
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

namespace {

[[gnu::noinline]] QList<RegexMatch> allMatchesWith(RegexCache::Prepared *entry, const QString &text)
{
    QList<RegexMatch> out;
    if (entry->literal && entry->literal->handles(text)) {
        LiteralPattern::Spans spans;
        for (qsizetype from = 0;;) {
            if (!entry->literal->find(text, from, spans))
                break;
            out.append(literalMatch(spans, text, Want::Groups));
            from = nextFrom(text, spans.at(0).first, spans.at(0).second);
        }
        if (out.isEmpty())
            rememberMiss(entry, text);
        return out;
    }
    const icu::UnicodeString input = aliasOf(text);
    const Run run = runOn(entry, input);
    if (!run)
        return out;
    // Where starts are narrowed, each match is searched for as find would
    // go on.
    const RegexPrefilter &filter = run.entry->prefilter;
    if (filter.start() || filter.wholeWords()) {
        for (qsizetype from = 0; findFrom(run, text, from); from = nextFrom(text, *run.matcher)) {
            if (auto match = currentMatch(*run.matcher, text))
                out.append(*match);
        }
    } else {
        for (bool found = findFrom(run, text, 0); found;) {
            UErrorCode status = U_ZERO_ERROR;
            if (auto match = currentMatch(*run.matcher, text))
                out.append(*match);
            found = run.matcher->find(status) && U_SUCCESS(status);
        }
    }
    if (out.isEmpty())
        rememberMiss(run.entry, text);
    return out;
}

[[gnu::noinline]] QString replaceWith(RegexCache::Prepared *entry, const QString &text, const QString &replacement)
{
    // Where only the empty match at the start is possible, replacing it by
    // nothing leaves the text as it is (the leading fillers of a sentence
    // that has none).
    if (replacement.isEmpty()) {
        const auto &nonEmpty = entry->prefilter.nonEmptyStart();
        if (nonEmpty && (text.isEmpty() || !nonEmpty->mayStartWith(text.front().unicode())))
            return text;
    }
    // Most texts hold no match: they come back as they are, without a copy.
    const bool plain = !replacement.contains(u'$') && !replacement.contains(u'\\');
    if (entry->literal && plain && entry->literal->handles(text)) {
        QString out;
        qsizetype copied = 0;
        bool found = false;
        LiteralPattern::Spans spans;
        for (qsizetype from = 0;;) {
            if (!entry->literal->find(text, from, spans))
                break;
            const auto [start, end] = spans.at(0);
            out.append(QStringView(text).sliced(copied, start - copied));
            out.append(replacement);
            copied = end;
            found = true;
            from = nextFrom(text, spans.at(0).first, spans.at(0).second);
        }
        if (!found) {
            rememberMiss(entry, text);
            return text;
        }
        out.append(QStringView(text).sliced(copied));
        return out;
    }
    const icu::UnicodeString input = aliasOf(text);
    const Run run = runOn(entry, input);
    if (!run)
        return text;
    if ((run.entry->prefilter.start() || run.entry->prefilter.wholeWords()) && plain) {
        QString out;
        qsizetype copied = 0;
        bool found = false;
        UErrorCode status = U_ZERO_ERROR;
        for (qsizetype from = 0; findFrom(run, text, from); from = nextFrom(text, *run.matcher)) {
            const qsizetype start = run.matcher->start(status);
            const qsizetype end = run.matcher->end(status);
            if (U_FAILURE(status))
                return text;
            out.append(QStringView(text).sliced(copied, start - copied));
            out.append(replacement);
            copied = end;
            found = true;
        }
        if (!found) {
            rememberMiss(run.entry, text);
            return text;
        }
        out.append(QStringView(text).sliced(copied));
        return out;
    }
    icu::RegexMatcher *m = run.matcher;
    UErrorCode status = U_ZERO_ERROR;
    if (!findFrom(run, text, 0)) {
        rememberMiss(run.entry, text);
        return text;
    }
    const icu::UnicodeString with = aliasOf(replacement);
    icu::UnicodeString result;
    do {
        m->appendReplacement(result, with, status);
    } while (U_SUCCESS(status) && m->find(status) && U_SUCCESS(status));
    m->appendTail(result);
    if (U_FAILURE(status))
        return text;
    return toQString(result);
}

} // namespace

QList<RegexMatch> allMatches(const QString &pattern, const QString &text)
{
    RegexCache::Prepared *entry = worthRunning(pattern, text);
    return entry ? allMatchesWith(entry, text) : QList<RegexMatch>();
}

QString replace(const QString &pattern, const QString &text, const QString &replacement)
{
    RegexCache::Prepared *entry = worthRunning(pattern, text);
    return entry ? replaceWith(entry, text, replacement) : text;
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
