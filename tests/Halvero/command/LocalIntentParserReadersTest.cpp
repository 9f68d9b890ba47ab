/*
 * Checks the parser's slot readers one at a time, mostly from tables that pair a Chinese phrase
 * with the value it must yield. A reader works on a TextScanner, returns what it understood and
 * rewrites scanner.text, leaving a marker where it consumed a phrase, so the text one reader
 * leaves is the text the next one sees. The remaining text is therefore part of the contract, and
 * several tests compare it along with the value. A period found by the day reader is handed to the
 * time reader as an argument, while toHour24 and minutes are checked directly on plain values.
 */
#include <QTest>

#include "IntentBuilders.h"
#include "command/LocalIntentParser.h"
#include "TestPrinting.h"

using namespace halvero;
using namespace Qt::StringLiterals;

using OptDay = std::optional<DaySpec>;
using OptPeriod = std::optional<DayPeriod>;
using OptTime = std::optional<TimeSpec>;
using OptInt = std::optional<int>;
using OptString = std::optional<QString>;
// QTest keeps table cells in the meta-type system, so a column type has to be registered before
// addColumn and QFETCH can use it. The macro specialises a Qt template and must stay at global
// scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(OptDay)
Q_DECLARE_METATYPE(OptPeriod)
Q_DECLARE_METATYPE(OptTime)
Q_DECLARE_METATYPE(OptInt)
Q_DECLARE_METATYPE(OptString)

namespace {
// The one-character string expected wherever a reader has consumed a phrase. Comparing against it
// proves both that the phrase is gone and that its place in the sentence is still marked.
const QString M = QString(QChar(TextScanner::marker));

// Days run from 1 for Monday to 7 for Sunday. An empty offset means that no week was spoken, which
// is not the same as 0: 周三 gives weekday(3), 这周三 gives weekday(3, 0).
DaySpec weekday(int day, std::optional<int> offset = std::nullopt)
{
    return DaySpec::weekday(day, offset);
}
} // namespace

// The slot readers: day, period, clock time, reminder, duration, calendar and title.
class LocalIntentParserReadersTest : public QObject {
    Q_OBJECT
private slots:
    // QTest finds the table of a test by its name plus the suffix _data, so the two slots of a
    // pair have to be renamed together.
    void extractDay_data();
    void extractDay();
    void dayReaderConvertsNumeralsAndConsumes();
    void toHour24_data();
    void toHour24();
    void extractTime_data();
    void extractTime();
    void rejectedTimeStaysConsumed();
    void extractAlarm_data();
    void extractAlarm();
    void extractDuration_data();
    void extractDuration();
    void alarmMinutes_data();
    void alarmMinutes();
    void extractCalendar_data();
    void extractCalendar();
    void extractTitle_data();
    void extractTitle();
};

