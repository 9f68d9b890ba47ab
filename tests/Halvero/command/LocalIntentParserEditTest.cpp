/*
 * Checks how LocalIntentParser reads edits and cancellations of existing meetings, first through
 * its separate steps and then through parse, which chooses between edit, question, new meeting and
 * unknown. An edit splits into a reference, saying which meeting, and a change, saying what
 * becomes of it, and the rows build both with the Ref and Change chains. An unset optional as
 * expected value means that the step declines the sentence, and the parse rows show what such a
 * sentence turns into instead. Apart from the last test, which builds one long text, the slots
 * come in pairs of data table and check.
 */
#include <QTest>

#include "IntentBuilders.h"
#include "command/LocalIntentParser.h"
#include "TestPrinting.h"

using namespace halvero;
using namespace Qt::StringLiterals;

using OptIntent = std::optional<CommandIntent>;
using OptString = std::optional<QString>;
// Makes the optional types known to Qt's meta-type system, through which the test tables store and
// check their columns. The macro specialises a Qt template, so it has to stay at global scope,
// outside the unnamed namespace below.
Q_DECLARE_METATYPE(OptIntent)
Q_DECLARE_METATYPE(OptString)

namespace {

// Returns the optional rather than the bare intent so that a row can stream it straight into an
// OptIntent column. The parse table has a CommandIntent column and dereferences the result, which
// is set here in any case.
OptIntent modify(const MeetingRef &ref, const MeetingChange &change)
{
    return CommandIntent::modifyMeeting(ref, change);
}

OptIntent cancel(const MeetingRef &ref)
{
    return CommandIntent::cancelMeeting(ref);
}

// Passing {} leaves a field unset, so a row can give a title without a day or time. Other fields,
// such as the alarm, have to be set on the draft by hand.
MeetingDraft draftAt(std::optional<DaySpec> day, std::optional<TimeSpec> time, std::optional<QString> title = {})
{
    MeetingDraft d;
    d.day = day;
    d.time = time;
    d.title = title;
    return d;
}

} // namespace

// Edits and cancellations of existing meetings, and the parser's entry.
class LocalIntentParserEditTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds a table by its name, the test's name plus _data. Rename both slots together,
    // or the test runs without a table and its QFETCH fails.
    void parseCancelEdit_data();
    void parseCancelEdit();
    void parseModify_data();
    void parseModify();
    void parseRef_data();
    void parseRef();
    void parseChange_data();
    void parseChange();
    void minutes_data();
    void minutes();
    void referencesExisting_data();
    void referencesExisting();
    void cleanNewTitle_data();
    void cleanNewTitle();
    void parse_data();
    void parse();
    // Has no _data partner, so it runs once.
    void longPasteIsNoEdit();
};

void LocalIntentParserEditTest::parseCancelEdit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptIntent>("expected");
    // A bare 取消 names no meeting and is declined here; isCancel accepts the same word as an answer
    // in the dialogue. 撤销 alone does count, as undoing the last created meeting.
    QTest::newRow("取消 alone") << u"取消"_s << OptIntent();
    QTest::newRow("撤销 alone") << u"撤销"_s << cancel(Ref().last());
    QTest::newRow("取消刚才那个会") << u"取消刚才那个会"_s << cancel(Ref().last());
    // The verb may stand first, last, or after 把 and the meeting. What remains once verb, lead
    // words and particles are gone is read as the reference.
    QTest::newRow("verb last") << u"明天下午的会取消"_s
                               << cancel(Ref().day(DaySpec::relative(1)).period(DayPeriod::afternoon));
    QTest::newRow("把 … 删掉") << u"把周五的周会删掉"_s << cancel(Ref().day(DaySpec::weekday(5)).title(u"周会"_s));
    QTest::newRow("lead, verb, particles") << u"那就把下午的会推掉吧"_s << cancel(Ref().period(DayPeriod::afternoon));
    // 上午 is used up in reading 十点 as 10:00, so the reference carries the time and no period.
    // Without a clock time, as in the row before, the period is kept.
    QTest::newRow("time fixes the period") << u"帮我把明天上午十点的面试取消掉"_s
                                           << cancel(Ref().day(DaySpec::relative(1)).time(at(10)).title(u"面试"_s));
    QTest::newRow("不开了") << u"后天的培训不开了"_s << cancel(Ref().day(DaySpec::relative(2)).title(u"培训"_s));
    QTest::newRow("title only") << u"删除产品评审会"_s << cancel(Ref().title(u"产品评审会"_s));
    // Switching off a reminder must not delete the meeting. These two sentences are declined here
    // and expected from parseModify as a change to AlarmSpec::none().
    QTest::newRow("关掉提醒") << u"关掉提醒"_s << OptIntent();
    QTest::newRow("提醒关了") << u"提醒关了"_s << OptIntent();
    QTest::newRow("no verb") << u"明天开会"_s << OptIntent();
}

