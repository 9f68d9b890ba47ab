/*
 * Carries a sentence through a chain of parsers and reports one outcome. parse() stores the rule
 * parser's answer in a shared Run, asks the chat endpoint if it can be used, and otherwise or on
 * failure goes on to askOnDevice(), which falls back to the stored answer. A decoded model answer
 * passes through combine(), where the kind of command the rules found decides which side leads.
 * The word patterns below let guardDays() and guardReference() drop days and reminders that the
 * sentence gives no ground for.
 */
#include "IntentEngine.h"

#include "command/Calendar.h"
#include "command/LLMPrompt.h"
#include "command/LocalIntentParser.h"
#include "Platform/OnDeviceLLM.h"
#include "text/RegexCache.h"
#include "Services/ChatCompletionClient.h"
#include "Support/NetworkMonitor.h"
#include "Support/SettingsStore.h"

#include <QPointer>

using namespace Qt::StringLiterals;
using namespace halvero;

namespace vellora {

// Marks that a sentence names a day: 明天, 周五, 3月5日 and 3/5 each contain one of these.
const QString IntentEngine::dayWords = u"(天|周|星期|礼拜|号|日|月|/|-)"_s;
const QString IntentEngine::createReminderWords = u"(提醒|提前|闹钟|通知)"_s;
// Lacks 提前, which counts for a new meeting: in an edit such as 把会议提前半小时 it moves the meeting and
// asks for no reminder.
const QString IntentEngine::changeReminderWords = u"(提醒|闹钟|通知)"_s;

QDebug operator<<(QDebug debug, const ParseSource &source)
{
    // Puts the stream's spacing back on return, since nospace() would otherwise affect whatever
    // the caller prints next.
    QDebugStateSaver saver(debug);
    if (auto cloud = std::get_if<ParseSource::Cloud>(&source.value))
        debug.nospace() << "cloud(" << cloud->model << ")";
    else if (std::holds_alternative<ParseSource::OnDevice>(source.value))
        debug << "onDevice";
    else
        debug << "local";
    return debug;
}

// One parse on its way along the chain.
struct IntentEngine::Run {
    QString text;
    CommandIntent local;
    // Both prompts stay empty in rules-only mode, where no model is asked.
    QString system;
    QString user;
    // Set when the endpoint fails and carried along, so the outcome can explain it even if the
    // on-device model then answers.
    std::optional<QString> note;
    QPointer<QObject> context;
    std::function<void(ParseOutcome)> done;

    void finish(ParseOutcome outcome) const
    {
        if (context)
            done(std::move(outcome));
    }
};

// Settings, network and model are kept as references and must outlive the engine.
IntentEngine::IntentEngine(SettingsStore &settings, NetworkMonitor &network, OnDeviceLLM *onDevice,
                           std::function<QDateTime()> clock, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_network(network)
    , m_onDevice(onDevice ? *onDevice : OnDeviceLLM::shared())
    , m_clock(clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); })
{
}

void IntentEngine::parse(const QString &text, const QStringList &calendarNames, QObject *context,
                         std::function<void(ParseOutcome)> done)
{
    auto run = std::make_shared<Run>();
    run->text = text;
    run->local = LocalIntentParser::parse(text, calendarNames);
    run->context = context;
    run->done = std::move(done);

    if (m_settings.parseMode() == ParseMode::localOnly) {
        // Queued although the answer is ready, so done never runs before parse() returns.
        QMetaObject::invokeMethod(
            this, [run] { run->finish({run->local, ParseSource::local(), std::nullopt}); }, Qt::QueuedConnection);
        return;
    }

    run->system = LLMPromptBuilder::systemPrompt();
    run->user = LLMPromptBuilder::userPrompt(text, m_clock(), calendarNames, Calendar::chinaWeek());

    const QString key = m_settings.apiKey();
    const QString baseURL = m_settings.llmBaseURL();
    const bool local = ChatCompletionClient::isLoopback(baseURL);
    // A loopback server needs neither network nor key; any other address needs both. Skipping the
    // endpoint here is no failure and leaves the note empty.
    if (!(local || m_network.isOnline()) || (key.isEmpty() && !local)) {
        QMetaObject::invokeMethod(this, [this, run] { askOnDevice(run); }, Qt::QueuedConnection);
        return;
    }

    ChatCompletionClient client;
    client.baseURL = baseURL;
    client.apiKey = key;
    client.model = m_settings.llmModel();
    // Well below the client's default of 60 s, because the on-device model may still have to be
    // asked after it.
    client.timeout = 10;
    client.json = true;
    // The engine is the context here, not the caller's object; Run checks that one itself before
    // calling done.
    client.complete(run->system, run->user, this, [this, run](Outcome<QString> reply) {
        if (reply.hasValue()) {
            if (auto decoded = LLMResponseDecoder::decode(reply.value())) {
                run->finish({combine(*decoded, run->local, run->text), ParseSource::cloud(m_settings.llmModel()),
                             std::nullopt});
                return;
            }
            run->note = u"大模型返回格式异常"_s;
        } else {
            run->note = u"大模型不可用："_s + reply.errorDescription();
        }
        askOnDevice(run);
    });
}

