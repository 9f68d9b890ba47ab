// Markdown reading on long minutes: the block parser against md4c on the same
// text, and ticking a box near the end of a 1 MB note.
#include <benchmark/benchmark.h>

#include "markdown/Markdown.h"
#include "markdown/MarkdownTasks.h"
#include "markdown/MarkdownText.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#ifdef HAVE_MD4C
#include <md4c.h>
#endif

#include <random>

using namespace halvero;
using namespace Qt::StringLiterals;

namespace {

// 1,048,576 bytes. minutesText measures its UTF-8 form against this, and unclosedImages derives
// its repeat count from it.
constexpr qsizetype targetBytes = 1 << 20;

// A minutes folder's note.md as meetings produce them: sections with
// headings, prose with inline marks, nested lists, tasks, quotes, code,
// tables and pictures.
QString minutesText()
{
    // Built on the first call and kept, so the benchmarks share one text and pay for its making
    // once. They call this before their timed loops, which keeps the building out of the figures.
    static const QString text = [] {
        // A fixed seed makes the text repeat from run to run. The standard fixes the generator's
        // sequence but not how uniform_int_distribution maps it, so another standard library may
        // produce other text.
        std::mt19937 rng(20261216);
        const QStringList people = {u"张伟"_s, u"王芳"_s, u"李娜"_s, u"刘洋"_s, u"陈静"_s, u"杨磊"_s};
        const QStringList topics = {u"季度预算复盘"_s, u"新版客户端发布计划"_s, u"招聘进度"_s,
                                    u"服务器迁移"_s, u"市场活动安排"_s, u"用户反馈整理"_s};
        const QStringList phrases = {
            u"大家一致认为当前方案的**风险可控**，但需要在下周前补充数据"_s,
            u"会上回顾了上次会议的待办事项，其中两项已经完成"_s,
            u"详见[需求文档](https://example.com/docs/spec-v2)中的第三节"_s,
            u"测试环境的 `deploy.sh` 脚本仍然需要手动执行，建议尽快改为自动化"_s,
            u"客户提出希望在月底前看到*可演示的版本*，时间比较紧张"_s,
            u"财务部门提醒各组在 3 月 15 日之前提交报销单据"_s,
            u"关于接口性能的问题，初步判断与数据库索引有关 ~~与缓存无关~~"_s,
        };
        // Each call advances the shared generator, so adding, removing or moving a pick changes
        // the choices after it and with them the whole text. The list must not be empty, since the
        // upper bound would then be -1.
        const auto pick = [&](const QStringList &list) {
            return list.at(std::uniform_int_distribution<qsizetype>(0, list.size() - 1)(rng));
        };
        const auto sentence = [&] { return pick(phrases) + u"。"_s; };

        QString out;
        int meeting = 0;
        // The size is checked only between meetings, so the text ends with a complete one and runs
        // past the target by less than one meeting. It is measured in UTF-8, where a Chinese
        // character takes three bytes.
        while (out.toUtf8().size() < targetBytes) {
            ++meeting;
            out += u"# 项目周会纪要 第 %1 次\n\n"_s.arg(meeting);
            // The remainder keeps the day between 1 and 28: meeting 27 falls on day 28, meeting 28
            // on day 1 again. The number fills %1 first, then the three names fill %2 to %4 in one
            // pass.
            out += u"**时间**：2026年3月%1日 14:00　**参会人**：%2、%3、%4\n\n"_s.arg(meeting % 28 + 1)
                       .arg(pick(people), pick(people), pick(people));
            for (int topic = 0; topic < 3; ++topic) {
                out += u"## 议题%1：%2\n\n"_s.arg(topic + 1).arg(pick(topics));
                out += sentence() + sentence() + u"\n"_s + sentence() + u"\n\n"_s;
                // Three levels of nesting, then a step back to the second and to the first, so the
                // parser has to close levels as well as open them.
                out += u"- 要点：%1\n  - 细节：%2\n    - 补充：%3\n  - %4\n- 结论：%5\n\n"_s.arg(
                    sentence(), sentence(), sentence(), sentence(), sentence());
                // The third item changes its delimiter from "." to ")", which in CommonMark ends
                // the list and starts another at 3.
                out += u"1. 第一步，%1\n2. 第二步，%2\n3) 第三步，%3\n\n"_s.arg(sentence(), sentence(), sentence());
                out += u"> 客户原话：%1\n> %2\n\n"_s.arg(sentence(), sentence());
            }
            out += u"### 待办\n\n"_s;
            // Tasks 0 and 3 are ticked, 1 and 2 open, so the last box of each meeting is a ticked
            // one.
            for (int task = 0; task < 4; ++task)
                out += u"- [%1] @%2 %3\n"_s.arg(task % 3 == 0 ? u"x"_s : u" "_s, pick(people), sentence());
            out += u"\n```bash\n./scripts/deploy.sh --env staging\ncurl -s https://example.com/health | jq .\n```\n\n"_s;
            // The delimiter row asks for a default, a centred and a right-aligned column.
            out += u"| 负责人 | 事项 | 截止 |\n|---|:-:|--:|\n"_s;
            for (int row = 0; row < 3; ++row)
                out += u"| %1 | %2 | 3月%3日 |\n"_s.arg(pick(people), pick(topics)).arg(row + 10);
            // Pads the minute to two digits, so meeting 5 gives "05" and meeting 60 starts again
            // at "00".
            out += u"\n![白板照片](assets/img-20260301-14%1.png)\n\n---\n\n"_s.arg(meeting % 60, 2, 10, QChar(u'0'));
        }
        return out;
    }();
    return text;
}

// The argument is the input size of one iteration. The added counter scales by 1000, whereas the
// library's own bytes per second scales by 1024, so the two figures differ for the same run.
void setThroughput(benchmark::State &state, qsizetype bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.counters["MB/s"] = benchmark::Counter(double(state.iterations()) * double(bytes),
                                                benchmark::Counter::kIsRate, benchmark::Counter::OneK::kIs1000);
}

void BM_MarkdownParse(benchmark::State &state)
{
    const QString text = minutesText();
    // Measured in UTF-8 although the parser reads UTF-16, so the throughput has the same base as
    // that of md4c.
    const qsizetype bytes = text.toUtf8().size();
    for (auto _ : state)
        benchmark::DoNotOptimize(Markdown::parse(text));
    setThroughput(state, bytes);
}
BENCHMARK(BM_MarkdownParse)->Unit(benchmark::kMillisecond);

// The same with the UTF-8 decoding of note.md, as a load from disk does.
void BM_MarkdownParseFromUtf8(benchmark::State &state)
{
    const QByteArray utf8 = minutesText().toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(Markdown::parse(QString::fromUtf8(utf8)));
    setThroughput(state, utf8.size());
}
BENCHMARK(BM_MarkdownParseFromUtf8)->Unit(benchmark::kMillisecond);

#ifdef HAVE_MD4C
// The three callbacks only count, through the pointer given to md_parse, so the figure is md4c's
// parsing without the cost of building a tree. Returning 0 tells md4c to go on; any other value
// would stop the parse early.
int countBlock(MD_BLOCKTYPE, void *, void *userdata)
{
    ++*static_cast<long *>(userdata);
    return 0;
}
int countSpan(MD_SPANTYPE, void *, void *userdata)
{
    ++*static_cast<long *>(userdata);
    return 0;
}
int countText(MD_TEXTTYPE, const MD_CHAR *, MD_SIZE, void *userdata)
{
    ++*static_cast<long *>(userdata);
    return 0;
}

void BM_Md4cParse(benchmark::State &state)
{
    const QByteArray utf8 = minutesText().toUtf8();
    // Empty braces zero the fields not set below, which leaves the optional debug callback null.
    MD_PARSER parser{};
    // Turns on the GitHub extensions, since the text uses tables, task lists and strikethrough.
    parser.flags = MD_DIALECT_GITHUB;
    // Entering and leaving share one callback, so a block counts twice.
    parser.enter_block = countBlock;
    parser.leave_block = countBlock;
    parser.enter_span = countSpan;
    parser.leave_span = countSpan;
    parser.text = countText;
    for (auto _ : state) {
        long events = 0;
        md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &events);
        benchmark::DoNotOptimize(events);
    }
    setThroughput(state, utf8.size());
}
BENCHMARK(BM_Md4cParse)->Unit(benchmark::kMillisecond);
#endif

