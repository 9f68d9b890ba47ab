#include <benchmark/benchmark.h>

#include "knowledge/KeywordExtractor.h"
#include "knowledge/KnowledgeDemo.h"
#include "knowledge/KnowledgeGraph.h"
#include "text/WordTagger.h"

#include <QFile>

using namespace halvero;

namespace {

// Resident memory of the process in bytes, from the kernel's own count.
qint64 residentBytes()
{
    QFile file(QStringLiteral("/proc/self/statm"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

// A fresh tagger per round: the figure is the cold load a first build pays.
void BM_DictionaryLoad(benchmark::State &state)
{
    qint64 grown = 0;
    qint64 table = 0;
    for (auto _ : state) {
        const qint64 before = residentBytes();
        const WordTagger tagger(WordTagger::defaultDictionaryPath());
        if (!tagger.isLoaded()) {
            state.SkipWithError("dictionary missing");
            return;
        }
        grown = std::max(grown, residentBytes() - before);
        table = tagger.tableBytes();
        benchmark::DoNotOptimize(tagger.total());
    }
    state.counters["rss_MB"] = double(grown) / 1e6;
    state.counters["table_MB"] = double(table) / 1e6;
}
BENCHMARK(BM_DictionaryLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Tokens(benchmark::State &state)
{
    const QList<KnowledgeDoc> docs = KnowledgeDemo::records(2026, 100);
    QString text;
    for (const KnowledgeDoc &doc : docs)
        text += doc.text;
    const KeywordExtractor extractor;
    qint64 tokens = 0;
    for (auto _ : state)
        tokens += WordTagger::shared().words(text).size();
    state.counters["tokens/s"] = benchmark::Counter(double(tokens), benchmark::Counter::kIsRate);
    state.counters["chars/s"] = benchmark::Counter(double(text.size()) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Tokens)->Unit(benchmark::kMillisecond);

// The extraction share of the build: every record's keywords.
void BM_KeywordsYear(benchmark::State &state)
{
    const QList<KnowledgeDoc> docs = KnowledgeDemo::records(2026, 1000);
    const KeywordExtractor extractor;
    WordTagger::shared().isLoaded();
    for (auto _ : state)
        for (const KnowledgeDoc &doc : docs)
            benchmark::DoNotOptimize(extractor.keywords(doc).size());
}
BENCHMARK(BM_KeywordsYear)->Unit(benchmark::kMillisecond);

// A demo year of a thousand records into the graph of forty keywords, with
// the dictionary already loaded.
void BM_BuildYear(benchmark::State &state)
{
    const QList<KnowledgeDoc> docs = KnowledgeDemo::records(2026, 1000);
    WordTagger::shared().isLoaded();
    for (auto _ : state) {
        const KnowledgeGraph graph = KnowledgeGraph::build(docs, 40);
        benchmark::DoNotOptimize(graph.nodes.size());
    }
}
BENCHMARK(BM_BuildYear)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
