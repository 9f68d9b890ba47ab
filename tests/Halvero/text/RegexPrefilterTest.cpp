/*
 * Holds the prefilter and the Regex functions to what ICU itself finds. Tables of patterns pin
 * down what the prefilter reads from single constructs, while random patterns over small alphabets
 * compare the shortcuts with the engine. The helpers in front run ICU directly on a pattern
 * compiled through the shared cache and give nullopt when it gives up, so that such a text is left
 * out of the comparison. Both sides write their groups in one text format and compare as strings.
 * The random tests also count how often each shortcut applied, because agreement shows nothing
 * about a shortcut that was not taken.
 */
#include <QTest>

#include "text/RegexCache.h"
#include "text/RegexPrefilter.h"

#include <unicode/regex.h>

#include <memory>
#include <optional>
#include <random>

using namespace halvero;
using namespace Qt::StringLiterals;

namespace {

// Wraps the text's own units without copying them, so the QString must outlive the result and stay
// unchanged while a matcher reads it.
icu::UnicodeString aliasOf(const QString &text)
{
    // False tells ICU not to rely on a terminating NUL; it goes by the length given, which counts
    // UTF-16 units, as the offsets of both libraries do.
    return icu::UnicodeString(false, reinterpret_cast<const char16_t *>(text.constData()), int32_t(text.size()));
}

// The engine run directly on `input`, with a time limit (random patterns can
// loop on empty matches); null when it cannot start. The pattern stays alive
// in the cache for as long as the test runs.
std::unique_ptr<icu::RegexMatcher> engineMatcher(const icu::RegexPattern &compiled, const icu::UnicodeString &input)
{
    // ICU functions do nothing when handed a status that already holds a failure, so it has to
    // start as U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(compiled.matcher(input, status));
    // The matcher refers to `input` rather than copying it: the caller has to keep both the string
    // and the compiled pattern alive for as long as it uses the matcher.
    if (U_FAILURE(status))
        return nullptr;
    // The limit is counted in steps of the match engine, not in exact time, so a slow pattern ends
    // with an error status in the caller's find or replaceAll.
    m->setTimeLimit(5, status);
    return m;
}

// What the engine itself says, without the prefilter in front of it;
// nullopt when it gives up.
std::optional<bool> engineFinds(const QString &pattern, const QString &text)
{
    const auto compiled = RegexCache::shared().pattern(pattern);
    // A pattern that does not compile counts as one that finds nothing, which is a definite answer
    // and so not nullopt.
    if (!compiled)
        return false;
    const icu::UnicodeString input = aliasOf(text);
    const std::unique_ptr<icu::RegexMatcher> m = engineMatcher(*compiled, input);
    if (!m)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const bool found = m->find(status);
    // A find cut short by the time limit also returns false. The status has to be read first, or
    // giving up would pass for "no match".
    if (U_FAILURE(status))
        return std::nullopt;
    return found;
}

// Every match the engine finds, as "start-end" spans of every group, and the
// text with every match replaced; nullopt when it gives up.
std::optional<std::pair<QStringList, QString>> engineMatches(const QString &pattern, const QString &text,
                                                            const QString &replacement)
{
    const auto compiled = RegexCache::shared().pattern(pattern);
    if (!compiled)
        return std::nullopt;
    const icu::UnicodeString input = aliasOf(text);
    const std::unique_ptr<icu::RegexMatcher> m = engineMatcher(*compiled, input);
    if (!m)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    QStringList spans;
    // Each find goes on from the match before, and a failure ends the loop as well; the status
    // check below tells the two endings apart.
    while (m->find(status) && U_SUCCESS(status)) {
        QString span;
        // Group 0 is the whole match, hence `<=`. A group that took no part has start and end -1:
        // "(a)|b" on "b" gives "0-1 -1--1 ".
        for (int g = 0; g <= m->groupCount(); ++g)
            span += QString::number(m->start(g, status)) + u'-' + QString::number(m->end(g, status)) + u' ';
        spans.append(span);
    }
    // Spans gathered before a failure are dropped, since a partial list would look like a
    // disagreement with the cache.
    if (U_FAILURE(status))
        return std::nullopt;
    const icu::UnicodeString with = aliasOf(replacement);
    // The find loop has left the matcher at the end of the text; this takes it back to the front
    // for the replacement.
    m->reset(input);
    const icu::UnicodeString replaced = m->replaceAll(with, status);
    if (U_FAILURE(status))
        return std::nullopt;
    // Builds the string from pointer and length because ICU's buffer need not end in a NUL. The
    // units are copied, so the result outlives `replaced`.
    return std::pair{spans, QString(reinterpret_cast<const QChar *>(replaced.getBuffer()), replaced.length())};
}

// Writes a match in the format of engineMatches, trailing space included. `groups` counts group 0,
// so `<` here covers the same groups as `<=` over groupCount there.
QString spansOf(const RegexMatch &match)
{
    QString span;
    for (int g = 0; g < match.groups.size(); ++g)
        span += QString::number(match.start(g)) + u'-' + QString::number(match.end(g)) + u' ';
    return span;
}

// The cache's side of the comparison with engineMatches: one string for each match, in the order
// found.
QStringList cacheSpans(const QString &pattern, const QString &text)
{
    QStringList spans;
    for (const RegexMatch &match : Regex::allMatches(pattern, text))
        spans.append(spansOf(match));
    return spans;
}

} // namespace

