/*
 * Keeps the state of the meeting sheet and the rules for changing, saving and filling it. The
 * constructor sets the initial state before it builds the form, because the form reads that state
 * while it is built. Setters change members and then call refresh(), which copies the state into
 * the widgets; edits in the widgets come back through the same setters. quickFill() sends a
 * sentence to the parser and applyOutcome() writes the answer into the same members, while save()
 * turns them into a plan for the calendar service.
 */
#include "Meetings/MeetingEditor.h"

#include "Services/AIService.h"
#include "Services/CalendarService.h"
#include "Services/IntentEngine.h"
#include "Support/Fmt.h"
#include "Support/SettingsStore.h"

#include "command/DateResolver.h"
#include "text/Text.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace vellora {

using Unit = halvero::Calendar::Unit;

const QList<int> &MeetingEditor::durationChoices()
{
    static const QList<int> choices{15, 30, 45, 60, 90, 120};
    return choices;
}

// Goes 30 minutes ahead, then up to the next half or full hour. 9:45 gives 10:15 and so 10:30;
// 10:10 gives 10:40 and so 11:00; exactly 10:00 gives 10:30 and so 11:00. If no date can be
// formed, now itself is returned.
QDateTime MeetingEditor::defaultStart(const QDateTime &now)
{
    const halvero::Calendar &cal = Fmt::cal();
    const QDateTime t = now.addSecs(30 * 60);
    const bool nextHour = cal.component(Unit::Minute, t) >= 30;
    const std::optional<QDateTime> formed = cal.date(cal.component(Unit::Year, t), cal.component(Unit::Month, t),
                                                     cal.component(Unit::Day, t), cal.component(Unit::Hour, t),
                                                     nextHour ? 0 : 30);
    QDateTime start = formed.value_or(now);
    // Adding an hour to the date, instead of forming hour + 1, carries over midnight: 23:10 gives
    // 23:40, is formed as 23:00 and ends as 00:00 of the next day.
    if (formed && nextHour)
        start = cal.adding(Unit::Hour, 1, start);
    return start;
}

QString MeetingEditor::sourceName(const ParseSource &source)
{
    if (const auto *cloud = std::get_if<ParseSource::Cloud>(&source.value))
        return cloud->model.toLower().contains(u"deepseek"_s) ? u"DeepSeek"_s : cloud->model;
    if (std::holds_alternative<ParseSource::OnDevice>(source.value))
        return AIService::onDeviceLabel;
    return u"离线规则"_s;
}

MeetingEditor::MeetingEditor(CalendarService &calendar, SettingsStore &settings, IntentEngine &engine, EventRef event,
                             std::optional<QDateTime> day, QWidget *parent, Clock clock)
    : QDialog(parent), m_calendar(calendar), m_settings(settings), m_event(std::move(event)),
      m_clock(clock ? std::move(clock) : Fmt::now)
{
    // Holds the engine by reference, so the engine must outlive the sheet for as long as this
    // parser is in place.
    m_parser = [&engine](const QString &text, const QStringList &names, QObject *context,
                         std::function<void(ParseOutcome)> done) {
        engine.parse(text, names, context, std::move(done));
    };
    initialState(day);
    buildForm();
}

MeetingEditor::~MeetingEditor() = default;

void MeetingEditor::initialState(const std::optional<QDateTime> &day)
{
    if (m_event) {
        m_title = m_event->title().value_or(QString());
        m_start = m_event->startDate();
        m_end = m_event->endDate();
        m_calendarID = m_event->calendar() ? m_event->calendar()->id : QString();
        // The offset is in seconds and negative before the start: -900 / -60 gives 15 minutes.
        // Only the first alarm is shown, and -1 stands for none.
        m_alarm = m_event->alarms().isEmpty() ? -1 : int(m_event->alarms().first().relativeOffset / -60);
        m_location = m_event->location().value_or(QString());
        m_notes = m_event->notes().value_or(QString());
        return;
    }
    const halvero::Calendar &cal = Fmt::cal();
    const QDateTime now = m_clock();
    m_start = defaultStart(now);
    // Another day than today starts at 10:00. For today, or with no day given, the start from
    // defaultStart() stays.
    if (day && !cal.isSameDay(*day, now)) {
        if (const auto ten = cal.bySettingTime(10, 0, 0, *day))
            m_start = *ten;
    }
    m_end = m_start.addSecs(qint64(m_settings.defaultDuration()) * 60);
    if (const auto calendar = m_calendar.defaultCalendar(m_settings.defaultCalendarID()))
        m_calendarID = calendar->id;
    m_alarm = m_settings.defaultAlarmMinutes();
}

