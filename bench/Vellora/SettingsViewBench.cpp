// The settings panel, which is built afresh on every opening of the overlay:
// building it with every section and showing it until its first paint.
#include <benchmark/benchmark.h>

#include "BenchHub.h"
#include "Settings/SettingsView.h"
#include "Support/Appearance.h"

#include "QtBenchMain.h"
#include <QApplication>
#include <QTemporaryDir>

using namespace vellora;

namespace {

void BM_SettingsViewFirstPaint(benchmark::State &state)
{
    Motion::setReduced(true);
    static bench::BenchHub hub(6);
    for (auto _ : state) {
        SettingsView view(*hub.settings, *hub.calendar, hub.network, *hub.engine, *hub.voice, hub.notes.get(), nullptr,
                          {}, false);
        view.resize(900, 760);
        view.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view.current());
    }
}
BENCHMARK(BM_SettingsViewFirstPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
