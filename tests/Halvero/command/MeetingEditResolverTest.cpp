/*
 * Checks how a spoken reference is matched to an existing meeting and how a requested change moves
 * its start and end. The steps mirror an edit: searchWindow gives the span to look in, pick
 * narrows the candidates to one, several or none, and apply computes the new times; closestHour
 * and titleScore are the smaller decisions checked on their own. Fixtures describe Shanghai
 * wall-clock times but are stored in UTC, and most cases share one fixed moment as now. The
 * resolver works in local time, so the process time zone is set before the tests and switched for
 * the daylight saving case.
 */
#include <QTest>

#include "command/MeetingEditResolver.h"
#include "TestPrinting.h"

#include <ctime>

using namespace halvero;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// tzset makes the C library read TZ again. The zone belongs to the whole process, so a test that
// changes it has to put it back.
void setZone(const char *zone)
{
    qputenv("TZ", zone);
    tzset();
}

// Wednesday 2025-01-15, 10:00 in Shanghai.
QDateTime at(int day, int h = 0, int mi = 0)
{
    // Shanghai is eight hours ahead of UTC, so the wall-clock time is entered as UTC and moved
    // back by that amount: at(15, 10) is 02:00 UTC on the 15th. The month is fixed to January.
    return QDateTime(QDate(2025, 1, day), QTime(h, mi), Qt::UTC).addSecs(-8 * 3600);
}
// Built during static initialisation, before initTestCase sets the zone. That is harmless because
// at uses a fixed offset and never asks for local time.
const QDateTime now = at(15, 10);

MeetingCandidate meeting(const QString &id, const QString &title, int day, int h, int mi = 0, int minutes = 60)
{
    return {id, title, at(day, h, mi), at(day, h, mi).addSecs(minutes * 60), false};
}

// Runs from midnight to the next midnight with the all-day flag set; rows use it to show that a
// clock time or period does not match such a meeting.
MeetingCandidate allDay(const QString &id, int day)
{
    return {id, u"全天"_s, at(day), at(day + 1), true};
}

// With no arguments this is a reference that says nothing at all, which pick treats as a case of
// its own.
MeetingRef ref(std::optional<QString> title = {}, std::optional<DaySpec> day = {}, std::optional<TimeSpec> time = {},
               std::optional<DayPeriod> period = {}, bool isLast = false)
{
    MeetingRef r;
    r.title = title;
    r.day = day;
    r.time = time;
    r.period = period;
    r.isLast = isLast;
    return r;
}

MeetingEditResolver resolver()
{
    return MeetingEditResolver(Calendar::chinaWeek());
}

} // namespace

class MeetingEditResolverTest : public QObject {
    Q_OBJECT
private slots:
    // QTest runs this once before the first test, so the resolver's local days match the Shanghai
    // times built by at.
    void initTestCase() { setZone("Asia/Shanghai"); }
    void cleanupTestCase() { setZone("Asia/Shanghai"); }

    void searchWindow();
    void pick_data();
    void pick();
    void apply_data();
    void apply();
    void applyAcrossDaylightSaving();
    void closestHour_data();
    void closestHour();
    void titleScore_data();
    void titleScore();
};

void MeetingEditResolverTest::searchWindow()
{
    // A named day gives exactly that local day, midnight to midnight. Without one, the window
    // starts at midnight today rather than at 10:00, so meetings already over today are still
    // inside, and it ends 30 days later.
    const auto [from, to] = resolver().searchWindow(ref({}, DaySpec::relative(1)), now);
    QCOMPARE(from, at(16));
    QCOMPARE(to, at(17));
    const auto [start, end] = resolver().searchWindow(ref(), now);
    QCOMPARE(start, at(15));
    QCOMPARE(end, QDateTime(QDate(2025, 2, 14), QTime(0, 0), Qt::UTC).addSecs(-8 * 3600));
}

