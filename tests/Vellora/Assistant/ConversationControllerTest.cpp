/*
 * Plays conversations with the calendar assistant: sentences, button taps and clicks on the ball
 * go in, and the bubble, the spoken reply and the events left in the store are checked. Each test
 * builds its own ConversationRig, which holds the controller together with the store, speaker,
 * recogniser and queues around it, and starts it at or just after a fixed Monday 10:00 so that
 * words like 明天 have known dates. The dialogue table covers the ordinary exchanges as data. The
 * other tests set up what a row cannot express, such as reminders, refused access, failed writes
 * and speech that arrives late.
 */
#include "ConversationRig.h"

#include "Support/Symbols.h"

#include <QtTest>

#include <algorithm>
#include <ctime>

using namespace vellora;
using namespace vellora::test;
using namespace Qt::StringLiterals;

namespace {

// One turn of a dialogue: what the user does, then the bubble and what was
// spoken. Inputs: typed text, "voice:…" (a listening turn), "tap:…" (a bubble
// button), "(click)" on the ball, "(speech ends)" and "(silence)".
struct Turn {
    QString input;
    // The full text the bubble must show after the turn. Buttons stand in braces, divided by |. A
    // leading * or ~ is a mark and not part of the title: the button shown as ~撤销 is tapped as
    // "tap:撤销".
    QString bubble;
    // What must have been spoken during this turn alone; empty means that nothing was said.
    QString speech;
};
using Turns = QList<Turn>;

// Monday 2 March 2026, 10:00 in Shanghai.
QDateTime monday10()
{
    // This is local time, which is Shanghai's only once initTestCase has set TZ, so it must not be
    // called from a static initialiser.
    return QDateTime(QDate(2026, 3, 2), QTime(10, 0));
}

// The space in front belongs to the expected text, since these rows of buttons are appended
// straight to a bubble's sentence.
const QString undoAndAll = u" {~撤销|查看全部}"_s;
const QString timeChips = u" {明天上午10点|明天下午2点|今天下午4点|~取消}"_s;

// Gives the form used in the "after" column, for example "会议 明天 15:00"; an all-day event has 全天 in
// place of the time.
QString describe(const CalendarEvent &event)
{
    return event.title().value_or(QString()) + u' ' + Fmt::dayName(event.startDate()) + u' '
        + (event.isAllDay() ? u"全天"_s : Fmt::hm(event.startDate()));
}

// Keeps the order of the list, so a comparison with the result also checks the order in which the
// store gives its events.
QStringList describeAll(const QList<EventRef> &events)
{
    QStringList list;
    for (const EventRef &event : events)
        list.append(describe(*event));
    return list;
}

// "title days HH:mm" seeds a meeting of an hour in the first calendar.
void seed(ConversationRig &rig, const QStringList &events, const StoreCalendarRef &calendar)
{
    // The spec is cut at blanks, so a title may not contain one and all three parts must be there.
    // "评审会 1 14:00" becomes Tuesday 3 March, 14:00 to 15:00.
    for (const QString &spec : events) {
        const QStringList parts = spec.split(u' ');
        const QTime time = QTime::fromString(parts.at(2), u"HH:mm"_s);
        rig.addEvent(parts.at(0), QDateTime(monday10().date().addDays(parts.at(1).toInt()), time), 60, calendar);
    }
}

// Plays the turns on one rig, so a question left open by one turn is answered by the next. The
// checks in here return from play only, not from the test: a caller that goes on afterwards has to
// ask QTest::currentTestFailed() first.
void play(ConversationRig &rig, const Turns &turns)
{
    int index = 0;
    for (const Turn &turn : turns) {
        ++index;
        // Three inputs act on a part of the rig directly; all other text, the "voice:" and "tap:"
        // forms included, goes through rig.input. Silence is played by running the voice timers
        // past both waits, with a tenth of a second to spare.
        if (turn.input == u"(speech ends)"_s)
            rig.speaker.finish();
        else if (turn.input == u"(click)"_s)
            rig.controller->ballClicked();
        else if (turn.input == u"(silence)"_s)
            rig.voiceTimers->advance(VoiceInput::initialSilence + VoiceInput::drainTime + 0.1);
        else
            rig.input(turn.input);
        // A check that fails inside a helper ends only that helper, so the failure is looked up
        // here before a misleading bubble comparison can follow it.
        if (QTest::currentTestFailed())
            return;
        const QString context = u"turn %1 (%2)"_s.arg(index).arg(turn.input);
        // Only a message card is checked for a known icon. With no bubble, or with another kind of
        // card, the pointer is null and the check is skipped.
        if (const auto *message = rig.model->bubble() ? std::get_if<MessageBubble>(&rig.model->bubble()->value) : nullptr)
            QVERIFY2(Symbols::has(message->icon), qPrintable(context + u": no icon for "_s + message->icon));
        QVERIFY2(rig.bubbleText() == turn.bubble,
                 qPrintable(context + u": bubble\n   actual: "_s + rig.bubbleText() + u"\n expected: "_s + turn.bubble));
        // Read once and kept, because the text is needed both for the comparison and for the
        // failure message, and a read takes what was spoken up to then.
        const QString speech = rig.speech();
        QVERIFY2(speech == turn.speech,
                 qPrintable(context + u": speech\n   actual: "_s + speech + u"\n expected: "_s + turn.speech));
    }
}

// Builds a reminder by hand, with no calendar event behind it. minutes is the length of the
// meeting, not the notice given.
MeetingReminder reminder(const QString &id, const QString &title, const QDateTime &start, int minutes)
{
    MeetingReminder r;
    r.id = id;
    // The same string serves as the event's id. A test that needs a real event behind the reminder
    // sets eventID afterwards.
    r.eventID = id;
    r.title = title;
    r.start = start;
    r.end = start.addSecs(qint64(minutes) * 60);
    // Due five minutes ahead: a meeting at 10:05 has its reminder at 10:00.
    r.fireDate = start.addSecs(-300);
    r.calendarTitle = u"工作"_s;
    return r;
}

} // namespace

// The data tables carry these two types as columns, which needs them known to Qt's meta-type
// system. The macro specialises a template of Qt's, so it has to stand outside the anonymous
// namespace.
Q_DECLARE_METATYPE(Turns)
Q_DECLARE_METATYPE(vellora::CalendarStore::AuthorizationStatus)

class ConversationControllerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void dialogue_data();
    void dialogue();
    void createdMeetingLandsWithItsFields();
    void restoredMeetingKeepsItsDaysAndUid();
    void voiceQuestionReopensTheMicrophone();
    void questionSurvivesADoubleClick();
    void unintelligibleSentence_data();
    void unintelligibleSentence();
    void reminderSpeaksQueuesAndSnoozes();
    void reminderPhrase_data();
    void reminderPhrase();
    void failedWritesShowTheStoreError();
    void calendarAccess_data();
    void calendarAccess();
    void modelAnswerNamesItsSource();
    void calendarButtons();
    void pastByAMinute_data();
    void pastByAMinute();
    void typedSentenceEndsTheVoiceTurn();
    void noWritableCalendarNamesTheRealFolder_data();
    void noWritableCalendarNamesTheRealFolder();
    void reminderTakesTheBubbleFromAnyCard_data();
    void reminderTakesTheBubbleFromAnyCard();
};

void ConversationControllerTest::initTestCase()
{
    // Qt Test calls this slot before the other tests and their data, so the wall-clock times in
    // the tables hold on a machine in another zone too. tzset makes the C library read the changed
    // variable.
    qputenv("TZ", "Asia/Shanghai");
    tzset();
}

// Each row names the calendars to add, the meetings to seed, the turns to play and the events that
// must be left at the end. Seeded meetings go into the first calendar listed, which is also the
// one the expected texts call the default.
void ConversationControllerTest::dialogue_data()
{
    QTest::addColumn<QStringList>("calendars");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<Turns>("turns");
    QTest::addColumn<QStringList>("after");

    // The sentence gives neither a length nor a reminder, so the card shows half an hour and five
    // minutes' notice and says in brackets that both are defaults.
    const QString createdTomorrow3 = u"已添加到日历: 会议 明天 15:00 – 15:30 工作 提前 5 分钟提醒 (默认 30 分钟 · 默认提醒)"_s + undoAndAll;
    const QString spokenTomorrow3 = u"好的，已在工作日历添加明天下午3点的会议，会提前5分钟提醒你"_s;
    const QString calendarQuestion = u"放到哪个日历？ {*工作(默认)|家庭|~取消}"_s;
    const QString timeQuestion = u"好的，明天几点开始？"_s;

    QTest::newRow("one calendar: no question")
        << QStringList{u"工作"_s} << QStringList{}
        << Turns{{u"明天下午三点开会"_s, createdTomorrow3, spokenTomorrow3}}
        << QStringList{u"会议 明天 15:00"_s};
    // 好 accepts the calendar marked 默认, after which card, speech and stored event are the same as
    // in the row with one calendar.
    QTest::newRow("several calendars: the default by 好")
        << QStringList{u"工作"_s, u"家庭"_s} << QStringList{}
        << Turns{{u"明天下午三点开会"_s, calendarQuestion, u"放到哪个日历？默认是工作，说“好”就用它"_s},
                 {u"好"_s, createdTomorrow3, spokenTomorrow3}}
        << QStringList{u"会议 明天 15:00"_s};
    QTest::newRow("several calendars: the second by its button")
        << QStringList{u"工作"_s, u"家庭"_s} << QStringList{}
        << Turns{{u"明天下午三点开会"_s, calendarQuestion, u"放到哪个日历？默认是工作，说“好”就用它"_s},
                 {u"tap:家庭"_s,
                  u"已添加到日历: 会议 明天 15:00 – 15:30 家庭 提前 5 分钟提醒 (默认 30 分钟 · 默认提醒)"_s + undoAndAll,
                  u"好的，已在家庭日历添加明天下午3点的会议，会提前5分钟提醒你"_s}}
        << QStringList{u"会议 明天 15:00"_s};
    // An ordinal counts the buttons from the left, so 第二个 is 家庭 and ends exactly as the tap in the
    // row above does.
    QTest::newRow("several calendars: 第二个")
        << QStringList{u"工作"_s, u"家庭"_s} << QStringList{}
        << Turns{{u"明天下午三点开会"_s, calendarQuestion, u"放到哪个日历？默认是工作，说“好”就用它"_s},
                 {u"第二个"_s,
                  u"已添加到日历: 会议 明天 15:00 – 15:30 家庭 提前 5 分钟提醒 (默认 30 分钟 · 默认提醒)"_s + undoAndAll,
                  u"好的，已在家庭日历添加明天下午3点的会议，会提前5分钟提醒你"_s}}
        << QStringList{u"会议 明天 15:00"_s};

    // The rig's clock stands at 10:00, so 09:00 on the same day is over. Card and voice use the
    // same sentence; only the card adds buttons.
    const QString pastQuestion = u"3月2日 周一 · 今天 09:00 已经过去了，还要添加吗？也可以说一个新时间"_s;
    QTest::newRow("past time: added all the same")
        << QStringList{u"工作"_s} << QStringList{}
        << Turns{{u"今天上午九点开会"_s, pastQuestion + u" {*仍然添加|~取消}"_s, pastQuestion},
                 {u"仍然添加"_s,
                  u"已添加到日历: 会议 今天 09:00 – 09:30 工作 提前 5 分钟提醒 (默认 30 分钟 · 默认提醒)"_s + undoAndAll,
                  u"好的，已在工作日历添加今天上午9点的会议，会提前5分钟提醒你"_s}}
        << QStringList{u"会议 今天 09:00"_s};
    // The answer gives a day and no time. The day is replaced and the 09:00 of the first sentence
    // is kept, which makes it tomorrow at 09:00.
    QTest::newRow("past time: moved to tomorrow")
        << QStringList{u"工作"_s} << QStringList{}
        << Turns{{u"今天上午九点开会"_s, pastQuestion + u" {*仍然添加|~取消}"_s, pastQuestion},
                 {u"明天"_s,
                  u"已添加到日历: 会议 明天 09:00 – 09:30 工作 提前 5 分钟提醒 (默认 30 分钟 · 默认提醒)"_s + undoAndAll,
                  u"好的，已在工作日历添加明天上午9点的会议，会提前5分钟提醒你"_s}}
        << QStringList{u"会议 明天 09:00"_s};
    // 嗯嗯 counts neither as consent nor as a new time: the question is put again and no event is
    // stored.
    QTest::newRow("past time: 嗯嗯 is no answer")
        << QStringList{u"工作"_s} << QStringList{}
        << Turns{{u"今天上午九点开会"_s, pastQuestion + u" {*仍然添加|~取消}"_s, pastQuestion},
                 {u"嗯嗯"_s, u"没听明白。"_s + pastQuestion + u" {*仍然添加|~取消}"_s, u"没听明白。"_s + pastQuestion}}
        << QStringList{};

    // The day comes from the first sentence and the time from the second. The result must equal
    // that of one sentence holding both.
    QTest::newRow("missing time answered on the second turn")
        << QStringList{u"工作"_s} << QStringList{}
        << Turns{{u"明天开会"_s, timeQuestion + timeChips, timeQuestion},
                 {u"下午三点"_s, createdTomorrow3, spokenTomorrow3}}
        << QStringList{u"会议 明天 15:00"_s};
    // The chip's title is a full answer in itself, day and time together, and gives 14:00
    // tomorrow.
    QTest::newRow("missing time answered by a chip")
        << QStringList{u"工作"_s} << QStringList{}
        << Turns{{u"明天开会"_s, timeQuestion + timeChips, timeQuestion},
                 {u"tap:明天下午2点"_s,
                  u"已添加到日历: 会议 明天 14:00 – 14:30 工作 提前 5 分钟提醒 (默认 30 分钟 · 默认提醒)"_s + undoAndAll,
                  u"好的，已在工作日历添加明天下午2点的会议，会提前5分钟提醒你"_s}}
        << QStringList{u"会议 明天 14:00"_s};
    // Two questions follow each other, first the time and then the calendar, and what the earlier
    // answers gave must survive to the end. 就这个 takes the default just as 好 does.
    QTest::newRow("no day, no time, then the calendar")
        << QStringList{u"工作"_s, u"家庭"_s} << QStringList{}
        << Turns{{u"开个会"_s, u"好的，会议安排在什么时候？"_s + timeChips, u"好的，会议安排在什么时候？"_s},
                 {u"明天下午三点"_s, calendarQuestion, u"放到哪个日历？默认是工作，说“好”就用它"_s},
                 {u"就这个"_s, createdTomorrow3, spokenTomorrow3}}
        << QStringList{u"会议 明天 15:00"_s};
    // Each miss puts one more 没听明白。 in front of the question. The third miss gives up, with a
    // different text in the bubble and in the speech.
    QTest::newRow("three failed answers")
        << QStringList{u"工作"_s} << QStringList{}
        << Turns{{u"明天开会"_s, timeQuestion + timeChips, timeQuestion},
                 {u"嗯嗯"_s, u"没听明白。"_s + timeQuestion + timeChips, u"没听明白。"_s + timeQuestion},
                 {u"嗯嗯"_s, u"没听明白。没听明白。"_s + timeQuestion + timeChips, u"没听明白。没听明白。"_s + timeQuestion},
                 {u"嗯嗯"_s, u"还是没听明白。点一下小球，把完整的安排再说一遍"_s, u"我们重新来一次吧"_s},
                 // The question is gone: the next sentence is a new command.
                 {u"明天下午三点开会"_s, createdTomorrow3, spokenTomorrow3}}
        << QStringList{u"会议 明天 15:00"_s};
    // 算了 is taken as dropping the question and not as a failed answer, so no 没听明白。 follows and
    // nothing is stored.
    QTest::newRow("a cancel word drops the question")
        << QStringList{u"工作"_s} << QStringList{}
        << Turns{{u"明天开会"_s, timeQuestion + timeChips, timeQuestion},
                 {u"算了"_s, u"已取消"_s, u"好的，已取消"_s}}
        << QStringList{};
    // The title 日历 is also the plain word for a calendar, and here it is typed with blanks around
    // it; it must still pick that calendar. The doubled 日历日历 in the speech is the title followed
    // by the word.
    QTest::newRow("a typed answer equal to a calendar's title")
        << QStringList{u"工作"_s, u"日历"_s} << QStringList{}
        << Turns{{u"明天下午三点开会"_s, u"放到哪个日历？ {*工作(默认)|日历|~取消}"_s,
                  u"放到哪个日历？默认是工作，说“好”就用它"_s},
                 {u" 日历 "_s,
                  u"已添加到日历: 会议 明天 15:00 – 15:30 日历 提前 5 分钟提醒 (默认 30 分钟 · 默认提醒)"_s + undoAndAll,
                  u"好的，已在日历日历添加明天下午3点的会议，会提前5分钟提醒你"_s}}
        << QStringList{u"会议 明天 15:00"_s};
    // The calendar is named in the first sentence, so 日历 has to be read as its title and must not
    // end up in the meeting's title, which stays 会议.
    QTest::newRow("a fresh machine's calendar named by voice")
        << QStringList{u"日历"_s} << QStringList{}
        << Turns{{u"明天下午三点开会，放到日历"_s,
                  u"已添加到日历: 会议 明天 15:00 – 15:30 日历 提前 5 分钟提醒 (默认 30 分钟 · 默认提醒)"_s + undoAndAll,
                  u"好的，已在日历日历添加明天下午3点的会议，会提前5分钟提醒你"_s}}
        << QStringList{u"会议 明天 15:00"_s};
    // Without a calendar there is nothing to seed into, so the events column has to be empty as
    // well. The path is the folder that dialogue() sets, with the home directory shortened to ~.
    QTest::newRow("no writable calendar")
        << QStringList{} << QStringList{}
        << Turns{{u"明天下午三点开会"_s, u"没有可写入的日历，请先在日历文件夹（~/.local/share/Vellora/calendars）中添加一个日历"_s, QString()}}
        << QStringList{};
    // Nothing follows "listening: " because no question is open; with one open, its text and
    // buttons would stand there.
    QTest::newRow("nothing heard")
        << QStringList{u"工作"_s} << QStringList{}
        << Turns{{u"(click)"_s, u"listening: "_s, QString()},
                 {u"(silence)"_s, u"没听清。再点一下小球重新说，或者在下面打字"_s, QString()}}
        << QStringList{};

    // Changes.
    const QString delayed = u"已修改: 评审会 明天 14:30 – 15:30 工作 不提醒 (原来 明天 14:00)"_s + undoAndAll;
    // 明天的会 names no title, so the only meeting of that day is meant. Both ends move by half an
    // hour: 14:00 – 15:00 becomes 14:30 – 15:30.
    QTest::newRow("delay with one candidate")
        << QStringList{u"工作"_s} << QStringList{u"评审会 1 14:00"_s}
        << Turns{{u"把明天的会推迟半小时"_s, delayed, u"好的，评审会改到明天下午2点半了"_s}}
        << QStringList{u"评审会 明天 14:30"_s};
    // Two meetings fit the words, so neither is changed yet. Day and time stand in front of the
    // title on each button.
    const QString which = u"找到 2 个会议，要修改哪一个？ {明天 14:00 评审会|明天 16:00 周会|~取消}"_s;
    const QString whichSpoken = u"找到2个：下午2点的评审会，下午4点的周会。要修改哪一个？"_s;
    // The delay from the first sentence is kept while the question is open and then applied to the
    // second meeting alone; 评审会 must come out at its old time.
    QTest::newRow("delay with two candidates, 第二个")
        << QStringList{u"工作"_s} << QStringList{u"评审会 1 14:00"_s, u"周会 1 16:00"_s}
        << Turns{{u"把明天的会推迟半小时"_s, which, whichSpoken},
                 {u"第二个"_s, u"已修改: 周会 明天 16:30 – 17:30 工作 不提醒 (原来 明天 16:00)"_s + undoAndAll,
                  u"好的，周会改到明天下午4点半了"_s}}
        << QStringList{u"评审会 明天 14:00"_s, u"周会 明天 16:30"_s};
    // The tap has to give the button's whole title, day and time included, not only the name of
    // the meeting.
    QTest::newRow("delay with two candidates, by button")
        << QStringList{u"工作"_s} << QStringList{u"评审会 1 14:00"_s, u"周会 1 16:00"_s}
        << Turns{{u"把明天的会推迟半小时"_s, which, whichSpoken},
                 {u"tap:明天 14:00 评审会"_s, delayed, u"好的，评审会改到明天下午2点半了"_s}}
        << QStringList{u"评审会 明天 14:30"_s, u"周会 明天 16:00"_s};
    // The meeting is found at once but the new time is missing, so that is asked for. 推迟1小时 counts
    // from the old start: 10:00 becomes 11:00.
    QTest::newRow("change without a value asks for it")
        << QStringList{u"工作"_s} << QStringList{u"周会 1 10:00"_s}
        << Turns{{u"改一下明天的周会"_s, u"“周会”要改成什么时间？ {推迟半小时|推迟1小时|改到明天|~取消}"_s,
                  u"“周会”要改成什么时间？"_s},
                 {u"推迟1小时"_s, u"已修改: 周会 明天 11:00 – 12:00 工作 不提醒 (原来 明天 10:00)"_s + undoAndAll,
                  u"好的，周会改到明天上午11点了"_s}}
        << QStringList{u"周会 明天 11:00"_s};
    QTest::newRow("nothing to change")
        << QStringList{u"工作"_s} << QStringList{}
        << Turns{{u"把明天的评审会推迟半小时"_s, u"没找到明天的“评审会”。可以换个说法，或者双击小球在会议日程里改"_s,
                  u"没找到明天的“评审会”"_s}}
        << QStringList{};

    // Cancellations.
    const QString confirm = u"取消明天 14:00的“评审会”？ {*确定取消|~不了}"_s;
    // The card writes the time as 14:00 and the voice says it as 下午2点, so the two texts are kept
    // apart.
    const QString confirmSpoken = u"确定要取消明天下午2点的评审会吗？"_s;
    // A refusal here gets its own wording and does not go through the general 已取消 reply; the
    // meeting stays in the store.
    QTest::newRow("cancel: 不删 keeps it")
        << QStringList{u"工作"_s} << QStringList{u"评审会 1 14:00"_s}
        << Turns{{u"取消明天的评审会"_s, confirm, confirmSpoken}, {u"不删"_s, u"好的，会议保留"_s, u"好的，不取消"_s}}
        << QStringList{u"评审会 明天 14:00"_s};
    // On other questions the 取消 button drops what was begun. As an answer to this one, 取消吧 agrees
    // to the deletion.
    QTest::newRow("cancel: 取消吧 deletes it")
        << QStringList{u"工作"_s} << QStringList{u"评审会 1 14:00"_s}
        << Turns{{u"取消明天的评审会"_s, confirm, confirmSpoken},
                 {u"取消吧"_s, u"已取消“评审会”，已从日历删除 {~撤销}"_s, u"好的，已取消评审会"_s}}
        << QStringList{};

    // Undo.
    QTest::newRow("undo of a create")
        << QStringList{u"工作"_s} << QStringList{}
        << Turns{{u"明天下午三点开会"_s, createdTomorrow3, spokenTomorrow3},
                 {u"tap:撤销"_s, u"已撤销，会议已从日历删除"_s, QString()}}
        << QStringList{};
    // Undoing a change puts back the old start of 14:00 and does not merely take off the new one.
    QTest::newRow("undo of a change")
        << QStringList{u"工作"_s} << QStringList{u"评审会 1 14:00"_s}
        << Turns{{u"把明天的会推迟半小时"_s, delayed, u"好的，评审会改到明天下午2点半了"_s},
                 {u"tap:撤销"_s, u"已撤销，会议恢复原样"_s, QString()}}
        << QStringList{u"评审会 明天 14:00"_s};
    // The meeting has already left the store when 撤销 is tapped, so it has to be made again.
    // restoredMeetingKeepsItsDaysAndUid checks more of its fields.
    QTest::newRow("undo of a delete")
        << QStringList{u"工作"_s} << QStringList{u"评审会 1 14:00"_s}
        << Turns{{u"取消明天的评审会"_s, confirm, confirmSpoken},
                 {u"取消吧"_s, u"已取消“评审会”，已从日历删除 {~撤销}"_s, u"好的，已取消评审会"_s},
                 {u"tap:撤销"_s, u"已恢复“评审会”"_s, QString()}}
        << QStringList{u"评审会 明天 14:00"_s};

    // Agenda.
    QTest::newRow("agenda of an empty day")
        << QStringList{u"工作"_s} << QStringList{}
        << Turns{{u"明天有什么会"_s, u"[明天的会议] 没有会议"_s, u"明天没有会议安排"_s}}
        << QStringList{};
    // The list runs by start time, with 24-hour times on the card and the same times in words in
    // the speech.
    QTest::newRow("agenda of a full day")
        << QStringList{u"工作"_s} << QStringList{u"周会 1 10:00"_s, u"评审 1 15:00"_s}
        << Turns{{u"明天有什么会"_s, u"明天的会议: 10:00 周会; 15:00 评审 {打开会议管理}"_s,
                  u"明天有2个会议：上午10点周会，下午3点评审"_s}}
        << QStringList{u"周会 明天 10:00"_s, u"评审 明天 15:00"_s};
    // 改到四点 names no meeting and no half of the day. The one meeting just listed is meant, four is
    // taken as 16:00, and the length of an hour is kept.
    QTest::newRow("agenda of one meeting, then a change without a name")
        << QStringList{u"工作"_s} << QStringList{u"周会 1 10:00"_s}
        << Turns{{u"明天有什么会"_s, u"明天的会议: 10:00 周会 {打开会议管理}"_s, u"明天有1个会议：上午10点周会"_s},
                 {u"改到四点"_s, u"已修改: 周会 明天 16:00 – 17:00 工作 不提醒 (原来 明天 10:00)"_s + undoAndAll,
                  u"好的，周会改到明天下午4点了"_s}}
        << QStringList{u"周会 明天 16:00"_s};
}

