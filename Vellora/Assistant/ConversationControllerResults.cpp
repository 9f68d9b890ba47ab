/*
 * Carries out what the dialogue has settled and reports it: creating and undoing meetings, listing
 * an agenda, and presenting reminders. create records the new event in m_lastCreatedID, which
 * undoLastCreate uses, and remembers it as the meeting a following edit refers to. Reminders take
 * turns through m_activeReminder and m_reminderQueue: while one is active others wait, and
 * dismissReminder schedules the next. Delayed steps compare the reminder's id before acting, since
 * another may have taken its place by then.
 */
#include "ConversationController.h"

#include "Support/Fmt.h"
#include "Support/SettingsStore.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace vellora {

using halvero::MeetingDraft;
using halvero::QueryRange;

void ConversationController::create(const MeetingDraft &draft, const QDateTime &start, const QDateTime &end,
                                    const CalendarInfo &calendar)
{
    // Minutes given in the draft win, and the default fills in only when the alarm was left open.
    // An alarm that is specified without minutes stays off, and a negative default means no
    // default alarm.
    std::optional<int> alarmMinutes;
    if (const auto minutes = draft.alarm.minutes())
        alarmMinutes = *minutes;
    else if (draft.alarm.isUnspecified() && m_settings.defaultAlarmMinutes() >= 0)
        alarmMinutes = m_settings.defaultAlarmMinutes();
    const QString title = draft.title.value_or(u"会议"_s);

    const MeetingPlan plan{title, start, end, calendar.id, alarmMinutes, draft.location, draft.notes};
    // Cleared before the store is called, so the dialogue is over even if creation fails.
    m_pending.reset();
    m_lastQuestion.reset();
    EventRef event;
    try {
        event = m_calendar.create(plan);
    } catch (const CalendarStoreError &error) {
        showError(u"创建失败："_s + error.message(), false);
        return;
    }
    // An event without an identifier cannot be found again for deletion, so no id is kept and undo
    // then does nothing.
    const QString id = event->eventIdentifier();
    m_lastCreatedID = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    remember(event);

    // The hints name what was assumed rather than said, such as a default length or a guessed part
    // of the day, so the user can spot a wrong guess while undo is at hand.
    QStringList hints;
    if (!draft.endTime && !draft.durationMinutes)
        hints.append(u"默认 "_s + Fmt::duration(m_settings.defaultDuration()));
    if (draft.time && draft.time->periodInferred)
        hints.append(u"按"_s + Fmt::period(start) + u"理解"_s);
    if (draft.alarm.isUnspecified() && alarmMinutes)
        hints.append(u"默认提醒"_s);

    m_model.setMood(BallMood::happy, 3);
    m_model.show({CreatedBubble{title, start, end, calendar.title, calendar.color, Fmt::alarm(alarmMinutes),
                                draft.location, sourceLabel(),
                                hints.isEmpty() ? std::nullopt : std::optional<QString>(hints.join(u" · "_s)),
                                {button(u"撤销"_s, BubbleAction::Style::subtle,
                                        [](ConversationController &self) { self.undoLastCreate(); }),
                                 button(u"查看全部"_s, BubbleAction::Style::normal,
                                        [](ConversationController &self) { self.ballDoubleClicked(); })},
                                u"已添加到日历"_s}},
                 8);

    // Zero minutes means a reminder at the start itself and has its own wording; 15 gives
    // 会提前15分钟提醒你, and no alarm adds nothing.
    QString tail;
    if (alarmMinutes)
        tail = *alarmMinutes == 0 ? u"，会准时提醒你"_s
                                  : u"，会提前"_s + QString::number(*alarmMinutes) + u"分钟提醒你"_s;
    say(u"好的，已在"_s + calendar.title + u"日历添加"_s + Fmt::spoken(start) + u"的"_s + title + tail);
}

// Reaches back one meeting only: success clears the id, so a second call does nothing. After a
// failure the id stays and undo can be tried again.
void ConversationController::undoLastCreate()
{
    if (!m_lastCreatedID)
        return;
    m_speaker.stop();
    try {
        m_calendar.deleteEvent(*m_lastCreatedID);
    } catch (const CalendarStoreError &error) {
        showError(u"撤销失败："_s + error.message(), false);
        return;
    }
    m_lastCreatedID.reset();
    // The remembered meeting goes too, or a following edit could refer to one that has just been
    // deleted.
    m_lastRef.reset();
    m_model.setMood(BallMood::idle);
    showMessage(u"arrow.uturn.backward"_s, u"已撤销，会议已从日历删除"_s, 3);
}

