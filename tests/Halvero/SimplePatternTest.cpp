/*
 * Holds SimplePattern to the behaviour of the regular expression engine. A table pins which
 * patterns SimplePattern::read accepts and which it turns down. A seeded random test then builds
 * patterns and short texts, takes the engine's answer from engineruns::engine, and compares it
 * with matchAt at each start, then with Regex::allMatches and Regex::replace. Patterns that read
 * refuses are skipped, so a count of accepted ones guards against a run that tests too little.
 */
#include <QTest>

#include "EngineRuns.h"
#include "RegexCache.h"
#include "SimplePattern.h"

#include <functional>
#include <random>

using namespace halvero;
using namespace Qt::StringLiterals;

namespace {

// Writes spans as "start-end " with a space after each, so {0,2} and {0,1} give "0-2 0-1 ". The
// text is compared directly with the engine's recorded strings, so the two formats must stay
// identical. It overloads engineruns::spansOf, which the using-declaration below brings in for
// RegexMatch.
QString spansOf(const QList<std::pair<qsizetype, qsizetype>> &spans)
{
    QString out;
    for (const auto &[start, end] : spans)
        out += QString::number(start) + u'-' + QString::number(end) + u' ';
    return out;
}

} // namespace

using engineruns::spansOf;

// Qt Test runs a slot once per row of the slot with the same name plus _data. As the Q_OBJECT
// class lives in a .cpp file, its moc output has to be included at the end.
class SimplePatternTest : public QObject {
    Q_OBJECT
private slots:
    void readsOnlyPlainPatterns_data();
    void readsOnlyPlainPatterns();
    void matchesAsTheEngineDoes();
};

void SimplePatternTest::readsOnlyPlainPatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("read");
    QTest::newRow("clock time") << u"(上午|下午)?(\\d{1,2})(?:点|:)(半|(?:(\\d{1,2})分?))?"_s << true;
    QTest::newRow("lazy head") << u"^(?=.*$)(.*?)(改到|改成)(.*)$"_s << true;
    QTest::newRow("look-behinds") << u"(?<![\\d月])(\\d{1,2})(?:号|日)(?![历程])"_s << true;
    QTest::newRow("words behind") << u"(?<!开始|结束)(开始|结束)$"_s << true;
    QTest::newRow("repeated words") << u"^(那|就|还是)*(把|将)?"_s << true;
    QTest::newRow("negated class") << u"([^，。的]{1,8}?)日历"_s << true;
    // The group can match nothing and is itself repeated, which read must refuse; the same holds
    // for the empty alternative in the next row.
    QTest::newRow("optional group that can be empty") << u"(a?)?b"_s << false;
    QTest::newRow("repeated group that can be empty") << u"(a|)+"_s << false;
    QTest::newRow("counted group") << u"(ab){2}"_s << false;
    QTest::newRow("look-behind with a repeat") << u"(?<=a+)b"_s << false;
    QTest::newRow("look-ahead that captures") << u"a(?=(b))"_s << false;
    QTest::newRow("atomic group") << u"(?>a|ab)c"_s << false;
    QTest::newRow("possessive repeat") << u"a++b"_s << false;
    QTest::newRow("space class") << u"\\s"_s << false;
}

// Looks only at whether read returns a value; how an accepted pattern matches is left to the
// random test.
void SimplePatternTest::readsOnlyPlainPatterns()
{
    QFETCH(QString, pattern);
    QFETCH(bool, read);
    QCOMPARE(SimplePattern::read(pattern).has_value(), read);
}