void ConversationControllerTest::dialogue()
{
    QFETCH(QStringList, calendars);
    QFETCH(QStringList, events);
    QFETCH(Turns, turns);
    QFETCH(QStringList, after);

    ConversationRig rig(monday10());
    // Built from the home directory of whoever runs the test, so that the expected ~ in the row
    // without a calendar holds on each machine.
    rig.store.folder = QDir::homePath() + u"/.local/share/Vellora/calendars"_s;
    StoreCalendarRef first;
    // The first calendar is remembered for seeding; it stays null when the row lists none.
    for (const QString &title : calendars) {
        StoreCalendarRef ref = rig.addCalendar(u"cal-"_s + title, title);
        if (!first)
            first = ref;
    }
    seed(rig, events, first);
    play(rig, turns);
    if (QTest::currentTestFailed())
        return;
    // Compares everything left in the store, so a meeting that should not have been touched is
    // checked along with the changed one.
    QCOMPARE(describeAll(rig.allEvents()), after);
}

// Puts every detail into one sentence, so that no question comes back, and reads the stored event
// itself instead of the card. 明天下午三点 is 3 March 15:00, an hour makes the end 16:00, and ten
// minutes' notice is an alarm at -600 s.
void ConversationControllerTest::createdMeetingLandsWithItsFields()
{
    ConversationRig rig(monday10());
    rig.addCalendar(u"work"_s, u"工作"_s);
    rig.input(u"明天下午三点在A会议室开评审会，一个小时，提前十分钟提醒"_s);
    const QList<EventRef> events = rig.allEvents();
    QCOMPARE(events.size(), 1);
    const CalendarEvent &event = *events.first();
    QCOMPARE(event.startDate(), QDateTime(QDate(2026, 3, 3), QTime(15, 0)));
    QCOMPARE(event.endDate(), QDateTime(QDate(2026, 3, 3), QTime(16, 0)));
    QCOMPARE(event.calendar()->id, u"work"_s);
    QCOMPARE(event.alarms(), QList<EventAlarm>{EventAlarm::relative(-600)});
    // The wording of the title is left open here; it only has to be present and not empty.
    QVERIFY(event.title().has_value());
    QVERIFY2(!event.title()->isEmpty(), qPrintable(*event.title()));
    // The controller must remember the id under which the store keeps the event, since that is how
    // the meeting can be found again.
    QCOMPARE(rig.controller->lastCreatedID(), std::optional<QString>(event.eventIdentifier()));
    QVERIFY2(rig.bubbleText().startsWith(u"已添加到日历: "_s), qPrintable(rig.bubbleText()));
    QCOMPARE(rig.model->mood(), BallMood::happy);
    // A finished command leaves no open question that would catch the next sentence.
    QVERIFY(!rig.controller->pending());
}