// A click on the last box of the note: the worst place to find.
void toggleLastTask(benchmark::State &state, const QString &text)
{
    // The text must contain a task, as last() needs a non-empty list. The line is looked up before
    // timing and is valid only for this very text.
    const auto tasks = Markdown::tasks(text);
    const int line = tasks.last().line;
    // Each round toggles the unchanged original and drops the result, so the work is the same
    // every time.
    for (auto _ : state)
        benchmark::DoNotOptimize(Markdown::toggleTask(text, line));
    setThroughput(state, text.toUtf8().size());
}

void BM_ToggleTask(benchmark::State &state)
{
    toggleLastTask(state, minutesText());
}
BENCHMARK(BM_ToggleTask)->Unit(benchmark::kMicrosecond);

void BM_ToggleTaskCrlf(benchmark::State &state)
{
    // The replacement works on this copy and leaves the cached text with plain line feeds. The
    // task is looked up after it, in the converted text.
    QString text = minutesText();
    text.replace(u'\n', u"\r\n"_s);
    toggleLastTask(state, text);
}
BENCHMARK(BM_ToggleTaskCrlf)->Unit(benchmark::kMicrosecond);

// A megabyte of openers that never close: "![" repeated. Each text function
// of the import, free-note and tidy-up code must stay linear on it.
const QString &unclosedImages()
{
    // The opener is two ASCII characters, so half the target count, 524,288 copies, gives exactly
    // 1 MiB in UTF-8.
    static const QString text = u"!["_s.repeated(targetBytes / 2);
    return text;
}