void SimplePatternTest::matchesAsTheEngineDoes()
{
    // Random patterns of the constructs the runner takes, where the order of
    // the tries decides the match (alternatives sharing prefixes, greedy and
    // lazy repeats before more of the same, optional and repeated groups),
    // on texts with digits beyond ASCII, line ends and characters beyond the
    // BMP: the match at every start and every match of a search must be the
    // engine's own, groups included.
    const QStringList atoms = {u"a"_s,        u"b"_s,        u"点"_s,        u"\\d"_s,      u"."_s,
                               u"[ab]"_s,     u"[\\d点]"_s,  u"(a|ab)"_s,    u"(ab|a)"_s,   u"(?:点|ba)"_s,
                               u"(?=b)"_s,    u"(?!a)"_s,    u"(?<!a)"_s,    u"(?<=点|ab)"_s, u"(?<![\\d点])"_s,
                               u"(?!(a|点))"_s, u"^"_s,       u"$"_s,        u"[^a点]"_s,   u"(a|ab)+"_s,
                               u"(?:点|ba)*"_s, u"(ab|a)*?"_s, u"(?:(?!a).)*"_s, u"(b|点)+?"_s};
    // The three empty entries leave 3 in 13 of the picked atoms without a repeat.
    const QStringList repeats = {QString(), QString(), QString(), u"?"_s, u"??"_s, u"*"_s, u"+"_s,
                                 u"*?"_s,   u"+?"_s,   u"{1,2}"_s, u"{2}"_s, u"{0,2}?"_s, u"{1,}"_s};
    const QStringList letters = {u"a"_s, u"b"_s, u"点"_s, u"1"_s, u"٣"_s, u"𝟙"_s, u"\n"_s, u"\u2028"_s};
    // The fixed seed makes a failure repeatable with the same build. An added or removed draw
    // shifts all later patterns and texts.
    std::mt19937 rng(11);
    // Both bounds are included, hence the size minus one in pick.
    auto number = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    auto pick = [&number](const QStringList &list) { return list.at(number(0, int(list.size()) - 1)); };

    // A std::function, because the lambda calls itself. Groups open only at depth 0 and 1, so
    // generated groups nest at most two deep and the recursion ends.
    std::function<QString(int)> sequence = [&](int depth) {
        QString out;
        const int parts = number(1, 4);
        for (int i = 0; i < parts; ++i) {
            if (depth < 2 && number(0, 4) == 0) {
                out += u"("_s + sequence(depth + 1) + u'|' + sequence(depth + 1) + u")"_s;
                out += number(0, 2) == 0 ? (number(0, 1) ? u"?"_s : u"??"_s) : QString();
                continue;
            }
            const QString atom = pick(atoms);
            // Only one-character atoms, \d and classes take a repeat: "[ab]" may become
            // "[ab]{1,2}", while "(a|ab)+" already carries its own. The anchors are one character
            // long too, so they are excluded by name.
            const bool single = atom.size() == 1 || atom == u"\\d" || atom.startsWith(u'[');
            out += atom + (single && atom != u"^" && atom != u"$" ? pick(repeats) : QString());
        }
        return out;
    };

    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        QString pattern = sequence(0);
        if (number(0, 3) == 0)
            pattern += u'|' + sequence(0);
        const auto simple = SimplePattern::read(pattern);
        if (!simple)
            continue;
        ++read;
        for (int t = 0; t < 5; ++t) {
            QString text;
            // Length 0 is included, so empty texts are tried as well.
            const int length = number(0, 8);
            for (int i = 0; i < length; ++i)
                text += number(0, 3) == 0 ? pick(letters) : pick(QStringList{u"a"_s, u"b"_s, u"点"_s, u"1"_s});
            const auto expected = engineruns::engine(pattern, text, 0, u"<>"_s);
            if (!expected)
                continue;
            const QString context = pattern + u" in \""_s + text + u"\""_s;
            bool surrogates = false;
            bool lineEnds = false;
            for (QChar c : text) {
                surrogates = surrogates || c.isSurrogate();
                lineEnds = lineEnds || c == u'\n' || c == u'\u2028';
            }
            // matchAt is called only where handles accepts the text's size and content. The
            // searches below run either way.
            if (simple->handles(text.size(), surrogates, lineEnds)) {
                // Runs up to and including text.size(), since an empty match or "$" can succeed
                // after the last character.
                for (qsizetype at = 0; at <= text.size(); ++at) {
                    QList<std::pair<qsizetype, qsizetype>> spans;
                    const bool found = simple->matchAt(text, at, spans);
                    // A failed match becomes an empty string, which is how the expected list has
                    // to record it.
                    QVERIFY2((found ? spansOf(spans) : QString()) == expected->at.at(at),
                             qPrintable(context + u" at "_s + QString::number(at)));
                }
            }
            QStringList all;
            for (const RegexMatch &match : Regex::allMatches(pattern, text))
                all.append(spansOf(match));
            QVERIFY2(all == expected->all, qPrintable(context));
            QVERIFY2(Regex::replace(pattern, text, u"<>"_s) == expected->replaced, qPrintable(context));
        }
    }
    // Without this lower bound, a read that refused nearly everything would pass, as refused
    // patterns are skipped above.
    QVERIFY(read > 1500);
}

QTEST_APPLESS_MAIN(SimplePatternTest)

#include "SimplePatternTest.moc"
