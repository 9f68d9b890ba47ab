/*
 * Changes and cancels meetings that are already in the calendar. handleEdit gathers candidates for
 * a spoken reference and lets the resolver pick: one match goes to proceedEdit, several go to
 * askWhich, none ends in an error. proceedEdit either asks for a confirmation or a missing value,
 * leaving the question in m_pending, or goes straight to applyChange. Undo works from data copied
 * before the store is touched: a snapshot for a change, a meeting plan for a deletion. m_lastRef
 * carries the meeting handled last from one sentence to the next.
 */
#include "ConversationController.h"

#include "Support/Fmt.h"
#include "Support/SettingsStore.h"
#include "Support/Theme.h"

#include "command/MeetingEditResolver.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace vellora {

using halvero::MeetingCandidate;
using halvero::MeetingChange;
using halvero::MeetingEditResolver;
using halvero::MeetingPick;
using halvero::MeetingRef;

namespace {

QString titleOr(const CalendarEvent &event, const QString &fallback)
{
    return event.title().value_or(fallback);
}

// The id is key() rather than the bare event identifier, so handleEdit can map the resolver's pick
// back to an event through its index. A missing title becomes an empty string, so no placeholder
// word takes part in the matching.
MeetingCandidate candidate(const CalendarEvent &event)
{
    return {ConversationController::key(event), titleOr(event, QString()), event.startDate(), event.endDate(),
            event.isAllDay()};
}

QString verb(const ConversationController::EditAction &action)
{
    return action.isCancel() ? u"取消"_s : u"修改"_s;
}

} // namespace

// The start second keeps apart events that share an identifier, such as occurrences of one series:
// "A" starting at second 1700000000 gives "A@1700000000". Moving a meeting therefore changes its
// key.
QString ConversationController::key(const CalendarEvent &event)
{
    return event.eventIdentifier() + u'@' + QString::number(event.startDate().toSecsSinceEpoch());
}

// Keeps the identifier and start instead of the handle, so lastEvent reads the event from the
// calendar again. After a change of the start this has to run again, because lastEvent searches
// around the remembered time.
void ConversationController::remember(const EventRef &event)
{
    m_lastRef = LastRef{event->eventIdentifier(), event->startDate()};
}

EventRef ConversationController::lastEvent()
{
    if (!m_lastRef || m_lastRef->id.isEmpty())
        return nullptr;
    // The search covers two days from midnight of the remembered day, so it includes the meeting
    // even when it starts late in the evening.
    const QDateTime from = Fmt::cal().startOfDay(m_lastRef->start);
    for (const EventRef &event : m_calendar.events(from, Fmt::cal().addingDays(2, from))) {
        // Starts less than 60 seconds apart count as the same occurrence: 14:00:59 still matches
        // 14:00:00, 14:01:00 does not.
        if (event->eventIdentifier() == m_lastRef->id && qAbs(event->startDate().secsTo(m_lastRef->start)) < 60)
            return event;
    }
    // Reached when the meeting has since moved away from the remembered start; the lookup then
    // goes by identifier alone. Callers must be ready for a null result.
    return m_calendar.store().event(m_lastRef->id);
}

