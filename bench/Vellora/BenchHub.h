/*
 * Assembles the services a page needs from fakes and one temporary folder. The constructor wires
 * them from the bottom up: the fake store goes into the calendar service, the settings into the
 * intent engine and the minutes environment, and the finished parts into AppServices. Pages are
 * then built on that last object, while the hub keeps ownership of the parts.
 */
#pragma once

// The services hub the page benchmarks build their pages on: an in-memory
// calendar with a few calendars, settings in a temporary file and a minutes
// store on a private folder.
#include "Manager/AppServices.h"
#include "Notes/NoteStore.h"
#include "Platform/FakeCalendarStore.h"
#include "Platform/FakeOnDeviceLLM.h"
#include "Platform/Keychain.h"
#include "Services/CalendarService.h"
#include "Services/IntentEngine.h"
#include "Services/VoiceInput.h"
#include "Support/NetworkMonitor.h"
#include "Support/SettingsStore.h"

#include <QColor>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace vellora::bench {

struct BenchHub {
    // Builds the minutes store on the folder; an empty store by default.
    using MakeNotes = std::function<std::unique_ptr<NoteStore>(const QString &folder, NoteStore::Environment)>;

    // Declared first and so destroyed last: the settings file and the minutes folder lie inside
    // it.
    QTemporaryDir dir;
    FakeCalendarStore store;
    std::unique_ptr<CalendarService> calendar;
    std::unique_ptr<SettingsStore> settings;
    NetworkMonitor network{false};
    FakeOnDeviceLLM onDevice;
    std::unique_ptr<IntentEngine> engine;
    std::unique_ptr<VoiceInput> voice;
    std::unique_ptr<NoteStore> notes;
    // Destroyed first, before the objects it was constructed from.
    std::unique_ptr<AppServices> services;

    explicit BenchHub(int calendars, const MakeNotes &makeNotes = {})
    {
        // This flag and the environment variable below are process-wide and outlast the hub.
        Keychain::disabled = true;
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        store.status = CalendarStore::AuthorizationStatus::FullAccess;
        // Hues step by 50, so indices 0 to 7 give 0 to 350; fromHsv accepts 0 to 359.
        for (int i = 0; i < calendars; ++i)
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
        const QString folder = dir.filePath(QStringLiteral("minutes"));
        notes = makeNotes ? makeNotes(folder, environment) : std::make_unique<NoteStore>(folder, environment);
        services = std::make_unique<AppServices>(*calendar, *settings, network, *engine, *voice, notes.get());
    }
};

} // namespace vellora::bench
