#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <optional>

namespace vellora {

// Mono signed 16-bit PCM in the machine's byte order.
struct SynthesizedSpeech {
    QByteArray pcm;
    int sampleRate = 0;
};

// Mandarin text to speech with libespeak-ng and its voice "cmn". The library
// keeps one global state, so synthesis is serialised across threads; call it
// off the main thread.
class SpeechSynthesizer {
public:
    struct Voice {
        // Words a minute and pitch on espeak-ng's own scales.
        int rate = 175;
        int pitch = 50;
    };

    // None when the library cannot start or the text gives no sound. Setting
    // cancelled stops the synthesis early, which also gives none.
    static std::optional<SynthesizedSpeech> synthesize(const QString &text, const Voice &voice,
                                                       const std::atomic<bool> *cancelled = nullptr);
};

} // namespace vellora