// The prefilter may only rule out texts the engine finds nothing in; these
// tests hold it to that on the constructs that are easy to misread.
class RegexPrefilterTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row; renaming one means renaming both.
    void readsConstructs_data();
    void readsConstructs();
    void neverRulesOutAMatch();
    void readsWhereMatchesStart_data();
    void readsWhereMatchesStart();
    void startsWhereTheEngineDoes();
    void readsLeadsTailsAndLazyHeads_data();
    void readsLeadsTailsAndLazyHeads();
    void readsWholeWords();
    void readsLookBehindBeforeStart();
    void readsRuns_data();
    void readsRuns();
    void shortcutsMatchAsTheEngineDoes();
    void remembersOnlyTheSameText();
    void readsEachTextAfresh();
};

// In `mayMatch`, false demands that the text be ruled out, and true demands that it be let
// through, which does not mean that the engine finds a match.
void RegexPrefilterTest::readsConstructs_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("mayMatch");

    QTest::newRow("word absent") << u"(明天|后天)开会"_s << u"下午三点"_s << false;
    QTest::newRow("word present") << u"(明天|后天)开会"_s << u"后天开会"_s << true;
    QTest::newRow("optional part adds nothing") << u"(凌晨|上午)?(\\d{1,2})点"_s << u"3点"_s << true;
    QTest::newRow("\\d is any decimal digit") << u"(\\d+)分钟"_s << u"٣分钟"_s << true;
    QTest::newRow("\\d beyond the BMP") << u"\\d"_s << u"x𝟙"_s << true;
    QTest::newRow("no digit") << u"(\\d+)分钟"_s << u"半分钟"_s << false;
    QTest::newRow("{0,n} is optional") << u"有.{0,4}吗"_s << u"有吗"_s << true;
    // Two rounds of "ab" need a b, which "xa" lacks, so the text can be ruled out without counting
    // repetitions.
    QTest::newRow("{2,} is required") << u"x(ab){2,}"_s << u"xa"_s << false;
    QTest::newRow("negated class adds nothing") << u"[^，。]{1,3}"_s << u"好"_s << true;
    QTest::newRow("class with a range") << u"[a-c]{1}"_s << u"zzb"_s << true;
    QTest::newRow("class without a member") << u"[a-c]"_s << u"xyz"_s << false;
    QTest::newRow("positive look-ahead needs its text") << u"x?(?=明天)"_s << u"后天"_s << false;
    QTest::newRow("negative look-ahead adds nothing") << u"x?(?!明天)"_s << u"后天"_s << true;
    // 改 occurs in the text, but neither 改到 nor 调到 does as a whole; a test on single characters
    // alone could be misled by the first of them.
    QTest::newRow("one word must be whole") << u"(改到|调到)"_s << u"改天见"_s << false;
    QTest::newRow("a whole word") << u"^(.*?)(改到|调到)"_s << u"那个会改到明天"_s << true;
    // The engine finds nothing here, as the 5 stands after 月. The filter still lets the text
    // through: a negative look-behind names nothing the text must contain.
    QTest::newRow("negative look-behind") << u"(?<![\\d月])(\\d{1,2})号"_s << u"3月5号"_s << true;
    QTest::newRow("empty alternative") << u"(明天|)开"_s << u"开"_s << true;
    // Read without its flag, "abc" would be missing from "ABC" and a real match would be lost, so
    // the filter has to let the text through.
    QTest::newRow("inline flag is not read") << u"(?i)abc"_s << u"ABC"_s << true;
    QTest::newRow("escaped dot") << u"1\\.5"_s << u"1x5"_s << false;
    QTest::newRow("escaped name pattern") << u"在"_s + Regex::escape(u"a+b"_s) << u"在a+b"_s << true;
    QTest::newRow("property class") << u"\\p{Han}+"_s << u"好"_s << true;
    QTest::newRow("anchors only") << u"^$"_s << QString() << true;
}

// Checks a row three ways: the filter's answer against the table, the filter against the engine,
// and Regex::matches, with its shortcuts, against the engine.
void RegexPrefilterTest::readsConstructs()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, mayMatch);
    QVERIFY(Regex::isValid(pattern));
    QCOMPARE(RegexPrefilter(pattern).mayMatch(text), mayMatch);
    // Whatever it says, a match the engine finds must stay possible.
    if (engineFinds(pattern, text) == true)
        QVERIFY(RegexPrefilter(pattern).mayMatch(text));
    // value() throws if the engine gave up, so a row's pattern has to finish within the time
    // limit.
    QCOMPARE(Regex::matches(pattern, text), engineFinds(pattern, text).value());
}

