#pragma once

#include <QString>

#include <functional>

namespace vellora {

class Speaker;

// The spoken side of the dialogue: one utterance at a time; `then` runs only
// when an utterance was spoken to its end, never when it was stopped or
// replaced.
class SpeechOutput {
public:
    virtual ~SpeechOutput() = default;
    virtual void speak(const QString &text, std::function<void()> then = {}) = 0;
    virtual void stop() = 0;
};

// The application's speaker as the dialogue's voice.
class SpeakerOutput : public SpeechOutput {
public:
    explicit SpeakerOutput(Speaker &speaker) : m_speaker(speaker) {}
    void speak(const QString &text, std::function<void()> then = {}) override;
    void stop() override;

private:
    Speaker &m_speaker;
};

} // namespace vellora
