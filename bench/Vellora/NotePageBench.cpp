// Opening a minutes record on its page: the demo review record (meeting,
// tags, recording, picture, lists, table, code) built for reading or for
// editing and shown until its first paint, as a click on a card does.
#include "App/Developer/DemoNotes.h"
#include "App/Developer/NotePDFSample.h"
#include "BenchHub.h"
#include "Notes/NoteDetailView.h"
#include "Support/Appearance.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include "QtBenchMain.h"
#include <memory>

using namespace vellora;

namespace {

// The demo library in a private folder under the benchmarks' hub.
struct Hub : bench::BenchHub {
    QString id;

    Hub() : BenchHub(2, DemoNotes::seed)
    {
        for (const MeetingNote &note : notes->notes())
            if (note.meta.title == NotePDFSample::sampleTitle)
                id = note.id;
    }
};

Hub &hub()
{
    static Hub shared;
    return shared;
}

void openPage(benchmark::State &state, bool editing)
{
    Motion::setReduced(true);
    Hub &h = hub();
    if (h.id.isEmpty()) {
        state.SkipWithError("the demo review record is missing");
        return;
    }
    for (auto _ : state) {
        auto page = std::make_unique<NoteDetailView>(
            h.services->navigation, *h.calendar, h.services->ai(), *h.notes, h.id, [] {}, false, editing);
        page->resize(1000, 760);
        page->show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(page->editing());
        // Closing the page (it flushes the store) is not part of opening it.
        state.PauseTiming();
        page.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_OpenForReading(benchmark::State &state)
{
    openPage(state, false);
}
void BM_OpenForEditing(benchmark::State &state)
{
    openPage(state, true);
}
BENCHMARK(BM_OpenForReading)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_OpenForEditing)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
