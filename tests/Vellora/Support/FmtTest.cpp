/*
 * Checks the Chinese texts Fmt makes of dates, lengths, sizes, reminders and to-do groups. Nearly
 * all the cases are table rows, chosen around the limits where the wording changes. Dates are read
 * as Shanghai wall-clock time, and the clock is held at Wednesday 18 March 2026, 10:00, so that
 * words such as today or overdue give the same result on whatever day the tests run.
 * initTestCase() sets this up before the first row is built.
 */
#include "Support/Fmt.h"

#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <ctime>
#include <limits>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

const QTimeZone shanghai("Asia/Shanghai");

// "yyyy-MM-dd HH:mm[:ss]" in Shanghai.
QDateTime at(const QString &text)
{
    // Text without seconds is exactly 16 characters long, so anything longer is read with seconds.
    QDateTime date = QDateTime::fromString(text, text.size() > 16 ? u"yyyy-MM-dd HH:mm:ss"_s : u"yyyy-MM-dd HH:mm"_s);
    // Changes the zone but keeps the wall-clock reading: 10:00 stays 10:00, now meant in Shanghai.
    date.setTimeZone(shanghai);
    return date;
}

// Wednesday 18 March 2026, 10:00.
const QString nowText = u"2026-03-18 10:00"_s;

} // namespace

class FmtTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The process's local zone is set as well, so that a conversion to local time agrees with
        // the dates from at(). tzset() makes the C library take up the changed variable.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
        // Qt Test calls initTestCase() ahead of the data functions, so the rows in numbers_data()
        // that call Fmt directly are also computed with this clock in place.
        Fmt::setClock([] { return at(nowText); });
    }

    void dateTexts_data();
    void dateTexts();
    void relative_data();
    void relative();
    void numbers_data();
    void numbers();
    void lengthsAgree_data();
    void lengthsAgree();
    void todoGroup_data();
    void todoGroup();
};

