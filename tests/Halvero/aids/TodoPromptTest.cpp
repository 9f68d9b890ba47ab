#include <QTest>
#include <QTimeZone>

#include "command/Calendar.h"
#include "command/LLMPrompt.h"
#include "TestPrinting.h"
#include "aids/TodoPrompt.h"

#include <ctime>

using namespace halvero;
using namespace Qt::StringLiterals;

// Data columns carry their cells in a QVariant, so the optional list has to be a known metatype.
Q_DECLARE_METATYPE(std::optional<QStringList>)

namespace {

const QTimeZone shanghai("Asia/Shanghai");

// One draft as "title|owner|assignee|due|time|index", "-" for absent parts.
QString describe(const TodoDraft &draft)
{
    // The due time is converted to Shanghai before printing, so the text shows the wall time
    // whatever zone the decoded value carries.
    const QString due = draft.due ? draft.due->toTimeZone(shanghai).toString(u"yyyy-MM-dd HH:mm"_s) : u"-"_s;
    // A draft for 7 March at 18:00 reads "交报告|me|-|2025-03-07 18:00|time|-". The fifth part comes
    // from dueHasTime alone, so a draft without a due date still says "day".
    return QStringList{draft.title,
                       rawValue(draft.owner),
                       draft.assignee.value_or(u"-"_s),
                       due,
                       draft.dueHasTime ? u"time"_s : u"day"_s,
                       draft.index ? QString::number(*draft.index) : u"-"_s}
        .join(u'|');
}

QString item(const QString &members)
{
    return u"{\"todos\":[{"_s + members + u"}]}"_s;
}

} // namespace

class TodoPromptTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and again before each data row.
    void init()
    {
        // Changing TZ alters just the environment; tzset makes the C library read it again.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
    }

    void systemPromptIsExact();
    void userMessage();
    void numbered();
    void decode_data();
    void decode();
    void decodeGivesFreshIds();
};

void TodoPromptTest::systemPromptIsExact()
{
    // The raw string takes its line breaks and leading spaces literally, so indenting these lines
    // would change the expected prompt.
    const QString golden = QString::fromUtf8(R"(你是待办整理助手。把用户说的话或写的文字拆成独立的待办事项，输出 JSON，不要任何解释。
格式：{"todos":[{"index":number|null,"title":string,"due_date":"YYYY-MM-DD"|null,"due_time":"HH:mm"|null,"owner":"me"|"others","assignee":string|null}]}
规则：
1. title 提炼成简短的动宾短语，保留关键对象、数量和专有名词，去掉口语、语气词，以及已经放进 due 的日期时间。不超过 30 个字。
2. due 是需要完成的时间。“周五前”取周五；“明天下班前”取明天 18:00；“本周内”取本周日；“现在/马上/尽快/今天”取今天。原文没提到任何时间就为 null，不要猜。严格参照日期对照表推算。
3. 只说了日期没说具体时刻时 due_time 为 null。
4. owner：需要我自己做的为 "me"；等别人做完交给我、别人答应给我的（例如“周岚周五把交互稿发我”“等法务确认合同”）为 "others"，assignee 填那个人或部门的称呼。
5. 一句话里有多件事就拆成多条。不是待办的寒暄、背景信息不要输出。
6. 输入是编号列表时，每一条输出一项，index 填原编号，不要合并或拆分。)");
    QCOMPARE(TodoPrompt::system(), golden);
    // Nine lines joined by eight breaks, which also rules out a trailing newline.
    QCOMPARE(TodoPrompt::system().count(u'\n'), 8);
}

void TodoPromptTest::userMessage()
{
    const QDateTime now(QDate(2025, 1, 15), QTime(10, 30), shanghai);
    const Calendar calendar = Calendar::chinaWeek();
    // The leading spaces, the inner newline and the trailing space must all reach the prompt
    // untouched.
    const QString text = u"  周五前交报告\n联系法务 "_s;
    const QString message = TodoPrompt::user(text, now, calendar);
    QCOMPARE(message, LLMPromptBuilder::dateContext(now, calendar) + u"\n用户输入：\n"_s + text);
    // The comparison above builds its expectation with the same dateContext call, so this literal
    // start pins the content independently.
    QVERIFY(message.startsWith(u"当前时间：2025-01-15 10:30 星期三\n日期对照表：\n2025-01-15 星期三（今天）\n"_s));
}

void TodoPromptTest::numbered()
{
    // Numbering starts at 1, the same base that decode uses when it looks up an item's index among
    // the source lines.
    QCOMPARE(TodoPrompt::numbered({u"整理周报"_s, u"联系法务"_s}), u"1. 整理周报\n2. 联系法务"_s);
    // The separator's own space plus the kept leading space gives two spaces after the dot.
    QCOMPARE(TodoPrompt::numbered({u" a "_s}), u"1.  a "_s);
    QCOMPARE(TodoPrompt::numbered({}), QString());
}

