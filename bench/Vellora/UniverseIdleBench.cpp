// What the universe page costs while nobody looks at it: the page over the
// graph of a year of 1,000 records in a real window, then the window
// minimised, then the page hidden behind another one, each for 20 s (or
// UNIVERSE_IDLE_SECONDS) of a running event loop. Reports the share of one
// core the process used and the megabytes of pictures the canvas keeps. Run
// under a window manager: bench/universe-idle-cpu.sh.
#include <benchmark/benchmark.h>

#include "../../tests/Vellora/Duo/support/DuoRig.h"
#include "../../tests/Vellora/Universe/support/UniverseRig.h"
#include "IdleClock.h"
#include "knowledge/KnowledgeDemo.h"
#include "Support/Fmt.h"
#include "Universe/UniverseCanvas.h"
#include "Universe/UniverseView.h"

#include "QtBenchMain.h"
#include <QApplication>


using namespace vellora;

namespace {

using bench::cpuSeconds;
using bench::spin;

void BM_Idle(benchmark::State &state)
{
    const double seconds = qEnvironmentVariableIsSet("UNIVERSE_IDLE_SECONDS")
        ? qEnvironmentVariable("UNIVERSE_IDLE_SECONDS").toDouble()
        : 20;
    Fmt::setClock([] { return test::day(7, 1); });
    test::DuoPageRig hub;
    test::UniverseSourceLists lists;
    for (const halvero::KnowledgeDoc &doc : halvero::KnowledgeDemo::records(2026, 1000))
        lists.add(doc);
    std::unique_ptr<UniverseStore> store = lists.store();
    QWidget window;
    window.resize(1180, 820);
    auto *view = new UniverseView(hub.services->navigation, *hub.settings, hub.duo.get(), *store, true, &window);
    view->resize(1180, 820);
    auto *other = new QWidget(&window); // the page the window shows instead
    other->resize(1180, 820);
    other->hide();
    window.show();
    {
        QEventLoop loop;
        QObject::connect(view->canvas(), &UniverseCanvas::texturesChanged, &loop, &QEventLoop::quit);
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        if (!view->canvas()->clock().textures)
            loop.exec();
    }
    while (store->building() || store->graph().isEmpty())
        spin(0.2);
    const int mode = int(state.range(0));
    if (mode == 1)
        window.showMinimized();
    if (mode == 2) {
        view->hide();
        other->show();
    }
    spin(1);
    for (auto _ : state) {
        const double before = cpuSeconds();
        spin(seconds);
        state.counters["cpu_percent"] = 100 * (cpuSeconds() - before) / seconds;
        state.counters["animating"] = view->canvas()->animating() ? 1 : 0;
        // What the canvas keeps of its drawing; none once it is hidden.
        state.counters["pictures_mb"] = double(view->canvas()->pictureBytes()) / (1024 * 1024);
    }
    state.SetLabel(mode == 0 ? "shown" : mode == 1 ? "window minimised" : "another page");
}
BENCHMARK(BM_Idle)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