void MeetingEditResolverTest::pick_data()
{
    QTest::addColumn<MeetingRef>("reference");
    QTest::addColumn<QList<MeetingCandidate>>("candidates");
    QTest::addColumn<std::optional<QString>>("lastID");
    QTest::addColumn<MeetingPick>("expected");

    // Relative to now, the 15th at 10:00, these cover the cases that matter: over yesterday, over
    // today, running from 9:30 to 10:30, still to come today, and tomorrow.
    const MeetingCandidate finishedYesterday = meeting(u"last"_s, u"周会"_s, 14, 9);
    const MeetingCandidate review = meeting(u"r"_s, u"产品评审会"_s, 16, 15);
    const MeetingCandidate running = meeting(u"run"_s, u"站会"_s, 15, 9, 30);
    const MeetingCandidate soon = meeting(u"soon"_s, u"周会"_s, 15, 11);
    const MeetingCandidate later = meeting(u"later"_s, u"复盘"_s, 15, 16);
    const MeetingCandidate early = meeting(u"early"_s, u"早会"_s, 15, 8);
    const MeetingCandidate dawn = meeting(u"dawn"_s, u"晨跑"_s, 15, 6);
    const std::optional<QString> noLast;

    // The last meeting is found by its ID, so it may be over and on another day, although finished
    // meetings are otherwise dropped when no day is named.
    QTest::newRow("isLast, over and on another day")
        << ref({}, {}, {}, {}, true) << QList{review, finishedYesterday} << std::optional(u"last"_s)
        << MeetingPick::one(finishedYesterday);
    QTest::newRow("empty ref takes the last")
        << ref() << QList{review, soon, finishedYesterday} << std::optional(u"last"_s)
        << MeetingPick::one(finishedYesterday);
    // The title outranks the last meeting: 周会 does not fit 评审, so the shortcut is given up and the
    // candidates are searched by title.
    QTest::newRow("last with a contrary title")
        << ref(u"评审"_s, {}, {}, {}, true) << QList{finishedYesterday, review} << std::optional(u"last"_s)
        << MeetingPick::one(review);
    QTest::newRow("a day in the ref skips the shortcut")
        << ref({}, DaySpec::relative(1)) << QList{finishedYesterday, review} << std::optional(u"last"_s)
        << MeetingPick::one(review);
    // The remembered ID is not among the candidates, so the general rule applies: drop what has
    // ended, keep what is running, and sort by start regardless of the input order.
    QTest::newRow("last missing: coming and running by start")
        << ref() << QList{later, finishedYesterday, review, early, soon, running} << std::optional(u"gone"_s)
        << MeetingPick::many({running, soon, later, review});
    QTest::newRow("nothing left") << ref() << QList{early, finishedYesterday} << noLast << MeetingPick::none();
    QTest::newRow("one left") << ref() << QList{early, review} << noLast << MeetingPick::one(review);
    // Naming the day brings its finished meetings back in. They follow the running and coming
    // ones, latest first, so 8:00 comes before 6:00, and the meeting on the 16th is left out.
    QTest::newRow("today: running, coming, then finished from the latest")
        << ref({}, DaySpec::relative(0)) << QList{dawn, later, early, soon, running, review} << noLast
        << MeetingPick::many({running, soon, later, early, dawn});

    const MeetingCandidate at1510 = meeting(u"a"_s, u"甲"_s, 16, 15, 10);
    const MeetingCandidate at0300 = meeting(u"b"_s, u"乙"_s, 16, 3);
    const MeetingCandidate at1516 = meeting(u"c"_s, u"丙"_s, 16, 15, 16);
    const MeetingCandidate at1445 = meeting(u"d"_s, u"丁"_s, 16, 14, 45);
    // An inferred hour may mean 3:00 or 15:00, so both are searched. A start may be off by up to
    // 15 minutes: 14:45 and 15:10 fit, 15:16 does not.
    QTest::newRow("bare 三点") << ref({}, DaySpec::relative(1), TimeSpec{15, 0, true})
                              << QList{at1516, allDay(u"x"_s, 16), at1510, at0300, at1445} << noLast
                              << MeetingPick::many({at0300, at1445, at1510});
    // Here the hour is not inferred, so the meeting at 3:00 is no longer a match.
    QTest::newRow("15:00 as said") << ref({}, DaySpec::relative(1), TimeSpec{15, 0, false})
                                   << QList{at1516, at1510, at0300} << noLast << MeetingPick::one(at1510);
    // The two parts contradict each other; the clock time decides and the period is ignored.
    QTest::newRow("time wins over period")
        << ref({}, DaySpec::relative(1), TimeSpec{3, 0, false}, DayPeriod::afternoon) << QList{at1510, at0300}
        << noLast << MeetingPick::one(at0300);

    const MeetingCandidate noon = meeting(u"n"_s, u"午"_s, 16, 12);
    const MeetingCandidate late = meeting(u"l"_s, u"晚"_s, 16, 18, 59);
    const MeetingCandidate seven = meeting(u"s"_s, u"夜"_s, 16, 19);
    const MeetingCandidate morning = meeting(u"m"_s, u"早"_s, 16, 11, 59);
    // The afternoon starts at 12:00 and ends before 19:00: 18:59 still counts, while 11:59 and
    // 19:00 do not.
    QTest::newRow("afternoon") << ref({}, DaySpec::relative(1), {}, DayPeriod::afternoon)
                               << QList{seven, late, allDay(u"x"_s, 16), morning, noon} << noLast
                               << MeetingPick::many({noon, late});

    const MeetingCandidate weekly = meeting(u"w1"_s, u"周会"_s, 16, 10);
    const MeetingCandidate weeklySpaced = meeting(u"w2"_s, u"周会 "_s, 15, 14);
    // After cleaning, both titles are the same, so they count as one meeting that repeats, and the
    // sooner one is returned without offering a choice.
    QTest::newRow("same title twice") << ref(u"周会"_s) << QList{weekly, weeklySpaced} << noLast
                                      << MeetingPick::one(weeklySpaced);
    // Title quality is weighed before time: an exact match scores 1.0 and the shared core 0.8, so
    // the later meeting wins.
    QTest::newRow("better title wins over sooner")
        << ref(u"评审会"_s) << QList{meeting(u"p"_s, u"产品方案评审"_s, 15, 11), meeting(u"q"_s, u"评审会"_s, 16, 9)}
        << noLast << MeetingPick::one(meeting(u"q"_s, u"评审会"_s, 16, 9));
    QTest::newRow("no title fits") << ref(u"周会"_s) << QList{later, review} << noLast << MeetingPick::none();

    // Starts run backwards from 16:00 for index 0 to 10:00 for index 6, so the expected order is
    // the reverse of the input.
    QList<MeetingCandidate> seven09;
    for (int i = 0; i < 7; ++i)
        seven09 << meeting(QString::number(i), u"评审"_s + QChar(u'A' + i), 16, 16 - i);
    // The titles differ but score alike, so the user has to choose. The list is sorted by start
    // and cut to five, which drops indexes 1 and 0.
    QTest::newRow("seven equally good") << ref(u"评审"_s) << seven09 << noLast
                                        << MeetingPick::many({seven09[6], seven09[5], seven09[4], seven09[3],
                                                              seven09[2]});
}

