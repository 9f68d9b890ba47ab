/*
 * Builds the whole object graph a notes test needs in one constructor: calendar and settings
 * first, then the engine and voice input, then the note store, and last the hub that is handed all
 * of them. Members are declared in that dependency order, so reverse destruction takes the hub and
 * the store down before what they were given. The panel and desktop fakes are installed through
 * static setters and withdrawn in the destructor, so rigs should not overlap.
 */
#pragma once

// A minutes store on a private home folder with its own Trash, under a
// services hub over an in-memory calendar; file panels and the desktop are
// fakes the test can read.
#include "../../../Halvero/support/TrashSandbox.h"
#include "Manager/AppServices.h"
#include "Notes/NoteStore.h"
#include "Platform/FakeCalendarStore.h"
#include "Platform/FakeFilePanels.h"
#include "Platform/FakeOnDeviceLLM.h"
#include "Platform/FakeWorkspace.h"
#include "Platform/Keychain.h"
#include "Services/CalendarService.h"
#include "Services/IntentEngine.h"
#include "Services/VoiceInput.h"
#include "Support/NetworkMonitor.h"
#include "Support/SettingsStore.h"

#include <QSettings>

#include <memory>

namespace vellora::test {

struct NotesRig {
    TrashSandbox sandbox;
    // Initialised from sandbox, so sandbox has to stay declared above it.
    QString root = sandbox.folder(QStringLiteral("minutes"));
    FakeCalendarStore store;
    std::unique_ptr<CalendarService> calendar;
    std::unique_ptr<SettingsStore> settings;
    NetworkMonitor network{false};
    FakeOnDeviceLLM onDevice;
    std::unique_ptr<IntentEngine> engine;
    std::unique_ptr<VoiceInput> voice;
    std::unique_ptr<QSettings> preferences;
    std::unique_ptr<NoteStore> notes;
    std::unique_ptr<AppServices> services;
    FakeFilePanels panels;
    FakeWorkspace workspace;

    NotesRig()
    {
        Keychain::disabled = true;
        // Together with the Keychain flag this changes the whole process, and the destructor
        // restores neither.
        qunsetenv("DEEPSEEK_API_KEY");
        store.status = CalendarStore::AuthorizationStatus::FullAccess;
        calendar = std::make_unique<CalendarService>(store);
        settings = std::make_unique<SettingsStore>(std::make_unique<QSettings>(
            sandbox.folder(QStringLiteral("prefs")) + QStringLiteral("/settings.ini"), QSettings::IniFormat));
        preferences = std::make_unique<QSettings>(sandbox.folder(QStringLiteral("prefs")) + QStringLiteral("/notes.ini"),
                                                  QSettings::IniFormat);
        onDevice.state = OnDeviceLLM::Availability::unavailable;
        engine = std::make_unique<IntentEngine>(*settings, network, &onDevice);
        voice = std::make_unique<VoiceInput>(VoiceInput::Backends{});
        NoteStore::Environment env;
        // A raw pointer: the rig keeps ownership, which is why preferences is declared before
        // notes.
        env.preferences = preferences.get();
        // Never calls back, so a duration request stays unanswered.
        env.durations = [](const QString &, QObject *, std::function<void(std::optional<double>)>) {};
        env.stopPlayback = [] {};
        notes = std::make_unique<NoteStore>(root, env);
        services = std::make_unique<AppServices>(*calendar, *settings, network, *engine, *voice, notes.get());
        FilePanels::setShared(&panels);
        Workspace::setShared(&workspace);
    }
    ~NotesRig()
    {
        // Runs before any member is destroyed, so the shared pointers never refer to a dead fake.
        FilePanels::setShared(nullptr);
        Workspace::setShared(nullptr);
    }
};

} // namespace vellora::test