int MeetingEditor::minutes() const
{
    // Part minutes are dropped, so 45 minutes and 30 seconds count as 45 and still match that
    // chip.
    return int(std::max<qint64>(m_start.secsTo(m_end) / 60, 0));
}

QList<AlarmOption> MeetingEditor::alarmChoices() const
{
    QList<AlarmOption> choices = alarmOptions();
    const bool known = std::any_of(choices.begin(), choices.end(),
                                   [this](const AlarmOption &option) { return option.minutes == m_alarm; });
    // A reminder outside the fixed choices is appended, so that the menu always has an entry for
    // the current value.
    if (!known)
        choices.append({m_alarm, Fmt::alarm(m_alarm)});
    return choices;
}

bool MeetingEditor::canSave() const
{
    // An end equal to the start is allowed in the form but cannot be saved. A blank title does not
    // block saving, as save() puts in a fallback.
    return !m_calendarID.isEmpty() && m_end > m_start;
}

void MeetingEditor::setTitle(const QString &title)
{
    m_title = title;
    refresh();
}

void MeetingEditor::setStart(const QDateTime &start)
{
    if (start == m_start)
        return;
    // The end must move before m_start is overwritten, since the shift is taken from the old
    // start: 10:00 to 11:00 moved to 14:00 ends at 15:00.
    m_end = m_end.addSecs(m_start.secsTo(start));
    m_start = start;
    refresh();
}

void MeetingEditor::setEnd(const QDateTime &end)
{
    m_end = std::max(end, m_start);
    refresh();
}

void MeetingEditor::setCalendarID(const QString &id)
{
    m_calendarID = id;
    refresh();
}

void MeetingEditor::chooseAlarm(int minutes)
{
    m_alarm = minutes;
    m_alarmTouched = true;
    refresh();
}

void MeetingEditor::setLocation(const QString &location)
{
    m_location = location;
    refresh();
}

void MeetingEditor::setNotes(const QString &notes)
{
    m_notes = notes;
    refresh();
}

void MeetingEditor::setQuick(const QString &quick)
{
    m_quick = quick;
    refresh();
}

void MeetingEditor::chooseDuration(int minutes)
{
    m_end = m_start.addSecs(qint64(minutes) * 60);
    refresh();
}

void MeetingEditor::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    refresh();
}

bool MeetingEditor::save()
{
    if (!canSave())
        return false;
    MeetingPlan plan;
    // Only the test trims: a title of nothing but spaces gets the fallback, any other is saved
    // with its spaces.
    plan.title = halvero::Text::trimmingWhitespace(m_title).isEmpty() ? u"会议"_s : m_title;
    plan.start = m_start;
    plan.end = m_end;
    plan.calendarID = m_calendarID;
    // 0 is a real reminder at the start, so only negative values leave the field unset.
    if (m_alarm >= 0)
        plan.alarmMinutesBefore = m_alarm;
    if (!m_location.isEmpty())
        plan.location = m_location;
    if (!m_notes.isEmpty())
        plan.notes = m_notes;
    try {
        if (m_event) {
            // The service passes over an update into a calendar it cannot
            // find; the sheet would close as if the change had been saved.
            if (!m_calendar.store().calendar(m_calendarID)) {
                setError(u"找不到目标日历"_s);
                return false;
            }
            // The last argument tells the service whether the alarm was left alone in this sheet.
            m_calendar.update(m_event, plan, !m_alarmTouched);
        } else {
            m_calendar.create(plan);
        }
    } catch (const CalendarStoreError &failure) {
        // A store failure keeps the sheet open with the input intact and shows the message in the
        // footer.
        setError(failure.message());
        return false;
    }
    accept();
    return true;
}