void MeetingEditResolverTest::pick()
{
    QFETCH(MeetingRef, reference);
    QFETCH(QList<MeetingCandidate>, candidates);
    QFETCH(std::optional<QString>, lastID);
    QFETCH(MeetingPick, expected);
    QCOMPARE(resolver().pick(reference, candidates, lastID, now), expected);
}

void MeetingEditResolverTest::apply_data()
{
    QTest::addColumn<MeetingChange>("change");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QDateTime>("newStart");
    QTest::addColumn<QDateTime>("newEnd");

    // Starts from an empty MeetingChange and lets the row set a few fields, so a row shows just
    // what was asked for.
    auto with = [](auto set) {
        MeetingChange change;
        set(change);
        return change;
    };
    // Matches what the time reader yields for a bare 3点: hour 15 with the inferred flag, which
    // lets apply choose between 3:00 and 15:00.
    const TimeSpec bareThree{15, 0, true};

    QTest::newRow("shift +30") << with([](MeetingChange &c) { c.shiftMinutes = 30; }) << at(15, 10) << at(15, 11)
                               << at(15, 10, 30) << at(15, 11, 30);
    QTest::newRow("tomorrow") << with([](MeetingChange &c) { c.day = DaySpec::relative(1); }) << at(15, 10)
                              << at(15, 11) << at(16, 10) << at(16, 11);
    QTest::newRow("bare three, 14:00 event") << with([&](MeetingChange &c) { c.time = bareThree; }) << at(15, 14)
                                             << at(15, 15) << at(15, 15) << at(15, 16);
    // 3:00 is five hours from the old start and 15:00 is seven, yet 15:00 is expected, so plain
    // distance does not decide. An event at 1:00 in the next row does move to 3:00.
    QTest::newRow("bare three, 8:00 event") << with([&](MeetingChange &c) { c.time = bareThree; }) << at(15, 8)
                                            << at(15, 9) << at(15, 15) << at(15, 16);
    QTest::newRow("bare three, 1:00 event") << with([&](MeetingChange &c) { c.time = bareThree; }) << at(15, 1)
                                            << at(15, 2) << at(15, 3) << at(15, 4);
    QTest::newRow("three as said") << with([](MeetingChange &c) { c.time = TimeSpec{3, 0, false}; }) << at(15, 14)
                                   << at(15, 15) << at(15, 3) << at(15, 4);
    // The parts apply in order: Friday the 17th, then 9:30, then ten minutes back to 9:20. The
    // length of 45 minutes is kept, which puts the end at 10:05.
    QTest::newRow("day, time and shift")
        << with([](MeetingChange &c) {
               c.day = DaySpec::weekday(5);
               c.time = TimeSpec{9, 30, false};
               c.shiftMinutes = -10;
           })
        << at(15, 14) << at(15, 14, 45) << at(17, 9, 20) << at(17, 10, 5);
    // An end time that falls before the start is taken to be on the next day, so the meeting never
    // gets a negative length.
    QTest::newRow("end before start") << with([](MeetingChange &c) { c.endTime = TimeSpec{9, 0, false}; })
                                      << at(15, 10) << at(15, 11) << at(15, 10) << at(16, 9);
    QTest::newRow("duration beats end time")
        << with([](MeetingChange &c) {
               c.durationMinutes = 45;
               c.endTime = TimeSpec{13, 0, false};
           })
        << at(15, 10) << at(15, 11) << at(15, 10) << at(15, 10, 45);
    // Zero does not count as a duration, so the end time, which would otherwise lose to it, is
    // used.
    QTest::newRow("zero duration ignored")
        << with([](MeetingChange &c) {
               c.durationMinutes = 0;
               c.endTime = TimeSpec{13, 0, false};
           })
        << at(15, 10) << at(15, 11) << at(15, 10) << at(15, 13);
    // 60 - 90 would be negative; the length stops at five minutes instead.
    QTest::newRow("delta -90 on an hour") << with([](MeetingChange &c) { c.durationDelta = -90; }) << at(15, 10)
                                          << at(15, 11) << at(15, 10) << at(15, 10, 5);
    QTest::newRow("delta +30") << with([](MeetingChange &c) { c.durationDelta = 30; }) << at(15, 10) << at(15, 11)
                               << at(15, 10) << at(15, 11, 30);
    QTest::newRow("title and place move nothing")
        << with([](MeetingChange &c) {
               c.title = u"新名字"_s;
               c.location = u"线上"_s;
               c.alarm = AlarmSpec::none();
           })
        << at(15, 10) << at(15, 11) << at(15, 10) << at(15, 11);
}

