// The free-notes page over a folder of 1,000 notes of about 5 KB: opening
// the store (nothing read yet, or with the summaries a former run kept), the
// first show of the page, and one keystroke followed by its
// autosave (write, rename check, list entry).
#include <benchmark/benchmark.h>

#include "../../tests/Vellora/Duo/support/DuoRig.h"
#include "Duo/DuoList.h"
#include "Duo/DuoView.h"
#include "Writing/MarkdownEditor.h"

#include "QtBenchMain.h"
#include <QApplication>
#include <QThread>

using namespace vellora;

namespace {

constexpr int noteCount = 1000;

struct Library : test::DuoPageRig {
    Library()
    {
        QString paragraph;
        while (paragraph.size() < 1700) // about 5 KB of UTF-8
            paragraph += QStringLiteral("讨论了交付节奏、人员安排和测试环境，确认下周提测。");
        for (int i = 0; i < noteCount; ++i) {
            const QString title = QStringLiteral("笔记 %1").arg(i);
            duo->repo().create(title,
                               QStringLiteral("# ") + title + QStringLiteral("\n\n") + paragraph
                                   + QStringLiteral("\n\n- [ ] 跟进\n"));
        }
        duo->reload();
        duo->select(duo->notes().first().id);
        // Summaries are only kept of notes whose file clock has moved on.
        QThread::sleep(3);
    }
};

Library &library()
{
    static Library lib;
    return lib;
}

void BM_OpenStore(benchmark::State &state)
{
    Library &lib = library();
    for (auto _ : state) {
        DuoStore::Environment env;
        env.timers = &lib.timers;
        env.preferences = lib.preferences.get();
        DuoStore store(lib.root(), false, env);
        benchmark::DoNotOptimize(store.notes().size());
    }
}
BENCHMARK(BM_OpenStore)->Unit(benchmark::kMillisecond);

// As the application opens it at a start: the summaries of the last run
// are kept in the cache folder (the first iteration writes them).
void BM_OpenStoreWithKeptSummaries(benchmark::State &state)
{
    Library &lib = library();
    const QString kept = lib.sandbox.folder(QStringLiteral("cache"));
    for (auto _ : state) {
        DuoStore::Environment env;
        env.timers = &lib.timers;
        env.preferences = lib.preferences.get();
        env.summaryFolder = kept;
        DuoStore store(lib.root(), false, env);
        benchmark::DoNotOptimize(store.notes().size());
    }
}
BENCHMARK(BM_OpenStoreWithKeptSummaries)->Unit(benchmark::kMillisecond);

void BM_FirstShow(benchmark::State &state)
{
    Library &lib = library();
    for (auto _ : state) {
        DuoView view(lib.services->ai(), lib.articleSources(), *lib.duo);
        view.resize(1100, 800);
        view.QWidget::show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view.list()->rows().size());
    }
}
BENCHMARK(BM_FirstShow)->Unit(benchmark::kMillisecond);

void BM_KeystrokeAndAutosave(benchmark::State &state)
{
    Library &lib = library();
    DuoView view(lib.services->ai(), lib.articleSources(), *lib.duo);
    view.resize(1100, 800);
    view.QWidget::show();
    view.setEditing(true);
    QCoreApplication::processEvents();
    const QString base = lib.duo->text();
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        lib.duo->edit(base + (odd ? QStringLiteral("字") : QString()));
        lib.timers.advance(DuoStore::saveDelay);
        benchmark::DoNotOptimize(lib.duo->notes().size());
    }
}
BENCHMARK(BM_KeystrokeAndAutosave)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
