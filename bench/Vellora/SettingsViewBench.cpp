// The settings panel, which is built afresh on every opening of the overlay:
// building it with every section and showing it until its first paint.
#include <benchmark/benchmark.h>

#include "Manager/AppServices.h"
#include "Manager/SettingsView.h"
#include "Notes/NoteStore.h"
#include "Platform/FakeCalendarStore.h"
#include "Platform/FakeOnDeviceLLM.h"
#include "Platform/Keychain.h"
#include "Services/CalendarService.h"
#include "Services/IntentEngine.h"
#include "Services/VoiceInput.h"
#include "Support/Appearance.h"
#include "Support/NetworkMonitor.h"
#include "Support/SettingsStore.h"

#include <QApplication>
#include <QTemporaryDir>

using namespace vellora;

namespace {

// A hub over an in-memory calendar with a few calendars, settings in a
// temporary file and a minutes store on an empty folder.
struct Hub {
    QTemporaryDir dir;
    FakeCalendarStore store;
    std::unique_ptr<CalendarService> calendar;
    std::unique_ptr<SettingsStore> settings;
    NetworkMonitor network{false};
    FakeOnDeviceLLM onDevice;
    std::unique_ptr<IntentEngine> engine;
    std::unique_ptr<VoiceInput> voice;
    std::unique_ptr<NoteStore> notes;
    std::unique_ptr<AppServices> services;

    Hub()
    {
        Keychain::disabled = true;
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        store.status = CalendarStore::AuthorizationStatus::FullAccess;
        for (int i = 0; i < 6; ++i)
            store.addCalendar(StoreCalendar{QStringLiteral("c%1").arg(i), QStringLiteral("日历 %1").arg(i),
                                            QColor::fromHsv(i * 50, 160, 220), true, QStringLiteral("本机"), {}});
        calendar = std::make_unique<CalendarService>(store);
        settings = std::make_unique<SettingsStore>(
            std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat));
        onDevice.state = OnDeviceLLM::Availability::unsupportedSystem;
        engine = std::make_unique<IntentEngine>(*settings, network, &onDevice);
        voice = std::make_unique<VoiceInput>(VoiceInput::Backends{});
        NoteStore::Environment environment;
        environment.preferences = &settings->preferences();
        environment.stopPlayback = [] {};
        notes = std::make_unique<NoteStore>(dir.filePath(QStringLiteral("minutes")), environment);
        services = std::make_unique<AppServices>(*calendar, *settings, network, *engine, *voice, notes.get());
    }
};

void BM_SettingsViewFirstPaint(benchmark::State &state)
{
    Motion::setReduced(true);
    static Hub hub;
    for (auto _ : state) {
        SettingsView view(*hub.services, {}, false);
        view.resize(900, 760);
        view.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view.current());
    }
}
BENCHMARK(BM_SettingsViewFirstPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