// Tests one direction only: a text the engine matches must not be ruled out. Letting through a
// text without a match is no error, but the count at the end demands that many are ruled out.
void RegexPrefilterTest::neverRulesOutAMatch()
{
    // Random patterns of the constructs the grammars use, over a small
    // alphabet so that texts often do match.
    const QStringList atoms = {u"a"_s,      u"b"_s,     u"点"_s,    u"\\d"_s,   u"."_s,       u"[ab]"_s,  u"[^a]"_s,
                               u"[0-9]"_s,  u"\\."_s,   u"\\s"_s,   u"(a|b)"_s, u"(?:点|)"_s, u"(?=b)"_s, u"(?<!a)"_s,
                               u"(?!点)"_s, u"(?<=点)"_s, u"(点b|ab)"_s, u"\\p{Han}"_s, u"^"_s,  u"$"_s,     u"(a|点b)"_s,
                               // Alternations whose words share some characters and not others.
                               u"(ab|点|xb点)"_s, u"(a点|b|x)"_s};
    // The empty string stands twice so that an atom goes without a quantifier in two picks of
    // nine.
    const QStringList quantifiers = {QString(), QString(), u"?"_s, u"*"_s, u"+"_s, u"{0,2}"_s, u"{1,2}"_s, u"+?"_s, u"*+"_s};
    const QStringList letters = {u"a"_s, u"b"_s, u"点"_s, u"1"_s, u"٣"_s, u"𝟙"_s, u"."_s, u" "_s, u"x"_s};
    // The fixed seed repeats the same run with a given standard library. Distributions may differ
    // between libraries, so another one can produce other patterns from it.
    std::mt19937 rng(7);
    auto pick = [&rng](const QStringList &list) { return list.at(std::uniform_int_distribution<qsizetype>(0, list.size() - 1)(rng)); };

    int ruledOut = 0;
    for (int round = 0; round < 3000; ++round) {
        QString pattern;
        const int parts = std::uniform_int_distribution<int>(1, 4)(rng);
        for (int i = 0; i < parts; ++i) {
            const QString atom = pick(atoms);
            // A quantifier after an anchor or a look-around does not compile.
            const bool zeroWidth = atom.startsWith(u"(?=") || atom.startsWith(u"(?!") || atom.startsWith(u"(?<")
                                   || atom == u"^" || atom == u"$";
            pattern += atom + (zeroWidth ? QString() : pick(quantifiers));
            // Adds a "|" after one part in six. After the last part it leaves an empty
            // alternative, which matches in any text, so the filter must then rule out nothing.
            if (std::uniform_int_distribution<int>(0, 5)(rng) == 0)
                pattern += u"|"_s;
        }
        // Parts joined at random need not form a valid pattern; those that do not compile are
        // passed over and count towards nothing.
        if (!Regex::isValid(pattern))
            continue;
        const RegexPrefilter filter(pattern);
        for (int t = 0; t < 8; ++t) {
            QString text;
            const int length = std::uniform_int_distribution<int>(0, 5)(rng);
            for (int i = 0; i < length; ++i)
                text += pick(letters);
            const std::optional<bool> finds = engineFinds(pattern, text);
            // Comparing with `== true` leaves out both a plain "no" and a nullopt, so a run cut
            // short is not taken for a lost match.
            if (finds == true && !filter.mayMatch(text))
                QFAIL(qPrintable(u"the prefilter rules out a match of "_s + pattern + u" in \""_s + text + u"\""_s));
            ruledOut += !filter.mayMatch(text);
        }
    }
    // The test must also see it rule texts out, or it shows nothing.
    QVERIFY(ruledOut > 1000);
}

// An empty `starts` means that the filter gives no start test at all. An empty `later` is
// different: there is a test, and it allows no start after the beginning of the text.
void RegexPrefilterTest::readsWhereMatchesStart_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("starts"); // the units a match may start with; empty for no start test
    QTest::addColumn<QStringList>("notAfter");
    QTest::addColumn<QString>("later"); // the units it may start with after the text's start; "-": as at the start

    QTest::newRow("plain word") << u"(明天|后天)?开会"_s << u"明后开"_s << QStringList() << u"-"_s;
    QTest::newRow("anchored") << u"^(的|在)+"_s << QString() << QStringList() << u"-"_s;
    // y can open a match only at the start of the text, so the first position allows x and y and
    // later ones x alone.
    QTest::newRow("one alternative anchored") << u"x|^y"_s << u"xy"_s << QStringList() << u"x"_s;
    // Of the three alternatives only the middle one can match further in, which leaves 的 for later
    // starts. Its look-behind is not in `notAfter`, because the other alternatives do not share
    // it.
    QTest::newRow("anchored alternatives") << u"^(的|在)+|(?<!的)(的)+$|^a"_s << u"的在a"_s << QStringList() << u"的"_s;
    QTest::newRow("every alternative anchored") << u"^a|^b"_s << u"ab"_s << QStringList() << QString();
    QTest::newRow("look-ahead first") << u"(?<=[，\\s])(?=[1-3一](?:[、)]|[.]\\s))"_s << u"123一"_s << QStringList() << u"-"_s;
    QTest::newRow("optional before look-ahead") << u"x?(?=明天|后)"_s << u"x明后"_s << QStringList() << u"-"_s;
    QTest::newRow("open look-ahead says nothing") << u"(?=a?)b"_s << u"b"_s << QStringList() << u"-"_s;
    QTest::newRow("look-behind of words") << u"(?<!吧|一下)(吧|一下)+$"_s << u"吧一"_s << QStringList{u"吧"_s, u"一下"_s} << u"-"_s;
    // A class in a look-behind is read as one word for each member, here 一 and 二.
    QTest::newRow("look-behind of a class") << u"(?<![一二])([一二]+)(?=点)"_s << u"一二"_s
                                            << QStringList{u"一"_s, u"二"_s} << u"-"_s;
    QTest::newRow("look-behind of \\d") << u"(?<!\\d)x"_s << u"x"_s << QStringList() << u"-"_s;
    QTest::newRow("look-behind after an atom") << u"a(?<!b)c"_s << u"a"_s << QStringList() << u"-"_s;
    // Keeping "not after x" would wrongly bar a match of the second alternative that starts behind
    // an x.
    QTest::newRow("alternatives drop the look-behind") << u"(?<!x)a|(?=b)"_s << u"ab"_s << QStringList() << u"-"_s;
    QTest::newRow("any start") << u"(?<!x).a"_s << QString() << QStringList() << u"-"_s;
    // An empty match can start in front of any character, or at the end of the text, so no set of
    // first units would hold.
    QTest::newRow("may match empty") << u"a?(?=b?)"_s << QString() << QStringList() << u"-"_s;
    QTest::newRow("inline flags") << u"(?i)(?=a)"_s << QString() << QStringList() << u"-"_s;
}

