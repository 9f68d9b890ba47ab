// The to-do page and store at size: the first show and one publish with
// 1,000 to-dos, a search keystroke over 10,000, and one tick of an imported
// to-do among 2,000 over 1,000 minutes records (the minutes write and the
// sync that follows).
#include <benchmark/benchmark.h>

#include "../../tests/Vellora/Todos/support/TodosRig.h"
#include "Support/Fmt.h"
#include "Todos/TodosView.h"

#include "QtBenchMain.h"
#include <QApplication>

using namespace vellora;

namespace {

// count to-dos on disk, then read afresh, as at start.
struct Filled : test::TodosRig {
    explicit Filled(int count)
    {
        QList<TodoItem> items;
        for (int i = 0; i < count; ++i) {
            TodoItem item;
            item.id = QStringLiteral("todo-%1").arg(i);
            item.title = QStringLiteral("事项 %1：整理评审意见并发给参会人").arg(i);
            item.created = clock.addSecs(-60 * i);
            // Multiples of 3 run through all twenty values of i % 20, so due days spread from five
            // days before the clock's day to fourteen after: i = 0 gives -5, i = 3 gives -2, i =
            // 39 gives 14.
            if (i % 3 == 0)
                item.due = Fmt::cal().addingDays(i % 20 - 5, Fmt::cal().startOfDay(clock));
            if (i % 4 == 1) {
                item.owner = TodoOwner::others;
                item.assignee = QStringLiteral("同事 %1").arg(i % 13);
            }
            // Done times fall on whole hours up to 295 before the clock; i = 305 gives 5 hours,
            // the same as i = 5.
            if (i % 5 == 0)
                item.setDone(true, clock.addSecs(-3600 * (i % 300)));
            items.append(item);
        }
        // Saved before the store is made, so that the store starts from a full file.
        TodoRepository(root).save(items);
        makeStore();
        makeServices();
    }
};

void BM_FirstShow1000(benchmark::State &state)
{
    Filled rig(1000);
    for (auto _ : state) {
        // Built inside the loop, so each iteration also pays for taking the previous page's
        // widgets down; filling the rig stays outside the timing.
        TodosView view(rig.services->navigation, *rig.voice, *rig.store);
        view.resize(960, 800);
        view.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view.list()->rows().size());
    }
}
BENCHMARK(BM_FirstShow1000)->Unit(benchmark::kMillisecond);

void BM_Publish1000(benchmark::State &state)
{
    Filled rig(1000);
    TodosView view(rig.services->navigation, *rig.voice, *rig.store);
    view.resize(960, 800);
    view.show();
    QCoreApplication::processEvents();
    // A copy of the id, so it stays valid while the updates below change the list it came from.
    const QString id = rig.store->items().first().id;
    int n = 0;
    for (auto _ : state) {
        // One keystroke of an owner name: the store saves and publishes.
        rig.store->update(id, [&](TodoItem &item) { item.assignee = QStringLiteral("名字%1").arg(++n); });
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_Publish1000)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke10000(benchmark::State &state)
{
    Filled rig(10000);
    TodosView view(rig.services->navigation, *rig.voice, *rig.store);
    view.resize(960, 800);
    view.show();
    QCoreApplication::processEvents();
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        // Of the 10,000 titles, 111 contain the first text (12, 120 to 129, 1200 to 1299) and
        // 1,111 the second; the first iteration takes the narrow one.
        view.setSearch(narrow ? QStringLiteral("事项 12") : QStringLiteral("事项 1"));
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view.list()->rows().size());
    }
}
BENCHMARK(BM_SearchKeystroke10000)->Unit(benchmark::kMillisecond);

// 1,000 records of five task lines; 2,000 to-dos imported from them.
struct Minutes : test::TodosRig {
    Minutes()
    {
        const NoteRepository repo(root);
        QList<TodoItem> items;
        for (int r = 0; r < 1000; ++r) {
            QString text = QStringLiteral("# 会议 %1\n\n讨论了交付节奏和测试环境。\n\n").arg(r);
            for (int t = 0; t < 5; ++t)
                text += QStringLiteral("- [ ] 任务 %1-%2\n").arg(r).arg(t);
            const MeetingNote note = repo.create(QStringLiteral("会议 %1").arg(r), clock.addSecs(-3600 * r),
                                                 std::nullopt, text);
            for (int t = 0; t < 2; ++t) {
                TodoItem item;
                item.id = QStringLiteral("%1-%2").arg(r).arg(t);
                item.title = QStringLiteral("任务 %1-%2").arg(r).arg(t);
                item.created = clock;
                // The title doubles as the source text and equals the task line without its "- [ ]
                // " mark, which ties the to-do to its line.
                item.source = TodoSource{note.id, note.meta.title, item.title};
                items.append(item);
            }
        }
        TodoRepository(root).save(items);
        makeNotes();
        makeStore();
    }
};

void BM_ToggleWithSync(benchmark::State &state)
{
    Minutes rig;
    // Two to-dos are saved per record, so in saved order index 1000 is "500-0", from the middle of
    // the library.
    const QString id = rig.store->items()[1000].id;
    for (auto _ : state) {
        rig.store->toggle(id);
        // No events are processed in this loop, so the sync is called directly and its cost counts
        // in the same iteration as the toggle. Iterations alternate between ticking and unticking.
        rig.store->syncFromNotes(rig.notes->notes());
    }
}
BENCHMARK(BM_ToggleWithSync)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The rigs and views are locals of the benchmark functions, so they live entirely within the
    // lifetime of the QApplication made in this call.
    return runWidgetBenchmarks(argc, argv);
}
