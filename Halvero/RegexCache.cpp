#include "RegexCache.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace halvero {

namespace {

icu::UnicodeString aliasOf(const QString &text)
{
    // Read-only alias: ICU works in UTF-16 like QString, so offsets agree.
    return icu::UnicodeString(false, reinterpret_cast<const char16_t *>(text.utf16()),
                              int32_t(text.size()));
}

QString toQString(const icu::UnicodeString &s)
{
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

std::optional<RegexMatch> currentMatch(icu::RegexMatcher &m, const QString &text)
{
    UErrorCode status = U_ZERO_ERROR;
    RegexMatch match;
    const int32_t count = m.groupCount();
    match.groups.reserve(count + 1);
    for (int32_t g = 0; g <= count; ++g) {
        status = U_ZERO_ERROR;
        const int32_t s = m.start(g, status);
        const int32_t e = m.end(g, status);
        if (U_FAILURE(status) || s < 0) {
            match.groups.append(std::nullopt);
            continue;
        }
        match.groups.append(RegexMatch::Group{s, e - s, text.mid(s, e - s)});
    }
    return match;
}

constexpr int patternLimit = 2048;

} // namespace

RegexCache &RegexCache::shared()
{
    static RegexCache *instance = new RegexCache; // lives for the process
    return *instance;
}

std::shared_ptr<const icu::RegexPattern> RegexCache::pattern(const QString &pattern)
{
    // The grammars pass the same few hundred literals again and again. A
    // per-thread table keyed by the text's address finds them without hashing
    // a long pattern or taking the lock; the stored text is compared in full,
    // so an address reused for another pattern falls through to the dictionary.
    struct Recent {
        QString text;
        std::shared_ptr<const icu::RegexPattern> compiled;
    };
    thread_local QHash<const QChar *, Recent> recent;
    const auto hit = recent.constFind(pattern.constData());
    if (hit != recent.constEnd() && hit->text == pattern)
        return hit->compiled;

    std::shared_ptr<const icu::RegexPattern> shared;
    {
        std::lock_guard<std::mutex> guard(lock);
        auto it = cache.constFind(pattern);
        if (it != cache.constEnd()) {
            shared = it.value();
        } else {
            UErrorCode status = U_ZERO_ERROR;
            UParseError parseError;
            std::unique_ptr<icu::RegexPattern> compiled(
                icu::RegexPattern::compile(aliasOf(pattern), 0, parseError, status));
            if (U_FAILURE(status) || !compiled)
                return nullptr;
            shared.reset(compiled.release());
            // Most patterns are literals of the code, but some are built from
            // the user's own names (calendars, idea categories, notes): over a
            // long run the dictionary is emptied when it is full. Callers
            // holding a pattern keep it.
            if (cache.size() >= patternLimit)
                cache.clear();
            cache.insert(pattern, shared);
        }
    }
    // Patterns built at run time have fresh addresses; keep the table small.
    if (recent.size() >= 4096)
        recent.clear();
    recent.insert(pattern.constData(), Recent{pattern, shared});
    return shared;
}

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
    return firstMatch(pattern, text).has_value();
}

std::optional<RegexMatch> firstMatch(const QString &pattern, const QString &text, qsizetype from)
{
    auto compiled = RegexCache::shared().pattern(pattern);
    if (!compiled || from < 0 || from > text.size())
        return std::nullopt;
    const icu::UnicodeString input = aliasOf(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(compiled->matcher(input, status));
    if (U_FAILURE(status))
        return std::nullopt;
    status = U_ZERO_ERROR;
    if (!m->find(int64_t(from), status) || U_FAILURE(status))
        return std::nullopt;
    return currentMatch(*m, text);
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
    auto compiled = RegexCache::shared().pattern(pattern);
    if (!compiled)
        return out;
    const icu::UnicodeString input = aliasOf(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(compiled->matcher(input, status));
    if (U_FAILURE(status))
        return out;
    while (true) {
        status = U_ZERO_ERROR;
        if (!m->find(status) || U_FAILURE(status))
            break;
        if (auto match = currentMatch(*m, text))
            out.append(*match);
    }
    return out;
}

QString replace(const QString &pattern, const QString &text, const QString &replacement)
{
    auto compiled = RegexCache::shared().pattern(pattern);
    if (!compiled)
        return text;
    const icu::UnicodeString input = aliasOf(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(compiled->matcher(input, status));
    if (U_FAILURE(status))
        return text;
    status = U_ZERO_ERROR;
    icu::UnicodeString result = m->replaceAll(aliasOf(replacement), status);
    if (U_FAILURE(status))
        return text;
    return toQString(result);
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
