/*
 * Runs the question-and-answer side of creating, picking and deleting meetings. proceed carries a
 * draft towards create, and where a time, a consent or a calendar is missing it stores the draft
 * in m_pending, asks and returns. handleReply reads the answer by the kind of question m_pending
 * holds and hands the completed draft back to proceed, whose checks then start again from the top.
 * m_lastQuestion keeps the text and buttons so that retry can repeat them after an unclear answer.
 * A settled draft question clears m_pending before proceed runs, because proceed may store the
 * next question there.
 */
#include "ConversationController.h"

#include "Support/FolderPath.h"
#include "Support/Fmt.h"
#include "Support/SettingsStore.h"
#include "Support/SystemSettings.h"
#include "Support/Theme.h"

#include "command/CalendarMatcher.h"
#include "command/LocalIntentParser.h"
#include "command/MeetingEditResolver.h"
#include "text/RegexCache.h"
#include "text/Text.h"

#include <QDir>

#include <QHash>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace vellora {

using halvero::LocalIntentParser;
using halvero::MeetingDraft;
namespace Regex = halvero::Regex;

namespace {

// The offered calendar whose title, or whose button text for a title that
// several calendars share, is exactly the answer. The matcher's normalising
// could strip a title such as 日历 down to nothing.
std::optional<int> calendarByTitle(const QString &answer, const QList<CalendarInfo> &calendars)
{
    const QString typed = halvero::Text::trimmingWhitespaceAndNewlines(answer);
    if (typed.isEmpty())
        return std::nullopt;
    std::optional<int> byTitle;
    int sharing = 0;
    for (int i = 0; i < calendars.size(); ++i) {
        const CalendarInfo &info = calendars.at(i);
        // Must be built exactly like the button text in askCalendar, full-width brackets included,
        // or typing what a button says would not find its calendar.
        if (typed == info.title + u"（"_s + info.source + u"）"_s)
            return i;
        if (typed == info.title) {
            ++sharing;
            if (!byTitle)
                byTitle = i;
        }
    }
    // With two calendars titled 工作, sharing ends at 2 and the bare title selects neither; the
    // title with its source in brackets has already returned above.
    return sharing == 1 ? byTitle : std::nullopt;
}

} // namespace

// Listening resumes through followUp: when the spoken question ends, or 0.4 s after it is shown if
// spoken replies are off.
void ConversationController::showQuestion(const QString &text, const QList<BubbleAction> &actions, bool speak,
                                          const std::optional<QString> &spoken)
{
    m_model.setMood(BallMood::asking);
    m_model.show({MessageBubble{u"questionmark.circle"_s, Theme::text2().color(), std::nullopt, text, actions, true}},
                 std::nullopt);
    if (!speak)
        return;
    // The microphone opens again only for someone who is talking to the ball,
    // and not when the answer came while the question was still being spoken.
    const bool wasVoice = m_lastInputWasVoice;
    // wasVoice is copied now because m_lastInputWasVoice may describe a later input by the time
    // this runs.
    auto followUp = [wasVoice](ConversationController &self) {
        if (self.m_pending && wasVoice && !self.m_voice.isListening())
            self.startListening();
    };
    if (m_settings.voiceReply()) {
        // Speech can end after the controller is gone; the QPointer is null then and the callback
        // does nothing.
        QPointer<ConversationController> self(this);
        m_speaker.speak(spoken.value_or(text), [self, followUp] {
            if (self)
                followUp(*self);
        });
    } else {
        after(0.4, followUp);
    }
}

// Stores the question before showing it. retry calls showQuestion directly, so a repeat edits the
// stored question instead of replacing it.
void ConversationController::askQuestion(const QString &text, const QList<BubbleAction> &actions,
                                         const std::optional<QString> &spoken)
{
    m_lastQuestion = Question{text, actions};
    showQuestion(text, actions, true, spoken);
}

// A chip works by sending its own title through handleUtterance, as if the user had said it, so
// the title has to be wording the parser understands. Listening and speech stop first, so neither
// runs on into the handling of the tap.
BubbleAction ConversationController::chip(const QString &title, BubbleAction::Style style)
{
    return button(title, style, [title](ConversationController &self) {
        self.m_voice.cancel();
        self.m_speaker.stop();
        self.handleUtterance(title);
    });
}

void ConversationController::showError(const QString &text, bool allowsInput)
{
    // An error ends the current question; otherwise the next utterance would still be read as an
    // answer to it.
    m_pending.reset();
    m_model.setMood(BallMood::confused, 4);
    m_model.show({MessageBubble{u"exclamationmark.triangle"_s, Theme::negative().color(), std::nullopt, text, {},
                                allowsInput}},
                 10);
}