void TodoPromptTest::decode_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<std::optional<QStringList>>("sources");
    QTest::addColumn<std::optional<QStringList>>("drafts");

    // Serves in both optional columns: as sources it means none were given, as drafts it means the
    // reply is refused.
    const std::optional<QStringList> none;
    const std::optional<QStringList> free = QStringList{u"周五前交报告"_s};
    const std::optional<QStringList> lines = QStringList{u"下周一交周报"_s, u"整理报告"_s};
    // Wraps the list in an engaged optional, so drafts({}) expects an accepted but empty result,
    // unlike none.
    auto drafts = [](QStringList list) { return std::optional<QStringList>(list); };
    // Two characters repeated 40 times make 80; the long title row expects the first 60 of them.
    const QString title80 = QString(u"整理"_s).repeated(40);

    QTest::newRow("fenced with prose")
        << u"好的：\n```json\n{\"todos\":[{\"title\":\"交报告\",\"owner\":\"me\"}]}\n```"_s << none
        << drafts({u"交报告|me|-|-|day|-"_s});
    QTest::newRow("no closing brace") << u"{\"todos\":["_s << none << none;
    QTest::newRow("brace order") << u"} {"_s << none << none;
    // Taking the text from the first opening brace to the last closing one spans both objects,
    // which is not one JSON document.
    QTest::newRow("two objects") << u"{\"todos\":[]} {\"todos\":[]}"_s << none << none;
    QTest::newRow("not json") << u"{todos}"_s << none << none;
    QTest::newRow("no todos") << u"{\"result\":1}"_s << none << drafts({});
    QTest::newRow("todos null") << u"{\"todos\":null}"_s << none << drafts({});
    QTest::newRow("todos not a list") << u"{\"todos\":{}}"_s << none << none;
    QTest::newRow("item not an object") << u"{\"todos\":[\"交报告\"]}"_s << none << none;
    // One field of the wrong type refuses the whole reply, not just its item. The index must also
    // be a whole number that fits 64 bits.
    QTest::newRow("index as string") << item(u"\"index\":\"1\",\"title\":\"交报告\""_s) << none << none;
    QTest::newRow("index fraction") << item(u"\"index\":1.5,\"title\":\"交报告\""_s) << none << none;
    QTest::newRow("index past 64 bits") << item(u"\"index\":1e30,\"title\":\"交报告\""_s) << none << none;
    QTest::newRow("title as number") << item(u"\"title\":7"_s) << none << none;
    QTest::newRow("owner as bool") << item(u"\"title\":\"交报告\",\"owner\":true"_s) << none << none;
    // Unknown keys are skipped whatever their type, and a missing owner defaults to me.
    QTest::newRow("unknown keys") << item(u"\"title\":\"交报告\",\"priority\":[1]"_s) << none
                                  << drafts({u"交报告|me|-|-|day|-"_s});
    QTest::newRow("long title") << item(u"\"title\":\""_s + title80 + u"\""_s) << none
                                << drafts({title80.left(60) + u"|me|-|-|day|-"_s});
    // Of four items one survives: titles are trimmed first, then those that are empty, absent or
    // the word null are dropped.
    QTest::newRow("null titles dropped")
        << u"{\"todos\":[{\"title\":\" null \"},{\"title\":\"  交报告\\n\"},{\"title\":\"\"},{\"owner\":\"me\"}]}"_s
        << none << drafts({u"交报告|me|-|-|day|-"_s});
    // The owner is compared without regard to case and the assignee is trimmed.
    QTest::newRow("Others") << item(u"\"title\":\"交报告\",\"owner\":\"Others\",\"assignee\":\" 财务 \""_s) << none
                            << drafts({u"交报告|others|财务|-|day|-"_s});
    QTest::newRow("OTHERS blank assignee") << item(u"\"title\":\"交报告\",\"owner\":\"OTHERS\",\"assignee\":\"  \""_s)
                                           << none << drafts({u"交报告|others|-|-|day|-"_s});
    // An assignee is kept just for drafts owned by others.
    QTest::newRow("me drops assignee") << item(u"\"title\":\"交报告\",\"owner\":\"me\",\"assignee\":\"财务\""_s) << none
                                       << drafts({u"交报告|me|-|-|day|-"_s});
    // An unknown owner string falls back to me, whereas a non-string owner refuses the reply.
    QTest::newRow("别人 is me") << item(u"\"title\":\"交报告\",\"owner\":\"别人\",\"assignee\":\"财务\""_s) << none
                                << drafts({u"交报告|me|-|-|day|-"_s});
    // The source text mentions no time, so the date the model supplied is discarded.
    QTest::newRow("free text without time word")
        << item(u"\"title\":\"整理报告\",\"due_date\":\"2025-03-07\""_s) << std::optional(QStringList{u"整理报告"_s})
        << drafts({u"整理报告|me|-|-|day|-"_s});
    // A date without a time becomes midnight with dueHasTime false.
    QTest::newRow("free text day") << item(u"\"title\":\"交报告\",\"due_date\":\"2025-03-07\""_s) << free
                                   << drafts({u"交报告|me|-|2025-03-07 00:00|day|-"_s});
    QTest::newRow("free text time")
        << item(u"\"title\":\"交报告\",\"due_date\":\"2025-03-07\",\"due_time\":\"18:00\""_s) << free
        << drafts({u"交报告|me|-|2025-03-07 18:00|time|-"_s});
    QTest::newRow("line without time word")
        << item(u"\"index\":2,\"title\":\"整理报告\",\"due_date\":\"2025-03-07\""_s) << lines
        << drafts({u"整理报告|me|-|-|day|2"_s});
    QTest::newRow("line with time word")
        << item(u"\"index\":1,\"title\":\"交周报\",\"due_date\":\"2025-03-10\""_s) << lines
        << drafts({u"交周报|me|-|2025-03-10 00:00|day|1"_s});
    // Index 7 matches neither line, so both are searched and 下周一 keeps the date. The draft still
    // reports 7.
    QTest::newRow("index out of range uses all lines")
        << item(u"\"index\":7,\"title\":\"整理报告\",\"due_date\":\"2025-03-07\""_s) << lines
        << drafts({u"整理报告|me|-|2025-03-07 00:00|day|7"_s});
    QTest::newRow("no index uses all lines") << item(u"\"title\":\"整理报告\",\"due_date\":\"2025-03-07\""_s) << lines
                                             << drafts({u"整理报告|me|-|2025-03-07 00:00|day|-"_s});
    // Subtracting 1 from the smallest 64-bit value would overflow, so this index has to be found
    // out of range without that step.
    QTest::newRow("least index")
        << item(u"\"index\":-9223372036854775808,\"title\":\"整理报告\",\"due_date\":\"2025-03-07\""_s) << lines
        << drafts({u"整理报告|me|-|2025-03-07 00:00|day|-9223372036854775808"_s});
    // An unusable time is dropped and the day survives as a whole-day due date.
    QTest::newRow("hour 25") << item(u"\"title\":\"交报告\",\"due_date\":\"2025-03-07\",\"due_time\":\"25:00\""_s)
                             << none << drafts({u"交报告|me|-|2025-03-07 00:00|day|-"_s});
    QTest::newRow("hour alone") << item(u"\"title\":\"交报告\",\"due_date\":\"2025-03-07\",\"due_time\":\"9\""_s)
                                << none << drafts({u"交报告|me|-|2025-03-07 00:00|day|-"_s});
    // A time needs a date to attach to; alone it leaves the draft without a due date.
    QTest::newRow("time without date") << item(u"\"title\":\"交报告\",\"due_time\":\"18:00\""_s) << free
                                       << drafts({u"交报告|me|-|-|day|-"_s});
    // February 2025 has 28 days, so day 30 rolls two days into March.
    QTest::newRow("30 February") << item(u"\"title\":\"交报告\",\"due_date\":\"2025-02-30\""_s) << none
                                 << drafts({u"交报告|me|-|2025-03-02 00:00|day|-"_s});
    QTest::newRow("slashes") << item(u"\"title\":\"交报告\",\"due_date\":\"2025/03/07\""_s) << none
                             << drafts({u"交报告|me|-|-|day|-"_s});
    QTest::newRow("no sources keeps due") << item(u"\"title\":\"整理报告\",\"due_date\":\"2025-03-07\""_s) << none
                                          << drafts({u"整理报告|me|-|2025-03-07 00:00|day|-"_s});
    // An empty list means sources were given and none has a time word, so the date goes. Absent
    // sources, as in the row above, skip that check.
    QTest::newRow("empty source list") << item(u"\"title\":\"整理报告\",\"due_date\":\"2025-03-07\""_s)
                                       << std::optional(QStringList{}) << drafts({u"整理报告|me|-|-|day|-"_s});
}