// The operation column names an entry in the table of dateTexts(), which calls the matching Fmt
// function with the date. A new name here needs an entry there.
void FmtTest::dateTexts_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("expected");

    QTest::newRow("hm") << u"hm"_s << u"2026-03-18 09:05"_s << u"09:05"_s;
    QTest::newRow("mdw") << u"mdw"_s << u"2026-03-18 09:05"_s << u"3月18日 周三"_s;
    QTest::newRow("mdwLong") << u"mdwLong"_s << u"2026-03-18 09:05"_s << u"3月18日星期三"_s;
    QTest::newRow("weekday") << u"weekday"_s << u"2026-03-22 09:05"_s << u"周日"_s;

    // Groups go by calendar day, not by elapsed hours. Midnight tomorrow is only 14 hours ahead
    // and already counts as future, while 23:59 tonight is still today.
    QTest::newRow("noteGroup future") << u"noteGroup"_s << u"2026-03-19 00:00"_s << u"即将"_s;
    QTest::newRow("noteGroup today") << u"noteGroup"_s << u"2026-03-18 23:59"_s << u"今天"_s;
    QTest::newRow("noteGroup 7 ago") << u"noteGroup"_s << u"2026-03-11 08:00"_s << u"过去 7 天"_s;
    QTest::newRow("noteGroup 8 ago") << u"noteGroup"_s << u"2026-03-10 08:00"_s << u"过去 30 天"_s;
    // From 16 February to 18 March is 12 + 18 = 30 days, the last that counts as the past 30 days;
    // one day earlier the month is named instead.
    QTest::newRow("noteGroup 30 ago") << u"noteGroup"_s << u"2026-02-16 08:00"_s << u"过去 30 天"_s;
    QTest::newRow("noteGroup 31 ago") << u"noteGroup"_s << u"2026-02-15 08:00"_s << u"2026年2月"_s;

    QTest::newRow("due today") << u"due"_s << u"2026-03-18 15:00"_s << u"今天"_s;
    QTest::newRow("due tomorrow+time") << u"dueTime"_s << u"2026-03-19 15:00"_s << u"明天 15:00"_s;
    QTest::newRow("due day after") << u"due"_s << u"2026-03-20 15:00"_s << u"后天"_s;
    QTest::newRow("due yesterday") << u"due"_s << u"2026-03-17 15:00"_s << u"昨天"_s;
    // A date in the current year carries its weekday; in another year the year takes the weekday's
    // place.
    QTest::newRow("due this year") << u"dueTime"_s << u"2026-04-02 08:30"_s << u"4月2日 周四 08:30"_s;
    QTest::newRow("due next year") << u"due"_s << u"2027-01-05 08:30"_s << u"2027年1月5日"_s;

    QTest::newRow("shortDay today") << u"shortDay"_s << u"2026-03-18 01:00"_s << u"今天"_s;
    QTest::newRow("shortDay yesterday") << u"shortDay"_s << u"2026-03-17 23:00"_s << u"昨天"_s;
    // Unlike due(), shortDay() has no word for tomorrow and gives the plain date.
    QTest::newRow("shortDay tomorrow") << u"shortDay"_s << u"2026-03-19 01:00"_s << u"3月19日"_s;
    QTest::newRow("shortDay last year") << u"shortDay"_s << u"2025-12-31 01:00"_s << u"2025年12月31日"_s;

    // These rows sit on the edges: 05:59 is still before dawn and 06:00 is morning, the whole hour
    // from 12:00 to 12:59 is noon, and evening starts at 18:00 sharp.
    QTest::newRow("period 5") << u"period"_s << u"2026-03-18 05:59"_s << u"凌晨"_s;
    QTest::newRow("period 6") << u"period"_s << u"2026-03-18 06:00"_s << u"上午"_s;
    QTest::newRow("period 12") << u"period"_s << u"2026-03-18 12:59"_s << u"中午"_s;
    QTest::newRow("period 17") << u"period"_s << u"2026-03-18 17:59"_s << u"下午"_s;
    QTest::newRow("period 18") << u"period"_s << u"2026-03-18 18:00"_s << u"晚上"_s;

    // Hours after noon are spoken on the twelve-hour clock, so 15 becomes 3 and 18 becomes 6, but
    // 12 stays 12 and midnight is 0. Thirty minutes become "half", and a full hour has no minutes.
    QTest::newRow("spokenTime 15:30") << u"spokenTime"_s << u"2026-03-18 15:30"_s << u"下午3点半"_s;
    QTest::newRow("spokenTime 9:05") << u"spokenTime"_s << u"2026-03-18 09:05"_s << u"上午9点5分"_s;
    QTest::newRow("spokenTime 12:00") << u"spokenTime"_s << u"2026-03-18 12:00"_s << u"中午12点"_s;
    QTest::newRow("spokenTime 12:30") << u"spokenTime"_s << u"2026-03-18 12:30"_s << u"中午12点半"_s;
    QTest::newRow("spokenTime 0:15") << u"spokenTime"_s << u"2026-03-18 00:15"_s << u"凌晨0点15分"_s;
    QTest::newRow("spokenTime 18:00") << u"spokenTime"_s << u"2026-03-18 18:00"_s << u"晚上6点"_s;
    QTest::newRow("spoken tomorrow") << u"spoken"_s << u"2026-03-19 15:30"_s << u"明天下午3点半"_s;
    QTest::newRow("spoken later") << u"spoken"_s << u"2026-03-25 09:00"_s << u"3月25日星期三上午9点"_s;

    QTest::newRow("dayName yesterday") << u"dayName"_s << u"2026-03-17 09:00"_s << u"昨天"_s;
    QTest::newRow("dayName other") << u"dayName"_s << u"2026-03-16 09:00"_s << u"3月16日 周一"_s;
    QTest::newRow("dayFull today") << u"dayFull"_s << u"2026-03-18 09:00"_s << u"3月18日 周三 · 今天"_s;
    QTest::newRow("dayFull day after") << u"dayFull"_s << u"2026-03-20 09:00"_s << u"3月20日 周五 · 后天"_s;
    // The day word is appended only where one exists: two days ahead still has one, three days
    // ahead has none.
    QTest::newRow("dayFull 3 ahead") << u"dayFull"_s << u"2026-03-21 09:00"_s << u"3月21日 周六"_s;
    QTest::newRow("month") << u"month"_s << u"2026-11-01 09:00"_s << u"11月"_s;
    QTest::newRow("dateTime this year") << u"dateTime"_s << u"2026-03-21 09:00"_s << u"3月21日 周六 09:00"_s;
    QTest::newRow("dateTime last year") << u"dateTime"_s << u"2025-03-21 09:00"_s << u"2025年3月21日 周五 09:00"_s;
}