void LocalIntentParserReadersTest::extractDay_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptDay>("day");
    QTest::addColumn<OptPeriod>("period");

    const OptPeriod none;
    // The word before 周 sets the week offset: 上 gives -1, 这 and 本 give 0, 下 gives 1, and a doubled
    // 下 gives 2.
    QTest::newRow("下周三") << u"下周三开会"_s << OptDay(weekday(3, 1)) << none;
    QTest::newRow("周三 no offset") << u"周三"_s << OptDay(weekday(3)) << none;
    QTest::newRow("这周三") << u"这周三"_s << OptDay(weekday(3, 0)) << none;
    QTest::newRow("本周三") << u"本周三"_s << OptDay(weekday(3, 0)) << none;
    QTest::newRow("上周五") << u"上周五"_s << OptDay(weekday(5, -1)) << none;
    QTest::newRow("下下周一") << u"下下周一"_s << OptDay(weekday(1, 2)) << none;
    QTest::newRow("下下个星期二") << u"下下个星期二"_s << OptDay(weekday(2, 2)) << none;
    // 周末 stands for Saturday, so the weekend resolves to the single day 6.
    QTest::newRow("下周末") << u"下周末"_s << OptDay(weekday(6, 1)) << none;
    QTest::newRow("礼拜天") << u"礼拜天"_s << OptDay(weekday(7)) << none;
    QTest::newRow("周3 typed") << u"周3"_s << OptDay(weekday(3)) << none;
    QTest::newRow("下周的日 is Sunday") << u"看看下周的日程"_s << OptDay(weekday(7, 1)) << none;
    // One word can fill both slots: 今晚 is day 0 and evening. The period must not get lost here,
    // because the 8点 that follows means 20:00 only with it; extractTime takes it as its implied
    // argument.
    QTest::newRow("今晚") << u"今晚8点"_s << OptDay(DaySpec::relative(0)) << OptPeriod(DayPeriod::evening);
    QTest::newRow("明早") << u"明早"_s << OptDay(DaySpec::relative(1)) << OptPeriod(DayPeriod::morning);
    QTest::newRow("今早") << u"今早"_s << OptDay(DaySpec::relative(0)) << OptPeriod(DayPeriod::morning);
    QTest::newRow("明儿") << u"明儿"_s << OptDay(DaySpec::relative(1)) << none;
    // 大后天 contains 后天, so the longer word has to be tried first; otherwise the result would be two
    // days ahead instead of three.
    QTest::newRow("大后天 not 后天") << u"大后天"_s << OptDay(DaySpec::relative(3)) << none;
    QTest::newRow("昨天") << u"昨天"_s << OptDay(DaySpec::relative(-1)) << none;
    // The pattern sees 3天后, because Chinese numerals are turned into digits before days are
    // searched.
    QTest::newRow("三天后 converted first") << u"三天后"_s << OptDay(DaySpec::relative(3)) << none;
    QTest::newRow("10天之后") << u"10天之后"_s << OptDay(DaySpec::relative(10)) << none;
    QTest::newRow("full date") << u"2026年3月5日"_s << OptDay(DaySpec::absolute(2026, 3, 5)) << none;
    // Parts that were not spoken stay empty instead of being filled from today's date: 十月一号 has no
    // year, and 5号 further down has neither year nor month.
    QTest::newRow("十月一号") << u"十月一号"_s << OptDay(DaySpec::absolute(std::nullopt, 10, 1)) << none;
    // The range check does not look at the length of the month, so day 31 passes even for
    // February. Code that turns a DaySpec into a date has to cope with such a day.
    QTest::newRow("2月31日 lenient") << u"2月31日"_s << OptDay(DaySpec::absolute(std::nullopt, 2, 31)) << none;
    QTest::newRow("3/5") << u"3/5"_s << OptDay(DaySpec::absolute(std::nullopt, 3, 5)) << none;
    QTest::newRow("3.5") << u"3.5"_s << OptDay(DaySpec::absolute(std::nullopt, 3, 5)) << none;
    QTest::newRow("2026-03-05") << u"2026-03-05"_s << OptDay(DaySpec::absolute(2026, 3, 5)) << none;
    // The same text yields 90 minutes in extractDuration_data, so the order in which readers run
    // over one scanner decides what 1.5小时 means.
    QTest::newRow("1.5小时 read as date") << u"1.5小时"_s << OptDay(DaySpec::absolute(std::nullopt, 1, 5)) << none;
    // Month 13 is out of range, but that does not end the search: the reader goes on to the bare
    // day form and finds 5号.
    QTest::newRow("13月2日 falls through to 5号") << u"13月2日5号"_s << OptDay(DaySpec::absolute(std::nullopt, std::nullopt, 5)) << none;
    QTest::newRow("5号") << u"5号"_s << OptDay(DaySpec::absolute(std::nullopt, std::nullopt, 5)) << none;
    // 号 also numbers buildings and metro lines, so a 楼 or 线 right after it rules out a day of the
    // month.
    QTest::newRow("5号楼") << u"5号楼"_s << OptDay() << none;
    QTest::newRow("5号线") << u"5号线"_s << OptDay() << none;
    QTest::newRow("40号") << u"40号"_s << OptDay() << none;
    QTest::newRow("nothing") << u"开会"_s << OptDay() << none;
    // ٣ is a digit to Unicode, but it is not converted to a number here, and the phrase gives no
    // day rather than a wrong one.
    QTest::newRow("foreign digits unreadable") << u"٣天后"_s << OptDay() << none;
}

