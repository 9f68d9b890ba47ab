/*
 * Builds the services the manager tests share from the bottom up: each takes those made before it,
 * and the hub comes last.
 */
#include "ManagerRig.h"

#include "Platform/Keychain.h"

using namespace Qt::StringLiterals;

namespace vellora::test {

ManagerRig::ManagerRig(bool withNotes)
{
    // Process-wide state, like the environment variable below; the destructor does not restore
    // either.
    Keychain::disabled = true;
    qunsetenv("DEEPSEEK_API_KEY");
    store.status = CalendarStore::AuthorizationStatus::FullAccess;
    calendar = std::make_unique<CalendarService>(store);
    settings = std::make_unique<SettingsStore>(
        std::make_unique<QSettings>(dir.filePath(u"settings.ini"_s), QSettings::IniFormat));
    onDevice.state = OnDeviceLLM::Availability::unavailable;
    engine = std::make_unique<IntentEngine>(*settings, network, &onDevice);
    voice = std::make_unique<VoiceInput>(VoiceInput::Backends{});
    if (withNotes) {
        NoteStore::Environment environment;
        environment.timers = &noteTimers;
        environment.preferences = &settings->preferences();
        // Answers before returning, with no duration.
        environment.durations = [](const QString &, QObject *, std::function<void(std::optional<double>)> done) {
            done(std::nullopt);
        };
        environment.stopPlayback = [] {};
        notes = std::make_unique<NoteStore>(dir.filePath(u"minutes"_s), environment);
    }
    // Without a minutes store the hub is given a null pointer.
    services = std::make_unique<AppServices>(*calendar, *settings, network, *engine, *voice, notes.get());
}

// Members are destroyed in reverse order of declaration, so the hub goes before the services it
// was given.
ManagerRig::~ManagerRig() = default;

} // namespace vellora::test