void FmtTest::dateTexts()
{
    QFETCH(QString, operation);
    QFETCH(QString, date);
    QFETCH(QString, expected);
    const QDateTime d = at(date);
    const QHash<QString, std::function<QString()>> operations = {
        {u"hm"_s, [&] { return Fmt::hm(d); }},
        {u"mdw"_s, [&] { return Fmt::mdw(d); }},
        {u"mdwLong"_s, [&] { return Fmt::mdwLong(d); }},
        {u"weekday"_s, [&] { return Fmt::weekday(d); }},
        {u"noteGroup"_s, [&] { return Fmt::noteGroup(d); }},
        {u"due"_s, [&] { return Fmt::due(d, false); }},
        {u"dueTime"_s, [&] { return Fmt::due(d, true); }},
        {u"shortDay"_s, [&] { return Fmt::shortDay(d); }},
        {u"period"_s, [&] { return Fmt::period(d); }},
        {u"spokenTime"_s, [&] { return Fmt::spokenTime(d); }},
        {u"spoken"_s, [&] { return Fmt::spoken(d); }},
        {u"dayName"_s, [&] { return Fmt::dayName(d); }},
        {u"dayFull"_s, [&] { return Fmt::dayFull(d); }},
        {u"month"_s, [&] { return Fmt::month(d); }},
        {u"dateTime"_s, [&] { return Fmt::dateTime(d); }},
    };
    // Looking up a name that is not in the table would yield an empty function, and calling that
    // throws; this check fails the row first.
    QVERIFY(operations.contains(operation));
    QCOMPARE(operations[operation](), expected);
}

void FmtTest::relative_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("expected");

    QTest::newRow("59 s") << u"2026-03-18 09:59:01"_s << nowText << u"刚刚"_s;
    // A date later than now is treated like one less than a minute old.
    QTest::newRow("future") << u"2026-03-18 11:00"_s << nowText << u"刚刚"_s;
    QTest::newRow("60 s") << u"2026-03-18 09:59:00"_s << nowText << u"1分钟前"_s;
    // Minutes are rounded down: 119 seconds are 1 minute, not 2.
    QTest::newRow("119 s") << u"2026-03-18 09:58:01"_s << nowText << u"1分钟前"_s;
    QTest::newRow("2 h same day") << u"2026-03-18 08:00"_s << nowText << u"2小时前"_s;
    // Only three hours have passed, but midnight lies between, so the text names yesterday and the
    // time instead of counting hours.
    QTest::newRow("3 h over midnight") << u"2026-03-17 21:40"_s << u"2026-03-18 00:40"_s << u"昨天 21:40"_s;
    QTest::newRow("yesterday") << u"2026-03-17 08:15"_s << nowText << u"昨天 08:15"_s;
    QTest::newRow("this year") << u"2026-03-10 09:05"_s << nowText << u"3月10日 09:05"_s;
    QTest::newRow("last year") << u"2025-12-30 09:05"_s << nowText << u"2025年12月30日"_s;
}

void FmtTest::relative()
{
    QFETCH(QString, date);
    QFETCH(QString, now);
    QFETCH(QString, expected);
    QCOMPARE(Fmt::relative(at(date), at(now)), expected);
}

