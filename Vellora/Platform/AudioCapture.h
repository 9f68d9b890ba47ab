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

// The default input device through Qt Multimedia, read on a worker thread.
class QtAudioCapture : public AudioCapture {
public:
    QtAudioCapture();
    ~QtAudioCapture() override;

    std::optional<AudioFormat> inputFormat() override;
    std::optional<QString> start(int framesPerBuffer, Tap tap) override;
    void stop() override;
    bool isRunning() const override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace vellora
