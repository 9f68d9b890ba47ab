/*
 * Times the article composer's picking of sources, splitting of terms and choice of keywords, and
 * the layout of balls in the jar. Each benchmark builds its input before the timed loop, so only
 * the call itself is counted. DoNotOptimize keeps the compiler from dropping calls whose results
 * nobody reads.
 */
#include <benchmark/benchmark.h>

#include "aids/ArticleComposer.h"
#include "geometry/JarLayout.h"

using namespace halvero;
using namespace Qt::StringLiterals;

namespace {

// A year of records: minutes, ideas and notes of a few hundred characters
// each, the collection the article writer searches on every dictation.
QList<ArticleComposer::Source> collection(int count)
{
    const QStringList paragraphs{
        u"本次会议讨论了第二季度的产品发布计划，预算需要在月底前确认。"_s,
        u"客户反馈首页加载太慢，前端团队会在下周给出优化方案。"_s,
        u"周末去爬山的时候想到，可以把读书笔记整理成一个系列。"_s,
        u"The release checklist needs a final review before Friday."_s,
    };
    QList<ArticleComposer::Source> sources;
    const QDateTime start(QDate(2025, 1, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        QString text;
        // Starting at i % 4 turns the order from record to record: record 1 begins with the second
        // paragraph and wraps round. Eight steps over four paragraphs put each one into a record
        // twice.
        for (int p = 0; p < 8; ++p)
            text += paragraphs.at((i + p) % paragraphs.size()) + u"\n\n"_s;
        sources.append({u"note:"_s + QString::number(i), u"会议纪要"_s, u"周会 "_s + QString::number(i),
                        start.addDays(i % 365), text});
    }
    return sources;
}

const QString transcript =
    u"我想把第二季度产品发布的计划整理一下，预算那块要和财务确认，客户反馈的首页加载问题也要写进去，下一步安排前端优化。"_s;

void BM_PickFromYear(benchmark::State &state)
{
    const QList<ArticleComposer::Source> sources = collection(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ArticleComposer::pick(transcript, sources, 4, 900, 3));
    // One item is one record searched, so the rates for 100 and 1000 records compare directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PickFromYear)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_TermsOfRecord(benchmark::State &state)
{
    const QString text = collection(1).first().text;
    for (auto _ : state)
        benchmark::DoNotOptimize(ArticleComposer::terms(text));
    // QString holds UTF-16, so each unit that size() counts is two bytes.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_TermsOfRecord)->Unit(benchmark::kMicrosecond);

void BM_Keywords(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ArticleComposer::keywords(transcript, 8));
}
BENCHMARK(BM_Keywords)->Unit(benchmark::kMicrosecond);

// The jar view lays out its balls on every drawing.
void BM_JarPile(benchmark::State &state)
{
    // The ids differ only in the number at their end.
    QList<QString> ids;
    for (int i = 0; i < state.range(0); ++i)
        ids.append(u"3F2504E0-4F89-11D3-9A0C-0305E82C33"_s + QString::number(i));
    for (auto _ : state)
        benchmark::DoNotOptimize(JarLayout::pile(ids, 180.4, 199.5, 40, 15));
}
BENCHMARK(BM_JarPile)->Arg(30)->Arg(300)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