void LocalIntentParserReadersTest::extractDay()
{
    QFETCH(QString, text);
    QFETCH(OptDay, day);
    QFETCH(OptPeriod, period);
    TextScanner scanner{text};
    const auto reading = LocalIntentParser::extractDay(scanner);
    QCOMPARE(reading.day, day);
    QCOMPARE(reading.period, period);
}

void LocalIntentParserReadersTest::dayReaderConvertsNumeralsAndConsumes()
{
    // The weekday becomes one marker and 三点 becomes 3点, so numeral conversion covers the whole
    // text and not just the day phrase. 下午 stays, as it belongs to the time and was not part of a
    // day word.
    TextScanner weekday{u"周三下午三点半"_s};
    LocalIntentParser::extractDay(weekday);
    QCOMPARE(weekday.text, M + u"下午3点半"_s);

    // The conversion happens even when no day is found. The tables of the time, alarm and duration
    // readers write their numbers in digits, which is the form this step leaves behind.
    TextScanner nothing{u"提前十分钟"_s};
    QCOMPARE(LocalIntentParser::extractDay(nothing).day, OptDay());
    QCOMPARE(nothing.text, u"提前10分钟"_s);

    // A rejected month stays consumed so no later reader misreads it.
    TextScanner rejected{u"13月40日"_s};
    QCOMPARE(LocalIntentParser::extractDay(rejected).day, OptDay());
    QCOMPARE(rejected.text, M);
}

void LocalIntentParserReadersTest::toHour24_data()
{
    QTest::addColumn<int>("hour");
    QTest::addColumn<OptPeriod>("period");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("inferred");
    // Noon covers the hours around 12: 11 and 12 stay as they are, while 1 and 3 move to 13 and
    // 15.
    QTest::newRow("中午12点") << 12 << OptPeriod(DayPeriod::noon) << 12 << false;
    QTest::newRow("中午1点") << 1 << OptPeriod(DayPeriod::noon) << 13 << false;
    QTest::newRow("中午3点") << 3 << OptPeriod(DayPeriod::noon) << 15 << false;
    QTest::newRow("中午11点") << 11 << OptPeriod(DayPeriod::noon) << 11 << false;
    // Twelve in the evening or morning is hour 0, whereas twelve at noon or in the afternoon stays
    // 12. An hour such as 20 that is already past noon must not get another 12 added.
    QTest::newRow("晚上12点") << 12 << OptPeriod(DayPeriod::evening) << 0 << false;
    QTest::newRow("晚上8点") << 8 << OptPeriod(DayPeriod::evening) << 20 << false;
    QTest::newRow("晚上20点") << 20 << OptPeriod(DayPeriod::evening) << 20 << false;
    QTest::newRow("早上12点") << 12 << OptPeriod(DayPeriod::morning) << 0 << false;
    QTest::newRow("凌晨3点") << 3 << OptPeriod(DayPeriod::earlyMorning) << 3 << false;
    QTest::newRow("下午12点") << 12 << OptPeriod(DayPeriod::afternoon) << 12 << false;
    QTest::newRow("下午3点") << 3 << OptPeriod(DayPeriod::afternoon) << 15 << false;
    // Without a period, 3 and 7 are taken as afternoon or evening and flagged as inferred, while
    // 8, 12 and 0 stay put without the flag. The flag tells later code that the half of the day
    // was a guess it may revise.
    QTest::newRow("3点 bare") << 3 << OptPeriod() << 15 << true;
    QTest::newRow("7点 bare") << 7 << OptPeriod() << 19 << true;
    QTest::newRow("8点 bare") << 8 << OptPeriod() << 8 << false;
    QTest::newRow("12点 bare") << 12 << OptPeriod() << 12 << false;
    QTest::newRow("0点 bare") << 0 << OptPeriod() << 0 << false;
}

void LocalIntentParserReadersTest::toHour24()
{
    QFETCH(int, hour);
    QFETCH(OptPeriod, period);
    QFETCH(int, expected);
    QFETCH(bool, inferred);
    const auto [h, i] = LocalIntentParser::toHour24(hour, period);
    QCOMPARE(h, expected);
    QCOMPARE(i, inferred);
}

