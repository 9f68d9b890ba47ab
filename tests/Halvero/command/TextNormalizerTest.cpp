/*
 * Checks the text steps that make Chinese input ready for pattern matching: folding characters,
 * rewriting numerals as digits, reading a single number, and cutting matched pieces out of a
 * sentence. The scanner is the one part with state: each successful consume replaces the match in
 * its text with a marker, and later calls work on what is left. residualSegments then splits the
 * remainder at those markers and at punctuation. The other steps take a string and return a
 * result, so their tests are mostly tables of input and expected output.
 */
#include <QTest>

#include "TestPrinting.h"
#include "command/TextNormalizer.h"

using namespace halvero;
using namespace Qt::StringLiterals;

// Makes the type known to Qt's meta-type system, which carries it as a column of parse_data. The
// macro belongs at global scope, outside any namespace.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {
const QString M = QString(QChar(TextScanner::marker));
}

class TextNormalizerTest : public QObject {
    Q_OBJECT
private slots:
    void basic_data();
    void basic();
    void basicOwnsItsText();
    void convertNumerals_data();
    void convertNumerals();
    void parse_data();
    void parse();
    void consume();
    void residualSegments_data();
    void residualSegments();
};

void TextNormalizerTest::basic_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("spaces dropped, digits and colon folded") << u"下 午 ３ 点：三十"_s << u"下午3点:三十"_s;
    QTest::newRow("only blanks") << u" \n\r\n\t\u3000"_s << QString();
    // Full-width letters are folded, but the Chinese comma and full stop stay, unlike the
    // full-width colon in the first row.
    QTest::newRow("full-width letters") << u"Ｚｏｏｍ会议，好。"_s << u"Zoom会议，好。"_s;
    QTest::newRow("tildes and solidus") << u"3〜5点～6／7"_s << u"3~5点~6/7"_s;
    QTest::newRow("other punctuation kept") << u"！？；、－"_s << u"！？；、－"_s;
    QTest::newRow("nbsp and form feed kept") << u"a\u00A0b\u000Cc"_s << u"a\u00A0b\u000Cc"_s;
    QTest::newRow("astral characters intact") << u"会👍🏽议"_s << u"会👍🏽议"_s;
}

void TextNormalizerTest::basic()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const QString once = TextNormalizer::basic(input);
    QCOMPARE(once, expected);
    // A second pass must change nothing, so text that is already normalised can be passed in
    // again.
    QCOMPARE(TextNormalizer::basic(once), once);
}

// The readers' results are cut from what basic returns: a caller's raw
// buffer must never be shared into them, even when nothing is folded.
void TextNormalizerTest::basicOwnsItsText()
{
    static const char16_t raw[] = u"明天开会";
    // fromRawData wraps the array without copying it, which is why the array is static and
    // outlives the string. The length 4 leaves out the terminating zero.
    const QString foreign = QString::fromRawData(reinterpret_cast<const QChar *>(raw), 4);
    const QString out = TextNormalizer::basic(foreign);
    QCOMPARE(out, foreign);
    // Equal content at a different address proves the copy; constData does not detach, so the
    // comparison itself cannot cause one.
    QVERIFY(out.constData() != foreign.constData());
}

void TextNormalizerTest::convertNumerals_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("half past") << u"明天下午三点半开会"_s << u"明天下午3点半开会"_s;
    QTest::newRow("quarter") << u"三点一刻"_s << u"3点1刻"_s;
    QTest::newRow("hour and minute") << u"十二点四十五分"_s << u"12点45分"_s;
    // No unit follows the numeral, so the clock word before it is what makes it convert; the colon
    // and 提前 do the same in the rows below.
    QTest::newRow("minutes after clock word") << u"2点四十五"_s << u"2点45"_s;
    QTest::newRow("after colon") << u"3:二十"_s << u"3:20"_s;
    QTest::newRow("advance") << u"提前十分钟提醒"_s << u"提前10分钟提醒"_s;
    QTest::newRow("advance bare") << u"提前十五"_s << u"提前15"_s;
    // The numeral in a weekday name is part of the name and must stay, as must the 一 after it in
    // 星期一一下.
    QTest::newRow("weekday untouched") << u"周三"_s << u"周三"_s;
    QTest::newRow("monday untouched") << u"星期一一下"_s << u"星期一一下"_s;
    QTest::newRow("date") << u"十月一日"_s << u"10月1日"_s;
    QTest::newRow("hours") << u"两个小时"_s << u"2个小时"_s;
    QTest::newRow("one meeting") << u"一个会"_s << u"1个会"_s;
    // Without units the digits are read by position, 2-0-2-6, and not added up.
    QTest::newRow("year positional") << u"二〇二六年"_s << u"2026年"_s;
    QTest::newRow("several numerals") << u"三号下午两点开一个半小时"_s << u"3号下午2点开1个半小时"_s;
    QTest::newRow("traditional clock word") << u"三點二十"_s << u"3點20"_s;
}

void TextNormalizerTest::convertNumerals()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(TextNormalizer::convertNumerals(input), expected);
}

