/*
 * Builds the text sent to the chat model and turns its JSON reply into to-do drafts. On the way
 * back, decode cuts the JSON out of the reply, Payload::fromJson checks its shape, and draftOf
 * makes one draft of each item or drops it. A wrong shape rejects the whole reply, while a value
 * that has the right type but can't be used costs only its item or its deadline. The keys and
 * numbering the prompt asks for are the ones the decoding reads, so the two must change together.
 */
#include "aids/TodoPrompt.h"

#include "command/ReplyFields.h"

#include "command/LLMPrompt.h"
#include "text/Text.h"
#include "aids/TodoParser.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace halvero {

using namespace Qt::StringLiterals;

namespace {

// Titles longer than this are cut; the model is asked for far less.
constexpr qsizetype maxTitleLength = 60;

using ReplyFields::read;

std::optional<TodoDraft> draftOf(const TodoPrompt::Payload::Item &item, const std::optional<QStringList> &sources,
                                 const Calendar &calendar)
{
    const std::optional<QString> title = LLMResponseDecoder::nonEmpty(item.title);
    if (!title)
        return std::nullopt;
    // The model's index goes into the draft as received, even when no source line has that number;
    // the range check below only picks the source text.
    TodoDraft draft(Text::graphemePrefix(*title, maxTitleLength), TodoOwner::me, std::nullopt, std::nullopt, false,
                    item.index);
    // Any other value, or none, leaves the to-do with the user, and an assignee sent with it is
    // ignored.
    if (item.owner && item.owner->toLower() == u"others"_s) {
        draft.owner = TodoOwner::others;
        draft.assignee = LLMResponseDecoder::nonEmpty(item.assignee);
    }

    // Finds the words to check the deadline against. With three sources, index 2 picks the second
    // line, while 0, 4 or no index falls back to all lines together, so one line that names a time
    // is then enough. Without sources the check is skipped.
    std::optional<QString> source;
    if (sources) {
        // Compared before any arithmetic, so no index can overflow here.
        if (item.index && *item.index >= 1 && *item.index <= sources->size())
            source = sources->at(*item.index - 1);
        else
            source = sources->join(u'\n');
    }
    // Models like to invent deadlines; without a day, time or urgency word in
    // what the user said, there is none.
    if (source && !TodoParser::mentionsTime(*source))
        return draft;

    // Only a full calendar date counts. A relative day, or one without year or month, leaves the
    // draft without a deadline, and a due_time alone is never used.
    const std::optional<DaySpec> day = item.due_date ? LLMResponseDecoder::parseDate(*item.due_date) : std::nullopt;
    const auto *absolute = day ? std::get_if<DaySpec::Absolute>(&day->value) : nullptr;
    if (!absolute || !absolute->year || !absolute->month)
        return draft;
    const std::optional<QDateTime> date = calendar.date(*absolute->year, *absolute->month, absolute->day);
    if (!date)
        return draft;
    // The plain date is stored first, so a missing or unreadable time still leaves a deadline for
    // the whole day.
    draft.due = date;
    if (const std::optional<TimeSpec> time =
            item.due_time ? LLMResponseDecoder::parseTime(*item.due_time) : std::nullopt) {
        if (const std::optional<QDateTime> at = calendar.bySettingTime(time->hour, time->minute, 0, *date)) {
            draft.due = at;
            draft.dueHasTime = true;
        }
    }
    return draft;
}

} // namespace