// The functions take different kinds of argument, so each row calls its function here and stores
// the finished text; numbers() only compares strings.
void FmtTest::numbers_data()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");

    // Rounding comes before the split into minutes and seconds: 59.9 becomes 60 and shows as
    // 01:00, never as 00:60.
    QTest::newRow("timecode 59.9") << Fmt::timecode(59.9) << u"01:00"_s;
    QTest::newRow("timecode 3725") << Fmt::timecode(3725) << u"1:02:05"_s;
    QTest::newRow("timecode -1") << Fmt::timecode(-1) << u"--:--"_s;
    QTest::newRow("timecode nan") << Fmt::timecode(std::nan("")) << u"--:--"_s;
    QTest::newRow("timecode inf") << Fmt::timecode(std::numeric_limits<double>::infinity()) << u"--:--"_s;
    QTest::newRow("clock 59.4") << Fmt::clock(59.4) << u"59秒"_s;
    QTest::newRow("clock 59.5") << Fmt::clock(59.5) << u"1分0秒"_s;
    // Once the hour is shown, minutes and seconds follow even when they are zero.
    QTest::newRow("clock 3600") << Fmt::clock(3600) << u"1小时0分0秒"_s;
    QTest::newRow("clock 3725") << Fmt::clock(3725) << u"1小时2分5秒"_s;
    QTest::newRow("clock nan") << Fmt::clock(std::nan("")) << u"--"_s;
    QTest::newRow("bytes 0") << Fmt::bytes(0) << u"0 字节"_s;
    QTest::newRow("bytes 999") << Fmt::bytes(999) << u"999 字节"_s;
    QTest::newRow("bytes 1000") << Fmt::bytes(1000) << u"1 KB"_s;
    QTest::newRow("bytes 1500") << Fmt::bytes(1500) << u"2 KB"_s;
    // Units step by 1000. 999999 bytes would round to 1000 KB, so the next unit is used and the
    // text is 1 MB.
    QTest::newRow("bytes 999999") << Fmt::bytes(999999) << u"1 MB"_s;
    QTest::newRow("bytes 2000000") << Fmt::bytes(2000000) << u"2 MB"_s;
    // Megabytes keep at most one decimal and gigabytes two, with trailing zeros dropped: 2000000
    // gives 2 MB and 1500000000 gives 1.5 GB.
    QTest::newRow("bytes 2345678") << Fmt::bytes(2345678) << u"2.3 MB"_s;
    QTest::newRow("bytes 1500000000") << Fmt::bytes(1500000000) << u"1.5 GB"_s;
    QTest::newRow("bytes 1234567890") << Fmt::bytes(1234567890) << u"1.23 GB"_s;
    QTest::newRow("duration 45") << Fmt::duration(45) << u"45 分钟"_s;
    QTest::newRow("duration 60") << Fmt::duration(60) << u"1 小时"_s;
    QTest::newRow("duration 90") << Fmt::duration(90) << u"1 小时 30 分钟"_s;
    QTest::newRow("duration 125") << Fmt::duration(125) << u"2 小时 5 分钟"_s;
    // No value means no reminder, whereas 0 means a reminder at the very time.
    QTest::newRow("alarm none") << Fmt::alarm(std::nullopt) << u"不提醒"_s;
    QTest::newRow("alarm 0") << Fmt::alarm(0) << u"准时提醒"_s;
    QTest::newRow("alarm 1440") << Fmt::alarm(1440) << u"提前 1 天提醒"_s;
    QTest::newRow("alarm 2880") << Fmt::alarm(2880) << u"提前 2 天提醒"_s;
    QTest::newRow("alarm 120") << Fmt::alarm(120) << u"提前 2 小时提醒"_s;
    // Minutes turn into hours or days only when they divide evenly: 120 is 2 hours, but 90 stays
    // 90 minutes.
    QTest::newRow("alarm 90") << Fmt::alarm(90) << u"提前 90 分钟提醒"_s;
    QTest::newRow("range same day") << Fmt::range(at(u"2026-03-18 09:00"_s), at(u"2026-03-18 10:00"_s))
                                    << u"09:00 – 10:00"_s;
    QTest::newRow("range next day") << Fmt::range(at(u"2026-03-18 23:30"_s), at(u"2026-03-19 00:30"_s))
                                    << u"23:30 – 00:30（次日）"_s;
}