void ConversationController::showAgenda(const QueryRange &range)
{
    if (!m_calendar.authorized()) {
        // An empty draft is enough here: proceed checks access first, shows the permission bubble
        // and returns before it looks at the draft.
        proceed(MeetingDraft{}, false, std::nullopt);
        return;
    }
    const QDateTime current = now();
    const auto [from, to] = m_resolver.resolveRange(range, current);
    QList<EventRef> events;
    for (const EventRef &event : m_calendar.events(from, to)) {
        // Meetings that ended more than half a day ago are no news.
        if (!event->declinedByCurrentUser() && event->endDate() > current.addSecs(-43200))
            events.append(event);
    }

    // Within a single day the time alone is clear; in longer ranges each timed item also needs its
    // day.
    const bool singleDay = std::holds_alternative<QueryRange::Day>(range.value);
    QString title;
    if (std::holds_alternative<QueryRange::ThisWeek>(range.value))
        title = u"本周接下来的会议"_s;
    else if (std::holds_alternative<QueryRange::NextWeek>(range.value))
        title = u"下周的会议"_s;
    else if (std::holds_alternative<QueryRange::Upcoming>(range.value))
        title = u"未来 7 天的会议"_s;
    else
        title = Fmt::dayName(from) + u"的会议"_s;
    // Cut down so that the sentences below can continue it: 下周的会议 becomes 下周, as in 下周没有会议安排. The
    // copy keeps the bubble's title whole.
    const QString spokenTitle = QString(title).remove(u"的会议"_s);

    if (events.isEmpty()) {
        m_model.setMood(BallMood::happy, 3);
        showMessage(u"calendar"_s, u"没有会议"_s, 6, {}, false, title);
        say(spokenTitle + u"没有会议安排"_s);
        return;
    }

    // A single answer is what a following 改到四点 means.
    if (events.size() == 1)
        remember(events.first());
    QList<AgendaItem> items;
    for (const EventRef &event : events.mid(0, 6)) {
        AgendaItem item;
        if (event->isAllDay())
            item.time = u"全天"_s;
        else
            item.time = singleDay ? Fmt::hm(event->startDate())
                                  : Fmt::dayName(event->startDate()) + u' ' + Fmt::hm(event->startDate());
        item.title = event->title().value_or(u"（无标题）"_s);
        item.color = event->calendar() && event->calendar()->color.isValid() ? event->calendar()->color : systemBlue();
        items.append(item);
    }
    // Eight meetings give six rows and a remainder of 2.
    const int more = events.size() > 6 ? int(events.size()) - 6 : 0;
    m_model.setMood(BallMood::happy, 2);
    m_model.show({AgendaBubble{title, items, more,
                               {button(u"打开会议管理"_s, BubbleAction::Style::normal,
                                       [](ConversationController &self) { self.ballDoubleClicked(); })}}},
                 10);
    QStringList spoken;
    for (const EventRef &event : events.mid(0, 3))
        spoken.append(Fmt::spokenTime(event->startDate()) + event->title().value_or(QString()));
    // The number spoken covers all meetings found, though just the first three are named.
    say(spokenTitle + u"有"_s + QString::number(events.size()) + u"个会议："_s + spoken.join(u"，"_s));
}

// Shows one reminder at a time and queues any that arrive meanwhile. A reminder takes over from
// the dialogue: listening, speech and a pending question are dropped, so a later utterance is not
// taken for an answer to a question no longer on screen.
void ConversationController::presentReminder(const MeetingReminder &reminder)
{
    if (m_activeReminder) {
        m_reminderQueue.append(reminder);
        return;
    }
    m_voice.cancel();
    m_speaker.stop();
    m_pending.reset();
    m_activeReminder = reminder;
    m_model.setMood(BallMood::alert);
    m_model.show({reminder}, std::nullopt);

    if (m_settings.reminderSound() && playSound)
        playSound(u"Glass"_s);

    const QDateTime current = now();
    if (m_settings.reminderSpeak()) {
        // Rounded up, so 9 minutes 10 seconds is announced as 10 and 30 seconds as 1. A result
        // below 1 means the start has been reached or passed.
        const double minutes = std::ceil(double(current.msecsTo(reminder.start)) / 60000.0);
        QString phrase;
        if (minutes < 1)
            phrase = u"现在开始了"_s;
        else if (minutes < 60 || std::fmod(minutes, 60) != 0)
            phrase = QString::number(qint64(minutes)) + u"分钟后开始"_s;
        else
            phrase = QString::number(qint64(minutes) / 60) + u"小时后开始"_s;
        const QString id = reminder.id;
        const QString text = u"提醒你，"_s + reminder.title + phrase;
        // Reminders are read aloud under their own switch, whatever the
        // setting for spoken replies says.
        after(0.6, [id, text](ConversationController &self) {
            // The reminder may be dismissed during the 0.6 s pause, and must not be read out after
            // that.
            if (self.m_activeReminder && self.m_activeReminder->id == id)
                self.m_speaker.speak(text);
        });
    }

    const double untilEnd = double(current.msecsTo(reminder.end)) / 1000.0;
    // Closes the reminder when the meeting ends, but not before 60 seconds: shown 10 minutes ahead
    // of a 30-minute meeting it may stay 2400 seconds, and for a meeting already over the negative
    // value is raised to 60.
    after(std::max(untilEnd, 60.0), [reminder](ConversationController &self) {
        if (self.m_activeReminder && self.m_activeReminder->id == reminder.id)
            self.dismissReminder(reminder);
    });
}

void ConversationController::dismissReminder(const MeetingReminder &reminder)
{
    // A late call for a reminder that is no longer active must not close the one showing now.
    if (!m_activeReminder || m_activeReminder->id != reminder.id)
        return;
    // Has to be cleared before the next one is presented, or presentReminder would put that one
    // back in the queue.
    m_activeReminder.reset();
    m_speaker.stop();
    m_model.setMood(BallMood::idle);
    m_model.hideBubble();
    if (!m_reminderQueue.isEmpty()) {
        const MeetingReminder next = m_reminderQueue.takeFirst();
        // If another reminder becomes active during this half second, presentReminder queues this
        // one again, so it is not lost.
        after(0.5, [next](ConversationController &self) { self.presentReminder(next); });
    }
}

void ConversationController::snoozeReminder(const MeetingReminder &reminder, int minutes)
{
    // Dismissed first because dismissal hides the bubble, which would otherwise take the
    // confirmation below with it.
    dismissReminder(reminder);
    if (reminderSnoozeHandler)
        reminderSnoozeHandler(reminder, minutes);
    showMessage(u"clock.arrow.circlepath"_s, QString::number(minutes) + u" 分钟后再提醒"_s, 2.5);
}

} // namespace vellora