// Deletes an all-day meeting, undoes that, and checks that the restored event is the same one to
// an outside reader and not just one with the same title.
void ConversationControllerTest::restoredMeetingKeepsItsDaysAndUid()
{
    ConversationRig rig(monday10());
    const StoreCalendarRef work = rig.addCalendar(u"work"_s, u"工作"_s);
    const QDateTime tomorrow(QDate(2026, 3, 3), QTime(0, 0));
    EventFields fields;
    fields.title = u"团建"_s;
    fields.start = tomorrow;
    // One whole day ends at the next midnight: from 3 March 00:00 to 4 March 00:00.
    fields.end = tomorrow.addDays(1);
    fields.isAllDay = true;
    fields.calendar = work;
    // Taken before the deletion, because the restored event must carry this identifier and not a
    // fresh one.
    const QString uid = rig.store.addEvent(fields)->calendarItemExternalIdentifier();

    play(rig, {{u"取消明天的团建"_s, u"取消明天 00:00的“团建”？ {*确定取消|~不了}"_s, u"确定要取消明天凌晨0点的团建吗？"_s},
               {u"确定取消"_s, u"已取消“团建”，已从日历删除 {~撤销}"_s, u"好的，已取消团建"_s},
               {u"tap:撤销"_s, u"已恢复“团建”"_s, QString()}});
    if (QTest::currentTestFailed())
        return;
    const QList<EventRef> events = rig.allEvents();
    // Exactly one event: the undo must neither lose the meeting nor add a second copy.
    QCOMPARE(events.size(), 1);
    QVERIFY(events.first()->isAllDay());
    QCOMPARE(events.first()->startDate(), tomorrow);
    QCOMPARE(events.first()->endDate(), tomorrow.addDays(1));
    QCOMPARE(events.first()->calendarItemExternalIdentifier(), uid);
}