void FmtTest::numbers()
{
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

// A recording's length is shown by clock() at rest and by timecode() while it
// plays: both must land on the same whole second.
void FmtTest::lengthsAgree_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("timecode");
    QTest::addColumn<QString>("clock");

    QTest::newRow("11.98") << 11.98 << u"00:12"_s << u"12秒"_s;
    // Halves round up: 0.49 falls to 0 seconds and 0.5 rises to 1.
    QTest::newRow("0.49") << 0.49 << u"00:00"_s << u"0秒"_s;
    QTest::newRow("0.5") << 0.5 << u"00:01"_s << u"1秒"_s;
    QTest::newRow("59.5") << 59.5 << u"01:00"_s << u"1分0秒"_s;
    QTest::newRow("125.4") << 125.4 << u"02:05"_s << u"2分5秒"_s;
    // The carry runs through both places: 3599.5 rounds to 3600, which is a full hour.
    QTest::newRow("3599.5") << 3599.5 << u"1:00:00"_s << u"1小时0分0秒"_s;
}

void FmtTest::lengthsAgree()
{
    QFETCH(double, seconds);
    QFETCH(QString, timecode);
    QFETCH(QString, clock);
    QCOMPARE(Fmt::timecode(seconds), timecode);
    QCOMPARE(Fmt::clock(seconds), clock);
}

void FmtTest::todoGroup_data()
{
    QTest::addColumn<QString>("due");
    QTest::addColumn<bool>("hasTime");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no date") << QString() << false << false << u"未定日期"_s;
    // The same 09:00 is an hour before the fixed clock. With a time set the item is already
    // overdue; without one only its day counts, and it belongs to today.
    QTest::newRow("09:00 today, timed") << u"2026-03-18 09:00"_s << true << false << u"已逾期"_s;
    QTest::newRow("09:00 today, untimed") << u"2026-03-18 09:00"_s << false << false << u"今天"_s;
    QTest::newRow("yesterday open") << u"2026-03-17 12:00"_s << false << false << u"已逾期"_s;
    // A finished item is not overdue, so one due yesterday is listed under today.
    QTest::newRow("yesterday done") << u"2026-03-17 12:00"_s << false << true << u"今天"_s;
    QTest::newRow("tomorrow") << u"2026-03-19 12:00"_s << true << false << u"明天"_s;
    // Seven days ahead is the last day of this group; the eighth falls into the one for later.
    QTest::newRow("in 7 days") << u"2026-03-25 12:00"_s << false << false << u"7 天内"_s;
    QTest::newRow("in 8 days") << u"2026-03-26 12:00"_s << false << false << u"以后"_s;
}

void FmtTest::todoGroup()
{
    QFETCH(QString, due);
    QFETCH(bool, hasTime);
    QFETCH(bool, done);
    QFETCH(QString, expected);
    // An empty text stands for no due date at all, which differs from an optional holding an
    // invalid date.
    const std::optional<QDateTime> date = due.isEmpty() ? std::nullopt : std::optional<QDateTime>(at(due));
    halvero::TodoItem item;
    item.due = date;
    item.dueHasTime = hasTime;
    item.done = done;
    QCOMPARE(Fmt::todoGroup(item), expected);
    // The group must also appear in the display order, so a group name changed in only one of the
    // two places fails here.
    QVERIFY(Fmt::todoGroupOrder().contains(expected));
}

QTEST_APPLESS_MAIN(FmtTest)
#include "FmtTest.moc"