void ConversationController::handleEdit(const MeetingRef &ref, const EditAction &action)
{
    if (!m_calendar.authorized()) {
        proceed(halvero::MeetingDraft{}, false, std::nullopt);
        return;
    }
    const QDateTime current = now();
    const MeetingEditResolver resolver(Fmt::cal());
    const auto [from, to] = resolver.searchWindow(ref, current);
    QList<EventRef> events = m_calendar.events(from, to);

    const EventRef last = lastEvent();
    const std::optional<QString> lastKey = last ? std::optional<QString>(key(*last)) : std::nullopt;
    // The meeting handled last joins the candidates even when it lies outside the search window,
    // so a follow-up sentence can still mean it. The key comparison keeps it from being listed
    // twice.
    if (last && std::none_of(events.begin(), events.end(), [&](const EventRef &e) { return key(*e) == *lastKey; }))
        events.append(last);

    QHash<QString, EventRef> index;
    QList<MeetingCandidate> candidates;
    for (const EventRef &event : events) {
        // Declined meetings and those without a writable calendar are left out, since an edit
        // could not be stored or would not concern the user. This also applies to the meeting
        // added above, although its key is still passed to the resolver.
        if (event->declinedByCurrentUser() || !event->calendar() || !event->calendar()->allowsContentModifications)
            continue;
        const QString id = key(*event);
        // When two events share a key, the first handle is the one that will be edited.
        if (!index.contains(id))
            index.insert(id, event);
        candidates.append(candidate(*event));
    }

    const MeetingPick picked = resolver.pick(ref, candidates, lastKey, current);
    if (const auto *one = std::get_if<MeetingPick::One>(&picked.value)) {
        if (const EventRef event = index.value(one->candidate.id))
            proceedEdit(event, action);
        return;
    }
    if (const auto *many = std::get_if<MeetingPick::Many>(&picked.value)) {
        QList<EventRef> found;
        for (const MeetingCandidate &c : many->candidates) {
            if (const EventRef event = index.value(c.id))
                found.append(event);
        }
        askWhich(found, action);
        return;
    }
    const QString described = describe(ref);
    if (described.isEmpty())
        showError(u"没找到要"_s + verb(action) + u"的会议。可以说得具体些，比如“明天下午的评审会推迟半小时”"_s, true);
    else
        showError(u"没找到"_s + described + u"。可以换个说法，或者双击小球在会议日程里改"_s, true);
    say(u"没找到"_s + (described.isEmpty() ? u"这个会议"_s : described));
}

// Builds the phrase for a meeting that was not found from whatever the reference holds. Hour 15,
// minute 30 and the title 评审会 give 15点30分的“评审会”, without the title 15点30分的会议. A part of the day is
// named only when there is no clock time, and an empty result tells handleEdit to use its general
// wording.
QString ConversationController::describe(const MeetingRef &ref)
{
    QString parts;
    if (ref.day)
        parts += Fmt::dayName(m_resolver.resolveDay(*ref.day, now()));
    if (!ref.time) {
        if (ref.period) {
            switch (*ref.period) {
            case halvero::DayPeriod::earlyMorning: parts += u"凌晨"_s; break;
            case halvero::DayPeriod::morning: parts += u"上午"_s; break;
            case halvero::DayPeriod::noon: parts += u"中午"_s; break;
            case halvero::DayPeriod::afternoon: parts += u"下午"_s; break;
            case halvero::DayPeriod::evening: parts += u"晚上"_s; break;
            }
        }
    } else {
        parts += QString::number(ref.time->hour) + u'点';
        if (ref.time->minute != 0)
            parts += QString::number(ref.time->minute) + u'分';
    }
    if (ref.title)
        return parts.isEmpty() ? u"“"_s + *ref.title + u"”"_s : parts + u"的“"_s + *ref.title + u"”"_s;
    return parts.isEmpty() ? QString() : parts + u"的会议"_s;
}