// A question asked in a spoken turn has to open the microphone for its answer. Three rigs cover
// this with spoken replies, without them, and after a typed command, where it must stay closed.
void ConversationControllerTest::voiceQuestionReopensTheMicrophone()
{
    ConversationRig rig(monday10());
    rig.addCalendar(u"work"_s, u"工作"_s);
    const QString question = u"好的，明天几点开始？"_s;
    play(rig, {{u"voice:明天开会"_s, question + timeChips, question},
               // The microphone opens when the question has been spoken.
               {u"(speech ends)"_s, u"listening: "_s + question + timeChips, QString()},
               {u"voice:下午三点"_s,
                u"已添加到日历: 会议 明天 15:00 – 15:30 工作 提前 5 分钟提醒 (默认 30 分钟 · 默认提醒)"_s + undoAndAll,
                u"好的，已在工作日历添加明天下午3点的会议，会提前5分钟提醒你"_s}});
    if (QTest::currentTestFailed())
        return;
    QVERIFY(rig.controller->lastInputWasVoice());

    // Without spoken replies the microphone opens 0.4 s after the question.
    ConversationRig quiet(monday10());
    quiet.addCalendar(u"work"_s, u"工作"_s);
    quiet.settings->setVoiceReply(false);
    play(quiet, {{u"voice:明天开会"_s, question + timeChips, QString()}});
    // Checked before the wait as well as after it, so a microphone that opened at once would fail.
    QVERIFY(!quiet.voice->isListening());
    quiet.queue.advance(0.4);
    QVERIFY(quiet.voice->isListening());

    // A typed command never re-opens it.
    ConversationRig typed(monday10());
    typed.addCalendar(u"work"_s, u"工作"_s);
    play(typed, {{u"明天开会"_s, question + timeChips, question}});
    // The end of the speech is what opened the microphone in the first part; after a typed command
    // the same event must do nothing.
    typed.speaker.finish();
    QVERIFY(!typed.voice->isListening());
}

