// One full-HD frame of the balloon overlay at its busiest moments: the
// balloon just before it bursts and each burst effect in full swing.
#include <benchmark/benchmark.h>

#include "Ball/BalloonEggController.h"
#include "Ball/BalloonEggView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

using namespace vellora;
using Effect = halvero::BalloonEgg::Effect;

namespace {

void paintFrames(benchmark::State &state, double progress, std::optional<Effect> effect, double t)
{
    BalloonEggModel model;
    model.setCenter(QPointF(1700, 900));
    model.setProgress(progress);
    const std::uint64_t seed = 1765900000000;
    if (effect) {
        model.setCenter(QPointF(960, 540));
        model.setEffect(*effect);
        BalloonEggController::fillParticles(model, *effect, seed);
        model.setBurstAt(0);
        model.setPhase(BalloonEggModel::Phase::burst);
    } else {
        model.setPhase(BalloonEggModel::Phase::inflating);
    }
    BalloonEggView view(model, 56, [t] { return t; });
    view.resize(1920, 1080);
    QImage image(QSize(1920, 1080), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        view.paintFrame(painter, t);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_BalloonAtBurst(benchmark::State &state) { paintFrames(state, 0.97, std::nullopt, 1000.3); }
void BM_Confetti(benchmark::State &state) { paintFrames(state, 1, Effect::confetti, 0.3); }
void BM_Poop(benchmark::State &state) { paintFrames(state, 1, Effect::poop, 2); }
void BM_Kiss(benchmark::State &state) { paintFrames(state, 1, Effect::kiss, 1.15); }
void BM_Zombie(benchmark::State &state) { paintFrames(state, 1, Effect::zombie, 3.2); }

} // namespace

BENCHMARK(BM_BalloonAtBurst)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_Confetti)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_Poop)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_Kiss)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_Zombie)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
