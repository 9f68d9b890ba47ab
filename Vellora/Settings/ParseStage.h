#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace vellora {

class OnDeviceLLM;
class SettingsStore;

// The three ways a meeting command can be understood, in the order they
// are tried.
enum class ParseStage { cloud = 0, onDevice = 1, rules = 2 };

namespace ParseStages {

inline const QList<ParseStage> allCases = {ParseStage::cloud, ParseStage::onDevice, ParseStage::rules};

std::optional<ParseStage> fromRawValue(int raw);
QString title(ParseStage stage);
QString symbol(ParseStage stage);

// The stage the settings show as in use: the one a meeting command goes to
// first.
ParseStage active(SettingsStore &settings, bool online, const OnDeviceLLM &onDevice);

} // namespace ParseStages
} // namespace vellora
