#pragma once

// The regular-expression engine run directly, without the cache and its
// shortcuts in front of it, for tests that hold the shortcuts to its answers.
#include <QString>
#include <QStringList>

#include "RegexCache.h"

#include <unicode/regex.h>

#include <memory>
#include <optional>

namespace engineruns {

inline icu::UnicodeString aliasOf(const QString &text)
{
    return icu::UnicodeString(false, reinterpret_cast<const char16_t *>(text.constData()), int32_t(text.size()));
}

// "start-end " for every group, group 0 first; -1 for a group that took no part.
inline QString spansOf(const halvero::RegexMatch &match)
{
    QString out;
    for (int g = 0; g < match.groups.size(); ++g)
        out += QString::number(match.start(g)) + u'-' + QString::number(match.end(g)) + u' ';
    return out;
}

struct Answer {
    QStringList at;   // the match starting at each position, empty where none does
    QStringList all;  // every match of a search from the start
    QString from;     // the first match of a search from `from`
    QString replaced; // every match replaced
};

// nullopt when the pattern does not compile or the engine gives up (random
// patterns can take long).
inline std::optional<Answer> engine(const QString &pattern, const QString &text, qsizetype from,
                                    const QString &replacement)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(aliasOf(pattern), 0, parseError, status));
    if (U_FAILURE(status))
        return std::nullopt;
    const icu::UnicodeString input = aliasOf(text);
    std::unique_ptr<icu::RegexMatcher> m(compiled->matcher(input, status));
    m->setTimeLimit(5, status);
    auto span = [&m, &status] {
        QString out;
        for (int g = 0; g <= m->groupCount(); ++g)
            out += QString::number(m->start(g, status)) + u'-' + QString::number(m->end(g, status)) + u' ';
        return out;
    };
    Answer answer;
    for (qsizetype at = 0; at <= text.size(); ++at)
        answer.at.append(m->lookingAt(int64_t(at), status) ? span() : QString());
    m->reset(input);
    while (m->find(status) && U_SUCCESS(status))
        answer.all.append(span());
    if (m->find(int64_t(from), status) && U_SUCCESS(status))
        answer.from = span();
    m->reset(input);
    const icu::UnicodeString replaced = m->replaceAll(aliasOf(replacement), status);
    if (U_FAILURE(status))
        return std::nullopt;
    answer.replaced = QString(reinterpret_cast<const QChar *>(replaced.getBuffer()), replaced.length());
    return answer;
}

} // namespace engineruns
