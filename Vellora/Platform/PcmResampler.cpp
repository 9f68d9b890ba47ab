#include "Platform/PcmResampler.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace vellora {

QByteArray PcmResampler::process(const AudioBuffer &buffer)
{
    const int channels = buffer.format.channels;
    const qsizetype frames = buffer.frameCount();
    if (channels <= 0 || buffer.format.sampleRate <= 0 || frames == 0)
        return {};
    if (buffer.format.sampleRate != m_sourceRate) {
        m_sourceRate = buffer.format.sampleRate;
        m_untilNext = double(m_sourceRate) / m_targetRate;
        m_sum = 0;
        m_count = 0;
    }
    const double step = double(m_sourceRate) / m_targetRate;

    QByteArray out;
    out.reserve(qsizetype(double(frames) / step + 2) * 2);
    auto emitSample = [&out](float value) {
        const auto sample = qint16(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
        char bytes[2];
        qToLittleEndian(sample, bytes);
        out.append(bytes, 2);
    };

    // Each output sample is the mean of the input samples that fall into its
    // period: a box filter that keeps most of what lies above the new Nyquist
    // frequency out of the speech band. Going up in rate repeats the last value.
    const float *samples = buffer.samples.data();
    for (qsizetype frame = 0; frame < frames; ++frame) {
        float mono = 0;
        for (int c = 0; c < channels; ++c)
            mono += samples[frame * channels + c];
        mono /= float(channels);
        m_sum += mono;
        ++m_count;
        m_last = mono;
        m_untilNext -= 1.0;
        while (m_untilNext <= 1e-9) {
            emitSample(m_count > 0 ? float(m_sum / m_count) : m_last);
            m_sum = 0;
            m_count = 0;
            m_untilNext += step;
        }
    }
    return out;
}

} // namespace vellora
