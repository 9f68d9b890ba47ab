#pragma once

#include <QtGlobal>

#include <memory>
#include <optional>

namespace vellora {

// The main volume of one output device, 0...1.
class VolumeDevice {
public:
    virtual ~VolumeDevice() = default;
    // None when the device has no main volume or it cannot be read.
    virtual std::optional<float> volume() = 0;
    virtual bool setVolume(float volume) = 0;
    virtual bool hasMute() = 0;
    virtual void setMuted(bool muted) = 0;
};

// The computer's output volume, for the volume keys of the remote control.
struct SystemVolume {
    static constexpr qint32 soundUpKey = 0;
    static constexpr qint32 soundDownKey = 1;

    // The sound server's default sink; none when no sound server answers.
    static std::unique_ptr<VolumeDevice> defaultOutput();

    // Does what a press of the volume key would: one step up or down on the
    // default output. Other keys are ignored.
    static void postMediaKey(qint32 key);
    // Moves the default output's volume by change onto the 1/16 grid and
    // gives the new volume; none when any step fails. Raising unmutes.
    static std::optional<float> adjust(float change);
    static std::optional<float> adjust(float change, VolumeDevice &device);
    // current + change on the grid of 17 steps 0, 1/16, …, 1.
    static float stepped(float current, float change);
};

} // namespace vellora
