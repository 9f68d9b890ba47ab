/*
 * Drives the turns of the dialogue: a ball click or typed text becomes an utterance, which goes to
 * handleReply while a question is pending and otherwise through the intent engine to dispatch,
 * which starts the flow for creating, querying, modifying or cancelling. Spoken and typed text
 * meet in handleUtterance, so m_pending alone decides how a sentence is read. The callbacks given
 * to the model, the voice input, the engine and the scheduler hold the controller through a
 * QPointer and check it first, because they may outlive it.
 */
#include "ConversationController.h"

#include "Platform/SystemSound.h"
#include "Support/SettingsStore.h"
#include "Support/Theme.h"

#include "command/Calendar.h"
#include "text/Text.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace vellora {

using halvero::CommandIntent;

ConversationController::ConversationController(AssistantModel &model, VoiceInput &voice, SpeechOutput &speaker,
                                               CalendarService &calendar, SettingsStore &settings,
                                               IntentEngine &engine, QObject *parent)
    : ConversationController(model, voice, speaker, calendar, settings, engine, {}, mainQueueScheduler(), parent)
{
}

// An empty clock makes now() read the system time on each call, and an empty scheduler is replaced
// by the main queue one, which is why the short constructor can pass {} for the clock.
ConversationController::ConversationController(AssistantModel &model, VoiceInput &voice, SpeechOutput &speaker,
                                               CalendarService &calendar, SettingsStore &settings,
                                               IntentEngine &engine, Clock clock, WorkScheduler scheduler,
                                               QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_voice(voice)
    , m_speaker(speaker)
    , m_calendar(calendar)
    , m_settings(settings)
    , m_engine(engine)
    , m_resolver(halvero::Calendar::chinaWeek())
    , m_clock(std::move(clock))
    , m_schedule(scheduler ? std::move(scheduler) : mainQueueScheduler())
{
    playSound = [](const QString &name) { SystemSound::play(name); };
    // The model is held by reference and may live longer than the controller, so a plain this in
    // its callback could dangle.
    QPointer<ConversationController> self(this);
    m_model.onSubmitText = [self](const QString &text) {
        if (self)
            self->submitTyped(text);
    };
}

ConversationController::~ConversationController()
{
    for (Work &work : m_work)
        work.handle->cancel();
}

QDateTime ConversationController::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTime();
}

// The setting is read on each call, so switching voice replies on or off takes effect with the
// next sentence.
void ConversationController::say(const QString &text)
{
    if (m_settings.voiceReply())
        m_speaker.speak(text);
}

void ConversationController::showMessage(const QString &icon, const QString &text, double autoHide,
                                         const QList<BubbleAction> &actions, bool allowsInput,
                                         const std::optional<QString> &title)
{
    m_model.show({MessageBubble{icon, Theme::text2().color(), title, text, actions, allowsInput}}, autoHide);
}

// The done flag is shared between the callback and the entry in m_work, so the callback can mark
// itself finished without pointing into the vector, whose elements move as it grows.
void ConversationController::after(double seconds, std::function<void(ConversationController &)> work)
{
    // Entries of finished steps stay in the list until the next call sweeps them here; without
    // this it would grow with each delayed step.
    std::erase_if(m_work, [](const Work &item) { return *item.done; });
    auto done = std::make_shared<bool>(false);
    QPointer<ConversationController> self(this);
    auto handle = m_schedule(seconds, [self, done, work = std::move(work)] {
        *done = true;
        if (self)
            work(*self);
    });
    m_work.push_back({std::move(handle), done});
}

BubbleAction ConversationController::button(const QString &title, BubbleAction::Style style,
                                            std::function<void(ConversationController &)> handler,
                                            std::optional<QColor> dot, std::optional<QString> note)
{
    QPointer<ConversationController> self(this);
    return BubbleAction::make(
        title, style,
        [self, handler = std::move(handler)] {
            if (self)
                handler(*self);
        },
        std::move(dot), std::move(note));
}

// A reminder on show takes the click for itself, so that click neither starts nor stops a
// listening turn.
void ConversationController::ballClicked()
{
    if (m_activeReminder) {
        dismissReminder(*m_activeReminder);
        return;
    }
    if (m_voice.isListening())
        m_voice.stop();
    else
        startListening();
}

void ConversationController::ballDoubleClicked()
{
    m_voice.cancel();
    m_speaker.stop();
    // A pending question survives: the next voice turn shows it again.
    if (!m_activeReminder)
        m_model.hideBubble();
    if (onOpenManager)
        onOpenManager();
}

void ConversationController::startListening()
{
    // Speech ends before the microphone opens, so a reply still being read out is not heard as the
    // user's answer.
    m_speaker.stop();
    BubbleContent::Listening listening;
    if (m_pending && m_lastQuestion) {
        listening.prompt = m_lastQuestion->text;
        listening.actions = m_lastQuestion->actions;
    }
    // The mood also serves as a marker: it is set before permission is asked and compared
    // afterwards, and a different mood means the turn is given up. Setting it later would defeat
    // that check.
    m_model.setMood(BallMood::listening);
    m_model.show({listening}, std::nullopt);

    if (const std::optional<VoiceError> error = VoiceInput::requestPermissions()) {
        showError(error->message(), true);
        return;
    }
    // Something else may have taken over while permission was asked.
    if (m_model.mood() != BallMood::listening)
        return;
    QPointer<ConversationController> self(this);
    m_voice.start([self](const VoiceInput::Result &result) {
        if (self)
            self->voiceFinished(result);
    });
}

