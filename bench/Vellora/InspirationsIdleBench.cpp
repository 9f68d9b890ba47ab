// What the inspirations page costs while it sits still: the page over 200
// ideas of this month (and a few of the months before) in a real window,
// once after the month's pop-in has played out, once after a ball was
// hovered (it hopped) and a new idea fell into the jar. Each case runs the
// event loop for 10 s (or the UNIVERSE_IDLE_SECONDS the idle runner sets) and
// reports the share of one core the process used. Run under Xvfb:
// bench/inspirations-idle-cpu.sh.
#include <benchmark/benchmark.h>

#include "../../tests/Vellora/Duo/support/DuoRig.h"
#include "IdleClock.h"
#include "Inspirations/InspirationJar.h"
#include "Inspirations/InspirationStore.h"
#include "Inspirations/InspirationsView.h"
#include "Inspirations/JarPanel.h"
#include "Services/AIService.h"

#include "QtBenchMain.h"
#include <QApplication>
#include <QMouseEvent>


using namespace vellora;
using halvero::Inspiration;
using halvero::InspirationCategory;

namespace {

using bench::cpuSeconds;
using bench::spin;

QList<Inspiration> ideas(int count)
{
    const QList<InspirationCategory> categories = InspirationCategory::defaults();
    const QDateTime now = QDateTime::currentDateTime();
    const QDate first(now.date().year(), now.date().month(), 1);
    QList<Inspiration> items;
    for (int i = 0; i < count; ++i) {
        Inspiration item;
        item.id = QStringLiteral("idea-%1").arg(i);
        // Most in this month, spread over its days so far; every tenth in an older month.
        const qint64 span = std::max<qint64>(1, QDateTime(first, QTime(0, 0)).secsTo(now));
        item.created = i % 10 == 9 ? QDateTime(first.addMonths(-(i % 4) - 1), QTime(9, 0)).addSecs(60 * i)
                                   : now.addSecs(-(span * i) / count);
        item.title = QStringLiteral("灵感 %1：把周会改成站立会").arg(i);
        item.content = QStringLiteral("每周一的例会拖得太长，试试十五分钟的站会，只说阻塞的事。第 %1 条。").arg(i);
        item.raw = item.content;
        item.tags = {QStringLiteral("会议"), QStringLiteral("效率")};
        if (i % 5 != 4)
            item.categoryID = categories[size_t(i % categories.size())].id;
        item.organizedBy = InspirationStore::offlineLabel;
        items.append(item);
    }
    return items;
}

void BM_Idle(benchmark::State &state)
{
    const double seconds = qEnvironmentVariableIsSet("UNIVERSE_IDLE_SECONDS")
        ? qEnvironmentVariable("UNIVERSE_IDLE_SECONDS").toDouble()
        : 10;
    test::DuoPageRig hub;
    hub.settings->setParseMode(ParseMode::localOnly);
    AIService ai(*hub.settings, hub.network, &hub.onDevice);
    const QString root = hub.sandbox.folder(QStringLiteral("minutes"));
    halvero::InspirationRepository(root).save({InspirationCategory::defaults(), ideas(220)});
    InspirationStore store(root, ai);
    store.load();

    QWidget window;
    window.resize(1180, 820);
    auto *view = new InspirationsView(hub.services->navigation, store, &window);
    view->resize(1180, 820);
    window.show();
    InspirationJar *jar = view->jarPanel()->jar();
    // The month's pop-in: 0.6 s + 25 ms a ball.
    spin(0.6 + 0.025 * double(jar->dots().size()) + 1);

    if (state.range(0) == 1) {
        const QString id = jar->dots().first().id;
        const QPointF at = *jar->ballCenter(id);
        QMouseEvent move(QEvent::MouseMove, at, jar->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(jar, &move);
        bool stored = false;
        store.capture(QStringLiteral("下周试试把周会改成站会"), std::nullopt, std::nullopt, std::nullopt,
                      QDateTime::currentDateTime(), [&] { stored = true; });
        while (!stored)
            spin(0.1);
        spin(InspirationJar::dropClock + 1);
    }
    for (auto _ : state) {
        const double before = cpuSeconds();
        spin(seconds);
        state.counters["cpu_percent"] = 100 * (cpuSeconds() - before) / seconds;
        state.counters["jar_clock"] = jar->frameTimerActive() ? 1 : 0;
    }
    state.SetLabel(state.range(0) == 0 ? "at rest after the pop-in" : "after a hop and a drop");
}
BENCHMARK(BM_Idle)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