void IntentEngine::askOnDevice(const std::shared_ptr<Run> &run)
{
    // Nobody is waiting any more, so the on-device model is not started.
    if (!run->context)
        return;
    if (!m_settings.useOnDeviceModel() || !m_onDevice.isAvailable()) {
        run->finish({run->local, ParseSource::local(), run->note});
        return;
    }
    m_onDevice.complete(run->system, run->user, this, [run](Outcome<QString> reply) {
        // The on-device model's own failures leave no trace in the note.
        if (reply.hasValue()) {
            if (auto decoded = LLMResponseDecoder::decode(reply.value())) {
                run->finish({combine(*decoded, run->local, run->text), ParseSource::onDevice(), run->note});
                return;
            }
        }
        run->finish({run->local, ParseSource::local(), run->note});
    });
}

namespace {

// A model's edit taken without a rule counterpart: it keeps a day only when
// the sentence names one.
MeetingRef withoutDay(MeetingRef ref)
{
    ref.day.reset();
    return ref;
}

// Handles model edits where the rules saw no edit, so there is no rule change to compare with. If
// the sentence names no day, the reference loses its day and keeps the rest; other commands pass
// unchanged.
CommandIntent guardReference(const CommandIntent &model, const QString &text)
{
    const bool dayWord = Regex::matches(IntentEngine::dayWords, text);
    if (auto modify = model.as<CommandIntent::ModifyMeeting>())
        return CommandIntent::modifyMeeting(dayWord ? modify->ref : withoutDay(modify->ref),
                                            IntentEngine::guardDays(modify->change, text, std::nullopt));
    if (auto cancel = model.as<CommandIntent::CancelMeeting>())
        return CommandIntent::cancelMeeting(dayWord ? cancel->ref : withoutDay(cancel->ref));
    return model;
}

bool isEdit(const CommandIntent &intent)
{
    return intent.as<CommandIntent::ModifyMeeting>() || intent.as<CommandIntent::CancelMeeting>();
}

} // namespace

// For a new meeting the model's draft is the base and the rules fill in. For a change or
// cancellation the rules' answer is the base, and a model answer of another kind is discarded.
CommandIntent IntentEngine::combine(const CommandIntent &model, const CommandIntent &local, const QString &text)
{
    using CI = CommandIntent;

    if (auto ruleCreate = local.as<CI::CreateMeeting>()) {
        if (auto modelCreate = model.as<CI::CreateMeeting>()) {
            MeetingDraft draft = modelCreate->draft;
            // For 下午三点开会 a day given by the model is dropped unless the rules found one too.
            if (!Regex::matches(dayWords, text) && !ruleCreate->draft.day)
                draft.day.reset();
            if (!Regex::matches(createReminderWords, text))
                draft.alarm = AlarmSpec::unspecified();
            if (!draft.title)
                draft.title = ruleCreate->draft.title;
            return CI::createMeeting(draft.fillingGaps(ruleCreate->draft));
        }
        if (model.isUnknown())
            return local;
        if (model.as<CI::QueryMeetings>())
            return model;
        // The rules saw a new meeting but the model something else, such as an edit; the model's
        // kind wins, with its day and reminder checked.
        return guardReference(model, text);
    }

    if (local.as<CI::QueryMeetings>()) {
        if (model.isUnknown())
            return local;
        return isEdit(model) ? guardReference(model, text) : model;
    }

    if (auto ruleModify = local.as<CI::ModifyMeeting>()) {
        auto modelModify = model.as<CI::ModifyMeeting>();
        if (!modelModify)
            return local;
        const MeetingRef ref = ruleModify->ref.fillingGaps(modelModify->ref);
        // The model's change is guarded before it fills gaps; otherwise an unsupported day could
        // enter through a field the rules left open.
        const MeetingChange guarded = guardDays(modelModify->change, text, ruleModify->change);
        return CI::modifyMeeting(ref, ruleModify->change.fillingGaps(guarded));
    }

    if (auto ruleCancel = local.as<CI::CancelMeeting>()) {
        if (auto modelCancel = model.as<CI::CancelMeeting>())
            return CI::cancelMeeting(ruleCancel->ref.fillingGaps(modelCancel->ref));
        return local;
    }

    // The rule parser found nothing: the model's command, its edits guarded.
    return isEdit(model) ? guardReference(model, text) : model;
}

MeetingChange IntentEngine::guardDays(const MeetingChange &change, const QString &text,
                                      const std::optional<MeetingChange> &local)
{
    MeetingChange guarded = change;
    if ((!local || !local->day) && !Regex::matches(dayWords, text))
        guarded.day.reset();
    // A relative shift from the rules excludes an absolute day or time from the model. If 推迟半小时
    // gives a shift of 30 and the model also answers 15:30, only the shift may stand, or the
    // meeting would be moved by two instructions.
    if (local && local->shiftMinutes) {
        guarded.day.reset();
        guarded.time.reset();
    }
    if (!Regex::matches(changeReminderWords, text))
        guarded.alarm = AlarmSpec::unspecified();
    return guarded;
}

} // namespace vellora
