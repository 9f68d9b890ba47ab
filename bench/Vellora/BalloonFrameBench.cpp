// One full-HD frame of the balloon overlay at its busiest moments: the
// balloon just before it bursts and each burst effect in full swing.
#include <benchmark/benchmark.h>

#include "Ball/BalloonEggController.h"
#include "Ball/BalloonEggView.h"

#include <QApplication>
#include <QDir>
#include <QImage>

#include <cstdlib>
#include <cstring>

using namespace vellora;
using Effect = halvero::BalloonEgg::Effect;

namespace {

// The overlay at one moment: the balloon inflating, or a burst effect.
struct Scene {
    BalloonEggModel model;
    BalloonEggView view;

    Scene(double progress, std::optional<Effect> effect, double t)
        : view(model, 56, [t] { return t; })
    {
        model.setCenter(QPointF(1700, 900));
        model.setProgress(progress);
        if (effect) {
            model.setCenter(QPointF(960, 540));
            model.setEffect(*effect);
            BalloonEggController::fillParticles(model, *effect, 1765900000000);
            model.setBurstAt(0);
            model.setPhase(BalloonEggModel::Phase::burst);
        } else {
            model.setPhase(BalloonEggModel::Phase::inflating);
        }
        view.resize(1920, 1080);
    }

    // What the overlay does for each frame it shows.
    void paint(QImage &image, double t) { view.renderFrame(image, t); }
};

struct Moment {
    const char *name;
    double progress;
    std::optional<Effect> effect;
    double t;
};

// The benchmark's frames and a few more moments around them.
const Moment moments[] = {
    {"balloon-0.3", 0.3, std::nullopt, 1000.3},  {"balloon-0.6", 0.6, std::nullopt, 1000.3},
    {"balloon-0.8", 0.8, std::nullopt, 1000.3},  {"balloon-0.97", 0.97, std::nullopt, 1000.3},
    {"confetti-0.05", 1, Effect::confetti, 0.05}, {"confetti-0.3", 1, Effect::confetti, 0.3},
    {"confetti-2", 1, Effect::confetti, 2},       {"poop-0.3", 1, Effect::poop, 0.3},
    {"poop-2", 1, Effect::poop, 2},               {"poop-3.5", 1, Effect::poop, 3.5},
    {"kiss-0.5", 1, Effect::kiss, 0.5},           {"kiss-1.15", 1, Effect::kiss, 1.15},
    {"kiss-4.2", 1, Effect::kiss, 4.2},           {"zombie-1.2", 1, Effect::zombie, 1.2},
    {"zombie-2.9", 1, Effect::zombie, 2.9},       {"zombie-3.2", 1, Effect::zombie, 3.2},
    {"zombie-3.4", 1, Effect::zombie, 3.4},
};

// Writes every moment as a PNG, so that a change made for speed can be
// compared picture by picture.
void saveFrames(const QString &folder)
{
    QDir().mkpath(folder);
    QImage image(QSize(1920, 1080), QImage::Format_ARGB32_Premultiplied);
    for (const Moment &moment : moments) {
        Scene(moment.progress, moment.effect, moment.t).paint(image, moment.t);
        image.save(QDir(folder).filePath(QStringLiteral("%1.png").arg(QLatin1String(moment.name))), "PNG");
    }
}

// Paints one moment a number of times untimed: counting instructions over
// two different counts gives the cost of a frame, which the machine's load
// does not change.
int repaint(const char *name, int count)
{
    for (const Moment &moment : moments) {
        if (std::strcmp(moment.name, name) != 0)
            continue;
        Scene scene(moment.progress, moment.effect, moment.t);
        QImage image(QSize(1920, 1080), QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < count; ++i)
            scene.paint(image, moment.t);
        return 0;
    }
    return 2;
}

void paintFrames(benchmark::State &state, double progress, std::optional<Effect> effect, double t)
{
    Scene scene(progress, effect, t);
    QImage image(QSize(1920, 1080), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        scene.paint(image, t);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_BalloonAtBurst(benchmark::State &state) { paintFrames(state, 0.97, std::nullopt, 1000.3); }
void BM_Confetti(benchmark::State &state) { paintFrames(state, 1, Effect::confetti, 0.3); }
void BM_Poop(benchmark::State &state) { paintFrames(state, 1, Effect::poop, 2); }
void BM_Kiss(benchmark::State &state) { paintFrames(state, 1, Effect::kiss, 1.15); }
void BM_Zombie(benchmark::State &state) { paintFrames(state, 1, Effect::zombie, 3.2); }

} // namespace

BENCHMARK(BM_BalloonAtBurst)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_Confetti)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_Poop)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_Kiss)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_Zombie)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // --save-frames DIR: write the frames as pictures instead of timing them.
    if (argc == 3 && std::strcmp(argv[1], "--save-frames") == 0) {
        saveFrames(QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    // --repaint MOMENT N: paint one moment N times, untimed.
    if (argc == 4 && std::strcmp(argv[1], "--repaint") == 0)
        return repaint(argv[2], std::atoi(argv[3]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
