#include "ManagerRig.h"

#include "Platform/Keychain.h"

using namespace Qt::StringLiterals;

namespace vellora::test {

ManagerRig::ManagerRig()
{
    Keychain::disabled = true;
    qunsetenv("DEEPSEEK_API_KEY");
    store.status = CalendarStore::AuthorizationStatus::FullAccess;
    calendar = std::make_unique<CalendarService>(store);
    settings = std::make_unique<SettingsStore>(
        std::make_unique<QSettings>(dir.filePath(u"settings.ini"_s), QSettings::IniFormat));
    onDevice.state = OnDeviceLLM::Availability::unavailable;
    engine = std::make_unique<IntentEngine>(*settings, network, &onDevice);
    voice = std::make_unique<VoiceInput>(VoiceInput::Backends{});
    services = std::make_unique<AppServices>(*calendar, *settings, network, *engine, *voice);
}

ManagerRig::~ManagerRig() = default;

} // namespace vellora::test
