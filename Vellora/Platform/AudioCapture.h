#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vellora {

struct AudioFormat {
    int sampleRate = 0;
    int channels = 0;
    bool operator==(const AudioFormat &) const = default;
};

// One block of captured audio: interleaved float samples, nominally -1...1.
struct AudioBuffer {
    AudioFormat format;
    std::vector<float> samples;

    qsizetype frameCount() const
    {
        return format.channels > 0 ? qsizetype(samples.size()) / format.channels : 0;
    }
};

// The microphone. Buffers reach the tap on the capture thread, never on the
// main thread, so the tap must only hand work on.
class AudioCapture {
public:
    using Tap = std::function<void(const AudioBuffer &)>;

    virtual ~AudioCapture() = default;

    // The format buffers will arrive in; none when there is no input device or
    // it offers no format we can read.
    virtual std::optional<AudioFormat> inputFormat() = 0;
    // Starts delivering buffers of framesPerBuffer frames to tap. Gives a
    // description of the failure when the device cannot be started.
    virtual std::optional<QString> start(int framesPerBuffer, Tap tap) = 0;
    // Returns only when no buffer is in flight any more; the tap is released.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

// The sound server's default source, read on the session's loop thread.
// Each start connects anew with a stream of its own, so a source added while
// the app runs, or a server that went away and came back, is simply there at
// the next start; a server that goes away mid-stream only ends the buffers.
class PulseAudioCapture : public AudioCapture {
public:
    PulseAudioCapture();
    ~PulseAudioCapture() override;

    std::optional<AudioFormat> inputFormat() override;
    std::optional<QString> start(int framesPerBuffer, Tap tap) override;
    void stop() override;
    bool isRunning() const override;

private:
    struct Stream;
    std::unique_ptr<Stream> m_stream;
    std::optional<AudioFormat> m_format;
};

} // namespace vellora