void LocalIntentParserReadersTest::extractTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptPeriod>("implied");
    QTest::addColumn<OptTime>("start");
    QTest::addColumn<OptTime>("end");

    const OptPeriod none;
    // Hour 24 is accepted and becomes 0, with or without an evening word, whereas 25 in a row
    // below gives no reading at all.
    QTest::newRow("24点") << u"24点"_s << none << OptTime(at(0)) << OptTime();
    QTest::newRow("24点 evening") << u"晚上24点"_s << none << OptTime(at(0)) << OptTime();
    // A 刻 is a quarter of an hour, so 1刻 is minute 15 and 3刻 is minute 45. 4刻 would be minute 60
    // and makes the whole time unreadable instead of rolling over to the next hour.
    QTest::newRow("3点1刻 inferred") << u"3点1刻"_s << none << OptTime(at(15, 15, true)) << OptTime();
    QTest::newRow("3点3刻") << u"下午3点3刻"_s << none << OptTime(at(15, 45)) << OptTime();
    QTest::newRow("3点4刻") << u"3点4刻"_s << none << OptTime() << OptTime();
    QTest::newRow("10点整") << u"10点整"_s << none << OptTime(at(10)) << OptTime();
    QTest::newRow("3点半") << u"3点半"_s << none << OptTime(at(15, 30, true)) << OptTime();
    QTest::newRow("14:30") << u"14:30"_s << none << OptTime(at(14, 30)) << OptTime();
    QTest::newRow("点钟") << u"9点钟"_s << none << OptTime(at(9)) << OptTime();
    QTest::newRow("minute 75") << u"8点75分"_s << none << OptTime() << OptTime();
    QTest::newRow("hour 25") << u"25点"_s << none << OptTime() << OptTime();
    // The implied period fills in when the time phrase has none of its own. In the next row 上午 is
    // spoken, so it wins over the implied evening and 8 stays 8.
    QTest::newRow("implied evening") << u"8点"_s << OptPeriod(DayPeriod::evening) << OptTime(at(20)) << OptTime();
    QTest::newRow("spoken beats implied") << u"上午8点"_s << OptPeriod(DayPeriod::evening) << OptTime(at(8)) << OptTime();
    // A bare end inherits the period of the start, so 5 becomes 17. It is not flagged as inferred,
    // because the spoken 下午 settles it; in the next row neither side has a period and both carry
    // the flag.
    QTest::newRow("end takes start period") << u"下午3点到5点"_s << none << OptTime(at(15)) << OptTime(at(17));
    QTest::newRow("bare range both inferred") << u"3点到5点"_s << none << OptTime(at(15, 0, true)) << OptTime(at(17, 0, true));
    // An end without its own period that falls before the start is moved by 12 hours, here 9 to
    // 21. With 12 the sum would be 24, past the last hour, so it stays 12, and with a spoken 上午
    // the 9 is left alone.
    QTest::newRow("afternoon carry") << u"20点到9点"_s << none << OptTime(at(20)) << OptTime(at(21));
    QTest::newRow("no carry past 23") << u"20点到12点"_s << none << OptTime(at(20)) << OptTime(at(12));
    QTest::newRow("no carry with own period") << u"20点到上午9点"_s << none << OptTime(at(20)) << OptTime(at(9));
    QTest::newRow("half past end") << u"9点到11点半"_s << none << OptTime(at(9)) << OptTime(at(11, 30));
    QTest::newRow("dash range") << u"14:00-15:30"_s << none << OptTime(at(14)) << OptTime(at(15, 30));
    QTest::newRow("range of 时, 時 and 點") << u"9时至10點"_s << none << OptTime(at(9)) << OptTime(at(10));
    QTest::newRow("range of 時") << u"9時~10時"_s << none << OptTime(at(9)) << OptTime(at(10));
    // The two ends fail differently. A bad end is dropped and the start survives, but a bad start
    // rejects the whole range, so 5点 in the next row is not picked up as a time of its own.
    QTest::newRow("end unreadable") << u"9点到11点75分"_s << none << OptTime(at(9)) << OptTime();
    QTest::newRow("start unreadable: no single try") << u"30点到5点"_s << none << OptTime() << OptTime();
    // An end that only borrows the morning means noon, not midnight.
    QTest::newRow("inherited morning ends at noon") << u"上午10点到12点"_s << none << OptTime(at(10)) << OptTime(at(12));
    QTest::newRow("implied morning ends at noon") << u"10点到12点半"_s << OptPeriod(DayPeriod::morning)
                                                 << OptTime(at(10)) << OptTime(at(12, 30));
    QTest::newRow("inherited early morning") << u"凌晨11点到12点"_s << none << OptTime(at(11)) << OptTime(at(12));
    // toHour24 maps 12 in the morning to 0. The exception for noon covers an end that borrowed its
    // period, so a 上午 spoken right before the 12 keeps hour 0, as it does for a start.
    QTest::newRow("own morning word keeps midnight") << u"上午10点到上午12点"_s << none << OptTime(at(10)) << OptTime(at(0));
    QTest::newRow("start at morning 12") << u"上午12点"_s << none << OptTime(at(0)) << OptTime();
}