// A double click opens the manager and takes the bubble away, but the question stays in pending().
// The next click on the ball listens for its answer and shows question and chips again.
void ConversationControllerTest::questionSurvivesADoubleClick()
{
    ConversationRig rig(monday10());
    rig.addCalendar(u"work"_s, u"工作"_s);
    const QString question = u"好的，明天几点开始？"_s;
    play(rig, {{u"明天开会"_s, question + timeChips, question}});
    rig.controller->ballDoubleClicked();
    QCOMPARE(rig.bubbleText(), u"(none)"_s);
    QCOMPARE(rig.managerOpened, 1);
    QVERIFY(rig.controller->pending());
    rig.controller->ballClicked();
    QCOMPARE(rig.bubbleText(), u"listening: "_s + question + timeChips);
    // Nothing heard while the question waits shows it again.
    rig.voiceTimers->advance(VoiceInput::initialSilence + VoiceInput::drainTime + 0.1);
    QCOMPARE(rig.bubbleText(), question + timeChips);
    // The mood goes back to asking along with the question, not to the confusion or rest that
    // might follow a turn in which nothing was heard.
    QCOMPARE(rig.model->mood(), BallMood::asking);
    QVERIFY(!rig.voice->isListening());
}

void ConversationControllerTest::unintelligibleSentence_data()
{
    QTest::addColumn<bool>("voiceReply");
    QTest::newRow("spoken replies on") << true;
    QTest::newRow("spoken replies off") << false;
}

// The sentence asks for something other than a meeting. The switch for spoken replies decides only
// whether a voice is heard; bubble and mood are the same either way.
void ConversationControllerTest::unintelligibleSentence()
{
    QFETCH(bool, voiceReply);
    ConversationRig rig(monday10());
    rig.addCalendar(u"work"_s, u"工作"_s);
    rig.settings->setVoiceReply(voiceReply);
    rig.input(u"播放一首歌"_s);
    QCOMPARE(rig.bubbleText(),
             u"[“播放一首歌”] 没理解这句话。可以这样说：下周五下午两点开会，半小时；或者：明天的评审会推迟半小时"_s);
    QCOMPARE(rig.speech(), voiceReply ? u"我还不太明白，可以换个说法吗？"_s : QString());
    QCOMPARE(rig.model->mood(), BallMood::confused);
    // The hint asks for nothing, so it leaves by itself and must be gone after 9 s.
    rig.queue.advance(9);
    QCOMPARE(rig.bubbleText(), u"(none)"_s);
}

// Takes two reminders along one stretch of time. The first is shown while the second waits,
// snoozing the first brings up the second, a click dismisses that, and it returns because it was
// presented once more in between.
void ConversationControllerTest::reminderSpeaksQueuesAndSnoozes()
{
    ConversationRig rig(monday10());
    rig.controller->ballClicked(); // a listening turn the reminder ends
    QVERIFY(rig.voice->isListening());

    // Both meetings run from 10:05 to 10:35, so one comes up while the other is still on show.
    const MeetingReminder weekly = reminder(u"a"_s, u"周会"_s, monday10().addSecs(300), 30);
    const MeetingReminder review = reminder(u"b"_s, u"评审"_s, monday10().addSecs(300), 30);
    rig.controller->presentReminder(weekly);
    rig.controller->presentReminder(review);
    QVERIFY(!rig.voice->isListening());
    QCOMPARE(rig.bubbleText(), u"reminder: 周会"_s);
    QCOMPARE(rig.model->mood(), BallMood::alert);
    // The queue counts only the reminders that wait, not the one shown.
    QCOMPARE(rig.controller->reminderQueue().size(), 1);
    // One sound for two calls: the waiting reminder makes none before its turn.
    QCOMPARE(rig.sounds, QStringList{u"Glass"_s});
    // Empties what was spoken so far, so that the read after the pause holds the reminder's
    // sentence alone.
    rig.speech();
    rig.queue.advance(0.6);
    QCOMPARE(rig.speech(), u"提醒你，周会5分钟后开始"_s);

    // Snoozing the shown reminder hands it on with its minutes, ends the alert mood and puts a
    // short confirmation in its place.
    rig.controller->snoozeReminder(weekly, 10);
    QCOMPARE(rig.snoozed.size(), 1);
    QCOMPARE(rig.snoozed.first().first, weekly);
    QCOMPARE(rig.snoozed.first().second, 10);
    QCOMPARE(rig.bubbleText(), u"10 分钟后再提醒"_s);
    QCOMPARE(rig.model->mood(), BallMood::idle);

    // The queued reminder follows half a second later and leaves the ball
    // by itself when its meeting is over.
    rig.queue.advance(0.5);
    QCOMPARE(rig.bubbleText(), u"reminder: 评审"_s);
    QCOMPARE(rig.controller->activeReminder()->id, u"b"_s);
    rig.controller->snoozeReminder(weekly, 5); // not the one shown: still handed on
    QCOMPARE(rig.snoozed.size(), 2);
    QCOMPARE(rig.controller->activeReminder()->id, u"b"_s);
    // Presenting the reminder that is already on show lets it come up once more after it has been
    // dismissed, which the check half a second later relies on.
    rig.controller->presentReminder(review);
    rig.controller->ballClicked(); // dismisses instead of listening
    QVERIFY(!rig.voice->isListening());
    QVERIFY(!rig.controller->activeReminder());
    rig.queue.advance(0.5);
    QCOMPARE(rig.controller->activeReminder()->id, u"b"_s);
    // The queue has moved 1.6 s so far, so 35 more minutes lead just past 10:35, when the meeting
    // ends and the reminder goes without a click.
    rig.queue.advance(35 * 60);
    QVERIFY(!rig.controller->activeReminder());
    QCOMPARE(rig.bubbleText(), u"(none)"_s);
}

void ConversationControllerTest::reminderPhrase_data()
{
    QTest::addColumn<int>("secondsAhead");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("started") << -60 << u"提醒你，周会现在开始了"_s;
    // Thirty seconds are said as one minute, never as zero minutes.
    QTest::newRow("half a minute rounds up") << 30 << u"提醒你，周会1分钟后开始"_s;
    // Ninety minutes are still said in minutes and 120 as two hours. The rows do not fix where
    // between them the wording changes.
    QTest::newRow("90 minutes") << 90 * 60 << u"提醒你，周会90分钟后开始"_s;
    QTest::newRow("two hours") << 120 * 60 << u"提醒你，周会2小时后开始"_s;
}

void ConversationControllerTest::reminderPhrase()
{
    QFETCH(int, secondsAhead);
    QFETCH(QString, spoken);
    ConversationRig rig(monday10());
    rig.settings->setVoiceReply(false); // reminders speak under their own switch
    rig.controller->presentReminder(reminder(u"a"_s, u"周会"_s, monday10().addSecs(secondsAhead), 30));
    // The voice comes a moment after the card, so without this step nothing would have been spoken
    // yet.
    rig.queue.advance(0.6);
    QCOMPARE(rig.speech(), spoken);
}