void RegexPrefilterTest::readsWhereMatchesStart()
{
    QFETCH(QString, pattern);
    QFETCH(QString, starts);
    QFETCH(QStringList, notAfter);
    QFETCH(QString, later);
    QVERIFY(Regex::isValid(pattern));
    const RegexPrefilter filter(pattern);
    const auto &start = filter.start();
    QCOMPARE(start.has_value(), !starts.isEmpty());
    // With no start test, which the comparison above has confirmed to be expected, there is
    // nothing further to read.
    if (!start)
        return;
    QCOMPARE(start->later.has_value(), later != u"-"_s);
    // Compares in both directions: a unit too many fails just as a missing one does. The range
    // takes in ASCII and the Chinese characters of the table and ends below the surrogates.
    for (char16_t c = 0x20; c < 0xA000; ++c) {
        QCOMPARE(start->first.mayStartWith(c), starts.contains(QChar(c)));
        if (start->later)
            QCOMPARE(start->later->mayStartWith(c), later.contains(QChar(c)));
    }
    // Compares lists, so the order of the words counts as well.
    QCOMPARE(start->notAfter, notAfter);
}

// Every third round adds a run of a class and every fifth an alternative of two atoms, opening
// with ^ in odd rounds: round 15 gets a run and "|^", round 10 only a plain "|". The counters make
// sure that each kind of start test came up.
void RegexPrefilterTest::startsWhereTheEngineDoes()
{
    // Random patterns that begin with look-arounds, over a small alphabet:
    // the cache, trying only the starts the prefilter allows, must find the
    // engine's matches and make its replacements, group by group.
    const QStringList leads = {u"(?<!a)"_s, u"(?<!点|ab)"_s, u"(?<![a点])"_s, u"(?=b)"_s, u"(?=点|\\d)"_s,
                               u"(?<=a)"_s, u"(?<=点|ab)"_s, u"(?<=[a点])"_s, u"(?!b)"_s, u"^"_s, QString()};
    // No group with an empty alternative: repeated, the engine can loop on it
    // for ever, and it would do so wherever it is tried.
    const QStringList atoms = {u"a"_s,   u"b"_s,     u"点"_s,     u"\\d"_s,     u"."_s,       u"[ab]"_s,
                               u"[^a]"_s, u"(a|b)"_s, u"(?:点|b)"_s, u"(?=b)"_s, u"(?<!a)"_s, u"$"_s,
                               u"(点b|ab)"_s, u"(?=点|\\d)"_s};
    // Runs of a class, which the engine may end at any of their characters.
    const QStringList runs = {u"([a点]+)"_s, u"[ab]{1,2}"_s, u"[b点]{2,3}"_s, u"(?:[a1]+?)"_s, u"[ab]++"_s, u"[a]+"_s};
    const QStringList quantifiers = {QString(), QString(), u"?"_s, u"*"_s, u"+"_s, u"{0,2}"_s, u"+?"_s};
    const QStringList letters = {u"a"_s, u"b"_s, u"点"_s, u"1"_s, u"٣"_s, u"𝟙"_s, u"x"_s, u"\n"_s};
    std::mt19937 rng(11);
    auto pick = [&rng](const QStringList &list) { return list.at(std::uniform_int_distribution<qsizetype>(0, list.size() - 1)(rng)); };

    int driven = 0;
    int runStarts = 0;
    int laterStarts = 0;
    int afterStarts = 0;
    int matched = 0;
    for (int round = 0; round < 3000; ++round) {
        QString pattern = pick(leads);
        // One pattern in three gets a second lead, so that two look-arounds, or one and an anchor,
        // stand at the same place.
        if (std::uniform_int_distribution<int>(0, 2)(rng) == 0)
            pattern += pick(leads);
        if (round % 3 == 0)
            pattern += pick(runs);
        const int parts = std::uniform_int_distribution<int>(0, 3)(rng);
        for (int i = 0; i < parts; ++i) {
            const QString atom = pick(atoms);
            // Covers the zero-width entries of this list of atoms only; an atom such as "(?!b)" or
            // "^" added there would need its own check here.
            const bool zeroWidth = atom.startsWith(u"(?=") || atom.startsWith(u"(?<") || atom == u"$";
            pattern += atom + (zeroWidth ? QString() : pick(quantifiers));
        }
        if (std::uniform_int_distribution<int>(0, 7)(rng) == 0)
            pattern += u"|"_s + pick(atoms);
        // Alternatives of which only some open with ^.
        if (round % 5 == 0)
            pattern += (round % 2 ? u"|^"_s : u"|"_s) + pick(atoms) + pick(atoms);
        if (!Regex::isValid(pattern))
            continue;
        const RegexPrefilter filter(pattern);
        const auto &start = filter.start();
        // These four counters count patterns, whereas `matched` counts texts.
        driven += start.has_value();
        runStarts += start && start->run;
        laterStarts += start && start->later;
        afterStarts += start && !start->after.isEmpty();
        for (int t = 0; t < 6; ++t) {
            QString text;
            const int length = std::uniform_int_distribution<int>(0, 8)(rng);
            for (int i = 0; i < length; ++i)
                text += pick(letters);
            // Odd texts have each match replaced by "<>", which makes empty matches visible; even
            // ones have it deleted, where an empty match changes nothing.
            const QString replacement = t % 2 ? u"<>"_s : QString();
            const auto expected = engineMatches(pattern, text, replacement);
            // Without an answer from the engine there is nothing to compare with.
            if (!expected)
                continue;
            const QString context = pattern + u" in \""_s + text + u"\""_s;
            QVERIFY2(cacheSpans(pattern, text) == expected->first, qPrintable(context));
            QVERIFY2(Regex::replace(pattern, text, replacement) == expected->second, qPrintable(context));
            const auto first = Regex::firstMatch(pattern, text);
            QVERIFY2(first.has_value() == !expected->first.isEmpty(), qPrintable(context));
            matched += first.has_value();
        }
    }
    // Both kinds of start test must have been met, and matches found.
    QVERIFY(driven > 500);
    // The bounds depend on the seed and the lists above. Adding an atom or another random pick
    // changes which patterns come up, and with them these counts.
    QVERIFY(runStarts > 300);
    QVERIFY(laterStarts > 150);
    QVERIFY(afterStarts > 150);
    QVERIFY(matched > 1000);
}

