/*
 * Checks the small helpers the rest of the program leans on: the regex wrapper and its cache,
 * trimming and graphemes, the calendar, and the JSON and ISO date forms. The process's time zone
 * is state shared by all tests, so a calendar test sets the zone first and makes its Calendar
 * after that. Expected instants are built in UTC and do not move with the zone. A function ending
 * in _data fills the rows with which the test of the same name is run, once per row.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <thread>
#include <vector>

#include "command/Calendar.h"
#include "records/JsonWriter.h"
#include "text/RegexCache.h"
#include "TestPrinting.h"
#include "text/Text.h"

#include <ctime>

using namespace halvero;
using namespace Qt::StringLiterals;

// Lets the optional date be a column type in isoDates_data. The macro must stand at global scope,
// ahead of the first use.
Q_DECLARE_METATYPE(std::optional<QDateTime>)

namespace {

// Tests switch the host zone the way a user would: through TZ.
void setZone(const char *zone)
{
    qputenv("TZ", zone);
    // The C library keeps the zone it last read, so changing the environment is not enough; tzset
    // makes it read TZ again.
    tzset();
}

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace

class CoreHelpersTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and row, also after a failed one, so a zone set
    // by one test does not reach the next. Nothing sets the zone before the first test.
    void cleanup() { setZone("Asia/Shanghai"); }

    void regexGroupsAndInvalidPatterns();
    void regexAllMatchesReplaceEscape();
    void regexCacheIsSharedAcrossThreads();
    void trimmers_data();
    void trimmers();
    void graphemes();
    void lineEnds();

    void chinaWeekFollowsHostZone();
    void chinaWeekArithmetic();
    void skippedAndRepeatedWallTimes();
    void lenientDates();
    void formatting();

    void jsonWriterForm();
    void isoDates_data();
    void isoDates();
};

void CoreHelpersTest::regexGroupsAndInvalidPatterns()
{
    auto groups = Regex::firstGroups(u"(a)(b)?"_s, u"xa"_s);
    QVERIFY(groups);
    // The count includes group 0: the whole match, "a", and the optional group. A group that took
    // no part is nullopt, not an empty string.
    QCOMPARE(groups->size(), 3);
    QCOMPARE(groups->at(0), u"a"_s);
    QCOMPARE(groups->at(2), std::nullopt);
    QVERIFY(!Regex::firstGroups(u"z"_s, u"xa"_s));
    // The text equals the broken pattern, so falling back to a plain text search would show up
    // here as a match.
    QVERIFY(!Regex::firstGroups(u"("_s, u"("_s));
    QVERIFY(!Regex::isValid(u"("_s));
    QVERIFY(!Regex::matches(u"[a"_s, u"[a"_s));

    // ICU syntax: look-behind, \p{Han}, lazy quantifiers, inline flags.
    QCOMPARE(Regex::firstGroups(u"(?<=提前)(\\d+)"_s, u"提前15分钟"_s)->at(1), u"15"_s);
    // The lazy group starts at the first Han character and still has to grow until 会 follows,
    // which gives 周例.
    QCOMPARE(Regex::firstGroups(u"(\\p{Han}+?)会"_s, u"ab周例会"_s)->at(1), u"周例"_s);
    QVERIFY(Regex::matches(u"(?i)zoom"_s, u"ZOOM会议"_s));
    // Offsets are UTF-16 units, as QString counts them.
    auto m = Regex::firstMatch(u"b"_s, u"👍b"_s);
    // The emoji takes two UTF-16 units, so b starts at 2, not 1.
    QCOMPARE(m->start(), 2);
}

void CoreHelpersTest::regexAllMatchesReplaceEscape()
{
    const auto all = Regex::allMatches(u"(\\d+)点"_s, u"3点到5点"_s);
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[1].text(1), u"5"_s);
    // Counted in the whole text: 3, 点 and 到 fill 0 to 2, so the second number starts at 3.
    QCOMPARE(all[1].start(1), 3);
    QCOMPARE(Regex::replace(u"(\\d+)点"_s, u"3点到5点"_s, u"$1时"_s), u"3时到5时"_s);
    // A pattern that does not compile leaves the text as it was.
    QCOMPARE(Regex::replace(u"("_s, u"keep"_s, u"x"_s), u"keep"_s);
    const QString literal = u"a.b(c)*[d]\\e$1 会"_s;
    // The literal is full of characters with a meaning in patterns. With both anchors, the escaped
    // form has to match all of it.
    QVERIFY(Regex::matches(u"^"_s + Regex::escape(literal) + u"$"_s, literal));
    QVERIFY(!Regex::matches(Regex::escape(u"a.b"_s), u"axb"_s));
}

void CoreHelpersTest::regexCacheIsSharedAcrossThreads()
{
    const QString pattern = u"(\\d+)分钟后"_s;
    auto first = RegexCache::shared().pattern(pattern);
    QVERIFY(first);
    // The same address shows that the second request got the compiled pattern already held, not a
    // new one.
    QCOMPARE(RegexCache::shared().pattern(pattern).get(), first.get());
    QVERIFY(!RegexCache::shared().pattern(u"(unclosed"_s));

    std::vector<std::thread> threads;
    std::atomic<int> hits{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // The 23 patterns are shared by all threads, but each thread starts 7 further on:
                // thread 0 at pattern 0, thread 1 at pattern 7. The same entries are thus asked
                // for at the same time in different orders.
                const QString p = u"(\\d+)x"_s + QString::number((t * 7 + i) % 23);
                if (Regex::matches(p, u"12x"_s + QString::number((t * 7 + i) % 23)))
                    ++hits;
            }
        });
    }
    // The workers just count, and the check waits for the joins: a QVERIFY inside the lambda would
    // leave the lambda, not the test.
    for (auto &th : threads)
        th.join();
    QCOMPARE(hits.load(), 8 * 200);

    // Patterns made from user names are many over a long run: the cache stays
    // bounded (at 2048), and what it dropped still works.
    for (int i = 0; i < 3000; ++i)
        QVERIFY(Regex::matches(u"早"_s + QString::number(i), u"x早"_s + QString::number(i) + u'x'));
    QVERIFY(RegexCache::shared().size() <= 2048);
    QVERIFY(Regex::matches(u"早0"_s, u"早0"_s));
}

void CoreHelpersTest::trimmers_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("whitespace");
    QTest::addColumn<QString>("whitespaceAndNewlines");
    QTest::newRow("spaces and tabs") << u" \t a b \t"_s << u"a b"_s << u"a b"_s;
    QTest::newRow("ideographic and nbsp") << u"\u3000\u00A0x\u2003"_s << u"x"_s << u"x"_s;
    // The outermost characters are line ends, so the whitespace trimmer stops at once and the
    // spaces inside them stay.
    QTest::newRow("line ends") << u"\n x \r\n"_s << u"\n x \r\n"_s << u"x"_s;
    QTest::newRow("separators") << u"\u2028x\u0085"_s << u"\u2028x\u0085"_s << u"x"_s;
    QTest::newRow("zero width space is not white") << u"\u200Bx"_s << u"\u200Bx"_s << u"\u200Bx"_s;
    // An empty result compares equal to QString(), null or not.
    QTest::newRow("all blank") << u" \t\n"_s << u"\n"_s << QString();
}

void CoreHelpersTest::trimmers()
{
    QFETCH(QString, input);
    QFETCH(QString, whitespace);
    QFETCH(QString, whitespaceAndNewlines);
    QCOMPARE(Text::trimmingWhitespace(input), whitespace);
    QCOMPARE(Text::trimmingWhitespaceAndNewlines(input), whitespaceAndNewlines);
}

void CoreHelpersTest::graphemes()
{
    const QString text = u"e\u0301👍🏽会🇨🇳\r\n"_s;
    // The five are e with its accent, the thumb with its skin tone, 会, the flag made of two code
    // points, and the CR LF pair.
    QCOMPARE(Text::graphemeCount(text), 5);
    QCOMPARE(Text::graphemePrefix(text, 2), u"e\u0301👍🏽"_s);
    // Asking for more than there is gives the whole text.
    QCOMPARE(Text::graphemePrefix(text, 99), text);
    QCOMPARE(Text::graphemePrefix(text, 0), QString());
    QCOMPARE(Text::graphemeSuffix(text, 2), u"🇨🇳\r\n"_s);
    QCOMPARE(Text::graphemes(u"ab"_s), (QStringList{u"a"_s, u"b"_s}));
    QCOMPARE(Text::graphemeCount(QString()), 0);
}

void CoreHelpersTest::lineEnds()
{
    // CR LF becomes one line feed, not two, and a lone CR counts as a line end too.
    QCOMPARE(Text::normalizingLineEnds(u"a\r\nb\rc\n"_s), u"a\nb\nc\n"_s);
}

void CoreHelpersTest::chinaWeekFollowsHostZone()
{
    setZone("Asia/Shanghai");
    Calendar shanghai = Calendar::chinaWeek();
    QCOMPARE(shanghai.timeZoneId(), u"Asia/Shanghai"_s);
    // Weekdays count from Sunday as 1, so 2 is Monday and the Wednesday below is 4.
    QCOMPARE(shanghai.firstWeekday(), 2);
    setZone("America/New_York");
    // Read afresh: a new read sees the new zone, an old value keeps its own.
    QCOMPARE(Calendar::chinaWeek().timeZoneId(), u"America/New_York"_s);
    QCOMPARE(shanghai.timeZoneId(), u"Asia/Shanghai"_s);
}

void CoreHelpersTest::chinaWeekArithmetic()
{
    setZone("Asia/Shanghai");
    const Calendar cal = Calendar::chinaWeek();
    const QDateTime wed = utc(2025, 1, 15, 2, 30); // Wednesday 10:30 in Shanghai
    QCOMPARE(cal.component(Calendar::Unit::Weekday, wed), 4);
    QCOMPARE(cal.component(Calendar::Unit::Hour, wed), 10);
    QCOMPARE(cal.component(Calendar::Unit::Month, wed), 1);
    // Midnight of the 15th in Shanghai is 16:00 UTC on the 14th, eight hours earlier.
    QCOMPARE(cal.startOfDay(wed), utc(2025, 1, 14, 16));
    QCOMPARE(cal.addingDays(-1, wed), utc(2025, 1, 14, 2, 30));
    QCOMPARE(cal.adding(Calendar::Unit::Month, 1, utc(2025, 1, 31, 2)), utc(2025, 2, 28, 2)); // clamped
    QCOMPARE(cal.adding(Calendar::Unit::Year, 1, utc(2024, 2, 29, 2)), utc(2025, 2, 28, 2));
    // The end is 23:00 on the 20th in Shanghai, 5 days and 12.5 hours later; the hours left over
    // add no day.
    QCOMPARE(cal.daysBetween(wed, utc(2025, 1, 20, 15)), 5);
    // 15:59 UTC is 23:59 in Shanghai, and one minute later the next day begins there.
    QVERIFY(cal.isSameDay(wed, utc(2025, 1, 15, 15, 59)));
    QVERIFY(!cal.isSameDay(wed, utc(2025, 1, 15, 16, 0)));
}

void CoreHelpersTest::skippedAndRepeatedWallTimes()
{
    setZone("America/New_York");
    const Calendar cal = Calendar::chinaWeek();
    // 2025-03-09 02:30 does not exist: the next valid time is 03:00 EDT.
    const QDateTime springDay = utc(2025, 3, 9, 12);
    QCOMPARE(cal.bySettingTime(2, 30, 0, springDay), utc(2025, 3, 9, 7, 0));
    // 2025-11-02 01:30 happens twice: the first is 01:30 EDT (05:30 UTC).
    const QDateTime fallDay = utc(2025, 11, 2, 12);
    QCOMPARE(cal.bySettingTime(1, 30, 0, fallDay), utc(2025, 11, 2, 5, 30));
    // A day step across the change keeps the wall time: 23 hours that day.
    QCOMPARE(cal.addingDays(1, utc(2025, 3, 8, 15)), utc(2025, 3, 9, 14));
    // That day begins before the change, so midnight is still five hours behind UTC, although the
    // instant passed in is already four behind.
    QCOMPARE(cal.startOfDay(utc(2025, 3, 9, 15)), utc(2025, 3, 9, 5));
}

void CoreHelpersTest::lenientDates()
{
    setZone("Asia/Shanghai");
    const Calendar cal = Calendar::chinaWeek();
    // Days and months out of range carry over instead of failing. April has 30 days, so the 31st
    // is 1 May, and day 0 is the last day of the month before.
    QCOMPARE(cal.date(2025, 4, 31), utc(2025, 4, 30, 16));  // 1 May 00:00
    QCOMPARE(cal.date(2025, 2, 30), utc(2025, 3, 1, 16));   // 2 March
    QCOMPARE(cal.date(2025, 3, 0), utc(2025, 2, 27, 16));   // 28 February
    QCOMPARE(cal.date(2025, 13, 1), utc(2025, 12, 31, 16)); // January of the next year
}

void CoreHelpersTest::formatting()
{
    setZone("Asia/Shanghai");
    const Calendar cal = Calendar::chinaWeek();
    QCOMPARE(cal.format(u"yyyyMMdd-HHmmss"_s, utc(2025, 3, 14, 2, 30, 5)), u"20250314-103005"_s);
    QCOMPARE(cal.format(u"EEEE"_s, utc(2025, 3, 14, 2), "zh_CN"), u"星期五"_s);
}

void CoreHelpersTest::jsonWriterForm()
{
    QJsonObject inner{{u"b"_s, 1}, {u"a"_s, u"x/y"_s}};
    // QJsonObject keeps its keys sorted, so the order written here has no effect on the output.
    QJsonObject root{
        {u"title"_s, u"周会 \"A\"\n"_s},
        {u"tags"_s, QJsonArray{u"设计"_s, u"😀"_s}},
        {u"empty"_s, QJsonArray{}},
        {u"link"_s, inner},
        {u"duration"_s, 12.5},
        {u"bytes"_s, 1024},
        {u"ok"_s, true},
        {u"ctl"_s, u"\u0001"_s},
    };
    // The exact bytes are the contract: two spaces per level, a space on both sides of the colon,
    // an empty array on one line, slashes and non-ASCII text unescaped, and no line end after the
    // last brace.
    const QByteArray expected =
        "{\n"
        "  \"bytes\" : 1024,\n"
        "  \"ctl\" : \"\\u0001\",\n"
        "  \"duration\" : 12.5,\n"
        "  \"empty\" : [],\n"
        "  \"link\" : {\n"
        "    \"a\" : \"x/y\",\n"
        "    \"b\" : 1\n"
        "  },\n"
        "  \"ok\" : true,\n"
        "  \"tags\" : [\n"
        "    \"设计\",\n"
        "    \"😀\"\n"
        "  ],\n"
        "  \"title\" : \"周会 \\\"A\\\"\\n\"\n"
        "}";
    QCOMPARE(JsonWriter::write(root), expected);
    // What we write reads back as the same value.
    QCOMPARE(QJsonDocument::fromJson(JsonWriter::write(root)).object(), root);
}

void CoreHelpersTest::isoDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QDateTime>>("expected");
    QTest::newRow("utc") << u"2025-03-14T02:30:00Z"_s << std::optional(utc(2025, 3, 14, 2, 30));
    QTest::newRow("offset") << u"2025-03-14T10:30:00+08:00"_s << std::optional(utc(2025, 3, 14, 2, 30));
    // Text outside the accepted form gives nullopt: a fraction, a missing zone, or a month 13,
    // which Calendar::date would carry into the next year.
    QTest::newRow("fraction refused") << u"2025-03-14T02:30:00.5Z"_s << std::optional<QDateTime>();
    QTest::newRow("no zone") << u"2025-03-14T02:30:00"_s << std::optional<QDateTime>();
    QTest::newRow("bad month") << u"2025-13-14T02:30:00Z"_s << std::optional<QDateTime>();
    QTest::newRow("garbage") << u"yesterday"_s << std::optional<QDateTime>();
}

void CoreHelpersTest::isoDates()
{
    QFETCH(QString, text);
    QFETCH(std::optional<QDateTime>, expected);
    QCOMPARE(IsoDate::parse(text), expected);
    // Milliseconds are cut off, not rounded: 999 of them do not turn 02:30:00 into 02:30:01.
    QCOMPARE(IsoDate::format(utc(2025, 3, 14, 2, 30).addMSecs(999)), u"2025-03-14T02:30:00Z"_s);
}

QTEST_APPLESS_MAIN(CoreHelpersTest)
#include "CoreHelpersTest.moc"
