// The idea jar's frame cost: placing 200 balls at one moment of a pop-in
// (the pile is laid out once per ids and size), and a whole paint of a
// 230-point jar with 200 balls, glass, faces and lid.
#include <benchmark/benchmark.h>

#include "Inspirations/InspirationJar.h"
#include "Inspirations/InspoStyle.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include "QtBenchMain.h"

using namespace vellora;

namespace {

QList<InspirationJar::Dot> dots(int count)
{
    QList<InspirationJar::Dot> list;
    for (int i = 0; i < count; ++i) {
        const QString id = QStringLiteral("idea-%1").arg(i);
        list.append({id, InspoStyle::ballColor(halvero::InspirationCategory::defaults()[i % 3], id), id});
    }
    return list;
}

void BM_JarFramePlacements(benchmark::State &state)
{
    InspirationJar jar(dots(200), std::nullopt, 0, true);
    const QSizeF size(230, 230 / InspirationJar::ratio);
    jar.pile(size);
    double t = 0;
    for (auto _ : state) {
        t += 0.016;
        benchmark::DoNotOptimize(jar.placements(size, t));
    }
}
BENCHMARK(BM_JarFramePlacements)->Unit(benchmark::kMicrosecond);

void BM_JarFullPaint(benchmark::State &state)
{
    InspirationJar jar(dots(200), std::nullopt, 0, true);
    const QSizeF size(230, 230 / InspirationJar::ratio);
    QImage image((size * 2).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        jar.glass(painter, size);
        jar.balls(painter, size, 1e9);
        jar.lid(painter, size);
    }
}
BENCHMARK(BM_JarFullPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