// Lead words are listed in order of their code units. `tail` is a length in UTF-16 units, and
// `restAt` an index into the pattern, where the part after the lazy group begins.
void RegexPrefilterTest::readsLeadsTailsAndLazyHeads_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("lead"); // empty: no words
    QTest::addColumn<QString>("leadNext"); // units that must follow the words; "-" for no such test
    QTest::addColumn<int>("tail"); // -1: none
    QTest::addColumn<int>("restAt"); // -1: no lazy head

    // The empty word stands for the optional group left out: the match may open with a digit
    // straight away.
    QTest::newRow("optional words before a digit") << u"(上午|下午)?(\\d+)点"_s << QStringList{QString(), u"上午"_s, u"下午"_s}
                                                  << u"0123456789"_s << -1 << -1;
    // Each optional character doubles the words, 2 × 2 = 4, and 周 ends them all. The look-arounds
    // take up no text and add nothing to a word.
    QTest::newRow("optional unit and look-around") << u"(?<!x)下下?个?(?=周)周"_s
                                                  << QStringList{u"下下个周"_s, u"下下周"_s, u"下个周"_s, u"下周"_s}
                                                  << u"-"_s << -1 << -1;
    // After the first "ab" either another one or c may follow, so the words stop there.
    QTest::newRow("x+ opens with x only") << u"(ab)+c"_s << QStringList{u"ab"_s} << u"-"_s << -1 << -1;
    // Both groups together would give 9 × 9 = 81 words. The list stops after the first group with
    // 9, and the second one is left as the set of units that must follow.
    QTest::newRow("too many words") << u"x(a|b|c|d|e|f|g|h|i)(a|b|c|d|e|f|g|h|i)"_s
                                    << QStringList{u"xa"_s, u"xb"_s, u"xc"_s, u"xd"_s, u"xe"_s, u"xf"_s, u"xg"_s,
                                                   u"xh"_s, u"xi"_s}
                                    << u"abcdefghi"_s << -1 << -1;
    QTest::newRow("a class first") << u"[ab](a|b)"_s << QStringList() << u"-"_s << -1 << -1;
    // The longest way through is 的 (1), 开始时间 (4) and 往后 (2), which makes 7. A line end that $ may
    // leave behind the match is not counted.
    QTest::newRow("bounded tail") << u"(的)?(时间|开始时间)?(往后|往前)?$"_s << QStringList() << u"-"_s << 7 << -1;
    // "[^b]" and "\\d" can each take a character of two units: 2 + 2 × 2 + 1 for x makes 7. The
    // look-behind reads text before the match and adds nothing.
    QTest::newRow("tail with classes and a look-behind") << u"(?<=a)[^b]\\d{1,2}x?$"_s << QStringList() << u"-"_s
                                                         << 7 << -1;
    QTest::newRow("unbounded tail") << u"a+$"_s << QStringList{u"a"_s} << u"-"_s << -1 << -1;
    QTest::newRow("anchored at both ends") << u"^a$"_s << QStringList() << u"-"_s << -1 << -1;
    // The $ closes only the second alternative; a match of the first can end anywhere, so the tail
    // has no bound.
    QTest::newRow("alternatives") << u"a|b$"_s << QStringList{u"a"_s, u"b"_s} << u"-"_s << -1 << -1;
    // The words of the alternatives are pooled: 2 + 2 + 4 = 8.
    QTest::newRow("alternatives of words")
        << u"^(把|将)|提醒(改|换)|(改|换)(成)?提前"_s
        << QStringList{u"将"_s, u"把"_s, u"换成提前"_s, u"换提前"_s, u"提醒换"_s, u"提醒改"_s, u"改成提前"_s, u"改提前"_s}
        << u"-"_s << -1 << -1;
    QTest::newRow("an alternative without words") << u"(把|将)|[ab]x"_s << QStringList() << u"-"_s << -1 << -1;
    QTest::newRow("an alternative that may be empty") << u"(把|将)|b?"_s << QStringList() << u"-"_s << -1 << -1;
    QTest::newRow("escaped dollar") << u"a\\$"_s << QStringList{u"a$"_s} << u"-"_s << -1 << -1;
    // The rest begins behind "^" (1), "(?=.*$)" (7) and "(.*?)" (5), at index 13.
    QTest::newRow("lazy head") << u"^(?=.*$)(.*?)(改到|调到)(.*)$"_s << QStringList() << u"-"_s << -1 << 13;
    QTest::newRow("lazy head, one character at least") << u"^(.+?)(取消)$"_s << QStringList() << u"-"_s << -1 << 6;
    // Here the rest can match empty text, and no lazy head is reported.
    QTest::newRow("lazy head before an open rest") << u"^(.*?)a?b?$"_s << QStringList() << u"-"_s << -1 << -1;
    QTest::newRow("lazy head in one alternative") << u"^(.*?)a|b"_s << QStringList() << u"-"_s << -1 << -1;
}

