#include "LocalIntentParser.h"
#include "LocalIntentParserSentences.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace halvero;

namespace {

const QStringList &sentences()
{
    static const QStringList list = benchmarkSentences();
    return list;
}

const QStringList calendars = {QStringLiteral("工作"), QStringLiteral("家庭"), QStringLiteral("工作日历")};

// Times each sentence on its own and reports the median over the sentences
// (in µs), which one slow pattern on a few sentences cannot hide in.
template <typename Parse>
void runPerSentence(benchmark::State &state, Parse parse)
{
    const QStringList &list = sentences();
    std::vector<double> total(size_t(list.size()), 0.0);
    for (auto _ : state) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(parse(list.at(i)));
            total[size_t(i)] += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        }
    }
    std::vector<double> perSentence;
    for (double t : total)
        perSentence.push_back(t / double(state.iterations()));
    std::sort(perSentence.begin(), perSentence.end());
    const size_t n = perSentence.size();
    const double median = n % 2 ? perSentence[n / 2] : (perSentence[n / 2 - 1] + perSentence[n / 2]) / 2;
    state.counters["sentences"] = double(n);
    state.counters["median_us"] = median;
    state.counters["p90_us"] = perSentence[n * 9 / 10];
    state.counters["max_us"] = perSentence.back();
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}

void BM_parseDraft(benchmark::State &state)
{
    runPerSentence(state, [](const QString &s) { return LocalIntentParser::parseDraft(s, calendars); });
}

// The whole parser: cancellation, change, question, then new meeting.
void BM_parse(benchmark::State &state)
{
    runPerSentence(state, [](const QString &s) { return LocalIntentParser::parse(s, calendars); });
}

} // namespace

BENCHMARK(BM_parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_parseDraft)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