void LocalIntentParserEditTest::parseCancelEdit()
{
    QFETCH(QString, text);
    QFETCH(OptIntent, expected);
    QCOMPARE(LocalIntentParser::parseCancelEdit(text), expected);
}

void LocalIntentParserEditTest::parseModify_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptIntent>("expected");

    // Worked readings
    QTest::newRow("1 later") << u"把明天的会推迟半小时"_s << modify(Ref().day(DaySpec::relative(1)), Change().shift(30));
    // 1个半小时 is 60 + 30 = 90 minutes, and the sign carries the direction: 提前 gives shift(-90), 推迟 a
    // positive shift.
    QTest::newRow("2 earlier") << u"周五的周会提前1个半小时"_s
                               << modify(Ref().day(DaySpec::weekday(5)).title(u"周会"_s), Change().shift(-90));
    // delta changes the length where shift moves the meeting. The sentence names no particular
    // meeting, since 会议 is a generic word, so the reference stays empty.
    QTest::newRow("3 shorter") << u"会议缩短20分钟"_s << modify(Ref(), Change().delta(-20));
    // 的标题 says which field changes and must not end up in the reference's title, and the closing 吧
    // must not end up in the new one.
    QTest::newRow("4 rename") << u"把周会的标题改成产品周会吧"_s
                              << modify(Ref().title(u"周会"_s), Change().title(u"产品周会"_s));
    QTest::newRow("5 place") << u"地点改成3楼会议室。"_s << modify(Ref(), Change().location(u"3楼会议室"_s));
    QTest::newRow("6 reminder off") << u"把提醒关掉"_s << modify(Ref(), Change().alarm(AlarmSpec::none()));
    // The sentence holds two days. The one before 改到 finds the meeting, the one after it is the
    // target, so swapping the sides would look for the wrong meeting.
    QTest::newRow("7 move") << u"明天的会改到后天下午3点"_s
                            << modify(Ref().day(DaySpec::relative(1)), Change().day(DaySpec::relative(2)).time(at(15)));
    // What follows 改成 is no day, time or place, so it is taken as the new title.
    QTest::newRow("7 rename by verb") << u"改成周例会"_s << modify(Ref(), Change().title(u"周例会"_s));
    // A placing verb makes an edit only when a meeting is named before it. 把评审会定在周五下午两点, further
    // down, has one and is accepted.
    QTest::newRow("7.1 放到 a new meeting") << u"放到明天"_s << OptIntent();

    // Edge cases
    QTest::newRow("关掉提醒") << u"关掉提醒"_s << modify(Ref(), Change().alarm(AlarmSpec::none()));
    QTest::newRow("提醒关了") << u"提醒关了"_s << modify(Ref(), Change().alarm(AlarmSpec::none()));
    QTest::newRow("reminder to 10 minutes") << u"提醒改成提前十分钟"_s
                                            << modify(Ref(), Change().alarm(AlarmSpec::minutesBefore(10)));
    // Differs from the row above by lacking 改成: with nothing to say that a reminder is being
    // changed, parse reads it as a new meeting with only an alarm.
    QTest::newRow("提前10分钟提醒我 is no edit") << u"提前10分钟提醒我"_s << OptIntent();
    QTest::newRow("晚半小时") << u"明天的会晚半小时"_s << modify(Ref().day(DaySpec::relative(1)), Change().shift(30));
    // With nothing in front, the shift applies to an empty reference. In the next row 项目 stands in
    // front but does not point to an existing meeting, so the edit is declined.
    QTest::newRow("早 with nothing named") << u"早1个半小时"_s << modify(Ref(), Change().shift(-90));
    QTest::newRow("earlier declines for a new thing") << u"项目提前1小时"_s << OptIntent();
    QTest::newRow("延长") << u"周会延长1小时"_s << modify(Ref().title(u"周会"_s), Change().delta(60));
    QTest::newRow("少开") << u"少开半小时"_s << modify(Ref(), Change().delta(-30));
    // Days are counted in minutes like the other units: 一天 is 24 × 60 = 1440.
    QTest::newRow("later by days") << u"把周三的分享延后一天"_s
                                   << modify(Ref().day(DaySpec::weekday(3)).title(u"分享"_s), Change().shift(1440));
    // 改到 alone would make this an edit, but 新建 in the part before it shows that the meeting does
    // not exist yet.
    QTest::newRow("create verb in reference") << u"帮我新建一个会，时间改到明天"_s << OptIntent();
    // Nothing is left between the marks, yet the edit is kept with an empty change. The meeting
    // was named, and declining would let the sentence be read as something else.
    QTest::newRow("rename that cleans to nothing") << u"把周会改名为《》"_s << modify(Ref().title(u"周会"_s), Change());
    QTest::newRow("rename verb") << u"把项目周会重命名为产品周会"_s
                                 << modify(Ref().title(u"项目周会"_s), Change().title(u"产品周会"_s));
    QTest::newRow("last-created reference") << u"把刚才那个会改到下午四点"_s
                                            << modify(Ref().last(), Change().time(at(16)));
    QTest::newRow("placing verb with a reference") << u"把评审会定在周五下午两点"_s
                                                   << modify(Ref().title(u"评审会"_s),
                                                             Change().day(DaySpec::weekday(5)).time(at(14)));
    // 嗯 is filler that points to no meeting, so 改到 has nothing to move.
    QTest::newRow("reference names nothing") << u"嗯改到明天"_s << OptIntent();
    // It is clear that the time should change but not to what, so the result holds the reference
    // and an empty MeetingChange.
    QTest::newRow("8 change without target") << u"明天下午的会时间要改一下"_s
                                             << modify(Ref().day(DaySpec::relative(1)).period(DayPeriod::afternoon),
                                                       MeetingChange());
    // The hours times 60 come to about 6 × 10^12 minutes, far beyond a 32-bit int. The edit must
    // be declined, not carried out with a wrapped number.
    QTest::newRow("amount too large declines") << u"推迟99999999999小时"_s << OptIntent();
    QTest::newRow("no edit") << u"明天下午三点开会"_s << OptIntent();
}

