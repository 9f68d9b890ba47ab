/*
 * Builds a full dialogue from fakes and drives it one turn at a time. A turn enters through input,
 * which hands it to the controller as typed text, to the recogniser's stored handler as speech, or
 * to a bubble button's handler; the outcome is read back as plain strings from the model's bubble
 * and the recorded speech. Formatter, intent engine and controller share one clock, the start time
 * plus the hand-moved queue's seconds. The formatter's clock is global, so the constructor
 * installs it and the destructor takes it out.
 */
#include "ConversationRig.h"

#include "Platform/Keychain.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace vellora::test {

// Holds the callback until finish() runs it. A second speak() before that replaces the first
// callback, which then never runs.
void RecordingSpeech::speak(const QString &text, std::function<void()> then)
{
    m_spoken.append(text);
    m_then = std::move(then);
}

void RecordingSpeech::finish()
{
    // The callback is taken out of the member before it runs, because it may call speak() again
    // and store a new one that must survive. The explicit null is needed since a moved-from
    // std::function has an unspecified state.
    auto then = std::move(m_then);
    m_then = nullptr;
    if (then)
        then();
}

QStringList RecordingSpeech::takeSpoken()
{
    return std::exchange(m_spoken, {});
}

namespace {

class ScriptedSession : public RecognitionSession {
public:
    void appendAudio(const AudioBuffer &) override {}
    void endAudio() override {}
    void cancel() override {}
};

QString styleMark(BubbleAction::Style style)
{
    switch (style) {
    case BubbleAction::Style::primary: return u"*"_s;
    case BubbleAction::Style::subtle: return u"~"_s;
    default: return QString();
    }
}

// Gives one suffix with a leading space, or nothing without actions: a primary "Save" and a subtle
// "Undo" with note "5s" become " {*Save|~Undo(5s)}".
QString describeActions(const QList<BubbleAction> &actions)
{
    if (actions.isEmpty())
        return QString();
    QStringList titles;
    for (const BubbleAction &action : actions)
        titles.append(styleMark(action.style) + action.title + (action.note ? u"("_s + *action.note + u")"_s : QString()));
    return u" {"_s + titles.join(u'|') + u'}';
}

} // namespace

std::shared_ptr<RecognitionSession> ScriptedRecognizer::startSession(const Options &, ResultHandler handler)
{
    // Each new session overwrites the handler, so say() reaches the latest session only.
    live = std::move(handler);
    return std::make_shared<ScriptedSession>();
}

ConversationRig::ConversationRig(const QDateTime &start)
    : base(start)
{
    Fmt::setClock([this] { return now(); });
    store.status = CalendarStore::AuthorizationStatus::FullAccess;
    calendar = std::make_unique<CalendarService>(store);
    settings = std::make_unique<SettingsStore>(
        std::make_unique<QSettings>(dir.filePath(u"settings.ini"_s), QSettings::IniFormat));
    settings->setParseMode(ParseMode::localOnly);
    // No keyring and no cloud key: a test that lets the models speak hears
    // the on-device model only.
    Keychain::disabled = true;
    // This changes the whole test process, and the destructor does not restore it.
    qunsetenv("DEEPSEEK_API_KEY");
    onDevice.state = OnDeviceLLM::Availability::unavailable;
    engine = std::make_unique<IntentEngine>(*settings, network, &onDevice, [this] { return now(); });
    model = std::make_unique<AssistantModel>(queue.scheduler());

    auto scripted = std::make_unique<ScriptedRecognizer>();
    // The raw pointer must be taken before the move below, which leaves the unique_ptr null.
    recognizer = scripted.get();
    auto timers = std::make_unique<ManualTimerSource>();
    voiceTimers = timers.get();
    voice = std::make_unique<VoiceInput>(
        VoiceInput::Backends{std::move(scripted), std::make_unique<QuietCapture>(), std::move(timers), nullptr});

    controller = std::make_unique<ConversationController>(*model, *voice, speaker, *calendar, *settings,
                                                          *engine, [this] { return now(); }, queue.scheduler());
    controller->onOpenManager = [this] { ++managerOpened; };
    controller->playSound = [this](const QString &name) { sounds.append(name); };
    controller->reminderSnoozeHandler = [this](const MeetingReminder &reminder, int minutes) {
        snoozed.append({reminder, minutes});
    };
}

ConversationRig::~ConversationRig()
{
    // The controller goes first because its callbacks write to sounds, snoozed and managerOpened,
    // which are declared after it and would otherwise be destroyed before it.
    controller.reset();
    Fmt::setClock({});
}