QList<BubbleAction> ConversationController::timeChips()
{
    return {chip(u"明天上午10点"_s, BubbleAction::Style::normal), chip(u"明天下午2点"_s, BubbleAction::Style::normal),
            chip(u"今天下午4点"_s, BubbleAction::Style::normal), chip(u"取消"_s, BubbleAction::Style::subtle)};
}

// Each check either returns with a question or lets the draft through to the next one. allowPast
// is true once the user has accepted a past start or has already got as far as choosing a
// calendar, so that question is not put twice. calendarID is the calendar chosen by the user, if
// there is one.
void ConversationController::proceed(const MeetingDraft &draft, bool allowPast, const std::optional<QString> &calendarID)
{
    if (!m_calendar.authorized()) {
        m_model.setMood(BallMood::confused, 4);
        const BubbleAction openSettings = BubbleAction::make(u"打开系统设置"_s, BubbleAction::Style::primary,
                                                             [] { SystemSettings::open(u"Privacy_Calendars"_s); });
        m_model.show({MessageBubble{u"calendar"_s, Theme::text2().color(), u"需要日历权限"_s,
                                    u"允许“澜序”访问日历后才能创建会议"_s, {openSettings}, false}},
                     std::nullopt);
        say(u"需要日历权限才能创建会议"_s);
        return;
    }

    const QDateTime current = now();
    // A day without a time is kept in the draft and named in the question, so the user need only
    // add the hour.
    if (!draft.time) {
        m_pending = Pending{Pending::Time{draft}};
        const QString question = draft.day
            ? u"好的，"_s + Fmt::dayName(m_resolver.resolveDay(*draft.day, current)) + u"几点开始？"_s
            : u"好的，会议安排在什么时候？"_s;
        askQuestion(question, timeChips(), std::nullopt);
        return;
    }

    const QDateTime start = m_resolver.resolveStart(draft.day, *draft.time, current);
    // A start up to 60 seconds ago counts as now. At 10:00:30 a 10:00 start is 30 seconds past and
    // goes through; at 10:01:30 it is 90 seconds past and needs consent.
    if (!allowPast && start.secsTo(current) > 60) {
        m_pending = Pending{Pending::ConfirmPast{draft}};
        askQuestion(Fmt::dayFull(start) + u' ' + Fmt::hm(start) + u" 已经过去了，还要添加吗？也可以说一个新时间"_s,
                    {chip(u"仍然添加"_s, BubbleAction::Style::primary), chip(u"取消"_s, BubbleAction::Style::subtle)},
                    std::nullopt);
        return;
    }

    const QDateTime end =
        m_resolver.resolveEnd(start, draft.endTime, draft.durationMinutes, m_settings.defaultDuration());

    // An explicit choice goes before the hint: a draft whose hint matched nothing still carries it
    // after the user has picked, and would be asked about again. An id that no longer resolves
    // falls through to the rules below.
    if (calendarID) {
        if (const auto info = m_calendar.calendar(*calendarID)) {
            create(draft, start, end, *info);
            return;
        }
    }
    // A calendar the user named but that cannot be found leads to a question, even when there is
    // just one calendar or a default is set; the meeting is not quietly filed elsewhere.
    if (draft.calendarHint) {
        if (const auto info = m_calendar.match(*draft.calendarHint)) {
            create(draft, start, end, *info);
            return;
        }
        askCalendar(draft, u"没找到“"_s + *draft.calendarHint + u"”日历，"_s);
        return;
    }
    const QList<CalendarInfo> &calendars = m_calendar.calendars();
    if (calendars.size() == 1) {
        create(draft, start, end, calendars.first());
        return;
    }
    // If no default can be found, control falls through to asking.
    if (m_settings.calendarChoice() == CalendarChoice::useDefault) {
        if (const auto info = m_calendar.defaultCalendar(m_settings.defaultCalendarID())) {
            create(draft, start, end, *info);
            return;
        }
    }
    if (!calendars.isEmpty()) {
        askCalendar(draft, QString());
        return;
    }
    const QString folder = m_calendar.store().calendarsFolder();
    showError(folder.isEmpty() ? u"没有可写入的日历，请先添加一个日历"_s
                               : u"没有可写入的日历，请先在日历文件夹（"_s + FolderPath::display(folder) + u"）中添加一个日历"_s,
              false);
}

