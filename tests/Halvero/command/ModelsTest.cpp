/*
 * Checks the rules by which command values are combined, judged empty and compared, using
 * hand-built drafts, references, changes and intents. Two ways of combining run through the tests:
 * merging lets the other side win wherever it has a value, while fillingGaps takes from it just
 * what the receiver lacks. Where several cases share one check, a data function supplies rows of
 * inputs and expected results. No state passes between the tests, so each can be read and run by
 * itself.
 */
#include <QTest>

#include "command/CommandIntent.h"
#include "TestPrinting.h"

using namespace halvero;
using namespace Qt::StringLiterals;

// Qt Test pairs a slot with the one of the same name ending in _data: the latter runs first, and
// the former then runs once per row. Renaming one without the other breaks the pair.
class ModelsTest : public QObject {
    Q_OBJECT
private slots:
    void draftFillingGapsKeepsTitleAndNotes();
    void emptyStringsArePresentValues();
    void alarmCombining_data();
    void alarmCombining();
    void draftEmptiness_data();
    void draftEmptiness();
    void refFillingGapsAndEmptiness();
    void changeEmptinessAndTouchesTime_data();
    void changeEmptinessAndTouchesTime();
    void changeMergingAndFilling();
    void equalityComparesEveryPayload();
    void dayPeriodRawValues();
};

void ModelsTest::draftFillingGapsKeepsTitleAndNotes()
{
    MeetingDraft receiver;
    receiver.time = TimeSpec{15, 0, false};
    MeetingDraft other;
    other.title = u"周会"_s;
    other.notes = u"带电脑"_s;
    other.day = DaySpec::relative(1);
    other.time = TimeSpec{9, 0, false};
    other.endTime = TimeSpec{10, 0, false};
    other.location = u"A座"_s;

    const MeetingDraft filled = receiver.fillingGaps(other);
    // Title and notes stay absent although the other draft has both. They are the exceptions to
    // gap filling here; day, end time and location below are taken over.
    QVERIFY(!filled.title);
    QVERIFY(!filled.notes);
    QCOMPARE(filled.time, (TimeSpec{15, 0, false}));      // kept
    QCOMPARE(filled.endTime, (TimeSpec{10, 0, false}));   // each field decided by itself
    QCOMPARE(filled.day, DaySpec::relative(1));
    QCOMPARE(filled.location, u"A座"_s);

    // The same pair under merging: title and notes do come across, and the receiver's 15:00 gives
    // way to 9:00.
    const MeetingDraft merged = receiver.merging(other);
    QCOMPARE(merged.title, u"周会"_s);
    QCOMPARE(merged.notes, u"带电脑"_s);
    QCOMPARE(merged.time, (TimeSpec{9, 0, false}));       // other wins
}

// An optional that holds an empty string is present, so it blocks filling and wins a merge.
// Treating blank text as absent would bring 线上 back in both halves.
void ModelsTest::emptyStringsArePresentValues()
{
    MeetingDraft receiver;
    receiver.location = QString();
    MeetingDraft other;
    other.location = u"线上"_s;
    QCOMPARE(receiver.fillingGaps(other).location, QString());

    MeetingDraft withName;
    withName.location = u"线上"_s;
    MeetingDraft blank;
    blank.location = u""_s;
    // QString compares null and empty strings as equal, so the value check alone says nothing
    // about presence. This check must also come first because the next line dereferences the
    // optional.
    QVERIFY(withName.merging(blank).location.has_value());
    QCOMPARE(*withName.merging(blank).location, QString());
}

// Each row states both results for one pair: merged is the other alarm unless that is unspecified,
// and filled is the receiver unless that is unspecified.
void ModelsTest::alarmCombining_data()
{
    QTest::addColumn<AlarmSpec>("receiver");
    QTest::addColumn<AlarmSpec>("other");
    QTest::addColumn<AlarmSpec>("merged");
    QTest::addColumn<AlarmSpec>("filled");
    const auto m15 = AlarmSpec::minutesBefore(15);
    const auto m0 = AlarmSpec::minutesBefore(0);
    const auto none = AlarmSpec::none();
    const auto unspecified = AlarmSpec::unspecified();
    // An explicit none is a value of its own: it replaces 15 minutes on merge, yet does not
    // displace them when filling.
    QTest::newRow("none overrides on merge") << m15 << none << none << m15;
    QTest::newRow("unspecified keeps on merge") << m15 << unspecified << m15 << m15;
    // Zero minutes must not be mistaken for a missing alarm. Merging 0 with 15 gives 15, but
    // filling keeps 0.
    QTest::newRow("zero is present") << m0 << m15 << m15 << m0;
    QTest::newRow("unspecified takes other") << unspecified << none << none << none;
    QTest::newRow("both unspecified") << unspecified << unspecified << unspecified << unspecified;
}

