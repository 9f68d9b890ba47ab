#include "Settings/ParseStage.h"

#include "Platform/OnDeviceLLM.h"
#include "Services/AIService.h"
#include "Support/SettingsStore.h"

namespace vellora::ParseStages {

std::optional<ParseStage> fromRawValue(int raw)
{
    if (raw < 0 || raw >= allCases.size())
        return std::nullopt;
    return ParseStage(raw);
}

QString title(ParseStage stage)
{
    switch (stage) {
    case ParseStage::cloud: return QStringLiteral("大模型");
    case ParseStage::onDevice: return QStringLiteral("端侧模型");
    case ParseStage::rules: return QStringLiteral("本地规则");
    }
    return {};
}

QString symbol(ParseStage stage)
{
    switch (stage) {
    case ParseStage::cloud: return QStringLiteral("cloud");
    case ParseStage::onDevice: return QStringLiteral("cpu");
    case ParseStage::rules: return QStringLiteral("list.bullet.rectangle");
    }
    return {};
}

ParseStage active(SettingsStore &settings, bool online, const OnDeviceLLM &onDevice)
{
    if (settings.parseMode() == ParseMode::localOnly)
        return ParseStage::rules;
    // The same rule as every model-backed road: a server on this machine is
    // in use without a key and without the network.
    if (AIService::cloudReady(settings, online))
        return ParseStage::cloud;
    // An unsupported system reports itself unavailable, so one test covers
    // both the system and the model.
    if (!onDevice.isAvailable())
        return ParseStage::rules;
    return settings.useOnDeviceModel() ? ParseStage::onDevice : ParseStage::rules;
}

} // namespace vellora::ParseStages