void LocalIntentParserEditTest::parseModify()
{
    QFETCH(QString, text);
    QFETCH(OptIntent, expected);
    QCOMPARE(LocalIntentParser::parseModify(text), expected);
}

void LocalIntentParserEditTest::parseRef_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<MeetingRef>("expected");
    // 今晚 sets two things, day 0 and the evening. The evening is only a default: 凌晨 in the next row
    // replaces it, and a clock time in the third uses it up, turning 8点 into 20:00.
    QTest::newRow("tonight implies evening") << u"今晚的会"_s << MeetingRef(Ref().day(DaySpec::relative(0)).period(DayPeriod::evening));
    QTest::newRow("spoken period replaces implied") << u"今晚凌晨的会"_s
                                                    << MeetingRef(Ref().day(DaySpec::relative(0)).period(DayPeriod::earlyMorning));
    QTest::newRow("time leaves no period") << u"今晚8点的会"_s << MeetingRef(Ref().day(DaySpec::relative(0)).time(at(20)));
    // In an edit the reference is the text before the amount, so it can end in a field and a
    // direction. Both are cut off to leave the bare title.
    QTest::newRow("field and direction words") << u"请把周会的时间往后"_s << MeetingRef(Ref().title(u"周会"_s));
    // 开始时间 has to go as a whole. Cutting only 时间 would leave 开始 in the title, which would then
    // match no meeting called 评审.
    QTest::newRow("longest field words") << u"明天评审的开始时间往后"_s
                                         << MeetingRef(Ref().day(DaySpec::relative(1)).title(u"评审"_s));
    // $ stands before a final line end too.
    QTest::newRow("field words before a line end") << u"周会的开始时间往后\u2028"_s
                                                   << MeetingRef(Ref().title(u"周会\u2028"_s));
    // A generic word names no meeting, so the reference stays empty. 它 in the next row is
    // different: it points back to the last created meeting.
    QTest::newRow("generic word") << u"的会议"_s << MeetingRef();
    QTest::newRow("one character") << u"把它"_s << MeetingRef(Ref().last());
    // parseRef can be called directly with raw text, so it has to drop spaces and turn the
    // full-width ３ into 3 itself.
    QTest::newRow("raw text normalised") << u"明天 下午 ３点 的 评审"_s
                                         << MeetingRef(Ref().day(DaySpec::relative(1)).time(at(15)).title(u"评审"_s));
}