void ConversationController::proceedEdit(const EventRef &event, const EditAction &action)
{
    // Remembered before the edit is carried out, so the meeting can be referred to again even if
    // the user declines or the question stays open.
    remember(event);
    const QString title = titleOr(*event, u"会议"_s);
    const QDateTime start = event->startDate();
    if (action.isCancel()) {
        // Nothing is deleted yet: the event waits in m_pending, and handleUtterance sends the next
        // sentence to handleReply for as long as it is there.
        m_pending = Pending{Pending::ConfirmDelete{event}};
        QString question = u"取消"_s + Fmt::dayName(start) + u' ' + Fmt::hm(start) + u"的“"_s + title + u"”？"_s;
        // The extra warning starts at two attendees; with one or none the plain question is asked.
        if (event->attendees().size() >= 2)
            question += u"。这是多人会议，只会从你的日历里删掉"_s;
        askQuestion(question,
                    {chip(u"确定取消"_s, BubbleAction::Style::primary), chip(u"不了"_s, BubbleAction::Style::subtle)},
                    u"确定要取消"_s + Fmt::spoken(start) + u"的"_s + title + u"吗？"_s);
        return;
    }
    const MeetingChange &change = std::get<EditAction::Modify>(action.value).change;
    // The user named a meeting but no new value, so the event is parked and the value asked for.
    // Passing the empty change on would save the event unaltered and report it as modified.
    if (change.isEmpty()) {
        m_pending = Pending{Pending::ChangeValue{event}};
        askQuestion(u"“"_s + title + u"”要改成什么时间？"_s,
                    {chip(u"推迟半小时"_s, BubbleAction::Style::normal), chip(u"推迟1小时"_s, BubbleAction::Style::normal),
                     chip(u"改到明天"_s, BubbleAction::Style::normal), chip(u"取消"_s, BubbleAction::Style::subtle)},
                    std::nullopt);
        return;
    }
    applyChange(change, event);
}

void ConversationController::askWhich(const QList<EventRef> &events, const EditAction &action)
{
    // The events are stored in the same order as the buttons below, so the pending question and
    // the bubble agree on which one comes first.
    m_pending = Pending{Pending::PickEvent{events, action}};
    QList<BubbleAction> actions;
    for (const EventRef &event : events) {
        const QDateTime start = event->startDate();
        QString day;
        switch (Fmt::dayDiff(start)) {
        case 0: day = u"今天"_s; break;
        case 1: day = u"明天"_s; break;
        case 2: day = u"后天"_s; break;
        case -1: day = u"昨天"_s; break;
        default: day = Fmt::mdw(start); break;
        }
        const QString time = event->isAllDay() ? u"全天"_s : Fmt::hm(start);
        std::optional<QColor> dot;
        if (event->calendar() && event->calendar()->color.isValid())
            dot = event->calendar()->color;
        actions.append(button(
            day + u' ' + time + u' ' + titleOr(*event, QString()), BubbleAction::Style::normal,
            [event, action](ConversationController &self) {
                self.m_voice.cancel();
                self.m_speaker.stop();
                // A tap does not pass through handleReply, so it ends the question itself. The
                // reset must come before proceedEdit, which may put a new question in m_pending
                // that a later reset would wipe out. Event and action are the lambda's own copies
                // and survive it.
                self.m_pending.reset();
                self.proceedEdit(event, action);
            },
            dot));
    }
    actions.append(chip(u"取消"_s, BubbleAction::Style::subtle));

    QStringList spokenEvents;
    // Speech names at most three meetings to stay short, while the count and the buttons cover
    // them all: with five matches it says five and describes the first three.
    for (const EventRef &event : events.mid(0, 3))
        spokenEvents.append(Fmt::spokenTime(event->startDate()) + u"的"_s + titleOr(*event, u"会"_s));
    const QString count = QString::number(events.size());
    askQuestion(u"找到 "_s + count + u" 个会议，要"_s + verb(action) + u"哪一个？"_s, actions,
                u"找到"_s + count + u"个："_s + spokenEvents.join(u"，"_s) + u"。要"_s + verb(action) + u"哪一个？"_s);
}