void RegexPrefilterTest::readsLeadsTailsAndLazyHeads()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, lead);
    QFETCH(QString, leadNext);
    QFETCH(int, tail);
    QFETCH(int, restAt);
    QVERIFY(Regex::isValid(pattern));
    const RegexPrefilter filter(pattern);
    const auto &start = filter.start();
    // A filter without a start test and one whose start test has no words both compare as an empty
    // list.
    QCOMPARE(start ? start->lead : QStringList(), lead);
    const bool hasNext = start && start->leadNext;
    QCOMPARE(hasNext, leadNext != u"-"_s);
    if (hasNext) {
        // Looks at ASCII only, so the digits beyond it that "\\d" also accepts need not be listed
        // in the table.
        for (char16_t c = 0x20; c < 0x80; ++c)
            QCOMPARE(start->leadNext->mayStartWith(c), leadNext.contains(QChar(c)));
    }
    QCOMPARE(filter.tailSpan().value_or(-1), qsizetype(tail));
    QCOMPARE(filter.lazyHead() ? filter.lazyHead()->restAt : -1, qsizetype(restAt));
}

// The filter should give whole words only where the pattern matches exactly those words at the end
// of the text; a pattern that asks for more or less has to give none.
void RegexPrefilterTest::readsWholeWords()
{
    // Puts the answer into one list: the words, then "^" or an empty string for `anchored`. A lone
    // "-" means no whole words.
    const auto wordsOf = [](const QString &pattern) {
        const auto whole = RegexPrefilter(pattern).wholeWords();
        return whole ? QStringList(whole->words) << (whole->anchored ? u"^"_s : u""_s) : QStringList{u"-"_s};
    };
    // Two choices for 的 times three for the second group make six words, the empty one first. The
    // last empty string is the mark for "not anchored".
    QCOMPARE(wordsOf(u"(的)?(时间|开始时间)?$"_s),
             (QStringList{QString(), u"开始时间"_s, u"时间"_s, u"的"_s, u"的开始时间"_s, u"的时间"_s, u""_s}));
    QCOMPARE(wordsOf(u"^(会|会议)$"_s), (QStringList{u"会"_s, u"会议"_s, u"^"_s}));
    // What makes the engine match less than the words, or more.
    for (const QString &pattern : {u"(?>a|ab)$"_s, u"a?+b$"_s, u"(?<!x)a$"_s, u"a\\b$"_s, u"a\\$"_s, u"a|b$"_s,
                                   u"a.$"_s, u"a+$"_s, u"a$b$"_s})
        QCOMPARE(wordsOf(pattern), QStringList{u"-"_s});
}

void RegexPrefilterTest::readsLookBehindBeforeStart()
{
    // "-" marks a filter without a start test, which an empty list, a start test with no
    // look-behind words, must not be confused with.
    const auto afterOf = [](const QString &pattern) {
        const RegexPrefilter filter(pattern);
        return filter.start() ? filter.start()->after : QStringList{u"-"_s};
    };
    QCOMPARE(afterOf(u"(?<=[点时])([一二]+)"_s), (QStringList{u"时"_s, u"点"_s}));
    // Of two look-behinds the first one's words are given, in the order of the pattern. That is
    // enough for a test that only narrows down the starts; the engine still checks both.
    QCOMPARE(afterOf(u"(?<=提前|前)(?<=前)x"_s), (QStringList{u"提前"_s, u"前"_s}));
    QCOMPARE(afterOf(u"a(?<=a)b"_s), QStringList());
    // y may follow anything, so the look-behind of the other alternative must not limit the
    // starts.
    QCOMPARE(afterOf(u"(?<=a)x|y"_s), QStringList());
    QCOMPARE(afterOf(u"(?<=a.)x"_s), QStringList());
}

