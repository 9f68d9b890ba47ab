#include "Platform/SyntheticAudioCapture.h"

namespace vellora {

SyntheticAudioCapture::SyntheticAudioCapture(std::optional<AudioFormat> format) : m_format(format) {}

SyntheticAudioCapture::~SyntheticAudioCapture()
{
    stop();
}

std::optional<QString> SyntheticAudioCapture::start(int framesPerBuffer, Tap tap)
{
    stop();
    if (!m_format)
        return QStringLiteral("没有检测到麦克风");
    if (m_startError)
        return m_startError;
    m_framesPerBuffer = framesPerBuffer;
    {
        std::lock_guard lock(m_delivering);
        m_tap = std::move(tap);
    }
    m_running = true;
    if (m_interval.count() > 0) {
        m_thread = std::thread([this] {
            const AudioFormat format = *m_format;
            auto next = std::chrono::steady_clock::now();
            for (qint64 index = 0; m_running; ++index) {
                std::vector<float> samples = m_generator
                    ? m_generator(index, format, m_framesPerBuffer)
                    : std::vector<float>(size_t(m_framesPerBuffer) * size_t(format.channels), 0.0f);
                deliver(std::move(samples));
                next += m_interval;
                std::this_thread::sleep_until(next);
            }
        });
    }
    return std::nullopt;
}

void SyntheticAudioCapture::deliver(std::vector<float> samples)
{
    std::lock_guard lock(m_delivering);
    if (!m_running || !m_tap)
        return;
    AudioBuffer buffer{*m_format, std::move(samples)};
    m_deliveredFrames += buffer.frameCount();
    m_tap(buffer);
}

void SyntheticAudioCapture::stop()
{
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
    // Taking the lock waits out a buffer being handed over by deliver().
    std::lock_guard lock(m_delivering);
    m_tap = nullptr;
}

} // namespace vellora
