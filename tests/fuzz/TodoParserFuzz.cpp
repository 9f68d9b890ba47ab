/*
 * Checks to-do extraction from free text and from structured replies. One target parses the input
 * against a zone and a clock derived from its first unit; the other decodes it as a reply, with
 * and without source lines. Drafts from both must keep titles to 60 graphemes, have a time only
 * along with a due value, and name an assignee only when the owner is others.
 */
#include "FuzzRegistry.h"

#include "text/Text.h"
#include "aids/TodoParser.h"
#include "aids/TodoPrompt.h"

#include <QTimeZone>

#include <cstdlib>

using namespace halvero;

FUZZ_DICTIONARY(todos, u"1. ", u"2、", u"- [ ] ", u"[x]", u"；", u"，另外，", u"还有", u"（负责人：", u"）", u"@",
                u"：", u"让", u"等", u"请", u"把", u"发给我们", u"反馈给我", u"那边", u"大家", u"提醒我", u"吧",
                u"明天", u"下周三", u"周五前", u"本周内", u"下个星期", u"月底", u"年底", u"下班前", u"中午前", u"上班前",
                u"尽快", u"下午3点半", u"三点意见", u"V2.1", u"1.5倍", u"15号", u"2025/3/7", u"3月7日", u"前端", u"内容",
                u"\uE000", u"\uE001", u"\u2063", u"👩‍💻");

FUZZ_TARGET(TodoParser)
{
    // Now moves with the input, across zones with and without daylight saving.
    const char *const zones[] = {"Asia/Shanghai", "Europe/Berlin", "America/Sao_Paulo", "Australia/Lord_Howe"};
    // An empty input has no first unit to read, so it uses seed 0.
    const uint seed = input.isEmpty() ? 0 : input.at(0).unicode();
    const Calendar calendar = Calendar::chinaWeek(QString::fromLatin1(zones[seed % std::size(zones)]));
    // One step of the seed moves now by 2 h 11 min 59 s, so the time of day varies as well as the
    // date; the largest seed, 65535, lands about 16 years on.
    const QDateTime now = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).addSecs(qint64(seed) * 7919);
    const TodoParser parser(calendar);

    for (const TodoDraft &draft : parser.parse(input, now)) {
        const qsizetype length = Text::graphemeCount(draft.title);
        if (length < 2 || length > 60 || (draft.dueHasTime && !draft.due))
            std::abort();
        if (draft.assignee && draft.owner != TodoOwner::others)
            std::abort();
    }
    parser.parseLine(input, now);
    // The pair must keep the same rule as a draft: no time without a due value.
    const auto [due, hasTime] = parser.resolveDue(TodoParser::mask(input), now);
    if (hasTime && !due)
        std::abort();
    TodoParser::stripDates(input);
    TodoParser::detectOwner(input);
    TodoParser::clean(input);
    TodoParser::mentionsTime(input);
}

FUZZ_DICTIONARY(todoReplies, u"{\"todos\":[", u"]}", u"{\"index\":", u"\"title\":\"", u"\"due_date\":\"2025-02-30\"",
                u"\"due_time\":\"18:00\"", u"\"owner\":\"OTHERS\"", u"\"assignee\":null", u"-9223372036854775808",
                u"1e30", u"}", u",", u"\"");

FUZZ_TARGET(TodoPrompt)
{
    const Calendar calendar = Calendar::chinaWeek(QStringLiteral("Australia/Lord_Howe"));
    const QStringList lines = input.split(QLatin1Char('\n'));
    // An unset optional means no sources were given, which differs from an empty list, so decode
    // is run both ways.
    for (const std::optional<QStringList> &sources : {std::optional<QStringList>(), std::optional(lines)}) {
        const auto drafts = TodoPrompt::decode(input, sources, calendar);
        // A reply that does not decode counts as having no drafts.
        for (const TodoDraft &draft : drafts.value_or(QList<TodoDraft>())) {
            if (Text::graphemeCount(draft.title) > 60 || (draft.dueHasTime && !draft.due) ||
                (draft.assignee && draft.owner != TodoOwner::others))
                std::abort();
        }
    }
    TodoPrompt::numbered(lines);
}