void RegexPrefilterTest::readsRuns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("run"); // "members least most next" over a small alphabet; "-" for none

    // -1 as the upper count means that the run has no limit; the units after it are those the
    // look-ahead asks for.
    QTest::newRow("numeral before its unit") << u"(?<![一二])([一二]+)(?=(?:点|时))"_s << u"一二 1 -1 点时"_s;
    QTest::newRow("bounded run") << u"[ab]{2,3}c"_s << u"ab 2 3 c"_s;
    // "\\d" shows up as 0 alone because 0 is the only digit among the characters the test asks
    // about.
    QTest::newRow("lazy, before a digit") << u"(?:[ab]+?)\\d"_s << u"ab 1 -1 0"_s;
    QTest::newRow("may be empty") << u"[ab]*c"_s << u"-"_s;
    QTest::newRow("repeated group") << u"([ab])+c"_s << u"-"_s;
    QTest::newRow("digits") << u"\\d+点"_s << u"-"_s;
    // With "c?" behind it the run may be followed by anything, or by nothing, so no set of next
    // units exists.
    QTest::newRow("open rest") << u"[ab]+c?"_s << u"-"_s;
    QTest::newRow("words first") << u"(上午|下午)?[一二]+点"_s << u"-"_s;
}

void RegexPrefilterTest::readsRuns()
{
    QFETCH(QString, pattern);
    QFETCH(QString, run);
    QVERIFY(Regex::isValid(pattern));
    const RegexPrefilter filter(pattern);
    const auto &start = filter.start();
    QString read = u"-"_s;
    if (start && start->run) {
        // Lists which of nine sample characters the set holds, in the order of the samples. A row
        // can only name these, and in this order.
        const auto membersOf = [](const RegexPrefilter::CharSet &set) {
            QString members;
            for (QChar c : u"abc0一二点时"_s) {
                if (set.mayStartWith(c.unicode()))
                    members += c;
            }
            return members;
        };
        // Puts the run into one string for comparison: "[ab]{2,3}c" becomes "ab 2 3 c".
        read = membersOf(start->run->set) + u' ' + QString::number(start->run->least) + u' '
               + QString::number(start->run->most) + u' ' + membersOf(start->run->next);
    }
    QCOMPARE(read, run);
}

// Goes through firstMatch, firstSpans, allMatches and replace for each text, as each of them has
// to agree with the engine. Rounds divisible by three use literals only and end in $, which makes
// patterns of whole words frequent.
void RegexPrefilterTest::shortcutsMatchAsTheEngineDoes()
{
    // Random patterns with a lazy head, a bounded tail or literal words in
    // front, on texts with line ends and characters beyond the BMP: every
    // group of the first match, every match, and replacements with and
    // without group references must be the engine's own.
    const QStringList heads = {u"^(?=.*$)(.*?)"_s, u"^(?=.*$)(.+?)"_s, u"^(.*?)"_s, u"^(.+?)"_s, u"^"_s, QString(),
                               QString()};
    const QStringList atoms = {u"a"_s,       u"b"_s,       u"点"_s,       u"\\d"_s,    u"."_s,        u"[ab]"_s,
                               u"(a|b)"_s,   u"(点b|ab)"_s, u"(?:点|ba)"_s, u"(?=b)"_s,   u"(?<!a)"_s,   u"(?<=点)"_s,
                               u"(a点|b)"_s, u"\\$"_s,   u"\\b"_s,   u"(?>a|ab)"_s};
    const QStringList literals = {u"a"_s, u"b"_s, u"点"_s, u"(a|b)"_s, u"(点b|ab)"_s, u"(?:点|ba)"_s, u"(?>a|ab)"_s};
    const QStringList quantifiers = {QString(), QString(), QString(), u"?"_s, u"??"_s, u"*"_s, u"+"_s, u"{0,2}"_s,
                                     u"{2}"_s, u"+?"_s, u"?+"_s};
    const QStringList letters = {u"a"_s, u"b"_s, u"点"_s, u"1"_s, u"٣"_s, u"𝟙"_s, u"\n"_s, u"\r\n"_s, u"\u2028"_s};
    std::mt19937 rng(21);
    auto pick = [&rng](const QStringList &list) { return list.at(std::uniform_int_distribution<qsizetype>(0, list.size() - 1)(rng)); };
    // True once in `in` calls on average.
    auto chance = [&rng](int in) { return std::uniform_int_distribution<int>(0, in - 1)(rng) == 0; };

    int lazy = 0;
    int tails = 0;
    int leads = 0;
    int wholes = 0;
    int anchored = 0;
    int nonEmpty = 0;
    int endings = 0;
    for (int round = 0; round < 3000; ++round) {
        QString pattern = pick(heads);
        const int parts = std::uniform_int_distribution<int>(1, 4)(rng);
        for (int i = 0; i < parts; ++i) {
            // A third of the patterns are of literals only.
            const QString atom = round % 3 ? pick(atoms) : pick(literals);
            // Look-arounds are told from "(?:" and "(?>" groups, which do take up text and may
            // carry a quantifier. "\\b" does not begin with "(?" and is checked for below.
            const bool zeroWidth = atom.startsWith(u"(?") && !atom.startsWith(u"(?:") && !atom.startsWith(u"(?>");
            pattern += atom + (zeroWidth || atom == u"\\b" ? QString() : pick(quantifiers));
        }
        // The random call stands first so that it is made in every round. With the operands
        // swapped, rounds divisible by three would skip it and shift all later picks.
        if (chance(2) || round % 3 == 0)
            pattern += u"$"_s;
        if (!Regex::isValid(pattern))
            continue;
        const RegexPrefilter filter(pattern);
        // Counts the patterns each shortcut applies to, not the texts; one pattern can add to
        // several counters.
        lazy += filter.lazyHead().has_value();
        tails += filter.tailSpan().has_value();
        leads += filter.start() && !filter.start()->lead.isEmpty();
        wholes += filter.wholeWords().has_value();
        anchored += filter.anchoredStart().has_value();
        nonEmpty += filter.nonEmptyStart().has_value();
        endings += !filter.endWords().isEmpty();
        for (int t = 0; t < 6; ++t) {
            QString text;
            const int length = std::uniform_int_distribution<int>(0, 9)(rng);
            // Three picks in four come from the letters the patterns use, so that matches are
            // common. A pick can be two units long, as with CRLF.
            for (int i = 0; i < length; ++i)
                text += chance(4) ? pick(letters) : pick(QStringList{u"a"_s, u"b"_s, u"点"_s});
            // Replacing by nothing, too: an empty match then changes nothing.
            const QString replacement = t % 3 == 2 ? QString() : t % 2 ? u"[$0]"_s : u"<>"_s;
            // Texts 0 to 5 are replaced with "<>", "[$0]", nothing, "[$0]", "<>" and nothing, so
            // references, fixed text and deletion each come up twice.
            const auto expected = engineMatches(pattern, text, replacement);
            if (!expected)
                continue;
            const QString context = pattern + u" in \""_s + text + u"\""_s;
            const auto first = Regex::firstMatch(pattern, text);
            // An empty string stands for "no match" on both sides. It cannot be mistaken for a
            // match, since group 0 always writes something.
            QVERIFY2((first ? spansOf(*first) : QString()) == expected->first.value(0), qPrintable(context));
            const auto spans = Regex::firstSpans(pattern, text);
            QVERIFY2((spans ? spansOf(*spans) : QString()) == expected->first.value(0), qPrintable(context));
            if (first) {
                for (int g = 0; g < first->groups.size(); ++g) {
                    // A group that took no part holds no value and has no text to compare; its
                    // offsets were compared above.
                    if (first->groups[g])
                        QVERIFY2(first->groups[g]->text == text.mid(first->start(g), first->end(g) - first->start(g)),
                                 qPrintable(context));
                }
            }
            QVERIFY2(cacheSpans(pattern, text) == expected->first, qPrintable(context));
            QVERIFY2(Regex::replace(pattern, text, replacement) == expected->second, qPrintable(context));
        }
    }
    // Each shortcut must have been taken often.
    QVERIFY(lazy > 500);
    // As in the test above, these bounds belong to the seed and the lists; a change to either
    // calls for looking at the counts again.
    QVERIFY(tails > 150);
    QVERIFY(leads > 300);
    QVERIFY(wholes > 120);
    QVERIFY(anchored > 100);
    QVERIFY(nonEmpty > 100);
    QVERIFY(endings > 100);
}