void LocalIntentParserReadersTest::extractTime()
{
    QFETCH(QString, text);
    QFETCH(OptPeriod, implied);
    QFETCH(OptTime, start);
    QFETCH(OptTime, end);
    TextScanner scanner{text};
    const auto reading = LocalIntentParser::extractTime(scanner, implied);
    // QCOMPARE leaves the function when it fails, so once this line has passed, a present reading
    // guarantees that start holds a value and may be dereferenced below.
    QCOMPARE(reading.has_value(), start.has_value());
    if (reading) {
        QCOMPARE(reading->start, *start);
        QCOMPARE(reading->end, end);
    }
}

void LocalIntentParserReadersTest::rejectedTimeStaysConsumed()
{
    // The whole range collapses into one marker although no time came out of it. If 5点 were left
    // in the text, a later reader could still take it for a time or a title.
    TextScanner scanner{u"30点到5点开会"_s};
    QVERIFY(!LocalIntentParser::extractTime(scanner, std::nullopt));
    QCOMPARE(scanner.text, M + u"开会"_s);
}

void LocalIntentParserReadersTest::extractAlarm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<AlarmSpec>("alarm");
    QTest::addColumn<QString>("rest");

    // The lead time and the word 提醒 are consumed together, so that neither remains in front of 开会
    // when the title is read.
    QTest::newRow("提前30分钟提醒") << u"提前30分钟提醒开会"_s << AlarmSpec::minutesBefore(30) << M + u"开会"_s;
    // 半 after the amount adds half an hour: 60 + 30 gives 90. A day counts as 24 × 60 = 1440
    // minutes.
    QTest::newRow("提前1个半小时") << u"提前1个半小时"_s << AlarmSpec::minutesBefore(90) << M;
    QTest::newRow("提前1天提醒我") << u"提前1天提醒我"_s << AlarmSpec::minutesBefore(1440) << M;
    QTest::newRow("提前半小时提醒我") << u"提前半小时提醒我"_s << AlarmSpec::minutesBefore(30) << M;
    QTest::newRow("前10分钟通知") << u"前10分钟通知"_s << AlarmSpec::minutesBefore(10) << M;
    QTest::newRow("提醒时间设为15分钟") << u"提醒时间设为15分钟"_s << AlarmSpec::minutesBefore(15) << M;
    QTest::newRow("提醒我提前1天") << u"提醒我提前1天"_s << AlarmSpec::minutesBefore(1440) << M;
    QTest::newRow("设置10分钟前提醒") << u"设置10分钟前提醒"_s << AlarmSpec::minutesBefore(10) << M;
    QTest::newRow("半小时前提醒我") << u"半小时前提醒我"_s << AlarmSpec::minutesBefore(30) << M;
    QTest::newRow("提前1小时") << u"提前1小时"_s << AlarmSpec::minutesBefore(60) << M;
    // Three outcomes have to stay apart: none() for a reminder that was declined, minutesBefore(0)
    // for one at the start itself, and unspecified() when the text settles nothing.
    QTest::newRow("不用提醒") << u"不用提醒"_s << AlarmSpec::none() << M;
    QTest::newRow("别设提醒") << u"别设提醒"_s << AlarmSpec::none() << M;
    QTest::newRow("准时提醒我") << u"准时提醒我"_s << AlarmSpec::minutesBefore(0) << M;
    QTest::newRow("不要闹钟") << u"开会不要闹钟"_s << AlarmSpec::none() << u"开会"_s + M;
    // With 到 or 出发 behind it, the phrase is about arriving or leaving early, not about a reminder.
    // The text must then stay untouched, while a plain 提前1小时 above counts as a reminder and is
    // consumed.
    QTest::newRow("提前1小时到") << u"提前1小时到"_s << AlarmSpec::unspecified() << u"提前1小时到"_s;
    QTest::newRow("提前半小时出发") << u"提前半小时出发"_s << AlarmSpec::unspecified() << u"提前半小时出发"_s;
    // The number is too large for a usable lead time, so no alarm is set, yet the phrase is
    // consumed and cannot turn up in the title.
    QTest::newRow("too large to mean") << u"提前99999999999分钟提醒"_s << AlarmSpec::unspecified() << M;
}

