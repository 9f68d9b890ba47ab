#pragma once

#include <optional>

namespace vellora {

// Whether sounds and speech have somewhere to go. Without a sound server
// every player would try to reach it and complain on the terminal each
// time; the check runs once per process and says so once.
struct SoundOutput {
    static bool available();
    // Tests decide instead of the sound server; nullopt asks it again.
    static void setAvailableForTesting(std::optional<bool> available);
};

} // namespace vellora