void RegexPrefilterTest::remembersOnlyTheSameText()
{
    // A pattern that found nothing in a text is not run on it again; the
    // text changed in place is another text.
    QString text = QString::fromUtf8("明天开会");
    // The second round asks again about a text already known to hold no match, and the answers
    // must stay the same.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(!Regex::matches(u"后天"_s, text));
        QCOMPARE(Regex::replace(u"后天"_s, text, u"x"_s), text);
    }
    // Swaps two characters for two others, so the string can keep both its address and its length;
    // neither is enough to tell that the text has changed.
    text.replace(0, 2, u"后天"_s);
    QVERIFY(Regex::matches(u"后天"_s, text));
    QCOMPARE(Regex::replace(u"后天"_s, text, u"x"_s), u"x开会"_s);
    // Turns the match back into a miss by writing a single unit; the string again reads as it did
    // at the beginning.
    text[0] = u'明';
    QVERIFY(!Regex::matches(u"后天"_s, text));
}

// The three texts take the answers from no to yes and back to no, so both a missing update and a
// leftover from the text before would show.
void RegexPrefilterTest::readsEachTextAfresh()
{
    // A presence read again in place must forget the text before, the digit
    // it was asked about included.
    const RegexPrefilter digits(u"(\\d+)分钟"_s);
    const RegexPrefilter words(u"(明天|后天)开会"_s);
    const QString texts[] = {u"半分钟"_s, u"3分钟后天开会"_s, u"下午"_s};
    RegexPrefilter::Presence presence(texts[0]);
    // Asking about digits here, before the next text is assigned, puts a "no digit" in place that
    // the assign has to clear.
    QVERIFY(!digits.mayMatch(texts[0], presence));
    // assign has to come before mayMatch is given the new text, because the answer also draws on
    // what the presence holds.
    presence.assign(texts[1]);
    QVERIFY(digits.mayMatch(texts[1], presence));
    QVERIFY(words.mayMatch(texts[1], presence));
    // The other direction: the digit and the words of the second text must be gone, or both
    // patterns would still seem possible.
    presence.assign(texts[2]);
    QVERIFY(!digits.mayMatch(texts[2], presence));
    QVERIFY(!words.mayMatch(texts[2], presence));
}

// Creates no application object, as the code under test needs no event loop. The moc output is
// included below because the Q_OBJECT class is declared in a source file.
QTEST_APPLESS_MAIN(RegexPrefilterTest)
#include "RegexPrefilterTest.moc"
