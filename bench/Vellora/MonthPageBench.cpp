// The meetings pages over a busy calendar: one month page's load (a query
// over its 42 days and the snapshots, grouped by day) with 2,000 events in
// that span, and building a month page and painting it for the first time
// with 11 and with 300 meetings.
#include <benchmark/benchmark.h>

#include "Meetings/MonthCalendarView.h"
#include "App/Developer/MonthPreview.h"
#include "Platform/FakeCalendarStore.h"
#include "Services/CalendarService.h"
#include "Support/Fmt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <ctime>

using namespace vellora;

namespace {

const QDateTime base(QDate(2026, 3, 5), QTime(0, 0));

double processCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Busy {
    FakeCalendarStore store;
    std::unique_ptr<CalendarService> calendar;
    halvero::MonthGrid grid{base, Fmt::cal()};

    explicit Busy(int count)
    {
        store.status = CalendarStore::AuthorizationStatus::FullAccess;
        const StoreCalendarRef work =
            store.addCalendar({QStringLiteral("work"), QStringLiteral("工作"), QColor(0x2F6B5E), true, {}, {}});
        for (int i = 0; i < count; ++i) {
            EventFields f;
            f.title = QStringLiteral("会议 %1").arg(i);
            f.start = grid.days.at(i % 42).addSecs((8 + i % 10) * 3600);
            f.end = f.start.addSecs(1800);
            f.calendar = work;
            store.addEvent(f);
        }
        calendar = std::make_unique<CalendarService>(store);
    }
};

void BM_PageLoad2000(benchmark::State &state)
{
    static Busy busy(2000);
    for (auto _ : state) {
        const DayItems items = MonthCalendarView::loadItems(*busy.calendar, busy.grid);
        benchmark::DoNotOptimize(items.size());
    }
}
BENCHMARK(BM_PageLoad2000)->Unit(benchmark::kMillisecond);

void BM_MonthPageFirstPaint(benchmark::State &state)
{
    const int count = int(state.range(0));
    Busy busy(count);
    const DayItems items = MonthCalendarView::loadItems(*busy.calendar, busy.grid);
    QImage image(QSize(1000, 640) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // The threads that help draw pages are readied once in the background,
    // while the application's event loop runs.
    QElapsedTimer waited;
    waited.start();
    while (!MonthPage::helpersReady() && waited.elapsed() < 10000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    const double cpuBefore = processCpuMilliseconds();
    for (auto _ : state) {
        MonthPage page(busy.grid, items, QString(), MonthActions{});
        page.resize(1000, 640);
        page.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    // The CPU column is this thread's; a page drawn on several threads
    // costs the machine all of theirs.
    state.counters["cpu_all_threads_ms"] =
        benchmark::Counter(processCpuMilliseconds() - cpuBefore, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MonthPageFirstPaint)->Arg(11)->Arg(300)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "Asia/Shanghai");
    QApplication app(argc, argv);
    Fmt::setClock([] { return base.addSecs(9 * 3600); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