void LocalIntentParserEditTest::parseRef()
{
    QFETCH(QString, text);
    QFETCH(MeetingRef, expected);
    QCOMPARE(LocalIntentParser::parseRef(text), expected);
}

void LocalIntentParserEditTest::parseChange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<MeetingChange>("expected");
    // The text here is an answer saying what to change, with no verb needed: a bare day, time or
    // place is enough.
    QTest::newRow("day and time") << u"明天下午三点"_s
                                  << MeetingChange(Change().day(DaySpec::relative(1)).time(at(15)));
    QTest::newRow("线上 alone") << u"线上"_s << MeetingChange(Change().location(u"线上"_s));
    QTest::newRow("腾讯会议 alone") << u"腾讯会议"_s << MeetingChange(Change().location(u"腾讯会议"_s));
    // The place needs enough text in front of the place word: 3楼 before 会议室 will do, while 楼 alone
    // and 3楼 in the next rows are too short.
    QTest::newRow("bare room") << u"3楼会议室。"_s << MeetingChange(Change().location(u"3楼会议室"_s));
    QTest::newRow("one-character place word") << u"楼"_s << MeetingChange();
    QTest::newRow("one character before it") << u"3楼"_s << MeetingChange();
    QTest::newRow("好的") << u"好的"_s << MeetingChange();
    // As a draft, 半小时 would be a length of 30 minutes. The edit reading has to come first for it
    // to become a shift.
    QTest::newRow("edit wins over draft") << u"推迟半小时"_s << MeetingChange(Change().shift(30));
    // 下午 applies to both ends of the range, giving 14:00 and 16:00, and the 15 minutes go to the
    // alarm, not to a duration.
    QTest::newRow("range and reminder") << u"下午2点到4点，提前15分钟提醒"_s
                                        << MeetingChange(Change().time(at(14)).end(at(16)).alarm(AlarmSpec::minutesBefore(15)));
    // Leftover words are dropped here, unlike in parseDraft, so a stray remark cannot rename the
    // meeting.
    QTest::newRow("never a title") << u"产品评审"_s << MeetingChange();
}

void LocalIntentParserEditTest::parseChange()
{
    QFETCH(QString, text);
    QFETCH(MeetingChange, expected);
    QCOMPARE(LocalIntentParser::parseChange(text), expected);
}

void LocalIntentParserEditTest::minutes_data()
{
    // The columns are the three pieces of a spoken amount: number, 个 or 个半, and unit. A missing
    // piece is an unset optional, and strings are wrapped in OptString to match the column type.
    QTest::addColumn<OptString>("amount");
    QTest::addColumn<OptString>("half");
    QTest::addColumn<OptString>("unit");
    QTest::addColumn<int>("expected");
    const OptString no;
    QTest::newRow("半小时") << OptString(u"半"_s) << no << OptString(u"小时"_s) << 30;
    QTest::newRow("半个小时") << OptString(u"半"_s) << OptString(u"个"_s) << OptString(u"小时"_s) << 30;
    // 个半 adds half a unit, (1 + 0.5) × 60 = 90, while the plain 个 in the next row adds nothing: 2
    // × 60 = 120.
    QTest::newRow("1个半小时") << OptString(u"1"_s) << OptString(u"个半"_s) << OptString(u"小时"_s) << 90;
    QTest::newRow("2个钟头") << OptString(u"2"_s) << OptString(u"个"_s) << OptString(u"钟头"_s) << 120;
    QTest::newRow("1.5小时") << OptString(u"1.5"_s) << no << OptString(u"小时"_s) << 90;
    // The result is in whole minutes, so 2.5 becomes 3 rather than being cut to 2.
    QTest::newRow("2.5分钟 rounds half up") << OptString(u"2.5"_s) << no << OptString(u"分钟"_s) << 3;
    QTest::newRow("半天") << OptString(u"半"_s) << no << OptString(u"天"_s) << 720;
    QTest::newRow("2天") << OptString(u"2"_s) << no << OptString(u"天"_s) << 2880;
    // With no pieces at all the amount is 0 minutes.
    QTest::newRow("nothing") << no << no << no << 0;
}