void LocalIntentParserReadersTest::extractAlarm()
{
    QFETCH(QString, text);
    QFETCH(AlarmSpec, alarm);
    QFETCH(QString, rest);
    TextScanner scanner{text};
    QCOMPARE(LocalIntentParser::extractAlarm(scanner), alarm);
    QCOMPARE(scanner.text, rest);
}

void LocalIntentParserReadersTest::extractDuration_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptInt>("minutes");
    // Hours and minutes add up, 60 + 20 = 80, and 半 adds 30, so 2个半小时 is 120 + 30 = 150.
    QTest::newRow("1小时20分钟") << u"1小时20分钟"_s << OptInt(80);
    QTest::newRow("2个半小时") << u"2个半小时"_s << OptInt(150);
    QTest::newRow("1.5小时") << u"1.5小时"_s << OptInt(90);
    QTest::newRow("0.3小时") << u"0.3小时"_s << OptInt(18);
    // 1.01 × 60 is 60.6 and has to come out as 61, so the fraction must not simply be cut off.
    QTest::newRow("1.01小时") << u"1.01小时"_s << OptInt(61);
    QTest::newRow("开2个小时") << u"开2个小时"_s << OptInt(120);
    QTest::newRow("半个小时") << u"半个小时"_s << OptInt(30);
    QTest::newRow("会议时长45分钟") << u"会议时长45分钟"_s << OptInt(45);
    QTest::newRow("45分钟左右") << u"45分钟左右"_s << OptInt(45);
    // Days are not read as a duration here, although the alarm reader does accept 天 as a unit.
    QTest::newRow("持续2天") << u"持续2天"_s << OptInt();
    QTest::newRow("nothing") << u"开会"_s << OptInt();
    // The digits exceed the range of an int; the answer is empty rather than a wrapped or clamped
    // number.
    QTest::newRow("too large") << u"99999999999999999999分钟"_s << OptInt();
}

void LocalIntentParserReadersTest::extractDuration()
{
    QFETCH(QString, text);
    QFETCH(OptInt, minutes);
    TextScanner scanner{text};
    QCOMPARE(LocalIntentParser::extractDuration(scanner), minutes);
}

void LocalIntentParserReadersTest::alarmMinutes_data()
{
    QTest::addColumn<OptString>("amount");
    QTest::addColumn<OptString>("half");
    QTest::addColumn<OptString>("unit");
    QTest::addColumn<OptString>("halfOnly");
    QTest::addColumn<int>("minutes");
    const OptString no;
    // The four texts stand for the parts of an alarm phrase. A lone 半 overrides the rest, so the 9
    // and 天 are ignored and the result is 30.
    QTest::newRow("bare half wins") << OptString(u"9"_s) << no << OptString(u"天"_s) << OptString(u"半"_s) << 30;
    QTest::newRow("hours and a half") << OptString(u"2"_s) << OptString(u"个半"_s) << OptString(u"钟头"_s) << no << 150;
    // The extra half counts for hours, 2 × 60 + 30 = 150 in the row above, but is dropped for
    // days, leaving 1440.
    QTest::newRow("days ignore half") << OptString(u"1"_s) << OptString(u"个半"_s) << OptString(u"天"_s) << no << 1440;
    QTest::newRow("minutes") << OptString(u"15"_s) << no << OptString(u"分"_s) << no << 15;
    // An amount that is not a number gives 0 instead of failing.
    QTest::newRow("unreadable") << OptString(u"x"_s) << no << OptString(u"小时"_s) << no << 0;
}

