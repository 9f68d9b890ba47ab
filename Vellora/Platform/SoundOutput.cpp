#include "Platform/SoundOutput.h"

#include "Platform/SystemVolume.h"

#include <cstdio>

namespace vellora {

namespace {

std::optional<bool> &known()
{
    static std::optional<bool> value;
    return value;
}

} // namespace

bool SoundOutput::available()
{
    if (!known()) {
        known() = SystemVolume::defaultOutput() != nullptr;
        if (!*known())
            std::fputs("澜序：找不到声音输出，提醒音和朗读本次运行将保持安静。\n", stderr);
    }
    return *known();
}

void SoundOutput::setAvailableForTesting(std::optional<bool> available)
{
    known() = available;
}

} // namespace vellora