// Makes the store refuse one change and one creation. The bubble must name the failed action and
// add the store's own message, and nothing half done may remain.
void ConversationControllerTest::failedWritesShowTheStoreError()
{
    ConversationRig rig(monday10());
    const StoreCalendarRef work = rig.addCalendar(u"work"_s, u"工作"_s);
    rig.addEvent(u"评审会"_s, QDateTime(QDate(2026, 3, 3), QTime(14, 0)), 60, work);
    rig.store.failNextWrite = CalendarStoreError::store(CalendarStoreError::WriteFailed, u"磁盘已满"_s);
    // Only one meeting fits the sentence, so the write is tried at once and its error arrives in
    // the same turn.
    rig.input(u"把明天的评审会推迟半小时"_s);
    QCOMPARE(rig.bubbleText(), u"修改失败：磁盘已满"_s);
    QCOMPARE(rig.model->mood(), BallMood::confused);
    // The unsaved edit is gone from the event the store hands out.
    QCOMPARE(describeAll(rig.allEvents()), QStringList{u"评审会 明天 14:00"_s});

    // Set again because the create below is a second write and needs a failure of its own.
    rig.store.failNextWrite = CalendarStoreError::store(CalendarStoreError::WriteFailed, u"磁盘已满"_s);
    rig.input(u"明天下午三点开会"_s);
    QCOMPARE(rig.bubbleText(), u"创建失败：磁盘已满"_s);
    // Nothing was stored, so no id may be remembered as that of a created meeting.
    QVERIFY(!rig.controller->lastCreatedID());
}

// status is what the store reports when the sentence arrives and afterRequest what it reports once
// access has been asked for. Only the NotDetermined rows can differ between the two.
void ConversationControllerTest::calendarAccess_data()
{
    using Status = CalendarStore::AuthorizationStatus;
    QTest::addColumn<Status>("status");
    QTest::addColumn<Status>("afterRequest");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("bubble");
    QTest::addColumn<QString>("speech");

    const QString needed = u"[需要日历权限] 允许“澜序”访问日历后才能创建会议 {*打开系统设置}"_s;
    QTest::newRow("never asked: asked before the parse")
        << Status::NotDetermined << Status::FullAccess << u"明天下午三点开会"_s
        << u"已添加到日历: 会议 明天 15:00 – 15:30 工作 提前 5 分钟提醒 (默认 30 分钟 · 默认提醒)"_s + undoAndAll
        << u"好的，已在工作日历添加明天下午3点的会议，会提前5分钟提醒你"_s;
    // Access is asked for and then refused, which must end in the same card and speech as a
    // refusal that was there from the start.
    QTest::newRow("never asked, then refused") << Status::NotDetermined << Status::Denied << u"明天下午三点开会"_s
                                               << needed << u"需要日历权限才能创建会议"_s;
    QTest::newRow("refused: new meeting") << Status::Denied << Status::Denied << u"明天下午三点开会"_s << needed
                                          << u"需要日历权限才能创建会议"_s;
    QTest::newRow("refused: agenda") << Status::Denied << Status::Denied << u"明天有什么会"_s << needed
                                     << u"需要日历权限才能创建会议"_s;
    QTest::newRow("refused: change") << Status::Denied << Status::Denied << u"把明天的会推迟半小时"_s << needed
                                     << u"需要日历权限才能创建会议"_s;
}

void ConversationControllerTest::calendarAccess()
{
    using Status = CalendarStore::AuthorizationStatus;
    QFETCH(Status, status);
    QFETCH(Status, afterRequest);
    QFETCH(QString, input);
    QFETCH(QString, bubble);
    QFETCH(QString, speech);

    ConversationRig rig(monday10());
    rig.addCalendar(u"work"_s, u"工作"_s);
    rig.store.status = status;
    rig.store.statusAfterRequest = afterRequest;
    // The status was changed on the store after the rig had been built, so it has to be read again
    // before the sentence comes in.
    rig.calendar->refreshStatus();
    rig.input(input);
    // The answer to an access request may come later through the event loop, so the bubble is
    // waited for. The plain comparison of the speech after it counts on that wait.
    QTRY_COMPARE(rig.bubbleText(), bubble);
    QCOMPARE(rig.speech(), speech);
    QVERIFY(!rig.controller->pending());
}

// In automatic mode an available on-device model parses the sentence, and the card has to say so.
// The model's reply is fixed here, so its title on the card shows that the answer was really used.
void ConversationControllerTest::modelAnswerNamesItsSource()
{
    ConversationRig rig(monday10());
    rig.addCalendar(u"work"_s, u"工作"_s);
    rig.settings->setParseMode(ParseMode::automatic);
    rig.onDevice.state = OnDeviceLLM::Availability::available;
    rig.onDevice.reply =
        uR"({"intent":"create","title":"产品评审","date":"2026-03-03","time":"15:00"})"_s;
    rig.input(u"明天下午三点开产品评审会"_s);
    // Waits for a created card and checks its kind first, because std::get throws when the bubble
    // holds another one.
    QTRY_VERIFY(rig.model->bubble() && std::holds_alternative<CreatedBubble>(rig.model->bubble()->value));
    // Refers into the bubble on show, so it is read before the next sentence replaces that bubble.
    const auto &card = std::get<CreatedBubble>(rig.model->bubble()->value);
    QCOMPARE(card.sourceLabel, u"端侧模型"_s);
    // The user said 产品评审会; the shorter title can only come from the reply set above.
    QCOMPARE(card.title, u"产品评审"_s);
    QCOMPARE(rig.controller->lastSource(), ParseSource::onDevice());

    // The rule parser's answer is labelled as such.
    rig.settings->setParseMode(ParseMode::localOnly);
    rig.input(u"明天下午五点开会"_s);
    QTRY_COMPARE(std::get<CreatedBubble>(rig.model->bubble()->value).sourceLabel, u"离线规则"_s);
}

