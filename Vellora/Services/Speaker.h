#pragma once

#include "Platform/AudioPlayback.h"
#include "Platform/SpeechSynthesizer.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace vellora {

// Reads the assistant's replies aloud in Mandarin. Each utterance that is
// spoken to its end calls its callback once; one that is stopped or replaced
// calls nothing. When nothing can be spoken (no output device, synthesis
// failed) the utterance ends at once, so that whoever waits for it goes on.
class Speaker : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSpeaking READ isSpeaking NOTIFY isSpeakingChanged)

public:
    // Speech rate 0.52 and pitch multiplier 1.08 on a scale where 0.5 and 1.0
    // are the normal voice, carried over to espeak-ng's words a minute and pitch.
    static constexpr int rate = 182;
    static constexpr int pitch = 54;

    // Synthesis with espeak-ng, played on the default output.
    explicit Speaker(QObject *parent = nullptr);
    explicit Speaker(std::unique_ptr<AudioPlayback> playback, QObject *parent = nullptr);
    ~Speaker() override;

    void speak(const QString &text, std::function<void()> then = {});
    void stop();

    bool isSpeaking() const { return m_isSpeaking; }

signals:
    void isSpeakingChanged();

private:
    void synthesized(quint64 id, std::optional<SynthesizedSpeech> speech);
    void finished(quint64 id);
    void setSpeaking(bool speaking);

    std::unique_ptr<AudioPlayback> m_playback;
    std::function<void()> m_onFinish;
    // The utterance being spoken; 0 when none.
    quint64 m_currentID = 0;
    quint64 m_lastID = 0;
    std::shared_ptr<std::atomic<bool>> m_cancelSynthesis;
    bool m_isSpeaking = false;
};

} // namespace vellora