// Puts the default first in the list, then stores that list as the pending question, so that index
// 0 in handleReply is the default when there is one.
void ConversationController::askCalendar(const MeetingDraft &draft, const QString &prefix)
{
    const std::optional<CalendarInfo> fallback = m_calendar.defaultCalendar(m_settings.defaultCalendarID());
    QList<CalendarInfo> list = m_calendar.calendars();
    const bool hasDefault = fallback && list.contains(*fallback);
    if (hasDefault) {
        list.removeOne(*fallback);
        list.prepend(*fallback);
    }
    // The whole list is stored although only eight calendars get a button, so one further down can
    // still be chosen by name. The reordering has to come before this line.
    m_pending = Pending{Pending::Calendar{draft, list}};

    // Titles are counted over the whole list, so a title shared with a calendar beyond the eighth
    // also gets its source added.
    QHash<QString, int> titles;
    for (const CalendarInfo &info : list)
        ++titles[info.title];

    QList<BubbleAction> actions;
    for (const CalendarInfo &info : list.mid(0, 8)) {
        const bool isDefault = hasDefault && info == *fallback;
        const QString title =
            titles.value(info.title) > 1 ? info.title + u"（"_s + info.source + u"）"_s : info.title;
        // The button keeps the id rather than a position, because the calendars may have changed
        // by the time it is pressed; proceed looks the id up again.
        const QString id = info.id;
        actions.append(button(
            title, isDefault ? BubbleAction::Style::primary : BubbleAction::Style::normal,
            [draft, id](ConversationController &self) {
                self.m_voice.cancel();
                self.m_speaker.stop();
                self.m_pending.reset();
                // allowPast is true because proceed settles the past-start question before it gets
                // to calendars.
                self.proceed(draft, true, id);
            },
            info.color, isDefault ? std::optional<QString>(u"默认"_s) : std::nullopt));
    }
    actions.append(chip(u"取消"_s, BubbleAction::Style::subtle));

    const QString shown = prefix + u"放到哪个日历？"_s;
    QString spoken;
    // The spoken form says more than the bubble: the default, which the buttons already mark, or
    // up to four titles as examples.
    if (hasDefault) {
        spoken = shown + u"默认是"_s + fallback->title + u"，说“好”就用它"_s;
    } else {
        QStringList first;
        for (const CalendarInfo &info : list.mid(0, 4))
            first.append(info.title);
        spoken = shown + u"比如"_s + first.join(u"、"_s);
    }
    askQuestion(shown, actions, spoken);
}

// Reads an answer according to the kind of pending question. An answer that does not fit goes to
// retry and leaves the question pending.
void ConversationController::handleReply(const QString &text)
{
    if (!m_pending)
        return;
    // A copy, because the branches below reset m_pending while still using pointers into the
    // value.
    const Pending pending = *m_pending;
    // Must come before the cancel test: when deletion is being confirmed, 取消 is a yes to removing
    // the meeting, not a way out of the dialogue.
    if (const auto *confirm = pending.as<Pending::ConfirmDelete>()) {
        replyConfirmDelete(text, confirm->event);
        return;
    }
    if (LocalIntentParser::isCancel(text)) {
        m_pending.reset();
        m_lastQuestion.reset();
        m_model.setMood(BallMood::idle);
        showMessage(u"xmark"_s, u"已取消"_s, 2.5);
        say(u"好的，已取消"_s);
        return;
    }

    // Answers are read by the rules alone; only what a question can ask for
    // is kept.
    const MeetingDraft parsed = LocalIntentParser::parseDraft(text, m_calendar.calendarNames());
    // The title and other fields of the parsed reply are left behind, so words of the answer
    // cannot get into the draft through merging.
    MeetingDraft answer;
    answer.day = parsed.day;
    answer.time = parsed.time;
    answer.endTime = parsed.endTime;
    answer.durationMinutes = parsed.durationMinutes;
    answer.alarm = parsed.alarm;
    answer.calendarHint = parsed.calendarHint;

    if (const auto *time = pending.as<Pending::Time>()) {
        // A day alone is enough to go on: after 明天 proceed finds the time still missing and asks
        // for the hour of that day.
        if (!answer.time && !answer.day) {
            retry();
            return;
        }
        m_pending.reset();
        proceed(time->draft.merging(answer), false, std::nullopt);
    } else if (const auto *past = pending.as<Pending::ConfirmPast>()) {
        const bool yes = Regex::matches(u"(仍然|还是|继续|要|好|是|对|确定|可以|添加)"_s, text);
        // A new day or time outranks a yes, so 好，明天下午2点 moves the meeting instead of keeping the
        // past start. allowPast stays false there, as the new start may be past too.
        if (answer.day || answer.time) {
            m_pending.reset();
            proceed(past->draft.merging(answer), false, std::nullopt);
        } else if (yes) {
            m_pending.reset();
            proceed(past->draft, true, std::nullopt);
        } else {
            retry();
        }
    } else if (const auto *calendar = pending.as<Pending::Calendar>()) {
        QStringList names;
        for (const CalendarInfo &info : calendar->calendars)
            names.append(info.title);
        // Tried from strict to loose: the exact title, then the matcher, then a plain yes. A yes
        // comes last so that a calendar whose title contains 好 or 行 can still be chosen by name.
        std::optional<int> index = calendarByTitle(text, calendar->calendars);
        if (!index)
            index = halvero::CalendarMatcher::pick(text, names);
        // A yes takes index 0, which askCalendar made the default; without a default it is simply
        // the first calendar listed.
        if (!index && !calendar->calendars.isEmpty()
            && Regex::matches(u"(默认|就这个|就它|好|行|可以|嗯|对|是的|没问题)"_s, text))
            index = 0;
        if (!index || *index < 0 || *index >= calendar->calendars.size()) {
            retry();
            return;
        }
        m_pending.reset();
        proceed(calendar->draft, true, calendar->calendars.at(*index).id);
    } else if (const auto *pick = pending.as<Pending::PickEvent>()) {
        if (const EventRef event = pickEvent(text, pick->events)) {
            m_pending.reset();
            proceedEdit(event, pick->action);
        } else {
            retry();
        }
    } else if (const auto *change = pending.as<Pending::ChangeValue>()) {
        const halvero::MeetingChange value = LocalIntentParser::parseChange(text);
        // An alarm on its own is a valid change, so both tests must fail to find anything before
        // the question is repeated.
        if (value.isEmpty() && value.alarm.isUnspecified()) {
            retry();
            return;
        }
        applyChange(value, change->event);
    }
}

