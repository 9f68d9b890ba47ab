#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace halvero {

// A compiled pattern. It never changes once made, so every thread matches
// with the same one (each with match state of its own).
class CompiledRegex;

// Compiled patterns, shared by every caller of the process, up to a bound
// (some patterns are built from user names), past which the cache restarts.
// The lock guards the dictionary and the compilation of a missing pattern; it
// is never held while matching. Each thread also remembers the patterns it
// asked for by the address of their text, so a literal passed again is found
// without hashing it or taking the lock.
class RegexCache {
public:
    static RegexCache &shared();

    // nullptr when the pattern does not compile; a failure is not stored, so a
    // later call compiles again.
    std::shared_ptr<const CompiledRegex> pattern(const QString &pattern);

    int size() const;

    // Matching runs the machine code the JIT compiler made of each pattern
    // where it could make one (it needs executable memory); this makes every
    // match run the interpreter instead, which the benchmarks compare.
    static void setInterpreterOnly(bool only);

private:
    RegexCache() = default;
    mutable std::mutex lock;
    QHash<QString, std::shared_ptr<const CompiledRegex>> cache;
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

// The regular expressions of the rule grammars, compiled with no options but
// Unicode ones: \d, \w and \s take their Unicode meaning, and `.` and `$`
// know every line end (CR, LF, CRLF, VT, FF, NEL, LS, PS). A pattern that
// does not compile behaves as one that never matches.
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
// Replaces every match; "$1" in the template stands for the first group, and
// a backslash takes the character after it as it is.
QString replace(const QString &pattern, const QString &text, const QString &replacement);
// A pattern that matches the text literally.
QString escape(const QString &literal);

} // namespace Regex
} // namespace halvero
