#include "Platform/SpeechSynthesizer.h"

#include <espeak-ng/speak_lib.h>

#include <mutex>

namespace vellora {

namespace {

std::mutex &engineLock()
{
    static std::mutex lock;
    return lock;
}

struct Collector {
    QByteArray pcm;
    const std::atomic<bool> *cancelled = nullptr;
};

int collect(short *wav, int count, espeak_EVENT *events)
{
    auto *collector = events ? static_cast<Collector *>(events->user_data) : nullptr;
    if (!collector)
        return 0;
    if (collector->cancelled && collector->cancelled->load())
        return 1;
    if (wav && count > 0)
        collector->pcm.append(reinterpret_cast<const char *>(wav), qsizetype(count) * qsizetype(sizeof(short)));
    return 0;
}

// The library is started once for the process, with the Mandarin voice when
// it is installed and the library's own default otherwise. Gives the sample
// rate, or 0 when the library cannot start.
int startEngine()
{
    static int rate = [] {
        const int sampleRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (sampleRate <= 0)
            return 0;
        espeak_SetSynthCallback(collect);
        espeak_SetVoiceByName("cmn");
        return sampleRate;
    }();
    return rate;
}

} // namespace

std::optional<SynthesizedSpeech> SpeechSynthesizer::synthesize(const QString &text, const Voice &voice,
                                                               const std::atomic<bool> *cancelled)
{
    std::lock_guard guard(engineLock());
    const int sampleRate = startEngine();
    if (sampleRate <= 0)
        return std::nullopt;
    espeak_SetParameter(espeakRATE, voice.rate, 0);
    espeak_SetParameter(espeakPITCH, voice.pitch, 0);

    Collector collector;
    collector.cancelled = cancelled;
    const QByteArray utf8 = text.toUtf8();
    const espeak_ERROR error = espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                                            espeakCHARS_UTF8, nullptr, &collector);
    if (error != EE_OK || collector.pcm.isEmpty() || (cancelled && cancelled->load()))
        return std::nullopt;
    return SynthesizedSpeech{std::move(collector.pcm), sampleRate};
}

} // namespace vellora
