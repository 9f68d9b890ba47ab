/*
 * Holds the literal-pattern reader to the regex engine. One test is a table of patterns that the
 * reader must accept or refuse. The other makes random patterns, keeps those the reader accepts,
 * and compares the answers of Regex with those of ICU run directly. Both sides are turned into
 * strings of group offsets, so one comparison covers all groups of a match.
 */
#include <QTest>

#include "text/LiteralPattern.h"
#include "text/RegexCache.h"

#include <unicode/regex.h>

#include <functional>
#include <memory>
#include <optional>
#include <random>

using namespace halvero;
using namespace Qt::StringLiterals;

namespace {

// Wraps the QString's own buffer without copying it, so the text must outlive the result and stay
// unchanged. The false says that the buffer need not end in a null character.
icu::UnicodeString aliasOf(const QString &text)
{
    return icu::UnicodeString(false, reinterpret_cast<const char16_t *>(text.constData()), int32_t(text.size()));
}

// A match from 1 to 3 whose group 1 spans 1 to 2 gives "1-3 1-2 ". The form must stay the same as
// that of span in engine, since the two strings are compared.
QString spansOf(const RegexMatch &match)
{
    QString span;
    for (int g = 0; g < match.groups.size(); ++g)
        span += QString::number(match.start(g)) + u'-' + QString::number(match.end(g)) + u' ';
    return span;
}

struct EngineAnswer {
    QStringList spans;    // every match from the start
    QString from;         // the first match at or after a given offset
    QString replaced;
};

// The engine run directly, without the cache in front of it.
std::optional<EngineAnswer> engine(const QString &pattern, const QString &text, qsizetype from,
                                   const QString &replacement)
{
    // ICU calls do nothing once the status holds a failure, so one check at the end also covers
    // the calls before it.
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(aliasOf(pattern), 0, parseError, status));
    if (U_FAILURE(status))
        return std::nullopt;
    const icu::UnicodeString input = aliasOf(text);
    // The matcher refers to the input and the compiled pattern without owning them. Both are
    // declared before it and so are destroyed after it.
    std::unique_ptr<icu::RegexMatcher> m(compiled->matcher(input, status));
    EngineAnswer answer;
    // Reads the matcher's current match, so it may be called just after a find that succeeded.
    auto span = [&m, &status] {
        QString out;
        for (int g = 0; g <= m->groupCount(); ++g)
            out += QString::number(m->start(g, status)) + u'-' + QString::number(m->end(g, status)) + u' ';
        return out;
    };
    while (m->find(status) && U_SUCCESS(status))
        answer.spans.append(span());
    // Searching from an offset resets the matcher first, so it does not matter that the loop above
    // ran to the end.
    if (m->find(int64_t(from), status) && U_SUCCESS(status))
        answer.from = span();
    m->reset(input);
    const icu::UnicodeString replaced = m->replaceAll(aliasOf(replacement), status);
    if (U_FAILURE(status))
        return std::nullopt;
    // The QString copies the characters, which have to outlive the local ICU string.
    answer.replaced = QString(reinterpret_cast<const QChar *>(replaced.getBuffer()), replaced.length());
    return answer;
}

} // namespace

class LiteralPatternTest : public QObject {
    Q_OBJECT
private slots:
    void readsOnlyLiteralText_data();
    void readsOnlyLiteralText();
    void matchesAsTheEngineDoes();
};

void LiteralPatternTest::readsOnlyLiteralText_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("read");
    QTest::newRow("words") << u"(会|日程|安排)"_s << true;
    QTest::newRow("optional parts") << u"(取消|关掉)(设置?)?(提醒|闹钟)"_s << true;
    QTest::newRow("anchors and class") << u"^(不要|不)[。.!！吧]?$"_s << true;
    // Every part is optional, but the $ lets the empty match happen just at the end. Without it,
    // as in the "empty anywhere" row, the pattern matches nothing at every position and is
    // refused.
    QTest::newRow("empty only before $") << u"(的)?(时间|日期)?$"_s << true;
    QTest::newRow("escaped punctuation") << u"a\\.b"_s << true;
    QTest::newRow("empty anywhere") << u"(的)?"_s << false;
    // A plain ? is the one quantifier accepted in these rows; repeats, lazy and possessive forms
    // are refused.
    QTest::newRow("repeat") << u"(的)+"_s << false;
    QTest::newRow("bounded repeat") << u"a{1,2}"_s << false;
    QTest::newRow("lazy optional") << u"a??b"_s << false;
    QTest::newRow("possessive optional") << u"a?+b"_s << false;
    QTest::newRow("optional empty group") << u"(a|)?b"_s << false;
    QTest::newRow("any character") << u"a.b"_s << false;
    QTest::newRow("digit class") << u"\\d点"_s << false;
    QTest::newRow("look-behind") << u"(?<!的)会"_s << false;
    QTest::newRow("negated class") << u"[^会]点"_s << false;
    // The range runs from U+4E00 to U+9FA5, 20902 characters.
    QTest::newRow("class range too wide") << u"[一-龥]"_s << false;
    // The engine reads [.-] as '.' or '-': a range must not run on to a ']'.
    QTest::newRow("class closed by -") << u"[.-]b]"_s << false;
    // One character, but two UTF-16 units.
    QTest::newRow("surrogate pair") << u"𝟙"_s << false;
    QTest::newRow("unbalanced") << u"(会"_s << false;
}