// Runs every row through drafts and then through changes, so the two types have to combine alarms
// by the same rule.
void ModelsTest::alarmCombining()
{
    QFETCH(AlarmSpec, receiver);
    QFETCH(AlarmSpec, other);
    QFETCH(AlarmSpec, merged);
    QFETCH(AlarmSpec, filled);
    MeetingDraft a;
    a.alarm = receiver;
    MeetingDraft b;
    b.alarm = other;
    QCOMPARE(a.merging(b).alarm, merged);
    QCOMPARE(a.fillingGaps(b).alarm, filled);

    MeetingChange c;
    c.alarm = receiver;
    MeetingChange d;
    d.alarm = other;
    QCOMPARE(c.merging(d).alarm, merged);
    QCOMPARE(c.fillingGaps(d).alarm, filled);
}

void ModelsTest::draftEmptiness_data()
{
    QTest::addColumn<MeetingDraft>("draft");
    QTest::addColumn<bool>("empty");
    // Builds a default draft, lets the row's lambda set one field and returns it, so each row
    // shows the effect of that field alone.
    auto with = [](auto set) {
        MeetingDraft d;
        set(d);
        return d;
    };
    QTest::newRow("nothing") << MeetingDraft{} << true;
    // An end time or notes alone leave a draft empty, whereas the calendar hint or duration in
    // later rows does not. A new draft field needs a decision on which side it falls.
    QTest::newRow("only end time") << with([](auto &d) { d.endTime = TimeSpec{10, 0, false}; }) << true;
    QTest::newRow("only notes") << with([](auto &d) { d.notes = u"x"_s; }) << true;
    QTest::newRow("only calendar hint") << with([](auto &d) { d.calendarHint = u"工作"_s; }) << false;
    // Asking for no alarm is content, unlike the unspecified alarm of a default draft.
    QTest::newRow("only alarm none") << with([](auto &d) { d.alarm = AlarmSpec::none(); }) << false;
    QTest::newRow("empty title is present") << with([](auto &d) { d.title = QString(); }) << false;
    QTest::newRow("only duration") << with([](auto &d) { d.durationMinutes = 30; }) << false;
}

void ModelsTest::draftEmptiness()
{
    QFETCH(MeetingDraft, draft);
    QFETCH(bool, empty);
    QCOMPARE(draft.isEmpty(), empty);
}

void ModelsTest::refFillingGapsAndEmptiness()
{
    MeetingRef lastOnly;
    // The flag alone does not make a reference non-empty, though it does count when references are
    // compared for equality.
    lastOnly.isLast = true;
    QVERIFY(lastOnly.isEmpty());

    MeetingRef a;
    a.title = u"周会"_s;
    MeetingRef b;
    b.title = u"例会"_s;
    b.period = DayPeriod::afternoon;
    b.isLast = true;
    const MeetingRef filled = a.fillingGaps(b);
    QCOMPARE(filled.title, u"周会"_s);
    QCOMPARE(filled.period, DayPeriod::afternoon);
    // The flag is carried over from b, since false in the receiver does not block it; the last
    // check shows that it stays false when neither side sets it.
    QVERIFY(filled.isLast);
    QVERIFY(!filled.isEmpty());
    QVERIFY(!MeetingRef{}.fillingGaps(MeetingRef{}).isLast);
}

// Emptiness and touchesTime are separate questions: a new title, location or alarm makes a change
// non-empty without touching the time, while a shift, end time, duration delta or day does both.
void ModelsTest::changeEmptinessAndTouchesTime_data()
{
    QTest::addColumn<MeetingChange>("change");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("touchesTime");
    auto with = [](auto set) {
        MeetingChange c;
        set(c);
        return c;
    };
    QTest::newRow("nothing") << MeetingChange{} << true << false;
    QTest::newRow("alarm none") << with([](auto &c) { c.alarm = AlarmSpec::none(); }) << false << false;
    QTest::newRow("shift") << with([](auto &c) { c.shiftMinutes = -30; }) << false << true;
    QTest::newRow("title") << with([](auto &c) { c.title = u"新标题"_s; }) << false << false;
    QTest::newRow("location") << with([](auto &c) { c.location = u"线上"_s; }) << false << false;
    QTest::newRow("end time") << with([](auto &c) { c.endTime = TimeSpec{17, 0, false}; }) << false << true;
    QTest::newRow("duration delta") << with([](auto &c) { c.durationDelta = 15; }) << false << true;
    QTest::newRow("day") << with([](auto &c) { c.day = DaySpec::weekday(5, 1); }) << false << true;
}

