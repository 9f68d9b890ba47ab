#include "Services/Speaker.h"

#include <QFuture>
#include <QTimer>
#include <QtConcurrent>

namespace vellora {

Speaker::Speaker(QObject *parent) : Speaker(std::make_unique<PulseAudioPlayback>(), parent) {}

Speaker::Speaker(std::unique_ptr<AudioPlayback> playback, QObject *parent)
    : QObject(parent), m_playback(std::move(playback))
{
    connect(m_playback.get(), &AudioPlayback::finished, this, [this] { finished(m_currentID); });
}

Speaker::~Speaker()
{
    stop();
}

void Speaker::speak(const QString &text, std::function<void()> then)
{
    stop();
    const quint64 id = ++m_lastID;
    m_currentID = id;
    m_onFinish = std::move(then);
    setSpeaking(true);

    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_cancelSynthesis = cancelled;
    QtConcurrent::run([text, cancelled] {
        return SpeechSynthesizer::synthesize(text, SpeechSynthesizer::Voice{rate, pitch}, cancelled.get());
    }).then(this, [this, id](std::optional<SynthesizedSpeech> speech) {
        // A synthesis that ends before this continuation is attached runs it inside speak(), ahead of a
        // speak() that follows at once and should have replaced it: come back through the event loop.
        QMetaObject::invokeMethod(
            this, [this, id, speech] { synthesized(id, speech); }, Qt::QueuedConnection);
    });
}

void Speaker::synthesized(quint64 id, std::optional<SynthesizedSpeech> speech)
{
    if (id != m_currentID)
        return;
    m_cancelSynthesis.reset();
    if (!speech || !m_playback->play(speech->pcm, speech->sampleRate)) {
        // Nothing can be heard: the utterance is over now rather than never.
        finished(id);
    }
}

void Speaker::finished(quint64 id)
{
    if (id == 0 || id != m_currentID)
        return;
    m_currentID = 0;
    setSpeaking(false);
    std::function<void()> onFinish = std::move(m_onFinish);
    m_onFinish = nullptr;
    if (onFinish)
        onFinish();
}

void Speaker::stop()
{
    m_onFinish = nullptr;
    m_currentID = 0;
    if (m_cancelSynthesis) {
        m_cancelSynthesis->store(true);
        m_cancelSynthesis.reset();
    }
    m_playback->stop();
    setSpeaking(false);
}

void Speaker::setSpeaking(bool speaking)
{
    if (m_isSpeaking == speaking)
        return;
    m_isSpeaking = speaking;
    emit isSpeakingChanged();
}

} // namespace vellora
