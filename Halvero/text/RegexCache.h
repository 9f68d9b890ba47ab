#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

namespace halvero {

// Compiled ICU patterns, shared by every caller of the process, up to a bound
// (some patterns are built from user names), past which the cache restarts.
// The lock guards the dictionary and the compilation of a missing pattern; it
// is never held while matching (a compiled pattern is immutable, and each
// thread matches with matchers of its own). Each thread also remembers the
// patterns it asked for by the address of their text, so a literal passed
// again is found without the lock.
class RegexCache {
public:
    static RegexCache &shared();

    // nullptr when the pattern does not compile; a failure is not stored, so a
    // later call compiles again.
    std::shared_ptr<const icu::RegexPattern> pattern(const QString &pattern);

    // The calling thread's own state of a pattern, for the Regex functions;
    // nullptr when the pattern does not compile. Valid until the thread's
    // next call.
    struct Prepared;
    Prepared *prepared(const QString &pattern);

    int size() const;

private:
    RegexCache() = default;
    std::shared_ptr<const icu::RegexPattern> compiled(const QString &pattern);
    mutable std::mutex lock;
    QHash<QString, std::shared_ptr<const icu::RegexPattern>> cache;
};

// One match: every group, group 0 first, absent when the group took no part.
// Positions are UTF-16 offsets into the searched text.
struct RegexMatch {
    struct Group {
        qsizetype start = -1;
        qsizetype length = 0;
        QString text;
    };
    QList<std::optional<Group>> groups;

    std::optional<QString> text(int group) const;
    qsizetype start(int group = 0) const;
    qsizetype end(int group = 0) const;
};

// The regular expressions of the rule grammars, in ICU syntax, compiled with
// no options. A pattern that does not compile behaves as one that never
// matches.
namespace Regex {

bool isValid(const QString &pattern);
bool matches(const QString &pattern, const QString &text);
std::optional<RegexMatch> firstMatch(const QString &pattern, const QString &text, qsizetype from = 0);
// The first match's positions only: every group's start and length, with
// its text left empty, for callers that cut the text themselves.
std::optional<RegexMatch> firstSpans(const QString &pattern, const QString &text, qsizetype from = 0);
// The group texts of the first match, group 0 first; nullopt for no match.
std::optional<QList<std::optional<QString>>> firstGroups(const QString &pattern, const QString &text);
QList<RegexMatch> allMatches(const QString &pattern, const QString &text);
// Replaces every match; "$1" in the template stands for the first group.
QString replace(const QString &pattern, const QString &text, const QString &replacement);
// A pattern that matches the text literally.
QString escape(const QString &literal);

} // namespace Regex
} // namespace halvero