void TextNormalizerTest::parse_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<std::optional<qint64>>("expected");
    const std::optional<qint64> none;
    // A unit with no digit before it counts once, so 十 is 10 and 十一 is 10 + 1.
    QTest::newRow("ten") << u"十"_s << std::optional<qint64>(10);
    QTest::newRow("eleven") << u"十一"_s << std::optional<qint64>(11);
    QTest::newRow("one ten one") << u"一十一"_s << std::optional<qint64>(11);
    QTest::newRow("two hundred") << u"两百"_s << std::optional<qint64>(200);
    QTest::newRow("105") << u"一百零五"_s << std::optional<qint64>(105);
    QTest::newRow("2026 positional") << u"二〇二六"_s << std::optional<qint64>(2026);
    QTest::newRow("12 positional") << u"一二"_s << std::optional<qint64>(12);
    QTest::newRow("05 positional") << u"零五"_s << std::optional<qint64>(5);
    QTest::newRow("zero") << u"零"_s << std::optional<qint64>(0);
    QTest::newRow("three") << u"三"_s << std::optional<qint64>(3);
    QTest::newRow("ascii") << u"12"_s << std::optional<qint64>(12);
    QTest::newRow("ascii signed") << u"-7"_s << std::optional<qint64>(-7);
    // A digit waiting for its unit is replaced by the next one: 3 is dropped, then 5 × 10 gives
    // 50.
    QTest::newRow("digit replaces pending") << u"三五十"_s << std::optional<qint64>(50);
    // A digit after the last unit counts as ones, 300 + 5, and not as the colloquial 350.
    QTest::newRow("trailing digit is ones") << u"三百五"_s << std::optional<qint64>(305);
    QTest::newRow("two thousand three") << u"两千三"_s << std::optional<qint64>(2003);
    // Units are simply added in any order: 10 + 100 gives 110.
    QTest::newRow("units unordered") << u"十百"_s << std::optional<qint64>(110);
    QTest::newRow("empty") << QString() << none;
    QTest::newRow("ten thousand unit") << u"十万"_s << none;
    QTest::newRow("sign alone") << u"+"_s << none;
    QTest::newRow("mixed ascii and han") << u"1十"_s << none;
    // Twenty nines exceed the largest qint64, about 9.2 × 10^18. Overflow has to give no value,
    // not a wrapped one, and the Han digits of the next row follow the same rule.
    QTest::newRow("ascii overflow") << u"99999999999999999999"_s << none;
    QTest::newRow("positional overflow") << u"九九九九九九九九九九九九九九九九九九九九"_s << none;
}

void TextNormalizerTest::parse()
{
    QFETCH(QString, input);
    QFETCH(std::optional<qint64>, expected);
    QCOMPARE(ChineseNumber::parse(input), expected);
}

void TextNormalizerTest::consume()
{
    TextScanner scanner{u"明天开会"_s};
    auto groups = scanner.consume(u"明天"_s);
    QVERIFY(groups);
    // The whole match counts as group 0, so a pattern without captures still yields one entry.
    QCOMPARE(groups->size(), 1);
    QCOMPARE(groups->value(0), u"明天"_s);
    QCOMPARE(scanner.text, M + u"开会"_s);

    QVERIFY(!scanner.consume(u"后天"_s));
    // A failed consume must leave the text alone, so patterns can be tried one after another on
    // the same scanner.
    QCOMPARE(scanner.text, M + u"开会"_s);
    QVERIFY(!scanner.consume(u"(("_s)); // does not compile: never matches
    QCOMPARE(scanner.text, M + u"开会"_s);

    TextScanner times{u"明天下午3点开会"_s};
    auto t = times.consume(u"(上午|下午)?(\\d{1,2})点(半)?"_s);
    QVERIFY(t);
    // The whole match plus three captures, counting the last one although 半 is not in the text.
    QCOMPARE(t->size(), 4);
    QCOMPARE(t->value(1), u"下午"_s);
    QCOMPARE(t->value(2), u"3"_s);
    QCOMPARE(t->value(3), std::nullopt); // took no part
    QCOMPARE(t->value(4), std::nullopt); // no such group
    // The range runs past the last group, and the missing one reads as absent like the one that
    // took no part.
    QCOMPARE(t->views(1, 4), (QList<std::optional<QStringView>>{u"下午", u"3", std::nullopt, std::nullopt}));
    // The match lies in the middle of the sentence, and one marker stands in for all of it,
    // keeping 明天 and 开会 from running together.
    QCOMPARE(times.text, u"明天"_s + M + u"开会"_s);
    // A capture class that excludes the marker stops at a consumed piece.
    auto title = times.consume(u"([^\u2063，]+)会"_s);
    QVERIFY(title);
    QCOMPARE(title->value(1), u"开"_s);
}

void TextNormalizerTest::residualSegments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("commas") << u"，项目评审，"_s << QStringList{u"项目评审"_s};
    // Neighbouring separators produce no empty segments, so text with nothing but separators gives
    // an empty list.
    QTest::newRow("markers and commas only") << (M + u",，"_s + M + M) << QStringList{};
    QTest::newRow("every separator") << (u"a"_s + M + u"b，c,d。e.f！g!h？i?j、k；l;m"_s)
                                     << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s,
                                                    u"h"_s, u"i"_s, u"j"_s, u"k"_s, u"l"_s, u"m"_s};
    // Ideographic spaces and tabs are trimmed from the ends, but a line feed is not, so it
    // survives as a segment of its own.
    QTest::newRow("trimmed of spaces, not line ends")
        << (u" \u3000评审\t"_s + M + u"\n"_s) << QStringList{u"评审"_s, u"\n"_s};
}

void TextNormalizerTest::residualSegments()
{
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(TextScanner{text}.residualSegments(), expected);
}

QTEST_APPLESS_MAIN(TextNormalizerTest)
#include "TextNormalizerTest.moc"
