#pragma once

#include "Platform/AudioCapture.h"
#include "Platform/SpeechRecognizer.h"
#include "Services/VoiceError.h"
#include "Support/TimerSource.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace vellora {

// One stretch of the user's Mandarin speech turned into text: the microphone
// feeds the recogniser, the transcript and a level meter are published while
// it runs, and the stretch ends by itself after a silence or a time cap. Only
// one session runs at a time; its callback gets the text or a VoiceError
// exactly once, unless the session is cancelled or replaced first.
class VoiceInput : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isListening READ isListening NOTIFY isListeningChanged)
    Q_PROPERTY(QString transcript READ transcript NOTIFY transcriptChanged)
    Q_PROPERTY(float level READ level NOTIFY levelChanged)
    Q_PROPERTY(QList<float> levelHistory READ levelHistory NOTIFY levelHistoryChanged)

public:
    using Result = std::variant<QString, VoiceError>;
    using Completion = std::function<void(const Result &)>;

    static constexpr int historyLength = 18;
    static constexpr int framesPerBuffer = 1024;
    static constexpr double initialSilence = 5.0;
    static constexpr double defaultSilenceTimeout = 1.6;
    static constexpr double sessionCap = 25.0;
    static constexpr double drainTime = 1.0;

    struct Backends {
        std::unique_ptr<SpeechRecognizer> recognizer;
        std::unique_ptr<AudioCapture> engine;
        std::unique_ptr<TimerSource> timers;
        // Whether the network is reachable; the server mode needs it.
        std::function<bool()> isOnline;
    };

    // The local recogniser command, the default microphone, real timers and
    // the shared network monitor.
    explicit VoiceInput(QObject *parent = nullptr);
    explicit VoiceInput(Backends backends, QObject *parent = nullptr);
    ~VoiceInput() override;

    // Nothing to ask for on this system: a missing recogniser or microphone
    // is reported by start() itself.
    static std::optional<VoiceError> requestPermissions();

    // silenceLimit lengthens or shortens the after-words silence of this run
    // only; silenceTimeout stays as it is for every other caller.
    void start(Completion completion, std::optional<double> silenceLimit = std::nullopt);
    // Ends the audio and lets the recogniser finish; the result follows within
    // about a second. Does nothing when not listening or already finished.
    void stop();
    // Ends the session at once; its callback is never called.
    void cancel();

    bool isListening() const { return m_isListening; }
    // The Mandarin recogniser; null when none was given.
    SpeechRecognizer *recognizer() const { return m_recognizer.get(); }
    // Counts the runs started so far, so a caller can tell its own run from
    // one that replaced it.
    int session() const { return m_session; }
    const QString &transcript() const { return m_transcript; }
    float level() const { return m_level; }
    const QList<float> &levelHistory() const { return m_levelHistory; }
    // For previews that show a waveform without listening; the list is
    // padded with silence or cut to historyLength, keeping its newest end.
    void setLevelHistory(const QList<float> &levels);
    double silenceTimeout() const { return m_silenceTimeout; }
    void setSilenceTimeout(double seconds) { m_silenceTimeout = seconds; }

    // The raw 0...1 level of one buffer: RMS of every fourth sample of the
    // first channel, mapped from -55...-10 dBFS.
    static float rawLevel(const AudioBuffer &buffer);
    static QString trimmedTranscript(const QString &text);

signals:
    void isListeningChanged();
    void transcriptChanged();
    void levelChanged();
    void levelHistoryChanged();

private:
    AudioCapture::Tap makeTap(std::shared_ptr<RecognitionSession> request);
    void applyLevel(float level);
    void pushLevel(float level);
    void handle(const RecognitionResult &result);
    void scheduleSilence(bool initial);
    void finishWithTranscript();
    void finish(const Result &result);
    void teardown();
    void setListening(bool listening);
    void cancelTimer(std::optional<TimerSource::Id> &timer);

    bool m_isListening = false;
    QString m_transcript;
    float m_level = 0;
    QList<float> m_levelHistory = QList<float>(historyLength, 0.0f);
    double m_silenceTimeout = defaultSilenceTimeout;
    std::optional<double> m_runSilence;
    std::unique_ptr<SpeechRecognizer> m_recognizer;
    std::unique_ptr<AudioCapture> m_engine;
    std::unique_ptr<TimerSource> m_timers;
    std::function<bool()> m_isOnline;
    std::shared_ptr<RecognitionSession> m_request;
    std::optional<TimerSource::Id> m_silenceTimer;
    std::optional<TimerSource::Id> m_maxTimer;
    std::optional<TimerSource::Id> m_drainTimer;
    Completion m_completion;
    bool m_finished = true;
    int m_session = 0;
    std::optional<int> m_lastErrorCode;
    int m_levelTick = 0;
};

} // namespace vellora