StoreCalendarRef ConversationRig::addCalendar(const QString &id, const QString &title, const QString &source)
{
    StoreCalendar info;
    info.id = id;
    info.title = title;
    info.color = QColor(0x33, 0x66, 0x99);
    info.sourceTitle = source;
    StoreCalendarRef ref = store.addCalendar(info);
    // The first calendar added becomes the default; later ones leave it alone.
    if (store.defaultCalendarId.isEmpty())
        store.defaultCalendarId = id;
    calendar->reload();
    return ref;
}

EventRef ConversationRig::addEvent(const QString &title, const QDateTime &start, int minutes,
                                   const StoreCalendarRef &calendarRef, bool allDay)
{
    EventFields fields;
    fields.title = title;
    fields.start = start;
    // Widened before multiplying, so long durations cannot overflow int; 30 minutes gives 1800
    // seconds.
    fields.end = start.addSecs(qint64(minutes) * 60);
    fields.isAllDay = allDay;
    fields.calendar = calendarRef;
    return store.addEvent(fields);
}

QList<EventRef> ConversationRig::allEvents() const
{
    // The window is one year either side of the start time, however far the queue has advanced.
    return store.events(base.addYears(-1), base.addYears(1));
}

void ConversationRig::say(const QString &text)
{
    // A failed check returns from this function only, so the handler is not called but the caller
    // carries on.
    QVERIFY2(voice->isListening(), "the ball is not listening");
    recognizer->live({text, true, std::nullopt});
}

void ConversationRig::tap(const QString &title)
{
    const auto &bubble = model->bubble();
    QVERIFY2(bubble, "no bubble");
    // A local copy keeps the action alive while its handler runs, even if that replaces the
    // bubble. Bubble kinds not listed here leave it empty and end in the failure below.
    QList<BubbleAction> actions;
    if (const auto *message = std::get_if<MessageBubble>(&bubble->value))
        actions = message->actions;
    else if (const auto *created = std::get_if<CreatedBubble>(&bubble->value))
        actions = created->actions;
    else if (const auto *agenda = std::get_if<AgendaBubble>(&bubble->value))
        actions = agenda->actions;
    else if (const auto *listening = std::get_if<BubbleContent::Listening>(&bubble->value))
        actions = listening->actions;
    for (const BubbleAction &action : actions) {
        // Matches the bare title, without style mark or note; the first of several equal titles
        // wins.
        if (action.title == title) {
            action.handler();
            return;
        }
    }
    QFAIL(qPrintable(u"no button "_s + title + u" in "_s + bubbleText()));
}

void ConversationRig::input(const QString &turn)
{
    if (turn.startsWith(u"voice:"_s)) {
        // The ball is clicked only when nothing is listening yet, so a turn already open is
        // answered as it stands.
        if (!voice->isListening())
            controller->ballClicked();
        say(turn.mid(6));
    } else if (turn.startsWith(u"tap:"_s)) {
        tap(turn.mid(4));
    } else {
        controller->submitTyped(turn);
    }
    // Lets a calendar access request and the intent engine answer.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

QString ConversationRig::bubbleText() const
{
    const auto &bubble = model->bubble();
    if (!bubble)
        return u"(none)"_s;
    if (const auto *listening = std::get_if<BubbleContent::Listening>(&bubble->value))
        return u"listening: "_s + listening->prompt.value_or(QString()) + describeActions(listening->actions);
    if (const auto *thinking = std::get_if<BubbleContent::Thinking>(&bubble->value))
        return u"thinking: "_s + thinking->text;
    if (const auto *message = std::get_if<MessageBubble>(&bubble->value))
        return (message->title ? u"["_s + *message->title + u"] "_s : QString()) + message->text
            + describeActions(message->actions);
    if (const auto *created = std::get_if<CreatedBubble>(&bubble->value))
        return created->status + u": "_s + created->title + u" "_s + Fmt::dayName(created->start) + u" "_s
            + Fmt::range(created->start, created->end) + u" "_s + created->calendarTitle + u" "_s + created->alarmText
            + (created->hint ? u" ("_s + *created->hint + u")"_s : QString()) + describeActions(created->actions);
    if (const auto *agenda = std::get_if<AgendaBubble>(&bubble->value)) {
        QStringList items;
        for (const AgendaItem &item : agenda->items)
            items.append(item.time + u" "_s + item.title);
        // Two items and two more read "Today: 09:00 Standup; 14:00 Review +2"; a zero count adds
        // nothing.
        return agenda->title + u": "_s + items.join(u"; "_s)
            + (agenda->more ? u" +"_s + QString::number(agenda->more) : QString()) + describeActions(agenda->actions);
    }
    if (const auto *reminder = std::get_if<MeetingReminder>(&bubble->value))
        return u"reminder: "_s + reminder->title;
    return QString();
}

QString ConversationRig::speech()
{
    // Taking the text does not end the utterance: its callback still waits for finish().
    return speaker.takeSpoken().join(u" / "_s);
}

} // namespace vellora::test