void BM_PlainUnclosedImages(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Markdown::plain(unclosedImages()));
    // The text is pure ASCII, so its length is also its UTF-8 size and needs no conversion.
    setThroughput(state, unclosedImages().size());
}
BENCHMARK(BM_PlainUnclosedImages)->Unit(benchmark::kMillisecond);

void BM_ImageSourcesUnclosedImages(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Markdown::imageSources(unclosedImages()));
    setThroughput(state, unclosedImages().size());
}
BENCHMARK(BM_ImageSourcesUnclosedImages)->Unit(benchmark::kMillisecond);

void BM_ExcerptUnclosedImages(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Markdown::excerpt(unclosedImages(), 120));
    setThroughput(state, unclosedImages().size());
}
BENCHMARK(BM_ExcerptUnclosedImages)->Unit(benchmark::kMillisecond);

// The same functions on the ordinary 1 MB of minutes, to show the cost of
// reading links by hand on text that has many.
void BM_PlainMinutes(benchmark::State &state)
{
    const QString text = minutesText();
    for (auto _ : state)
        benchmark::DoNotOptimize(Markdown::plain(text));
    setThroughput(state, text.toUtf8().size());
}
BENCHMARK(BM_PlainMinutes)->Unit(benchmark::kMillisecond);

void BM_ImageSourcesMinutes(benchmark::State &state)
{
    const QString text = minutesText();
    for (auto _ : state)
        benchmark::DoNotOptimize(Markdown::imageSources(text));
    setThroughput(state, text.toUtf8().size());
}
BENCHMARK(BM_ImageSourcesMinutes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