void ConversationController::applyChange(const MeetingChange &change, const EventRef &event)
{
    m_pending.reset();
    m_lastQuestion.reset();
    // Taken before the first setter, because the edits below go straight into the shared event
    // object and its old values would be lost.
    const EventSnapshot snapshot{event->title(), event->startDate(), event->endDate(), event->location(),
                                 event->alarms().isEmpty() ? std::nullopt
                                                           : std::optional<QList<EventAlarm>>(event->alarms())};
    const QDateTime current = now();
    QStringList hints;
    if (change.touchesTime()) {
        // For an all-day event only a new day has an effect; clock times and durations in the
        // change are ignored.
        if (event->isAllDay()) {
            if (change.day) {
                const QDateTime start = m_resolver.resolveDay(*change.day, current);
                // The length must be read before the start is overwritten. An event from 1 June
                // 00:00 to 3 June 00:00 is 172800 seconds long, so with a new start of 10 June
                // 00:00 it ends on 12 June 00:00.
                const qint64 length = event->startDate().secsTo(event->endDate());
                event->setStartDate(start);
                event->setEndDate(start.addSecs(length));
            }
        } else {
            const MeetingEditResolver resolver(Fmt::cal());
            const auto [start, end] = resolver.apply(change, event->startDate(), event->endDate(), current);
            event->setStartDate(start);
            event->setEndDate(end);
            // A time in the past is accepted and saved; the user learns of it from the hint in the
            // bubble.
            if (start < current)
                hints.append(u"新时间已经过去"_s);
        }
    }
    if (change.title)
        event->setTitle(change.title);
    if (change.location)
        event->setLocation(change.location);
    // Alarms are offsets in seconds from the start, negative for before it: 15 minutes become
    // -900. An explicit "none" clears them, and an unspecified alarm leaves the existing ones
    // alone.
    if (const auto minutes = change.alarm.minutes())
        event->setAlarms({EventAlarm::relative(-qint64(*minutes) * 60)});
    else if (change.alarm.isNone())
        event->setAlarms({});

    try {
        m_calendar.save(event);
    } catch (const CalendarStoreError &error) {
        // The event object still holds the unsaved edit; reading the store
        // afresh puts every handle back to what is stored.
        m_calendar.store().reset();
        showError(u"修改失败："_s + error.message(), false);
        return;
    }

    // Repeated after the save because the start may differ from the one proceedEdit remembered.
    remember(event);
    // Compares starts only, so a meeting that merely got longer or shorter does not count as moved
    // and gets no hint about its old time.
    const bool moved = event->startDate() != snapshot.start;
    if (moved)
        hints.append(u"原来 "_s + Fmt::dayName(snapshot.start) + u' ' + Fmt::hm(snapshot.start));
    std::optional<int> alarmMinutes;
    // The bubble has room for one reminder, so the first alarm stands for all; an offset of -900
    // is shown as 15 minutes.
    if (!event->alarms().isEmpty())
        alarmMinutes = int(event->alarms().first().relativeOffset / -60);
    const StoreCalendarRef &calendar = event->calendar();
    m_model.setMood(BallMood::happy, 3);
    m_model.show({CreatedBubble{
                     titleOr(*event, u"会议"_s), event->startDate(), event->endDate(),
                     calendar ? calendar->title : QString(),
                     calendar && calendar->color.isValid() ? calendar->color : systemBlue(), Fmt::alarm(alarmMinutes),
                     event->location(), sourceLabel(),
                     hints.isEmpty() ? std::nullopt : std::optional<QString>(hints.join(u" · "_s)),
                     {button(u"撤销"_s, BubbleAction::Style::subtle,
                             [event, snapshot](ConversationController &self) { self.undoEdit(event, snapshot); }),
                      button(u"查看全部"_s, BubbleAction::Style::normal,
                             [](ConversationController &self) { self.ballDoubleClicked(); })},
                     u"已修改"_s}},
                 8);
    say(u"好的，"_s + spokenChange(change, event, moved));
}

// Gives one sentence for the whole change, first match wins: a new start, then the title, the
// location and the reminder. A change of both start and title is thus announced as a move, with
// the new title in it, since the event has already been edited.
QString ConversationController::spokenChange(const MeetingChange &change, const EventRef &event, bool moved)
{
    const QString title = titleOr(*event, u"会议"_s);
    if (moved)
        return title + u"改到"_s + Fmt::spoken(event->startDate()) + u"了"_s;
    if (change.title)
        return u"已改名为"_s + title;
    if (change.location)
        return title + u"的地点改成"_s + event->location().value_or(QString()) + u"了"_s;
    if (!change.alarm.isUnspecified())
        return title + u"的提醒改好了"_s;
    // Covers a change that had no visible effect, such as a start time equal to the old one. Past
    // this point the length or end was changed, so the sentence names the new end.
    if (!change.durationMinutes && !change.durationDelta && !change.endTime)
        return title + u"已更新"_s;
    return title + u"改到"_s + Fmt::hm(event->endDate()) + u"结束"_s;
}

