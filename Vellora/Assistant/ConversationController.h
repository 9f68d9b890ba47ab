#pragma once

#include "Assistant/AssistantModel.h"
#include "Assistant/SpeechOutput.h"
#include "Services/CalendarService.h"
#include "Services/IntentEngine.h"
#include "Services/ReminderScheduler.h"
#include "Services/VoiceInput.h"

#include "command/CommandIntent.h"
#include "command/DateResolver.h"
#include "command/MeetingEdit.h"
#include "command/Models.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace vellora {

class SettingsStore;

// The spoken dialogue behind the floating ball: it opens listening turns,
// routes each sentence either to the question that waits for an answer or to
// the intent engine, asks back what a command leaves open, writes meetings,
// changes and cancellations to the calendar, answers questions about the
// agenda, shows due reminders and undoes the last step on request.
class ConversationController : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    // The edit to apply once the meeting is known.
    struct EditAction {
        struct Modify {
            halvero::MeetingChange change;
        };
        struct Cancel {};
        std::variant<Modify, Cancel> value;
        static EditAction modify(halvero::MeetingChange change) { return {Modify{std::move(change)}}; }
        static EditAction cancel() { return {Cancel{}}; }
        bool isCancel() const { return std::holds_alternative<Cancel>(value); }
    };

    // What the dialogue waits for.
    struct Pending {
        struct Time {
            halvero::MeetingDraft draft;
        };
        struct Calendar {
            halvero::MeetingDraft draft;
            QList<CalendarInfo> calendars; // in the order offered
        };
        struct ConfirmPast {
            halvero::MeetingDraft draft;
        };
        struct PickEvent {
            QList<EventRef> events;
            EditAction action;
        };
        struct ChangeValue {
            EventRef event;
        };
        struct ConfirmDelete {
            EventRef event;
        };
        std::variant<Time, Calendar, ConfirmPast, PickEvent, ChangeValue, ConfirmDelete> value;
        template <typename Case> const Case *as() const { return std::get_if<Case>(&value); }
    };

    // An event's fields saved before a change, for its undo.
    struct EventSnapshot {
        std::optional<QString> title;
        QDateTime start;
        QDateTime end;
        std::optional<QString> location;
        std::optional<QList<EventAlarm>> alarms;
    };

    struct Question {
        QString text;
        QList<BubbleAction> actions;
    };
    struct LastRef {
        QString id;
        QDateTime start;
    };

    ConversationController(AssistantModel &model, VoiceInput &voice, SpeechOutput &speaker,
                           CalendarService &calendar, SettingsStore &settings, IntentEngine &engine,
                           QObject *parent = nullptr);
    // Tests fix the time and run the delayed steps by hand.
    ConversationController(AssistantModel &model, VoiceInput &voice, SpeechOutput &speaker,
                           CalendarService &calendar, SettingsStore &settings, IntentEngine &engine,
                           Clock clock, WorkScheduler scheduler, QObject *parent = nullptr);
    ~ConversationController() override;

    // Turns and listening.
    void ballClicked();
    void ballDoubleClicked();
    void startListening();
    void submitTyped(const QString &text);
    void handleUtterance(const QString &text);

    // New meetings and the questions.
    void proceed(const halvero::MeetingDraft &draft, bool allowPast, const std::optional<QString> &calendarID);
    QList<BubbleAction> timeChips();
    void askCalendar(const halvero::MeetingDraft &draft, const QString &prefix);
    void handleReply(const QString &text);
    void retry();
    void showQuestion(const QString &text, const QList<BubbleAction> &actions, bool speak,
                      const std::optional<QString> &spoken);
    BubbleAction chip(const QString &title, BubbleAction::Style style);
    void showError(const QString &text, bool allowsInput);

    // Changes and cancellations.
    void handleEdit(const halvero::MeetingRef &ref, const EditAction &action);
    void proceedEdit(const EventRef &event, const EditAction &action);
    void askWhich(const QList<EventRef> &events, const EditAction &action);
    void applyChange(const halvero::MeetingChange &change, const EventRef &event);
    void undoEdit(const EventRef &event, const EventSnapshot &snapshot);
    void deleteConfirmed(const EventRef &event);
    void restore(const MeetingPlan &plan);
    void remember(const EventRef &event);
    EventRef lastEvent();
    QString describe(const halvero::MeetingRef &ref);
    QString spokenChange(const halvero::MeetingChange &change, const EventRef &event, bool moved);
    static QString key(const CalendarEvent &event);

    // Results, agenda, reminders and undo.
    void create(const halvero::MeetingDraft &draft, const QDateTime &start, const QDateTime &end,
                const CalendarInfo &calendar);
    void undoLastCreate();
    void showAgenda(const halvero::QueryRange &range);
    void presentReminder(const MeetingReminder &reminder);
    void dismissReminder(const MeetingReminder &reminder);
    void snoozeReminder(const MeetingReminder &reminder, int minutes);

    // Opens the manager window on its meetings page.
    std::function<void()> onOpenManager;
    // Hands a snoozed reminder to the scheduler.
    std::function<void(const MeetingReminder &, int minutes)> reminderSnoozeHandler;
    // Plays a system sound by name; tests listen in.
    std::function<void(const QString &name)> playSound;

    const std::optional<Pending> &pending() const { return m_pending; }
    int retries() const { return m_retries; }
    bool lastInputWasVoice() const { return m_lastInputWasVoice; }
    const ParseSource &lastSource() const { return m_lastSource; }
    const std::optional<Question> &lastQuestion() const { return m_lastQuestion; }
    const std::optional<QString> &lastCreatedID() const { return m_lastCreatedID; }
    const std::optional<LastRef> &lastRef() const { return m_lastRef; }
    const std::optional<MeetingReminder> &activeReminder() const { return m_activeReminder; }
    const QList<MeetingReminder> &reminderQueue() const { return m_reminderQueue; }
    const halvero::DateResolver &resolver() const { return m_resolver; }

