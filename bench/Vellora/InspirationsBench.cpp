// The idea road's costs: encoding a minute of stereo microphone audio to
// AAC (the CPU it takes against the minute it lasts), and the idea store
// reading and rewriting a file of 1,000 ideas.
#include <benchmark/benchmark.h>

#include "Inspirations/InspirationStore.h"
#include "Platform/AacFileWriter.h"
#include "Platform/Keychain.h"
#include "Services/AIService.h"
#include "Support/NetworkMonitor.h"
#include "Support/SettingsStore.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>
#include <ctime>
#include "QtBenchMain.h"

using namespace vellora;

namespace {

// Adds up CPU time over every thread of the process, so encoder work done off the calling thread
// counts too. Only the difference between two readings is used.
double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void BM_EncodeMinuteOfStereo(benchmark::State &state)
{
    const AudioFormat format{48000, 2};
    constexpr double seconds = 60;
    // A tone with a little noise, so the encoder has something to spend bits on.
    std::vector<AudioBuffer> buffers;
    // A fixed seed and wrapping 32-bit unsigned arithmetic give the same samples in every run,
    // which keeps runs comparable.
    quint32 noise = 1;
    // Steps by whole buffers: 2,880,000 frames at 1024 each need 2,813 buffers, so the last one
    // runs 512 frames past the minute.
    for (qint64 start = 0; start < qint64(seconds * format.sampleRate); start += 1024) {
        AudioBuffer buffer{format, std::vector<float>(1024 * 2)};
        for (int f = 0; f < 1024; ++f) {
            noise = noise * 1664525u + 1013904223u;
            // The top 24 bits of the noise scale to 0 up to 1, then to about ±0.01; with the 0.3
            // tone the peak stays near 0.31, well inside ±1.
            const float sample = float(0.3 * std::sin(2 * M_PI * 440 * double(start + f) / format.sampleRate)
                                       + 0.02 * (double(noise >> 8) / double(1 << 24) - 0.5));
            buffer.samples[size_t(2 * f)] = sample;
            // Samples are interleaved, left then right. The quieter right side keeps the two
            // channels from being identical.
            buffer.samples[size_t(2 * f + 1)] = sample * 0.8f;
        }
        buffers.push_back(std::move(buffer));
    }
    QTemporaryDir dir;
    double cpu = 0;
    int runs = 0;
    for (auto _ : state) {
        const QString path = dir.filePath(QStringLiteral("minute-%1.m4a").arg(runs));
        const double before = processSeconds();
        // Creating and finishing the writer both fall between the two CPU readings, so setup and
        // the final flush count as encoding cost.
        auto writer = AacFileWriter::create(path, format);
        for (const AudioBuffer &buffer : buffers)
            writer->append(buffer);
        if (!writer->finish())
            state.SkipWithError("the file was not written");
        cpu += processSeconds() - before;
        ++runs;
        QFile::remove(path);
    }
    // Share of the audio's own length the encoding costs in CPU time (all threads).
    state.counters["cpu_share_of_audio"] = cpu / runs / seconds;
    // The inverse of the share: 1.5 s of CPU over 3 runs is 0.5 s a run, a share of about 0.0083
    // and a factor of 120.
    state.counters["realtime_factor"] = seconds / (cpu / runs);
}
BENCHMARK(BM_EncodeMinuteOfStereo)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Member order matters: the store is built on the AI service, which is built on the settings and
// the network monitor. Destruction runs in reverse, so each goes before what it was built on, and
// the folder goes last.
struct Library {
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings;
    NetworkMonitor network{false};
    std::unique_ptr<AIService> ai;
    std::unique_ptr<InspirationStore> store;

    Library()
    {
        Keychain::disabled = true;
        settings = std::make_unique<SettingsStore>(
            std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat));
        ai = std::make_unique<AIService>(*settings, network);
        QList<Inspiration> items;
        const QDateTime start = QDateTime::currentDateTime();
        for (int i = 0; i < 1000; ++i) {
            Inspiration idea;
            idea.id = QStringLiteral("idea-%1").arg(i);
            // Five hours apart, newest first: idea 999 lies 4,995 hours back, about 208 days.
            idea.created = start.addSecs(-3600 * 5 * i);
            idea.title = QStringLiteral("周报改成一页纸 %1").arg(i);
            idea.raw = QStringLiteral("刚想到一个点子：把周报改成一页纸，只写结论和下周要别人帮忙的事。第 %1 条。").arg(i);
            idea.content = idea.raw;
            idea.tags = {QStringLiteral("周报"), QStringLiteral("效率")};
            idea.categoryID = QStringLiteral("work");
            idea.audioFile = idea.id + QStringLiteral(".m4a");
            idea.audioDuration = 12.5;
            idea.organizedBy = QStringLiteral("离线整理");
            items.append(idea);
        }
        // The ideas go to disk first, in the same folder the store is then opened on, so loading
        // has a full file to read.
        InspirationRepository(dir.path()).save({halvero::InspirationCategory::defaults(), items});
        store = std::make_unique<InspirationStore>(dir.path(), *ai);
    }
};

// Built on the first call and shared by both store benchmarks, which keeps the setup out of their
// timed loops.
Library &library()
{
    static Library lib;
    return lib;
}

void BM_StoreLoadThousand(benchmark::State &state)
{
    Library &lib = library();
    for (auto _ : state) {
        lib.store->load();
        benchmark::DoNotOptimize(lib.store->items().size());
    }
}
BENCHMARK(BM_StoreLoadThousand)->Unit(benchmark::kMillisecond);

// One edit: the whole file is written again, atomically.
void BM_StoreSaveThousand(benchmark::State &state)
{
    Library &lib = library();
    // Counts up so that each edit sets a title different from the last; a repeated title would be
    // no real change.
    int n = 0;
    for (auto _ : state)
        lib.store->update(QStringLiteral("idea-7"), [&](Inspiration &idea) { idea.title = QString::number(++n); });
}
BENCHMARK(BM_StoreSaveThousand)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