void LocalIntentParserEditTest::minutes()
{
    QFETCH(OptString, amount);
    QFETCH(OptString, half);
    QFETCH(OptString, unit);
    QFETCH(int, expected);
    QCOMPARE(LocalIntentParser::minutes(amount, half, unit), expected);
}

void LocalIntentParserEditTest::referencesExisting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    // 把 takes an existing thing as its object, so it is enough even without a word for meeting.
    QTest::newRow("把") << u"把评审"_s << true;
    QTest::newRow("last created") << u"刚才的"_s << true;
    QTest::newRow("的 … 会") << u"明天的周会"_s << true;
    QTest::newRow("ends in 会") << u"周会"_s << true;
    // Ending in 会 normally refers to a meeting that exists, but 开会 is the act of meeting and 个会
    // introduces a new one, so both are exceptions.
    QTest::newRow("开会 is a new one") << u"明天开会"_s << false;
    QTest::newRow("个会") << u"一个会"_s << false;
    QTest::newRow("会议") << u"部门会议"_s << true;
    // The create verb outweighs 把 and the closing 会, either of which would give true without it.
    QTest::newRow("create verb") << u"把新建的会"_s << false;
    QTest::newRow("plain") << u"明天"_s << false;
}

void LocalIntentParserEditTest::referencesExisting()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(LocalIntentParser::referencesExisting(text), expected);
}

void LocalIntentParserEditTest::cleanNewTitle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptString>("expected");
    // The particle stands outside the marks, so it has to be dropped before the closing mark can
    // be reached.
    QTest::newRow("quotes and particle") << u"《产品评审》吧"_s << OptString(u"产品评审"_s);
    // Titles are cut to 30 characters, not refused for being too long.
    QTest::newRow("40 characters") << QString(40, u'评') << OptString(QString(30, u'评'));
    // When nothing remains the result is an unset optional, not an empty string, so a caller can
    // tell that no title was given.
    QTest::newRow("only stops") << u"。。"_s << OptString();
    // Marks are stripped from the ends only; the stop inside A.B belongs to the name.
    QTest::newRow("inner marks kept") << u"“A.B”"_s << OptString(u"A.B"_s);
}

void LocalIntentParserEditTest::cleanNewTitle()
{
    QFETCH(QString, text);
    QFETCH(OptString, expected);
    QCOMPARE(LocalIntentParser::cleanNewTitle(text), expected);
}