private:
    void voiceFinished(const VoiceInput::Result &result);
    void dispatch(const halvero::CommandIntent &intent);
    void replyConfirmDelete(const QString &text, const EventRef &event);
    EventRef pickEvent(const QString &text, const QList<EventRef> &events);
    void askQuestion(const QString &text, const QList<BubbleAction> &actions,
                     const std::optional<QString> &spoken);

    // The small pieces every flow shares.
    QDateTime now() const;
    void say(const QString &text);
    void showMessage(const QString &icon, const QString &text, double autoHide,
                     const QList<BubbleAction> &actions = {}, bool allowsInput = false,
                     const std::optional<QString> &title = std::nullopt);
    QString sourceLabel() const;
    void after(double seconds, std::function<void(ConversationController &)> work);
    BubbleAction button(const QString &title, BubbleAction::Style style,
                        std::function<void(ConversationController &)> handler,
                        std::optional<QColor> dot = std::nullopt, std::optional<QString> note = std::nullopt);

    AssistantModel &m_model;
    VoiceInput &m_voice;
    SpeechOutput &m_speaker;
    CalendarService &m_calendar;
    SettingsStore &m_settings;
    IntentEngine &m_engine;
    halvero::DateResolver m_resolver;
    Clock m_clock;
    WorkScheduler m_schedule;
    // Delayed steps in flight; each holds the controller weakly.
    struct Work {
        std::unique_ptr<DelayedWork> handle;
        std::shared_ptr<bool> done;
    };
    std::vector<Work> m_work;

    std::optional<Pending> m_pending;
    int m_retries = 0;
    bool m_lastInputWasVoice = false;
    ParseSource m_lastSource = ParseSource::local();
    std::optional<Question> m_lastQuestion;
    std::optional<QString> m_lastCreatedID;
    std::optional<LastRef> m_lastRef;
    std::optional<MeetingReminder> m_activeReminder;
    QList<MeetingReminder> m_reminderQueue;
};

} // namespace vellora
