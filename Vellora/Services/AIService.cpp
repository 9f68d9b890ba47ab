/*
 * Turns prompts into articles, tidied notes, idea replies and to-do drafts by asking a language
 * model. The operations build a prompt, hand it to ask() with a time limit, a JSON flag and a
 * token limit, and check or decode the reply in a callback. ask() tries the chat-completions
 * endpoint when cloudReady() allows it, then askOnDevice(), and otherwise fails with
 * unavailableReason(). The to-do operations work out rule-based drafts first, so they have an
 * answer when the model gives none.
 */
#include "AIService.h"

#include "command/Calendar.h"
#include "aids/InspirationOrganizer.h"
#include "aids/NoteFormatter.h"
#include "Platform/OnDeviceLLM.h"
#include "Services/ChatCompletionClient.h"
#include "Support/NetworkMonitor.h"
#include "Support/SettingsStore.h"
#include "text/Text.h"
#include "aids/TodoParser.h"
#include "aids/TodoPrompt.h"

#include <QPointer>

using namespace Qt::StringLiterals;
using namespace halvero;

namespace vellora {

namespace {

// Runs a completion later on context, as every operation's answer does.
template <typename T>
void deliverLater(QObject *context, std::function<void(T)> done, T value)
{
    // Queued, so done does not run inside the call that started the operation, and Qt drops it if
    // context is destroyed first.
    QMetaObject::invokeMethod(
        context, [done = std::move(done), value = std::move(value)] { done(value); }, Qt::QueuedConnection);
}

} // namespace

AIService::AIService(SettingsStore &settings, NetworkMonitor &network, OnDeviceLLM *onDevice, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_network(network)
    , m_onDevice(onDevice ? *onDevice : OnDeviceLLM::shared())
{
}

bool AIService::isLocalEndpoint() const
{
    return ChatCompletionClient::isLoopback(m_settings.llmBaseURL());
}

bool AIService::cloudReady()
{
    return cloudReady(m_settings, m_network.isOnline());
}

bool AIService::cloudReady(SettingsStore &settings, bool online)
{
    const bool local = ChatCompletionClient::isLoopback(settings.llmBaseURL());
    return settings.parseMode() != ParseMode::localOnly && (online || local) && (!settings.apiKey().isEmpty() || local);
}

bool AIService::onDeviceUsable() const
{
    return m_settings.useOnDeviceModel() && m_onDevice.isAvailable();
}

// Uses the same two tests as ask(), so a reason comes back when ask() would have no model to turn
// to. Local-only mode is named first because it rules out the endpoint whatever the key or the
// network.
std::optional<QString> AIService::unavailableReason()
{
    if (cloudReady() || onDeviceUsable())
        return std::nullopt;
    if (m_settings.parseMode() == ParseMode::localOnly)
        return u"设置里选了“仅离线”，且 端侧模型不可用"_s;
    if (m_settings.apiKey().isEmpty() && !isLocalEndpoint())
        return u"还没有填写大模型 API Key，去“设置 › 大模型”填写"_s;
    // Only a remote endpoint with a key gets this far, so the part of cloudReady() that failed is
    // the online flag.
    return u"当前离线，端侧模型也不可用"_s;
}

QString AIService::cloudLabel(const QString &model)
{
    // Matched without regard to case and anywhere in the name, so variants of the model share one
    // label; other names are shown as configured.
    return model.toLower().contains(u"deepseek") ? u"DeepSeek"_s : model;
}

// Each path ends in deliver, which checks the guard at the moment of the answer. The request
// itself is tied to this service and not to context, so it may run on after context is gone and
// only its answer is dropped.
void AIService::ask(const QString &system, const QString &user, Request request, QObject *context,
                    Completion<Reply> done)
{
    QPointer<QObject> guard(context);
    auto deliver = [guard, done](Outcome<Reply> outcome) {
        if (guard)
            done(std::move(outcome));
    };

    if (cloudReady()) {
        // The client may be a local: complete() copies what it needs into the request and its
        // callbacks and does not refer back to the client.
        ChatCompletionClient client;
        client.baseURL = m_settings.llmBaseURL();
        client.apiKey = m_settings.apiKey();
        client.model = m_settings.llmModel();
        client.timeout = request.timeout;
        client.json = request.json;
        client.maxTokens = request.maxTokens;
        client.complete(system, user, this, [this, system, user, deliver](Outcome<QString> reply) {
            if (reply.hasValue()) {
                deliver(Reply{reply.value(), cloudLabel(m_settings.llmModel())});
                return;
            }
            // Checked only now, since the setting or the model's state may have changed while the
            // request ran. Without a usable on-device model the caller gets the endpoint's error;
            // with one, that error is dropped and the on-device outcome stands, good or bad.
            if (!onDeviceUsable()) {
                deliver(Outcome<Reply>::failure(reply.error()));
                return;
            }
            askOnDevice(system, user, deliver);
        });
        return;
    }
    if (onDeviceUsable()) {
        askOnDevice(system, user, deliver);
        return;
    }
    const Failure failure(unavailableReason().value_or(u"大模型暂不可用"_s));
    QMetaObject::invokeMethod(
        this, [deliver, failure] { deliver(Outcome<Reply>::failure(failure)); }, Qt::QueuedConnection);
}

void AIService::askOnDevice(const QString &system, const QString &user,
                            const std::function<void(Outcome<Reply>)> &deliver)
{
    m_onDevice.complete(system, user, this, [deliver](Outcome<QString> reply) {
        if (reply.hasValue())
            deliver(Reply{reply.value(), onDeviceLabel});
        else
            deliver(Outcome<Reply>::failure(reply.error()));
    });
}

void AIService::article(const QString &transcript, const QList<ArticleComposer::Pick> &picks, const QDateTime &now,
                        QObject *context, Completion<Article> done)
{
    const QString user = ArticleComposer::user(transcript, picks, now, Calendar::chinaWeek());
    ask(ArticleComposer::system(), user, {120, false, 4096}, context, [transcript, done](Outcome<Reply> reply) {
        if (!reply.hasValue()) {
            done(Outcome<Article>::failure(reply.error()));
            return;
        }
        const QString fallbackTitle = InspirationOrganizer::fallbackTitle(InspirationOrganizer::tidy(transcript));
        const auto article = ArticleComposer::clean(reply.value().text, fallbackTitle);
        if (!article) {
            done(Outcome<Article>::failure(Failure(u"大模型返回的内容太短，换个说法再试一次"_s)));
            return;
        }
        done(Article{article->title, article->body, reply.value().source});
    });
}

void AIService::formatNote(const QString &title, const QString &markdown, QObject *context,
                           Completion<FormattedNote> done)
{
    // Counted in graphemes, so an emoji built from several code points counts once. Exactly
    // maxLength passes; one more is refused before any model is asked.
    if (Text::graphemeCount(markdown) > NoteFormatter::maxLength) {
        const Failure failure(u"纪要太长（超过 "_s + QString::number(NoteFormatter::maxLength)
                              + u" 字），先拆成几条再整理"_s);
        deliverLater(context, done, Outcome<FormattedNote>::failure(failure));
        return;
    }
    ask(NoteFormatter::system(), NoteFormatter::user(title, markdown), {90, false, 8192}, context,
        [markdown, done](Outcome<Reply> reply) {
            if (!reply.hasValue()) {
                done(Outcome<FormattedNote>::failure(reply.error()));
                return;
            }
            const QString cleaned = NoteFormatter::clean(reply.value().text);
            // Checks the tidied text against the original; on an objection the caller gets the
            // message and not the text.
            if (const auto message = NoteFormatter::validate(markdown, cleaned)) {
                done(Outcome<FormattedNote>::failure(Failure(*message)));
                return;
            }
            done(FormattedNote{cleaned, reply.value().source});
        });
}

void AIService::inspiration(const QString &user, QObject *context, Completion<std::pair<QString, QString>> done)
{
    ask(InspirationOrganizer::system(), user, {20, true, std::nullopt}, context, [done](Outcome<Reply> reply) {
        if (reply.hasValue())
            done(std::pair{reply.value().text, reply.value().source});
        else
            done(Outcome<std::pair<QString, QString>>::failure(reply.error()));
    });
}

void AIService::todos(const QString &text, const QDateTime &now, QObject *context, std::function<void(Todos)> done)
{
    const Calendar calendar = Calendar::chinaWeek();
    // Parsed before the request goes out and captured by the callback, so the same drafts serve
    // for a failed request, an undecodable reply and an empty list. The source label tells the
    // caller which kind it got.
    const QList<TodoDraft> rules = TodoParser(calendar).parse(text, now);
    ask(TodoPrompt::system(), TodoPrompt::user(text, now, calendar), {20, true, std::nullopt}, context,
        [text, rules, calendar, done](Outcome<Reply> reply) {
            if (reply.hasValue()) {
                const auto decoded = TodoPrompt::decode(reply.value().text, QStringList{text}, calendar);
                if (decoded && !decoded->isEmpty()) {
                    done(Todos{*decoded, reply.value().source});
                    return;
                }
            }
            done(Todos{rules, rulesLabel});
        });
}

void AIService::todos(const QStringList &lines, const QDateTime &now, QObject *context,
                      std::function<void(QList<TodoDraft>)> done)
{
    if (lines.isEmpty()) {
        deliverLater(context, done, QList<TodoDraft>());
        return;
    }
    const Calendar calendar = Calendar::chinaWeek();
    const TodoParser parser(calendar);
    QList<TodoDraft> rules;
    for (const QString &line : lines) {
        // A line the parser cannot read still gets a draft of its own, so rules[i] stays the draft
        // of lines[i]. The callback relies on that when it fills gaps by position.
        if (auto draft = parser.parseLine(line, now))
            rules.append(*draft);
        else
            rules.append(TodoDraft(line, TodoOwner::me, std::nullopt, std::nullopt, false, std::nullopt));
    }
    ask(TodoPrompt::system(), TodoPrompt::user(TodoPrompt::numbered(lines), now, calendar), {20, true, std::nullopt},
        context, [lines, rules, calendar, done](Outcome<Reply> reply) {
            const auto decoded = reply.hasValue() ? TodoPrompt::decode(reply.value().text, lines, calendar)
                                                  : std::nullopt;
            if (!decoded || decoded->isEmpty()) {
                done(rules);
                return;
            }
            QList<TodoDraft> result;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                // Draft numbers start at 1, list positions at 0. With three lines and decoded
                // drafts numbered 1 and 3, the second result is rules[1]. If a number comes twice
                // the first draft wins, and numbers outside the lines are ignored.
                const auto match = std::find_if(decoded->begin(), decoded->end(),
                                                [i](const TodoDraft &draft) { return draft.index == i + 1; });
                result.append(match != decoded->end() ? *match : rules[i]);
            }
            done(result);
        });
}

} // namespace vellora