// Writes all saved fields back, whether or not the change touched them, and then saves the event
// like any other edit.
void ConversationController::undoEdit(const EventRef &event, const EventSnapshot &snapshot)
{
    m_speaker.stop();
    event->setTitle(snapshot.title);
    event->setStartDate(snapshot.start);
    event->setEndDate(snapshot.end);
    event->setLocation(snapshot.location);
    // Alarms are rebuilt from their offsets. A snapshot without alarms leaves this list empty,
    // which removes a reminder that the change had added.
    QList<EventAlarm> alarms;
    if (snapshot.alarms) {
        for (const EventAlarm &alarm : *snapshot.alarms)
            alarms.append(EventAlarm::relative(alarm.relativeOffset));
    }
    event->setAlarms(alarms);
    try {
        m_calendar.save(event);
    } catch (const CalendarStoreError &error) {
        showError(u"撤销失败："_s + error.message(), false);
        return;
    }
    // The start is back at its old value, so the reference has to follow it.
    remember(event);
    m_model.setMood(BallMood::idle);
    showMessage(u"arrow.uturn.backward"_s, u"已撤销，会议恢复原样"_s, 3);
}

void ConversationController::deleteConfirmed(const EventRef &event)
{
    m_pending.reset();
    m_lastQuestion.reset();
    const QString title = titleOr(*event, u"会议"_s);
    // The plan below carries neither recurrence rules nor attendees, so a series or a meeting with
    // guests could not be brought back in full; for those no undo button is offered.
    const bool restorable = !event->hasRecurrenceRules() && event->attendees().isEmpty();
    // Copied while the event still exists, as undo runs after the deletion. Of several alarms the
    // first is kept, turned from seconds into minutes before the start: -900 becomes 15.
    MeetingPlan plan{title,
                     event->startDate(),
                     event->endDate(),
                     event->calendar() ? event->calendar()->id : QString(),
                     event->alarms().isEmpty() ? std::nullopt
                                               : std::optional<int>(int(event->alarms().first().relativeOffset / -60)),
                     event->location(),
                     event->notes()};
    plan.isAllDay = event->isAllDay();
    // Brought back by undo as the same meeting, not a look-alike.
    plan.uid = event->calendarItemExternalIdentifier();
    try {
        m_calendar.deleteEvent(event);
    } catch (const CalendarStoreError &error) {
        showError(u"取消失败："_s + error.message(), false);
        return;
    }
    // Cleared only once the deletion has succeeded, so the next sentence cannot refer to a meeting
    // that is gone; after a failure the reference stays valid.
    m_lastRef.reset();
    m_model.setMood(BallMood::idle);
    QList<BubbleAction> actions;
    if (restorable)
        actions.append(button(u"撤销"_s, BubbleAction::Style::subtle,
                              [plan](ConversationController &self) { self.restore(plan); }));
    showMessage(u"calendar.badge.minus"_s, u"已取消“"_s + title + u"”，已从日历删除"_s, 6, actions);
    say(u"好的，已取消"_s + title);
}

// Creates the meeting anew from the plan, since the deleted handle is not used again. The new
// event becomes the one remembered, so a following sentence can change it at once.
void ConversationController::restore(const MeetingPlan &plan)
{
    EventRef event;
    try {
        event = m_calendar.create(plan);
    } catch (const CalendarStoreError &error) {
        showError(u"恢复失败："_s + error.message(), false);
        return;
    }
    remember(event);
    showMessage(u"arrow.uturn.backward"_s, u"已恢复“"_s + plan.title + u"”"_s, 3);
}

} // namespace vellora
