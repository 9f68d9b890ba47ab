#include "command/LocalIntentParser.h"
#include "LocalIntentParserSentences.h"
#include "text/RegexCache.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

using namespace halvero;

namespace {

const QStringList &sentences()
{
    static const QStringList list = benchmarkSentences();
    return list;
}

const QStringList calendars = {QStringLiteral("工作"), QStringLiteral("家庭"), QStringLiteral("工作日历")};

// CPU time of the calling thread, in µs: the machine is shared, and wall time
// would count whatever other processes took of it meanwhile.
double threadMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

// What reading the clock twice costs by itself: the thread's CPU clock is a
// system call of about a microsecond, a tenth of a short sentence's parse.
double clockOverhead()
{
    std::vector<double> empty;
    for (int k = 0; k < 2001; ++k) {
        const double start = threadMicros();
        empty.push_back(threadMicros() - start);
    }
    std::nth_element(empty.begin(), empty.begin() + 1000, empty.end());
    return empty[1000];
}

// Times each sentence on its own and reports the median over the sentences
// (in µs), which one slow pattern on a few sentences cannot hide in. The
// clock's own cost is taken off ("clock_us" shows it).
template <typename Parse>
void runPerSentence(benchmark::State &state, Parse parse)
{
    const QStringList &list = sentences();
    const double overhead = clockOverhead();
    std::vector<double> total(size_t(list.size()), 0.0);
    for (auto _ : state) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            const double start = threadMicros();
            benchmark::DoNotOptimize(parse(list.at(i)));
            total[size_t(i)] += threadMicros() - start;
        }
    }
    std::vector<double> perSentence;
    for (double t : total)
        perSentence.push_back(std::max(0.0, t / double(state.iterations()) - overhead));
    state.counters["clock_us"] = overhead;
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

// One long pasted text; the argument picks which (see longInput).
void BM_parseLong(benchmark::State &state)
{
    const QString text = longInput(int(state.range(0)));
    state.SetLabel(longInputName(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(LocalIntentParser::parse(text, calendars));
}

// The same with every pattern run by the regex interpreter, as where the JIT
// compiler gets no executable memory.
struct InterpreterOnly {
    InterpreterOnly() { RegexCache::setInterpreterOnly(true); }
    ~InterpreterOnly() { RegexCache::setInterpreterOnly(false); }
};

void BM_parseInterpreter(benchmark::State &state)
{
    const InterpreterOnly interpreter;
    BM_parse(state);
}

void BM_parseDraftInterpreter(benchmark::State &state)
{
    const InterpreterOnly interpreter;
    BM_parseDraft(state);
}

void BM_parseLongInterpreter(benchmark::State &state)
{
    const InterpreterOnly interpreter;
    BM_parseLong(state);
}

} // namespace

BENCHMARK(BM_parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_parseDraft)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_parseLong)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_parseInterpreter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_parseDraftInterpreter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_parseLongInterpreter)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