void LocalIntentParserReadersTest::alarmMinutes()
{
    QFETCH(OptString, amount);
    QFETCH(OptString, half);
    QFETCH(OptString, unit);
    QFETCH(OptString, halfOnly);
    QFETCH(int, minutes);
    QCOMPARE(LocalIntentParser::minutes(amount, half, unit, halfOnly, std::nullopt), minutes);
}

void LocalIntentParserReadersTest::extractCalendar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<OptString>("calendar");
    QTest::addColumn<QString>("rest");

    // 工作 followed by the container word 日历 would fit as well, so the longer name must be tried
    // first, whatever the order of the list.
    QTest::newRow("longer name first") << u"放到工作日历里"_s << QStringList{u"工作"_s, u"工作日历"_s}
                                       << OptString(u"工作日历"_s) << M;
    // Either a verb in front or a container word behind is enough to recognise a listed name, as
    // this row and the next one show.
    QTest::newRow("verb and name") << u"加到家庭"_s << QStringList{u"家庭"_s} << OptString(u"家庭"_s) << M;
    QTest::newRow("name and container") << u"家庭分类下开会"_s << QStringList{u"家庭"_s} << OptString(u"家庭"_s)
                                        << M + u"开会"_s;
    QTest::newRow("在公司 is the calendar") << u"在公司开会"_s << QStringList{u"公司"_s} << OptString(u"公司"_s)
                                          << M + u"开会"_s;
    // Width and spaces are ignored when matching, but the result is the entry exactly as listed,
    // so a caller can look the calendar up by that name.
    QTest::newRow("name passed back unnormalised") << u"放到MyWork日历"_s << QStringList{u"Ｍｙ Ｗｏｒｋ"_s}
                                                   << OptString(u"Ｍｙ Ｗｏｒｋ"_s) << M;
    // Names must be escaped before they go into a pattern: as a regular expression a+b matches aab
    // but not the literal a+b.
    QTest::newRow("name with regex characters") << u"用a+b日历"_s << QStringList{u"a+b"_s} << OptString(u"a+b"_s) << M;
    // An empty name would match directly after 到 in any sentence, so blank entries are skipped and
    // the text stays as it was.
    QTest::newRow("blank name skipped") << u"到开会"_s << QStringList{u" "_s, QString()} << OptString()
                                        << u"到开会"_s;
    // With no listed names, the calendar comes from the wording alone. 我的 in front and 日历里 behind
    // are consumed but do not belong to the name.
    QTest::newRow("spoken 1") << u"放到我的家庭日历里"_s << QStringList() << OptString(u"家庭"_s) << M;
    QTest::newRow("spoken 2") << u"日历选工作"_s << QStringList() << OptString(u"工作"_s) << M;
    QTest::newRow("spoken 3") << u"开会，工作日历"_s << QStringList() << OptString(u"工作"_s) << u"开会"_s + M;
    QTest::newRow("spoken 日程表") << u"放到学习日程表里"_s << QStringList() << OptString(u"学习"_s) << M;
    QTest::newRow("spoken 标签") << u"开会，学习标签"_s << QStringList() << OptString(u"学习"_s) << u"开会"_s + M;
    QTest::newRow("spoken 分类") << u"分类是学习"_s << QStringList() << OptString(u"学习"_s) << M;
    // 默认 names no particular calendar. The reader consumes that phrase and stops, so 工作日历 later in
    // the sentence is neither returned nor removed.
    QTest::newRow("vague word stops") << u"放到默认日历，工作日历"_s << QStringList() << OptString()
                                      << M + u"，工作日历"_s;
    // A spoken name is returned even when it is not in the list, so callers cannot assume that the
    // result is a known calendar.
    QTest::newRow("unknown name, spoken") << u"放到家庭日历"_s << QStringList{u"工作"_s} << OptString(u"家庭"_s) << M;
}