void MeetingEditResolverTest::apply()
{
    QFETCH(MeetingChange, change);
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QDateTime, newStart);
    QFETCH(QDateTime, newEnd);
    const auto [s, e] = resolver().apply(change, start, end, now);
    QCOMPARE(s, newStart);
    QCOMPARE(e, newEnd);
}

void MeetingEditResolverTest::applyAcrossDaylightSaving()
{
    setZone("Europe/Berlin");
    // Created after the zone change, so the test holds whether the zone is read on construction or
    // on each call.
    const MeetingEditResolver berlin = resolver();
    const auto utc = [](int d, int h, int mi = 0) { return QDateTime(QDate(2025, 3, d), QTime(h, mi), Qt::UTC); };
    // Germany moves its clocks from 02:00 to 03:00 on the following night, at 01:00 UTC on the
    // 30th. That makes Sunday the short day.
    const QDateTime saturday = utc(29, 8); // 09:00 CET

    MeetingChange tomorrow;
    tomorrow.day = DaySpec::relative(1);
    // The wall-clock time stays: 09:00 CEST is an hour earlier in UTC.
    auto [start, end] = berlin.apply(tomorrow, saturday, saturday.addSecs(3600), saturday);
    QCOMPARE(start, utc(30, 7));
    QCOMPARE(end, utc(30, 8));

    MeetingChange intoTheGap;
    // 02:30 does not exist on that Sunday. The start moves to the end of the gap, not to 03:30,
    // and the length of one hour is kept.
    intoTheGap.time = TimeSpec{2, 30, false};
    std::tie(start, end) = berlin.apply(intoTheGap, utc(30, 7), utc(30, 8), saturday);
    QCOMPARE(start, utc(30, 1)); // 03:00 CEST, the first time that exists
    QCOMPARE(end, utc(30, 2));

    // Keeping 02:30 on the short day gives the next time that exists, 03:00 CEST.
    QCOMPARE(berlin.keepTime(utc(29, 1, 30), utc(29, 23)), utc(30, 1));
    // Later tests run in the same process and would otherwise inherit Berlin time.
    setZone("Asia/Shanghai");
}