void ConversationControllerTest::calendarButtons()
{
    // Calendars of the same title are told apart by their account; only
    // eight are offered.
    ConversationRig rig(monday10());
    rig.addCalendar(u"a-work"_s, u"工作"_s, u"iCloud"_s);
    rig.addCalendar(u"b-work"_s, u"工作"_s, u"公司"_s);
    for (int i = 1; i <= 7; ++i)
        rig.addCalendar(u"c-%1"_s.arg(i), u"日历%1"_s.arg(i), u"本地"_s);
    // Nine calendars exist and the default was added fifth, yet it stands first among the buttons.
    // The two called 工作 and 日历1, 2, 4, 5 and 6 fill the other seven places, so 日历7 is left out.
    rig.store.defaultCalendarId = u"c-3"_s;
    rig.input(u"明天下午三点开会"_s);
    QCOMPARE(rig.bubbleText(), u"放到哪个日历？ {*日历3(默认)|工作（iCloud）|工作（公司）|日历1|日历2|日历4|日历5|日历6|~取消}"_s);
    QCOMPARE(rig.speech(), u"放到哪个日历？默认是日历3，说“好”就用它"_s);

    // A named calendar that does not exist is asked about even when there is
    // only one to choose.
    ConversationRig single(monday10());
    single.addCalendar(u"work"_s, u"工作"_s);
    // The question repeats the missing name, 家庭, so the user sees why a choice is needed at all.
    single.input(u"明天下午三点开会，放到家庭日历"_s);
    QCOMPARE(single.bubbleText(), u"没找到“家庭”日历，放到哪个日历？ {*工作(默认)|~取消}"_s);
}

void ConversationControllerTest::pastByAMinute_data()
{
    QTest::addColumn<int>("secondsAfter");
    QTest::addColumn<bool>("asked");
    QTest::newRow("40 s after: not past") << 40 << false;
    QTest::newRow("70 s after: past") << 70 << true;
}

// The sentence always says 10:00 while the clock is 40 or 70 s later. A start within the current
// minute is not treated as past; one from the minute before is.
void ConversationControllerTest::pastByAMinute()
{
    QFETCH(int, secondsAfter);
    QFETCH(bool, asked);
    ConversationRig rig(monday10().addSecs(secondsAfter));
    rig.addCalendar(u"work"_s, u"工作"_s);
    rig.input(u"今天上午十点开会"_s);
    QCOMPARE(rig.bubbleText().contains(u"已经过去了"_s), asked);
    // A meeting that is asked about is held back until the answer; otherwise it is stored in the
    // same turn.
    QCOMPARE(rig.allEvents().size(), asked ? 0 : 1);
}

void ConversationControllerTest::typedSentenceEndsTheVoiceTurn()
{
    ConversationRig rig(monday10());
    rig.addCalendar(u"work"_s, u"工作"_s);
    rig.controller->ballClicked();
    QVERIFY(rig.voice->isListening());
    // Copies the recogniser's callback while the turn is running, so that it can be called after
    // the turn has ended, as a late result would.
    const auto heard = rig.recognizer->live;
    rig.input(u"   "_s); // nothing typed: the turn goes on
    QVERIFY(rig.voice->isListening());
    rig.input(u"明天有什么会"_s);
    QVERIFY(!rig.voice->isListening());
    QCOMPARE(rig.bubbleText(), u"[明天的会议] 没有会议"_s);
    // What the microphone heard meanwhile is dropped.
    heard({u"明天下午三点开会"_s, true, std::nullopt});
    QCOMPARE(rig.bubbleText(), u"[明天的会议] 没有会议"_s);
    // Had the late sentence been taken, a meeting at 15:00 would stand in the store.
    QVERIFY(rig.allEvents().isEmpty());
    QVERIFY(!rig.controller->lastInputWasVoice());
}

// The hint shows the folder the store really uses: with ~ when it lies under home, in full when it
// does not. With no folder at all the sentence is shorter and names none.
void ConversationControllerTest::noWritableCalendarNamesTheRealFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("shown");
    QTest::newRow("under home") << QDir::homePath() + u"/data/Vellora/calendars"_s
                                << u"没有可写入的日历，请先在日历文件夹（~/data/Vellora/calendars）中添加一个日历"_s;
    QTest::newRow("elsewhere") << u"/srv/xdg/Vellora/calendars"_s
                               << u"没有可写入的日历，请先在日历文件夹（/srv/xdg/Vellora/calendars）中添加一个日历"_s;
    QTest::newRow("no folder") << QString() << u"没有可写入的日历，请先添加一个日历"_s;
}

void ConversationControllerTest::noWritableCalendarNamesTheRealFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, shown);
    // No calendar is added, which is what leads a new meeting to the hint.
    ConversationRig rig(monday10());
    rig.store.folder = folder;
    rig.input(u"明天下午三点开会"_s);
    QCOMPARE(rig.bubbleText(), shown);
}

void ConversationControllerTest::reminderTakesTheBubbleFromAnyCard_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("hovered");
    // Three minutes ahead: inside the default five-minute lead, so the
    // reminder falls due while the created card is still up.
    QTest::newRow("its own created card") << u"今天上午10点03分开会"_s << false;
    QTest::newRow("its created card, pointer on it") << u"今天上午10点03分开会"_s << true;
    QTest::newRow("agenda, pointer on it") << u"明天有什么会"_s << true;
    // This row leaves a question open. Unlike a double click, a reminder drops it, which the check
    // on pending() below confirms.
    QTest::newRow("a question, pointer on it") << u"明天开会"_s << true;
}

// A due reminder is shown at once, whatever card it replaces and wherever
// the pointer rests; the pointer only holds a card's auto-hide.
void ConversationControllerTest::reminderTakesTheBubbleFromAnyCard()
{
    QFETCH(QString, before);
    QFETCH(bool, hovered);
    ConversationRig rig(monday10());
    rig.addCalendar(u"work"_s, u"工作"_s);
    rig.input(before);
    QVERIFY(rig.model->bubble());
    // Set only after the card is up, so the pointer rests on that card at the moment the reminder
    // arrives.
    rig.model->setBubbleHovering(hovered);

    // Starts at 10:03 like the meeting in the created rows, so the helper puts its due time at
    // 9:58, already past at 10:00.
    MeetingReminder due = reminder(u"due"_s, u"会议"_s, monday10().addSecs(180), 30);
    // Where the sentence created a meeting, the reminder is tied to that very event, so its own
    // card is the one replaced. The agenda and the question create nothing and keep the made-up
    // id.
    if (rig.controller->lastCreatedID())
        due.eventID = *rig.controller->lastCreatedID();
    rig.controller->presentReminder(due);
    QCOMPARE(rig.bubbleText(), u"reminder: 会议"_s);
    QVERIFY(rig.controller->activeReminder());
    QVERIFY(!rig.controller->pending());
    QCOMPARE(rig.sounds, QStringList{u"Glass"_s});
    // The card it replaced had an auto-hide; the reminder has none.
    rig.queue.advance(30);
    // Thirty seconds are well short of 10:33, when the meeting ends and the reminder would leave
    // on its own.
    QCOMPARE(rig.bubbleText(), u"reminder: 会议"_s);
}

QTEST_MAIN(ConversationControllerTest)
#include "ConversationControllerTest.moc"