void MeetingEditor::quickFill()
{
    const QString text = halvero::Text::trimmingWhitespace(m_quick);
    if (text.isEmpty())
        return;
    m_parsing = true;
    refresh();
    m_parser(text, m_calendar.calendarNames(), this, [this](const ParseOutcome &outcome) {
        // A sheet already closed shows nothing more.
        if (m_closed)
            return;
        // The outcome is applied first, so that one refresh() shows the new fields and brings the
        // button back together.
        applyOutcome(outcome);
        m_parsing = false;
        refresh();
    });
}

// Overwrites only what the sentence gave, except the end, which is always worked out anew. It does
// not refresh the widgets; quickFill() does that afterwards.
void MeetingEditor::applyOutcome(const ParseOutcome &outcome)
{
    using halvero::CommandIntent;
    const auto *create = std::get_if<CommandIntent::CreateMeeting>(&outcome.intent.value);
    if (!create) {
        const bool edit = std::holds_alternative<CommandIntent::ModifyMeeting>(outcome.intent.value)
            || std::holds_alternative<CommandIntent::CancelMeeting>(outcome.intent.value);
        m_parseNote = edit ? u"这里用来新建会议。改已有的会，可以对小球说，或在列表里点编辑"_s
                           : u"没识别出会议信息，换个说法试试"_s;
        return;
    }
    const halvero::MeetingDraft &meeting = create->draft;
    const halvero::DateResolver resolver(halvero::Calendar::chinaWeek());
    const QDateTime now = m_clock();
    // A time sets the start outright. A day alone keeps the form's time, so 14:30 moves to 14:30
    // on that day. With neither, the start stays.
    if (meeting.time) {
        m_start = resolver.resolveStart(meeting.day, *meeting.time, now);
    } else if (meeting.day) {
        const halvero::Calendar &cal = Fmt::cal();
        const QDateTime day = resolver.resolveDay(*meeting.day, now);
        if (const auto moved = cal.bySettingTime(cal.component(Unit::Hour, m_start),
                                                 cal.component(Unit::Minute, m_start), 0, day))
            m_start = *moved;
    }
    // The sentence decides the length: without one, the settings' default,
    // whatever the form showed before.
    m_end = resolver.resolveEnd(m_start, meeting.endTime, meeting.durationMinutes, m_settings.defaultDuration());
    if (meeting.title)
        m_title = *meeting.title;
    if (meeting.calendarHint) {
        if (const auto calendar = m_calendar.match(*meeting.calendarHint))
            m_calendarID = calendar->id;
    }
    // A reminder the sentence does not mention leaves both the value and the touched flag alone;
    // an explicit "none" counts as a choice.
    if (const auto minutes = meeting.alarm.minutes()) {
        m_alarm = *minutes;
        m_alarmTouched = true;
    } else if (meeting.alarm.isNone()) {
        m_alarm = -1;
        m_alarmTouched = true;
    }
    if (meeting.location)
        m_location = *meeting.location;
    QString note = u"已由"_s + sourceName(outcome.source) + u"识别，确认后添加"_s;
    if (outcome.note)
        note += u"（"_s + *outcome.note + u"）"_s;
    m_parseNote = note;
}

void MeetingEditor::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The one-sentence field handles its own Return; the notes take it
        // as a line break before it ever gets here.
        if (focusWidget() != quickField() && canSave())
            save();
        // Accepted even when nothing was saved, so that Return never reaches QDialog's own
        // handling, which would press a default button.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MeetingEditor::done(int result)
{
    // accept() and reject() both pass through here, so this one flag makes quickFill() drop an
    // answer that arrives after the sheet has closed.
    m_closed = true;
    QDialog::done(result);
}

} // namespace vellora
