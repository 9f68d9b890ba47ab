/*
 * Times the to-do parser on meeting notes and long pasted texts, and the to-do repository on ten
 * thousand items. The parser side compares splitting alone with the full parse. The repository
 * side measures encoding and decoding in memory apart from saving and loading through a temporary
 * folder. Inputs are built before the timed loops, and clock times are fixed, so that rounds do
 * the same work.
 */
#include <benchmark/benchmark.h>

#include "command/Calendar.h"
#include "LocalIntentParserSentences.h"
#include "aids/TodoParser.h"
#include "records/Todos.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace halvero;

namespace {

// Two hundred lines of the kind a meeting leaves behind: numbered and
// bulleted tasks with owners, deadlines and plain remarks.
QString meetingText()
{
    const QStringList lines{
        QStringLiteral("1. 周五前把周报发给财务；"),
        QStringLiteral("- [ ] 明天下午3点前提交报告（负责人：财务）"),
        QStringLiteral("财务：周三前整理报销单"),
        QStringLiteral("@设计 下周前改完首页，另外，订会议室"),
        QStringLiteral("让法务那边把合同发给我们，还有确认预算"),
        QStringLiteral("三点意见下周一前反馈给我"),
        QStringLiteral("大家：下班前交周报"),
        QStringLiteral("V2.1 版本月底上线，1.5倍预算"),
        QStringLiteral("请设计确认首页配色。"),
        QStringLiteral("本次会议讨论了第二季度的整体规划和人员安排"),
    };
    QStringList text;
    // Ten sample lines repeated in order, so each appears twenty times.
    for (int i = 0; i < 200; ++i)
        text << lines.at(i % lines.size());
    return text.join(QLatin1Char('\n'));
}

// The remainders mix the optional fields so that encoding and decoding meet many combinations.
// Item 0 has everything: another owner, a due time, completion and a source. Item 6 belongs to
// others and has a due date without a time, but is neither done nor linked to a source.
QList<TodoItem> manyItems(int count)
{
    QList<TodoItem> items;
    const QDateTime created(QDate(2025, 3, 5), QTime(2, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        TodoItem item;
        // The ids are random, so the encoded bytes differ from run to run, though not in the
        // length of an id.
        item.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        item.title = QStringLiteral("整理第%1季度的报销单并发给财务").arg(i);
        item.owner = i % 3 == 0 ? TodoOwner::others : TodoOwner::me;
        if (item.owner == TodoOwner::others)
            item.assignee = QStringLiteral("财务");
        item.created = created;
        if (i % 2 == 0) {
            item.due = created.addDays(i % 30);
            item.dueHasTime = i % 4 == 0;
        }
        item.done = i % 5 == 0;
        if (item.done)
            item.completed = created.addSecs(3600);
        if (i % 7 == 0)
            item.source = TodoSource{QStringLiteral("20250301-101010-abcdef"), QStringLiteral("周会"),
                                     QStringLiteral("- [ ] 整理报销单")};
        items.append(item);
    }
    return items;
}

void splitMeetingText(benchmark::State &state)
{
    const QString text = meetingText();
    for (auto _ : state)
        benchmark::DoNotOptimize(TodoParser::split(text));
}
BENCHMARK(splitMeetingText)->Unit(benchmark::kMillisecond);

void parseMeetingText(benchmark::State &state)
{
    const QString text = meetingText();
    const TodoParser parser(Calendar::chinaWeek(QStringLiteral("Asia/Shanghai")));
    // A fixed present makes words such as "明天" resolve alike in each run. 02:00 UTC is 10:00 in
    // Shanghai, the zone of the calendar above.
    const QDateTime now(QDate(2025, 3, 5), QTime(2, 0), Qt::UTC);
    for (auto _ : state)
        benchmark::DoNotOptimize(parser.parse(text, now));
}
BENCHMARK(parseMeetingText)->Unit(benchmark::kMillisecond);

// One long pasted text; the argument picks which (see longInput).
void parseLongText(benchmark::State &state)
{
    const QString text = longInput(int(state.range(0)));
    state.SetLabel(longInputName(int(state.range(0))));
    const TodoParser parser(Calendar::chinaWeek(QStringLiteral("Asia/Shanghai")));
    const QDateTime now(QDate(2025, 3, 5), QTime(2, 0), Qt::UTC);
    for (auto _ : state)
        benchmark::DoNotOptimize(parser.parse(text, now));
}
// Runs kinds 0 to 5 of longInput; a new kind needs a wider range here and in splitLongText.
BENCHMARK(parseLongText)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// The splitter alone on the same texts: it runs before anything else reads a
// pasted text.
void splitLongText(benchmark::State &state)
{
    const QString text = longInput(int(state.range(0)));
    state.SetLabel(longInputName(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(TodoParser::split(text));
}
BENCHMARK(splitLongText)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void saveTenThousand(benchmark::State &state)
{
    // Declared before the repository so that the folder outlives it; it is deleted when the
    // benchmark function returns.
    QTemporaryDir dir;
    const TodoRepository repo(dir.path());
    const QList<TodoItem> items = manyItems(10000);
    for (auto _ : state)
        repo.save(items);
}
BENCHMARK(saveTenThousand)->Unit(benchmark::kMillisecond);

// A file another program wrote is decoded once before it is replaced.
void saveOverForeignFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const TodoRepository repo(dir.path());
    const QList<TodoItem> items = manyItems(10000);
    const QByteArray bytes = TodoRepository::encode(items);
    for (auto _ : state) {
        // Putting the foreign file back is not part of the measured save, so the clock stops for
        // it.
        state.PauseTiming();
        // Written anew each round, because the save below replaces it and the next round would
        // otherwise find the repository's own file.
        QFile foreign(repo.file());
        if (!foreign.open(QIODevice::WriteOnly) || foreign.write(bytes) != bytes.size())
            state.SkipWithError("cannot write the file");
        // QFile buffers its writes. Closing it first makes sure that the timed save finds the
        // whole file.
        foreign.close();
        state.ResumeTiming();
        repo.save(items);
    }
}
BENCHMARK(saveOverForeignFile)->Unit(benchmark::kMillisecond);

void loadTenThousand(benchmark::State &state)
{
    QTemporaryDir dir;
    const TodoRepository repo(dir.path());
    // Saved once before timing, so the loop measures reading only.
    repo.save(manyItems(10000));
    for (auto _ : state) {
        const QList<TodoItem> items = repo.load();
        // Guards the figure: a load that returned fewer items would look faster than it is.
        if (items.size() != 10000)
            state.SkipWithError("load lost items");
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(loadTenThousand)->Unit(benchmark::kMillisecond);

void encodeTenThousand(benchmark::State &state)
{
    const QList<TodoItem> items = manyItems(10000);
    for (auto _ : state)
        benchmark::DoNotOptimize(TodoRepository::encode(items));
}
BENCHMARK(encodeTenThousand)->Unit(benchmark::kMillisecond);

void decodeTenThousand(benchmark::State &state)
{
    // Encoded once beforehand, and with no file involved, so the difference from loadTenThousand
    // shows what the disk side adds.
    const QByteArray bytes = TodoRepository::encode(manyItems(10000));
    for (auto _ : state)
        benchmark::DoNotOptimize(TodoRepository::decode(bytes));
}
BENCHMARK(decodeTenThousand)->Unit(benchmark::kMillisecond);

// Runs Qt's JSON reader alone on input made the same way as for decodeTenThousand, as a baseline
// for what turning it into items costs.
void parseJsonTenThousand(benchmark::State &state)
{
    const QByteArray bytes = TodoRepository::encode(manyItems(10000));
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes));
}
BENCHMARK(parseJsonTenThousand)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