void LiteralPatternTest::readsOnlyLiteralText()
{
    QFETCH(QString, pattern);
    QFETCH(bool, read);
    QCOMPARE(LiteralPattern::read(pattern).has_value(), read);
}

void LiteralPatternTest::matchesAsTheEngineDoes()
{
    // Random literal patterns, nested groups and alternatives whose words
    // share prefixes (where the order of the tries decides), on texts with
    // line ends and characters beyond the BMP: every group of the first
    // match, of a match from an offset and of every match, and replacements,
    // must be the engine's own.
    const QStringList atoms = {u"a"_s,        u"b"_s,       u"点"_s,    u"ab"_s,    u"(a|b)"_s, u"(a|ab)"_s,
                               u"(ab|a)"_s,   u"(?:点|ba)"_s, u"[ab]"_s, u"[a-c点]"_s, u"\\."_s,  u"(a|)"_s,
                               u"(点b|ab|a)"_s, u"[a-]"_s,   u"[.-]"_s};
    // The line ends matter to $, which also matches before a line end that closes the text; CR LF
    // counts as one there.
    const QStringList letters = {u"a"_s, u"b"_s, u"c"_s, u"点"_s, u"."_s, u"-"_s, u"]"_s, u"\n"_s, u"\r\n"_s,
                                 u"\u2028"_s, u"𝟙"_s};
    // The fixed seed repeats the same cases on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 rng(7);
    auto number = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    auto pick = [&number](const QStringList &list) { return list.at(number(0, int(list.size()) - 1)); };

    // A std::function, because the lambda has to call itself by name. Groups open at depths 0 and
    // 1 alone, which ends the recursion.
    std::function<QString(int)> sequence = [&](int depth) {
        QString out;
        if (number(0, 5) == 0)
            out += u'^';
        const int parts = number(1, 3);
        for (int i = 0; i < parts; ++i) {
            QString atom = depth < 2 && number(0, 4) == 0
                               ? u"("_s + sequence(depth + 1) + u'|' + sequence(depth + 1) + u")"_s
                               : pick(atoms);
            out += atom + (number(0, 2) == 0 ? u"?"_s : QString());
        }
        if (number(0, 3) == 0)
            out += u'$';
        return out;
    };

    int read = 0;
    for (int round = 0; round < 2500; ++round) {
        QString pattern = sequence(0);
        if (number(0, 3) == 0)
            pattern += u'|' + sequence(0);
        if (!LiteralPattern::read(pattern))
            continue;
        ++read;
        for (int t = 0; t < 6; ++t) {
            QString text;
            const int length = number(0, 9);
            // Three pieces in four come from the characters the patterns use, so that matches are
            // frequent. The text can exceed nine units, as some letters take two.
            for (int i = 0; i < length; ++i)
                text += number(0, 3) == 0 ? pick(letters) : pick(QStringList{u"a"_s, u"b"_s, u"点"_s});
            // The offset may equal the text's length, and may fall inside a surrogate pair or
            // between CR and LF.
            const qsizetype from = number(0, int(text.size()));
            const QString replacement = t % 2 ? u"[$0]"_s : u"<>"_s;
            const auto expected = engine(pattern, text, from, replacement);
            QVERIFY(expected);
            const QString context = pattern + u" in \""_s + text + u"\""_s;

            const auto first = Regex::firstMatch(pattern, text);
            // No match is an empty string on both sides. A real match cannot look like that, since
            // group 0 always writes its span.
            QVERIFY2((first ? spansOf(*first) : QString()) == expected->spans.value(0), qPrintable(context));
            QCOMPARE(Regex::matches(pattern, text), !expected->spans.isEmpty());
            if (first) {
                for (int g = 0; g < first->groups.size(); ++g) {
                    // A group that took no part has no text to compare.
                    if (first->groups[g])
                        QVERIFY2(first->groups[g]->text == text.mid(first->start(g), first->end(g) - first->start(g)),
                                 qPrintable(context));
                }
            }
            // Offsets still count from the start of the text, not from the point where the search
            // began.
            const auto later = Regex::firstMatch(pattern, text, from);
            QVERIFY2((later ? spansOf(*later) : QString()) == expected->from, qPrintable(context));
            const auto laterSpans = Regex::firstSpans(pattern, text, from);
            QVERIFY2((laterSpans ? spansOf(*laterSpans) : QString()) == expected->from, qPrintable(context));
            QStringList spans;
            for (const RegexMatch &match : Regex::allMatches(pattern, text))
                spans.append(spansOf(match));
            QVERIFY2(spans == expected->spans, qPrintable(context));
            QVERIFY2(Regex::replace(pattern, text, replacement) == expected->replaced, qPrintable(context));
        }
    }
    // Guards against a test that passes by skipping: more than 1000 of the 2500 patterns must be
    // accepted, which makes over 6000 texts compared.
    QVERIFY(read > 1000);
}

QTEST_APPLESS_MAIN(LiteralPatternTest)

#include "LiteralPatternTest.moc"
