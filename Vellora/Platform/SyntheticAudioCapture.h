#pragma once

#include "Platform/AudioCapture.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace vellora {

// A microphone made of numbers, for tests: a fixed format (or none, as if no
// device were plugged in), and buffers either pushed by hand with deliver() or
// generated on a thread of its own at a steady pace.
class SyntheticAudioCapture : public AudioCapture {
public:
    // The samples of generated buffer number index (interleaved, frames × channels).
    using Generator = std::function<std::vector<float>(qint64 index, const AudioFormat &format, int frames)>;

    explicit SyntheticAudioCapture(std::optional<AudioFormat> format = AudioFormat{48000, 1});
    ~SyntheticAudioCapture() override;

    // With a non-zero interval, start() begins generating buffers; silence
    // unless a generator is set.
    void setInterval(std::chrono::milliseconds interval) { m_interval = interval; }
    void setGenerator(Generator generator) { m_generator = std::move(generator); }
    void setStartError(std::optional<QString> error) { m_startError = std::move(error); }

    // Hands one buffer to the tap on the calling thread; ignored unless running.
    void deliver(std::vector<float> samples);
    qint64 deliveredFrames() const { return m_deliveredFrames; }

    std::optional<AudioFormat> inputFormat() override { return m_format; }
    std::optional<QString> start(int framesPerBuffer, Tap tap) override;
    void stop() override;
    bool isRunning() const override { return m_running; }

private:
    std::optional<AudioFormat> m_format;
    std::chrono::milliseconds m_interval{0};
    Generator m_generator;
    std::optional<QString> m_startError;
    int m_framesPerBuffer = 0;
    Tap m_tap;
    std::mutex m_delivering;
    std::atomic<bool> m_running = false;
    std::atomic<qint64> m_deliveredFrames = 0;
    std::thread m_thread;
};

} // namespace vellora