const QString &TodoPrompt::system()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const QString prompt = QStringList{
        u"你是待办整理助手。把用户说的话或写的文字拆成独立的待办事项，输出 JSON，不要任何解释。"_s,
        u"格式：{\"todos\":[{\"index\":number|null,\"title\":string,\"due_date\":\"YYYY-MM-DD\"|null,\"due_time\":\"HH:mm\"|null,\"owner\":\"me\"|\"others\",\"assignee\":string|null}]}"_s,
        u"规则："_s,
        u"1. title 提炼成简短的动宾短语，保留关键对象、数量和专有名词，去掉口语、语气词，以及已经放进 due 的日期时间。不超过 30 个字。"_s,
        u"2. due 是需要完成的时间。“周五前”取周五；“明天下班前”取明天 18:00；“本周内”取本周日；“现在/马上/尽快/今天”取今天。原文没提到任何时间就为 null，不要猜。严格参照日期对照表推算。"_s,
        u"3. 只说了日期没说具体时刻时 due_time 为 null。"_s,
        u"4. owner：需要我自己做的为 \"me\"；等别人做完交给我、别人答应给我的（例如“周岚周五把交互稿发我”“等法务确认合同”）为 \"others\"，assignee 填那个人或部门的称呼。"_s,
        u"5. 一句话里有多件事就拆成多条。不是待办的寒暄、背景信息不要输出。"_s,
        u"6. 输入是编号列表时，每一条输出一项，index 填原编号，不要合并或拆分。"_s
    }.join(u'\n');
    return prompt;
}

QString TodoPrompt::user(const QString &text, const QDateTime &now, const Calendar &calendar)
{
    // The dates come first because rule 2 of the system prompt has the model work out days from
    // that table.
    return LLMPromptBuilder::dateContext(now, calendar) + u"\n用户输入：\n"_s + text;
}

QString TodoPrompt::numbered(const QStringList &lines)
{
    QStringList out;
    out.reserve(lines.size());
    // Numbers start at 1, and draftOf takes the 1 off again when it looks up the source line.
    for (qsizetype i = 0; i < lines.size(); ++i)
        out.append(QString::number(i + 1) + u". "_s + lines.at(i));
    return out.join(u'\n');
}

std::optional<TodoPrompt::Payload::Item> TodoPrompt::Payload::Item::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    Item item;
    // Stops at the first field of the wrong type; the half-filled item is then discarded.
    const bool ok = read(object, "index", item.index) && read(object, "title", item.title) &&
                    read(object, "due_date", item.due_date) &&
                    read(object, "due_time", item.due_time) && read(object, "owner", item.owner) &&
                    read(object, "assignee", item.assignee);
    return ok ? std::optional<Item>(item) : std::nullopt;
}

std::optional<TodoPrompt::Payload> TodoPrompt::Payload::fromJson(const QJsonObject &object)
{
    Payload payload;
    const QJsonValue todos = object.value("todos"_L1);
    // No list is a valid answer without to-dos, unlike a list of the wrong type, which fails.
    if (todos.isUndefined() || todos.isNull())
        return payload;
    if (!todos.isArray())
        return std::nullopt;
    QList<Item> items;
    for (const QJsonValue &value : todos.toArray()) {
        std::optional<Item> item = Item::fromJson(value);
        if (!item)
            return std::nullopt;
        items.append(std::move(*item));
    }
    // Set only once each item has passed, so a payload never holds part of a list.
    payload.todos = std::move(items);
    return payload;
}

std::optional<QList<TodoDraft>> TodoPrompt::decode(const QString &reply, const std::optional<QStringList> &sources,
                                                   const Calendar &calendar)
{
    const std::optional<QString> json = LLMResponseDecoder::extractJSON(reply);
    if (!json)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json->toUtf8(), &error);
    // Valid JSON is not enough: a bare array at the top level is rejected too.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const std::optional<Payload> payload = Payload::fromJson(document.object());
    if (!payload)
        return std::nullopt;
    QList<TodoDraft> drafts;
    // An empty result means the model found no to-dos, while nullopt means the reply was unusable;
    // callers can tell the two apart.
    for (const Payload::Item &item : payload->todos.value_or(QList<Payload::Item>())) {
        if (std::optional<TodoDraft> draft = draftOf(item, sources, calendar))
            drafts.append(std::move(*draft));
    }
    return drafts;
}

} // namespace halvero