void LocalIntentParserReadersTest::extractCalendar()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QFETCH(OptString, calendar);
    QFETCH(QString, rest);
    TextScanner scanner{text};
    QCOMPARE(LocalIntentParser::extractCalendar(scanner, names), calendar);
    QCOMPARE(scanner.text, rest);
}

void LocalIntentParserReadersTest::extractTitle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptString>("title");

    // The request words 帮我约个 are cut from the front, so just the subject of the meeting remains.
    QTest::newRow("约个") << u"帮我约个项目评审会"_s << OptString(u"项目评审会"_s);
    QTest::newRow("开 verb") << u"开项目周会"_s << OptString(u"项目周会"_s);
    QTest::newRow("fillers both ends") << u"请帮我安排一个产品复盘吧"_s << OptString(u"产品复盘"_s);
    // $ also holds before a final line end: the first trailing cut can leave
    // another filler right before one.
    QTest::newRow("fillers before a line end") << u"产品评审了\u000C开始"_s << OptString(u"产品评审\u000C"_s);
    // First 吧 goes, then the 了 before the last line separator. The remaining 了 now has two
    // separators behind it, where $ does not hold, so it stays.
    QTest::newRow("fillers before a line end, twice") << u"产品评审了\u2028了\u2028吧"_s
                                                      << OptString(u"产品评审了\u2028\u2028"_s);
    // 开 is cut as a verb in 开项目周会, but here it is part of 开发 and has to stay.
    QTest::newRow("开发 kept") << u"开发评审"_s << OptString(u"开发评审"_s);
    // 开会 merely says that there is a meeting; when nothing else is left, the title is empty rather
    // than a generic word.
    QTest::newRow("开会") << u"开会"_s << OptString();
    QTest::newRow("和你开个会") << u"和你开个会"_s << OptString();
    QTest::newRow("提醒我开会吧") << u"提醒我开会吧"_s << OptString();
    QTest::newRow("named") << u"明天开会，主题是预算评审"_s << OptString(u"预算评审"_s);
    // An explicit 主题是 decides the matter even if its text cleans down to nothing. 项目周会 is then not
    // used as a substitute.
    QTest::newRow("named cleans to nothing, no fallback") << u"项目周会，主题是开会"_s << OptString();
    QTest::newRow("called") << u"开个会名叫季度复盘"_s << OptString(u"季度复盘"_s);
    QTest::newRow("named 名字") << u"名字:季度复盘"_s << OptString(u"季度复盘"_s);
    // The subject is joined with the kind of meeting: 会 is written out as 会议, while 讨论 below is
    // kept as it is.
    QTest::newRow("about 会") << u"关于预算的会"_s << OptString(u"预算会议"_s);
    QTest::newRow("about 讨论") << u"开个关于预算的讨论"_s << OptString(u"预算讨论"_s);
    // Markers and commas split the text into segments and the longest one wins: four characters
    // beat two. At equal length the earlier segment is kept.
    QTest::newRow("longest segment") << u"评审"_s + M + u"项目周会"_s << OptString(u"项目周会"_s);
    QTest::newRow("equal length, first wins") << u"项目评审，产品周会"_s << OptString(u"项目评审"_s);
    QTest::newRow("trim set") << M + u"-:项目评审~"_s << OptString(u"项目评审"_s);
    // The limit of 30 characters applies to a named title as well as to one taken from the
    // leftover text.
    QTest::newRow("cut to 30") << u"名称是"_s + QString(40, u'评') << OptString(QString(30, u'评'));
    QTest::newRow("long residual cut") << QString(40, u'审') << OptString(QString(30, u'审'));
}

void LocalIntentParserReadersTest::extractTitle()
{
    QFETCH(QString, text);
    QFETCH(OptString, title);
    TextScanner scanner{text};
    QCOMPARE(LocalIntentParser::extractTitle(scanner), title);
}

// The readers work on plain strings, so no application object is needed. The moc include has to
// follow because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(LocalIntentParserReadersTest)
#include "LocalIntentParserReadersTest.moc"
