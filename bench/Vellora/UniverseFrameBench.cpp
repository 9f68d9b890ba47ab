// One galaxy frame of the whole universe page at 1180 × 820 over the graph of
// a year of 1,000 records, with textures, frames 1/24 s apart: nothing
// active, a pinned word, four search hits; at scale 1 and 2. Each either
// redraws the whole page or, as a running page does, only the region the
// canvas asks for. Reports p50 and p95 per frame and the CPU time. Also the
// texture build. UNIVERSE_FRAMES sets the frames per case (120), for a
// profiler that needs more of them. UNIVERSE_PICTURE=file.png instead draws
// the page for two seconds of its held clock, as it runs, at the screen's
// scale (QT_SCALE_FACTOR), and writes the last frame there: the same
// picture from any two builds, to compare them.
#include <benchmark/benchmark.h>

#include "../../tests/Vellora/Duo/support/DuoRig.h"
#include "../../tests/Vellora/Universe/support/UniverseRig.h"
#include "knowledge/KnowledgeDemo.h"
#include "Support/Fmt.h"
#include "Universe/NebulaTextures.h"
#include "Universe/UniverseCanvas.h"
#include "Universe/UniverseView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>

#include "QtBenchMain.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace vellora;

namespace {

int frames()
{
    const int asked = qEnvironmentVariableIntValue("UNIVERSE_FRAMES");
    return asked > 0 ? asked : 120;
}

struct Galaxy {
    test::DuoPageRig hub;
    test::UniverseSourceLists lists;
    std::unique_ptr<UniverseStore> store;
    double now = 800000000;
    std::unique_ptr<UniverseView> view;
    QString pinned;
    QString search;

    Galaxy()
    {
        Fmt::setClock([] { return test::day(7, 1); });
        for (const halvero::KnowledgeDoc &doc : halvero::KnowledgeDemo::records(2026, 1000))
            lists.add(doc);
        store = lists.store();
        view = std::make_unique<UniverseView>(hub.services->navigation, *hub.settings, hub.duo.get(), *store, true,
                                              nullptr, [this] { return now; });
        view->resize(1180, 820);
        view->show();
        QEventLoop loop;
        QObject::connect(store.get(), &UniverseStore::graphChanged, &loop, &QEventLoop::quit);
        QObject::connect(view->canvas(), &UniverseCanvas::texturesChanged, &loop, &QEventLoop::quit);
        while (store->graph().isEmpty() || !view->canvas()->clock().textures) {
            QTimer::singleShot(60000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        const halvero::KnowledgeGraph &graph = store->graph();
        int best = 0;
        for (int i = 0; i < graph.nodes.size(); ++i)
            if (graph.neighbors(i).size() > graph.neighbors(best).size())
                best = i;
        pinned = graph.nodes[best].key;
        // A one-character search that lights at least four words: through
        // the keys themselves, else through the records' titles.
        QStringList candidates;
        for (const auto &node : graph.nodes)
            for (QChar c : node.key)
                candidates.append(QString(c));
        for (const halvero::KnowledgeDoc &doc : graph.docs)
            for (QChar c : doc.title)
                candidates.append(QString(c));
        for (const QString &candidate : candidates)
            if (!candidate.trimmed().isEmpty() && UniverseView::matches(graph, candidate).size() >= 4) {
                search = candidate;
                break;
            }
        if (search.isEmpty())
            qFatal("no search lights four words in this graph");
    }
};

Galaxy &galaxy()
{
    static Galaxy g;
    return g;
}

void BM_Frame(benchmark::State &state)
{
    Galaxy &g = galaxy();
    const int mode = int(state.range(0));
    const int scale = int(state.range(1));
    const bool region = state.range(2) != 0;
    g.view->setPinnedKey(mode == 1 ? std::optional(g.pinned) : std::nullopt);
    g.view->setSearch(mode == 2 ? g.search : QString());
    // The panel's dissolve to the new word and the month chart's easing
    // take a fraction of a second of the event loop; the frames measured
    // are those of the settled page.
    QEventLoop settle;
    QTimer::singleShot(600, &settle, &QEventLoop::quit);
    settle.exec();
    QImage image(QSize(1180, 820) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    std::vector<double> times;
    QElapsedTimer timer;
    g.view->render(&image);
    double area = 0;
    for (auto _ : state) {
        g.now += 1.0 / 24;
        timer.start();
        if (region) {
            const QRegion dirty = g.view->canvas()->nextFrameRegion();
            for (const QRect &r : dirty)
                area += double(r.width()) * r.height();
            g.view->render(&image, dirty.boundingRect().topLeft(), dirty);
        } else {
            g.view->render(&image);
        }
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000);
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    const auto at = [&times](double q) { return times.empty() ? 0 : times[size_t(q * double(times.size() - 1))]; };
    state.counters["p50_ms"] = at(0.5);
    state.counters["p95_ms"] = at(0.95);
    state.counters["active"] = double(g.view->canvas()->activeKeys().size());
    state.counters["area_share"] = region ? area / double(times.size()) / (1180.0 * 820) : 1;
    state.SetLabel(QStringLiteral("%1, %2")
                       .arg(mode == 0       ? "nothing active"
                                : mode == 1 ? "pinned word"
                                            : "search hits")
                       .arg(region ? "frame region" : "whole page")
                       .toStdString());
}
BENCHMARK(BM_Frame)
    ->ArgsProduct({{0, 1, 2}, {1, 2}, {0, 1}})
    ->UseManualTime()
    // Qt's raster engine spreads large fills over a thread pool.
    ->MeasureProcessCPUTime()
    ->Iterations(frames())
    ->Unit(benchmark::kMillisecond);

// Only the canvas's frame, on this thread or on one of the pool's.
void BM_CanvasOnly(benchmark::State &state)
{
    Galaxy &g = galaxy();
    g.view->setPinnedKey(g.pinned);
    g.view->setSearch(QString());
    const bool pooled = state.range(0) != 0;
    QImage image(QSize(1180, 820), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        g.now += 1.0 / 24;
        const auto draw = [&] {
            QPainter painter(&image);
            g.view->canvas()->drawFrame(painter, g.now);
        };
        if (pooled) {
            QSemaphore done;
            QThreadPool::globalInstance()->start([&] {
                draw();
                done.release();
            });
            done.acquire();
        } else {
            draw();
        }
    }
}
BENCHMARK(BM_CanvasOnly)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Iterations(frames())->Unit(benchmark::kMillisecond);

void BM_TextureBuild(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(NebulaTextures::make(halvero::BallColor::ink(), QSizeF(1180, 820)));
}
BENCHMARK(BM_TextureBuild)->Iterations(3)->Unit(benchmark::kMillisecond);

int picture(const QString &path)
{
    Galaxy &g = galaxy();
    const double ratio = g.view->devicePixelRatioF();
    QImage image((QSizeF(1180, 820) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    for (int frame = 0; frame < 48; ++frame) {
        g.now += 1.0 / 24;
        g.view->render(&image);
    }
    return image.save(path) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("UNIVERSE_PICTURE")) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        const int status = picture(qEnvironmentVariable("UNIVERSE_PICTURE"));
        // The galaxy is kept for the process and would be torn down after
        // the application it needs.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return runWidgetBenchmarks(argc, argv);
}