void MeetingEditResolverTest::closestHour_data()
{
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("reference");
    QTest::addColumn<int>("expected");
    QTest::newRow("3 near 14") << 3 << 14 << 15;
    QTest::newRow("10 near 9") << 10 << 9 << 10;
    QTest::newRow("8 near 20") << 8 << 20 << 20;
    // 7 is just three hours from 10 and 19 is nine away, but the evening is chosen. A version that
    // compared distances alone would fail here.
    QTest::newRow("7 near 10") << 7 << 10 << 19;
    QTest::newRow("12 near 9") << 12 << 9 << 12;
    QTest::newRow("3 near 5") << 3 << 5 << 3;
    // An hour past 12 is already unambiguous and is returned as it is.
    QTest::newRow("15 near 14") << 15 << 14 << 15;
    // 22 lies nearer to 20 than 10 does, so the tie is not one of plain distance; on equal
    // standing the earlier hour is kept.
    QTest::newRow("tie keeps morning") << 10 << 20 << 10;
}

void MeetingEditResolverTest::closestHour()
{
    QFETCH(int, hour);
    QFETCH(int, reference);
    QFETCH(int, expected);
    QCOMPARE(resolver().closestHour(hour, reference), expected);
}

void MeetingEditResolverTest::titleScore_data()
{
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<QString>("title");
    QTest::addColumn<double>("expected");
    QTest::newRow("equal") << u"周会"_s << u"周会"_s << 1.0;
    // Case, full-width letters, spaces and punctuation are levelled out before comparing, so both
    // sides become the same text.
    QTest::newRow("case, width, punctuation") << u"ＱＢＲ 复盘"_s << u"qbr·复盘！"_s << 1.0;
    QTest::newRow("title contains") << u"评审"_s << u"产品评审会"_s << 0.9;
    QTest::newRow("spoken contains") << u"产品评审会议"_s << u"产品评审"_s << 0.9;
    // Neither text contains the other, but without the general word 会 the spoken title is 评审,
    // which the candidate does contain.
    QTest::newRow("core") << u"评审会"_s << u"产品方案评审"_s << 0.8;
    // The core is the single character 审, too short to count as a core match, so the score falls
    // to the one for equal characters in another order.
    QTest::newRow("one-character core") << u"审会"_s << u"会审"_s << 0.6;
    QTest::newRow("same characters") << u"预算讨论"_s << u"讨论预算"_s << 0.6;
    // Three of four characters are shared, giving 0.45. Half of them in the next row is not enough
    // and gives 0 rather than a smaller score.
    QTest::newRow("three of four") << u"预算讨论"_s << u"讨论预计"_s << 0.45;
    QTest::newRow("half") << u"预算评审"_s << u"预算会"_s << 0.0;
    QTest::newRow("unrelated") << u"周会"_s << u"月度复盘"_s << 0.0;
    // Nothing is left of the spoken text. Without this case an empty string would count as
    // contained in any title and score 0.9.
    QTest::newRow("empty after cleaning") << u"，。"_s << u"周会"_s << 0.0;
}

void MeetingEditResolverTest::titleScore()
{
    QFETCH(QString, spoken);
    QFETCH(QString, title);
    QFETCH(double, expected);
    // QCOMPARE allows doubles a tiny relative difference, so 0.45 need not match to the last bit,
    // but an expected 0.0 requires an exact zero.
    QCOMPARE(MeetingEditResolver::titleScore(spoken, title), expected);
}

QTEST_APPLESS_MAIN(MeetingEditResolverTest)
#include "MeetingEditResolverTest.moc"