void TodoPromptTest::decode()
{
    QFETCH(QString, reply);
    QFETCH(std::optional<QStringList>, sources);
    QFETCH(std::optional<QStringList>, drafts);
    const std::optional<QList<TodoDraft>> decoded = TodoPrompt::decode(reply, sources, Calendar::chinaWeek());
    std::optional<QStringList> found;
    if (decoded) {
        // Engaging the optional before the loop keeps an accepted reply with no drafts distinct
        // from a refused one.
        found = QStringList{};
        for (const TodoDraft &draft : *decoded)
            found->append(describe(draft));
    }
    QCOMPARE(found, drafts);
}

void TodoPromptTest::decodeGivesFreshIds()
{
    // Identical titles show that an id depends neither on the content nor, across the two decodes,
    // on the position.
    const QString reply = u"{\"todos\":[{\"title\":\"交报告\"},{\"title\":\"交报告\"}]}"_s;
    const auto a = TodoPrompt::decode(reply, std::nullopt, Calendar::chinaWeek());
    const auto b = TodoPrompt::decode(reply, std::nullopt, Calendar::chinaWeek());
    // QVERIFY returns on failure, so the dereferences below run just when both replies decoded.
    QVERIFY(a && b);
    QVERIFY(a->at(0).id != a->at(1).id);
    QVERIFY(a->at(0).id != b->at(0).id);
}

// This main creates no application object, so the tests here cannot rely on an event loop.
QTEST_APPLESS_MAIN(TodoPromptTest)
#include "TodoPromptTest.moc"