void ModelsTest::changeEmptinessAndTouchesTime()
{
    QFETCH(MeetingChange, change);
    QFETCH(bool, empty);
    QFETCH(bool, touchesTime);
    QCOMPARE(change.isEmpty(), empty);
    QCOMPARE(change.touchesTime(), touchesTime);
}

void ModelsTest::changeMergingAndFilling()
{
    MeetingChange a;
    a.shiftMinutes = 30;
    a.location = u"A"_s;
    MeetingChange b;
    b.shiftMinutes = -15;
    b.durationDelta = 10;
    b.title = u"T"_s;
    const MeetingChange merged = a.merging(b);
    // Shifts replace one another and are not added up: 30 merged with -15 gives -15, not 15.
    QCOMPARE(merged.shiftMinutes, -15);
    QCOMPARE(merged.durationDelta, 10);
    QCOMPARE(merged.location, u"A"_s);
    const MeetingChange filled = a.fillingGaps(b);
    QCOMPARE(filled.shiftMinutes, 30);
    QCOMPARE(filled.durationDelta, 10);
    // A change does take over a missing title when filling, unlike a draft, which leaves it
    // absent.
    QCOMPARE(filled.title, u"T"_s);
}

void ModelsTest::equalityComparesEveryPayload()
{
    MeetingDraft a;
    a.time = TimeSpec{15, 0, true};
    MeetingDraft b;
    b.time = TimeSpec{15, 0, false};
    // The two times differ in their third member alone, both being 15:00, and that must still make
    // the intents unequal.
    QVERIFY(CommandIntent::createMeeting(a) != CommandIntent::createMeeting(b));
    QVERIFY(CommandIntent::createMeeting(a) == CommandIntent::createMeeting(a));
    // A missing week offset is not the same as an offset of zero, just as a missing year on the
    // next line differs from a given one.
    QVERIFY(DaySpec::weekday(3) != DaySpec::weekday(3, 0));
    QVERIFY(DaySpec::absolute(std::nullopt, 5, 1) != DaySpec::absolute(2026, 5, 1));
    // Both sides carry the number 0 but are different kinds of day, so the kind has to take part
    // in the comparison.
    QVERIFY(DaySpec::relative(0) != DaySpec::absolute(std::nullopt, std::nullopt, 0));
    QVERIFY(QueryRange::thisWeek() != QueryRange::nextWeek());
    QVERIFY(QueryRange::day(DaySpec::relative(1)) == QueryRange::day(DaySpec::relative(1)));
    // Cancelling with an empty reference is still a cancel command and must not collapse into
    // unknown.
    QVERIFY(CommandIntent::cancelMeeting(MeetingRef{}) != CommandIntent::unknown());
    MeetingRef ref;
    ref.isLast = true;
    QVERIFY(CommandIntent::cancelMeeting(ref) != CommandIntent::cancelMeeting(MeetingRef{}));
}

// Every listed period must survive the trip to its raw value and back. Reading is case-sensitive,
// so the capitalised Noon gives no period.
void ModelsTest::dayPeriodRawValues()
{
    for (DayPeriod p : {DayPeriod::earlyMorning, DayPeriod::morning, DayPeriod::noon, DayPeriod::afternoon,
                        DayPeriod::evening})
        QCOMPARE(dayPeriodFromRawValue(rawValue(p)), p);
    QCOMPARE(dayPeriodFromRawValue(u"Noon"_s), std::nullopt);
    QVERIFY(isPM(DayPeriod::afternoon) && isPM(DayPeriod::evening));
    // Noon does not count as PM here, although afternoon and evening do.
    QVERIFY(!isPM(DayPeriod::noon) && !isPM(DayPeriod::earlyMorning));
}

// Runs the tests without creating an application object, so nothing above may depend on one.
QTEST_APPLESS_MAIN(ModelsTest)
#include "ModelsTest.moc"
