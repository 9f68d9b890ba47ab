#pragma once

#include "Platform/AudioCapture.h"

#include <QByteArray>

namespace vellora {

// Turns captured float audio of any rate and channel count into mono signed
// 16-bit little-endian PCM at one fixed rate, carrying its position across
// buffers so that a stream cut into buffers comes out as if whole.
class PcmResampler {
public:
    explicit PcmResampler(int targetRate = 16000) : m_targetRate(targetRate) {}

    QByteArray process(const AudioBuffer &buffer);

private:
    int m_targetRate;
    int m_sourceRate = 0;
    // Input samples left until the current output sample is complete.
    double m_untilNext = 0;
    double m_sum = 0;
    int m_count = 0;
    float m_last = 0;
};

} // namespace vellora