// Text goes on as an utterance and marks the turn as spoken. Errors are shown, except silence,
// which brings back the pending question if there is one and otherwise asks the user to try again.
// Silence leaves m_pending and m_retries untouched.
void ConversationController::voiceFinished(const VoiceInput::Result &result)
{
    if (const QString *text = std::get_if<QString>(&result)) {
        m_lastInputWasVoice = true;
        handleUtterance(*text);
        return;
    }
    const VoiceError &error = std::get<VoiceError>(result);
    if (error.kind() != VoiceError::Kind::NothingHeard) {
        showError(error.message(), true);
        return;
    }
    if (m_pending && m_lastQuestion) {
        m_model.setMood(BallMood::asking);
        m_model.show({MessageBubble{u"questionmark.circle"_s, Theme::text2().color(), std::nullopt,
                                    m_lastQuestion->text, m_lastQuestion->actions, true}},
                     std::nullopt);
        return;
    }
    m_model.setMood(BallMood::confused, 2.5);
    showMessage(u"ear"_s, u"没听清。再点一下小球重新说，或者在下面打字"_s, 6, {}, true);
}

void ConversationController::submitTyped(const QString &text)
{
    const QString trimmed = halvero::Text::trimmingWhitespaceAndNewlines(text);
    // Blank input returns before anything is interrupted, so a listening turn or a spoken reply in
    // progress carries on.
    if (trimmed.isEmpty())
        return;
    m_lastInputWasVoice = false;
    m_voice.cancel();
    m_speaker.stop();
    handleUtterance(trimmed);
}

void ConversationController::handleUtterance(const QString &text)
{
    // A pending question claims the whole sentence; it is not parsed as a new command on this
    // path.
    if (m_pending) {
        handleReply(text);
        return;
    }
    m_model.setMood(BallMood::thinking);
    m_model.show({BubbleContent::Thinking{text}}, std::nullopt);

    // The parse runs to its end even when a newer turn started meanwhile; only
    // a controller that is gone drops it.
    QPointer<ConversationController> self(this);
    // Kept as a lambda because it may run at once or only after the access dialog; the controller
    // is checked again at both stages, here and when the outcome arrives.
    auto parse = [self, text] {
        if (!self)
            return;
        self->m_engine.parse(text, self->m_calendar.calendarNames(), self, [self, text](ParseOutcome outcome) {
            if (!self)
                return;
            // The outcome's note is for the meetings page, not for the dialogue.
            self->m_lastSource = outcome.source;
            const CommandIntent &intent = outcome.intent;
            if (intent.isUnknown()) {
                self->m_model.setMood(BallMood::confused, 3);
                self->showMessage(u"questionmark.bubble"_s,
                                  u"没理解这句话。可以这样说：下周五下午两点开会，半小时；或者：明天的评审会推迟半小时"_s,
                                  9, {}, true, u"“"_s + text + u"”"_s);
                self->say(u"我还不太明白，可以换个说法吗？"_s);
                return;
            }
            self->dispatch(intent);
        });
    };
    // Access is requested only while the user has not decided yet. The answer is ignored and the
    // parse runs either way; handleEdit checks the authorization itself before it searches.
    if (!m_calendar.authorized() && !m_calendar.denied())
        m_calendar.requestAccess([parse](bool) { parse(); });
    else
        parse();
}

// Creating, modifying and cancelling start a fresh count of retries, while an agenda query leaves
// it as it is. Unknown intents are answered by the caller and would fall through here without
// effect.
void ConversationController::dispatch(const CommandIntent &intent)
{
    if (const auto *create = intent.as<CommandIntent::CreateMeeting>()) {
        m_retries = 0;
        proceed(create->draft, false, std::nullopt);
    } else if (const auto *query = intent.as<CommandIntent::QueryMeetings>()) {
        showAgenda(query->range);
    } else if (const auto *modify = intent.as<CommandIntent::ModifyMeeting>()) {
        m_retries = 0;
        handleEdit(modify->ref, EditAction::modify(modify->change));
    } else if (const auto *cancel = intent.as<CommandIntent::CancelMeeting>()) {
        m_retries = 0;
        handleEdit(cancel->ref, EditAction::cancel());
    }
}

// Names the source of the last parse for the result bubble. A cloud model whose name contains
// "deepseek" in any letter case, such as "deepseek-chat", gets the short label, other cloud models
// show their own name, and whatever is neither cloud nor on-device counts as offline rules.
QString ConversationController::sourceLabel() const
{
    if (const auto *cloud = std::get_if<ParseSource::Cloud>(&m_lastSource.value))
        return cloud->model.toLower().contains(u"deepseek"_s) ? u"DeepSeek"_s : cloud->model;
    if (std::holds_alternative<ParseSource::OnDevice>(m_lastSource.value))
        return u"端侧模型"_s;
    return u"离线规则"_s;
}

} // namespace vellora