void LocalIntentParserEditTest::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<CommandIntent>("expected");
    QTest::newRow("new meeting") << u"明天下午三点开会"_s
                                 << CommandIntent::createMeeting(draftAt(DaySpec::relative(1), at(15)));
    QTest::newRow("full-width and spaces") << u"明天 下午 ３点 开会"_s
                                           << CommandIntent::createMeeting(draftAt(DaySpec::relative(1), at(15)));
    // The word 开会 is enough to ask for a meeting, even though the draft comes out empty. 你好 in the
    // next row has nothing of the kind and stays unknown.
    QTest::newRow("开会 alone") << u"开会"_s << CommandIntent::createMeeting(MeetingDraft());
    QTest::newRow("你好") << u"你好"_s << CommandIntent::unknown();
    // A title alone makes a new meeting only if it holds a word such as 评审. 项目进度 has none, and
    // accepting it would turn ordinary remarks into meetings.
    QTest::newRow("title with a meeting word") << u"项目评审"_s
                                               << CommandIntent::createMeeting(draftAt({}, {}, u"项目评审"_s));
    QTest::newRow("title without one") << u"项目进度"_s << CommandIntent::unknown();
    QTest::newRow("question, a day") << u"明天有什么会"_s
                                     << CommandIntent::queryMeetings(QueryRange::day(DaySpec::relative(1)));
    QTest::newRow("question, Friday") << u"周五有会吗"_s
                                      << CommandIntent::queryMeetings(QueryRange::day(DaySpec::weekday(5)));
    QTest::newRow("question, this week") << u"这周有什么安排"_s << CommandIntent::queryMeetings(QueryRange::thisWeek());
    QTest::newRow("question, all of this week") << u"这周都有哪些安排"_s
                                                << CommandIntent::queryMeetings(QueryRange::thisWeek());
    QTest::newRow("question, next week") << u"下周有什么会"_s << CommandIntent::queryMeetings(QueryRange::nextWeek());
    QTest::newRow("question, week after next") << u"下下周有什么会"_s
                                               << CommandIntent::queryMeetings(QueryRange::nextWeek());
    QTest::newRow("下周的日 is Sunday") << u"看看下周的日程"_s
                                        << CommandIntent::queryMeetings(QueryRange::day(DaySpec::weekday(7, 1)));
    // No day or week is named, so the range falls back to upcoming.
    QTest::newRow("question, upcoming") << u"有什么会"_s << CommandIntent::queryMeetings(QueryRange::upcoming());
    // 安排 is a noun in the question 这周有什么安排 but the verb here, so the word by itself must not
    // decide for a question.
    QTest::newRow("a create verb is no question") << u"帮我安排一个会"_s << CommandIntent::createMeeting(MeetingDraft());
    // Edits are tried before drafts; otherwise 明天, 会 and 半小时 would pass for a new half-hour
    // meeting tomorrow.
    QTest::newRow("edit before question") << u"把明天的会推迟半小时"_s
                                          << *modify(Ref().day(DaySpec::relative(1)), Change().shift(30));
    QTest::newRow("撤销") << u"撤销"_s << *cancel(Ref().last());
    // Built by hand because draftAt takes no alarm.
    MeetingDraft reminderOnly;
    reminderOnly.alarm = AlarmSpec::minutesBefore(10);
    QTest::newRow("reminder only") << u"提前10分钟提醒我"_s << CommandIntent::createMeeting(reminderOnly);
    // The verb is no filler word, so it is what is left to name the meeting.
    QTest::newRow("放到明天 is a new meeting")
        << u"放到明天"_s << CommandIntent::createMeeting(draftAt(DaySpec::relative(1), {}, u"放到"_s));
}

void LocalIntentParserEditTest::parse()
{
    QFETCH(QString, text);
    QFETCH(CommandIntent, expected);
    QCOMPARE(LocalIntentParser::parse(text), expected);
}

void LocalIntentParserEditTest::longPasteIsNoEdit()
{
    // An edit said once is one; pasted a few hundred times over it is a text
    // to read for a new meeting, which the edit grammar would read once per verb.
    const QString edit = u"把明天的会推迟半小时，取消周五的会"_s;
    // The first clause alone, 把明天的会推迟半小时, must be an edit. Without this check the two negative
    // ones below would also pass for a parser that never recognises it.
    QVERIFY(LocalIntentParser::parse(edit.section(u'，', 0, 0)).as<CommandIntent::ModifyMeeting>());
    QString paste = edit;
    // The sentence has 17 characters and each round adds 18 with the comma, so the loop stops
    // after 111 rounds at 2015 characters.
    while (paste.size() <= 2000)
        paste += u"，"_s + edit;
    const CommandIntent intent = LocalIntentParser::parse(paste);
    QVERIFY(!intent.as<CommandIntent::ModifyMeeting>());
    QVERIFY(!intent.as<CommandIntent::CancelMeeting>());
    // Ruling out both edits is not enough, since a question or an unknown intent would pass as
    // well. as returns a pointer that is null for another kind of intent.
    QCOMPARE(intent.as<CommandIntent::CreateMeeting>() != nullptr, true);
}

// Runs the tests without creating a QCoreApplication, so code tested here must not depend on one
// or on an event loop. The .moc include below is needed because the Q_OBJECT class is defined in a
// source file.
QTEST_APPLESS_MAIN(LocalIntentParserEditTest)
#include "LocalIntentParserEditTest.moc"
