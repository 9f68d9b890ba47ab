/*
 * Checks that PcmResampler turns float audio of several rates and channel counts into mono 16-bit
 * PCM at 16 kHz. sine() builds the input and decode() turns the output bytes back into samples, so
 * results are compared as numbers. A tone must keep its length and level, a stream cut into
 * buffers must give the same bytes as an uncut one, and stereo must mix and clip to exact values.
 */
#include "Platform/PcmResampler.h"

#include <QtEndian>
#include <QtTest>

#include <cmath>

using namespace vellora;

namespace {

QList<qint16> decode(const QByteArray &pcm)
{
    QList<qint16> samples;
    // An odd last byte is left out, and empty input gives an empty list.
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
        samples.append(qFromLittleEndian<qint16>(pcm.constData() + i));
    return samples;
}

AudioBuffer sine(const AudioFormat &format, int frames, double frequency, double amplitude, int offset = 0)
{
    AudioBuffer buffer{format, std::vector<float>(size_t(frames) * size_t(format.channels))};
    for (int f = 0; f < frames; ++f) {
        // The offset carries the phase on, so a piece made with offset 1000 starts on sample 1000
        // of the uncut tone.
        const auto value = float(amplitude * std::sin(2 * M_PI * frequency * (offset + f) / format.sampleRate));
        for (int c = 0; c < format.channels; ++c)
            buffer.samples[size_t(f * format.channels + c)] = value;
    }
    return buffer;
}

} // namespace

class PcmResamplerTest : public QObject {
    Q_OBJECT

private slots:
    void speechBandSurvives_data();
    void speechBandSurvives();
    void buffersJoinSeamlessly();
    void channelsAreAveragedAndClipped();
};

void PcmResamplerTest::speechBandSurvives_data()
{
    QTest::addColumn<int>("rate");
    QTest::newRow("48 kHz") << 48000;
    QTest::newRow("44.1 kHz") << 44100;
    QTest::newRow("16 kHz") << 16000;
    QTest::newRow("8 kHz") << 8000;
}

void PcmResamplerTest::speechBandSurvives()
{
    QFETCH(int, rate);
    PcmResampler resampler;
    const QList<qint16> out = decode(resampler.process(sine(AudioFormat{rate, 1}, rate, 300, 0.5)));
    // The input lasts one second at any rate; the one sample of slack is for rounding.
    QVERIFY(std::abs(out.size() - 16000) <= 1);
    const qint16 peak = *std::max_element(out.begin(), out.end());
    // Half of full scale is about 16384, and a loss of up to a tenth, down to about 14745, passes.
    QVERIFY2(peak > 0.45 * 32767 && peak <= 0.5 * 32767 + 1, qPrintable(QString::number(peak)));
}

void PcmResamplerTest::buffersJoinSeamlessly()
{
    const AudioFormat format{44100, 1};
    PcmResampler whole;
    const QByteArray once = whole.process(sine(format, 44100, 440, 0.3));
    PcmResampler pieces;
    QByteArray joined;
    // 1000 frames at 44.1 kHz make about 362.8 output samples, so pieces end between samples and
    // the position must carry over. The last piece has 100 frames.
    for (int offset = 0; offset < 44100; offset += 1000)
        joined += pieces.process(sine(format, std::min(1000, 44100 - offset), 440, 0.3, offset));
    QCOMPARE(joined, once);
}

void PcmResamplerTest::channelsAreAveragedAndClipped()
{
    PcmResampler resampler;
    const AudioBuffer buffer{AudioFormat{16000, 2}, {0.5f, -0.5f, 3.0f, 3.0f, -0.25f, -0.75f}};
    // The frames average to 0, 3.0 and -0.5; the second is clipped to 32767 instead of wrapping.
    QCOMPARE(decode(resampler.process(buffer)), (QList<qint16>{0, 32767, -16384}));
}

QTEST_APPLESS_MAIN(PcmResamplerTest)
#include "PcmResamplerTest.moc"
