// events(from:to:) over one year in a calendar of 2,000 events, 50 of them
// weekly series, read from .ics files by the embedded store; and the same
// query over a calendar of runaway rules, which must stay cheap.
#include <benchmark/benchmark.h>

#include "Platform/IcsCalendarStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

using namespace vellora;

namespace {

constexpr int eventCount = 2000;
// Indices below this are series; the other 1950 are single events.
constexpr int seriesCount = 50;
// Fixed and in UTC, so the files and the query window do not depend on the machine's date or time
// zone.
const QDateTime yearStart(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);

// The Z in the format is a literal, so the time has to be converted to UTC first.
QString stamp(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

void writeCalendar(const QString &folder)
{
    QDir().mkpath(folder);
    QFile name(folder + QStringLiteral("/displayname"));
    name.open(QIODevice::WriteOnly);
    name.write("工作");
    for (int i = 0; i < eventCount; ++i) {
        // Event 10 is a series from 4 January at 02:00 UTC (10 % 7 = 3 days, 1 + 10 % 9 = 2
        // hours). Event 60 is a single on day 420 % 365 = 55, 25 February, at 07:00. As 7 and 365
        // share no factor, the singles reach every day of the year.
        const bool series = i < seriesCount;
        // Singles spread over the year in working hours; series start in the
        // first weeks and run all year.
        const QDateTime start = series ? yearStart.addDays(i % 7).addSecs((1 + i % 9) * 3600)
                                       : yearStart.addDays((i * 7) % 365).addSecs((1 + i % 9) * 3600);
        QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\n";
        text += "UID:bench-" + QByteArray::number(i) + "\r\nDTSTAMP:20260101T000000Z\r\n";
        text += "SUMMARY:会议 " + QByteArray::number(i) + "\r\n";
        text += "DTSTART:" + stamp(start).toUtf8() + "\r\nDTEND:" + stamp(start.addSecs(3600)).toUtf8() + "\r\n";
        // The exclusion removes the third weekly date, so expanding a series also has to apply
        // EXDATE.
        if (series)
            text += "RRULE:FREQ=WEEKLY\r\nEXDATE:" + stamp(start.addDays(14)).toUtf8() + "\r\n";
        text += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:提醒\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\n";
        text += "END:VEVENT\r\nEND:VCALENDAR\r\n";
        QFile file(folder + QStringLiteral("/bench-%1.ics").arg(i));
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
}

void BM_EventsOverOneYear(benchmark::State &state)
{
    QTemporaryDir dir;
    writeCalendar(dir.path() + QStringLiteral("/calendars/work"));
    IcsCalendarStore store(dir.path() + QStringLiteral("/calendars"));
    const QDateTime to = yearStart.addYears(1);
    qsizetype found = store.events(yearStart, to).size(); // loads the files once
    for (auto _ : state) {
        const QList<EventRef> events = store.events(yearStart, to);
        found = events.size();
        benchmark::DoNotOptimize(found);
    }
    // The files describe 4508 occurrences: 1950 singles and 2558 from series. Eight series start
    // on 1 January and have 53 dates, the other 42 have 52, and each loses one to its exclusion.
    state.counters["occurrences"] = double(found);
}
BENCHMARK(BM_EventsOverOneYear)->Unit(benchmark::kMillisecond);

// The store is constructed inside the timed loop, so each iteration starts with a new one; writing
// the files stays outside the timing.
void BM_FirstLoadAndQuery(benchmark::State &state)
{
    QTemporaryDir dir;
    writeCalendar(dir.path() + QStringLiteral("/calendars/work"));
    for (auto _ : state) {
        IcsCalendarStore store(dir.path() + QStringLiteral("/calendars"));
        benchmark::DoNotOptimize(store.events(yearStart, yearStart.addYears(1)).size());
    }
}
BENCHMARK(BM_FirstLoadAndQuery)->Unit(benchmark::kMillisecond)->Iterations(3);

// The 200 rules by the second alone describe 200 × 31,536,000 occurrences a year, over six
// billion, so a query cannot list them all.
void writeHostileCalendar(const QString &folder)
{
    QDir().mkpath(folder);
    // The body must end in a line break, because END:VEVENT is appended directly to it.
    const auto put = [&](const QString &name, const QByteArray &body) {
        QFile file(folder + u'/' + name + QStringLiteral(".ics"));
        file.open(QIODevice::WriteOnly);
        file.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//bench//EN\r\nBEGIN:VEVENT\r\nUID:" + name.toUtf8()
                   + "\r\nDTSTAMP:20260101T000000Z\r\n" + body + "END:VEVENT\r\nEND:VCALENDAR\r\n");
    };
    // Two hundred rules repeating every second.
    for (int i = 0; i < 200; ++i)
        put(QStringLiteral("second-%1").arg(i), "DTSTART:20260101T000000Z\r\nRRULE:FREQ=SECONDLY\r\n");
    // One event with 500 rules.
    QByteArray rules;
    // Each rule gets its own minute of the day: 0 is 00:00, 23 is 23:00, 24 is 00:01 and 499 is
    // 19:20. Together they describe 500 occurrences a day.
    for (int i = 0; i < 500; ++i)
        rules += "RRULE:FREQ=DAILY;BYHOUR=" + QByteArray::number(i % 24) + ";BYMINUTE=" + QByteArray::number(i / 24)
            + "\r\n";
    put(QStringLiteral("many-rules"), "DTSTART:20260101T000000Z\r\n" + rules);
    // Rules that start decades before the window.
    for (int i = 0; i < 20; ++i) {
        put(QStringLiteral("old-minutely-%1").arg(i), "DTSTART;TZID=Europe/Berlin:19900101T000000\r\nRRULE:FREQ=MINUTELY;INTERVAL=7\r\n");
        // A million hours last about 114 years, so the count runs out after the queried year, and
        // 490,896 occurrences come before it.
        put(QStringLiteral("old-counted-%1").arg(i), "DTSTART:19700101T000000Z\r\nRRULE:FREQ=HOURLY;COUNT=1000000\r\n");
        put(QStringLiteral("old-monthly-%1").arg(i),
            "DTSTART:19000101T000000Z\r\nRRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYHOUR=9,10,11,12,13,14,15,16\r\n");
    }
}

// On Linux ru_maxrss is in kilobytes and is a high-water mark: it does not fall when memory is
// freed.
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_HostileYear(benchmark::State &state)
{
    QTemporaryDir dir;
    writeHostileCalendar(dir.path() + QStringLiteral("/calendars/hostile"));
    IcsCalendarStore store(dir.path() + QStringLiteral("/calendars"));
    const QDateTime to = yearStart.addYears(1);
    store.calendars(); // reads the files
    // Taken after loading, so that the growth reported below leaves out what reading the files
    // needed.
    const long before = peakKilobytes();
    qsizetype found = 0;
    for (auto _ : state) {
        const QList<EventRef> events = store.events(yearStart, to);
        found = events.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["occurrences"] = double(found);
    // Zero means the queries stayed under the peak the process had already reached, which includes
    // benchmarks run earlier in it.
    state.counters["peak_growth_MB"] = double(peakKilobytes() - before) / 1024.0;
}
BENCHMARK(BM_HostileYear)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Takes the library's own flags out of argv, such as the filter that picks a single benchmark.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