void ConversationController::replyConfirmDelete(const QString &text, const EventRef &event)
{
    // Spaces are removed so that a word split by them, such as 确 定, still matches.
    QString compact = text;
    compact.remove(u' ');
    // Keeping is tested first, so that 不删 keeps the meeting although 删 is
    // also a yes.
    if (Regex::matches(u"(不|别|算了|先留着|留着|保留|等等|再想想|没有)"_s, compact)) {
        m_pending.reset();
        m_lastQuestion.reset();
        m_model.setMood(BallMood::idle);
        showMessage(u"checkmark"_s, u"好的，会议保留"_s, 2.5);
        say(u"好的，不取消"_s);
    } else if (Regex::matches(u"(确定|确认|是|对|好|行|可以|嗯|取消|删|要|没错)"_s, compact)) {
        deleteConfirmed(event);
    } else {
        // An answer that matches neither list, such as 我想一下, deletes nothing and is asked about
        // again.
        retry();
    }
}

// The first two misses counted in m_retries repeat the question; the third drops it together with
// the draft and asks the user to start over.
void ConversationController::retry()
{
    ++m_retries;
    if (m_retries < 3) {
        if (m_lastQuestion) {
            m_lastQuestion->text = u"没听明白。"_s + m_lastQuestion->text;
            // No separate spoken text is passed, so the repeat reads out exactly what the bubble
            // shows.
            showQuestion(m_lastQuestion->text, m_lastQuestion->actions, true, std::nullopt);
        }
        return;
    }
    m_pending.reset();
    m_lastQuestion.reset();
    showError(u"还是没听明白。点一下小球，把完整的安排再说一遍"_s, false);
    say(u"我们重新来一次吧"_s);
}

// Tries the titles first, then what the answer says about the meeting, such as its time. Returns
// null when neither settles on one meeting, and handleReply then asks again.
EventRef ConversationController::pickEvent(const QString &text, const QList<EventRef> &events)
{
    QStringList titles;
    for (const EventRef &event : events)
        titles.append(event->title().value_or(QString()));
    if (const std::optional<int> index = halvero::CalendarMatcher::pick(text, titles)) {
        // A title counts only if it is unique in the list. With two meetings called 周会 the matched
        // index says nothing about which is meant, so the reference below has to decide.
        if (*index >= 0 && *index < titles.size() && titles.count(titles.at(*index)) == 1)
            return events.at(*index);
    }

    const halvero::MeetingRef ref = LocalIntentParser::parseRef(text);
    QList<halvero::MeetingCandidate> candidates;
    for (const EventRef &event : events)
        candidates.append({key(*event), event->title().value_or(QString()), event->startDate(), event->endDate(),
                           event->isAllDay()});
    const halvero::MeetingEditResolver resolver(Fmt::cal());
    // No current time: every listed meeting counts, past or not.
    const QDateTime distantPast = QDateTime::fromSecsSinceEpoch(-62135596800LL);
    const halvero::MeetingPick picked = resolver.pick(ref, candidates, std::nullopt, distantPast);
    if (const auto *one = std::get_if<halvero::MeetingPick::One>(&picked.value)) {
        // The resolver works on plain candidates, so its result is traced back to the event
        // through the same key that was put in as the id.
        for (const EventRef &event : events) {
            if (key(*event) == one->candidate.id)
                return event;
        }
    }
    return nullptr;
}

} // namespace vellora
