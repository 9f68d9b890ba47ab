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

class AacFileWriter;

// One spoken passage, recorded to a private .m4a file and transcribed live in
// Mandarin. It knows nothing of what the words are for: whoever receives the
// recording owns its file from then on. Main thread only.
class InspirationRecorder : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(QString transcript READ transcript NOTIFY transcriptChanged)
    Q_PROPERTY(QList<float> levels READ levels NOTIFY levelsChanged)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)

public:
    struct Recording {
        QString text;
        std::optional<QString> audio;
        // The file's playing time; without a file, how long it recorded.
        double duration = 0;
        bool operator==(const Recording &) const = default;
    };
    using Result = std::variant<Recording, VoiceError>;
    using Completion = std::function<void(const Result &)>;

    static constexpr int historyLength = 28;
    static constexpr int framesPerBuffer = 1024;
    static constexpr double tickInterval = 0.1;
    static constexpr double finalWait = 1.5;

    struct Backends {
        std::unique_ptr<SpeechRecognizer> recognizer;
        std::unique_ptr<AudioCapture> engine;
        std::unique_ptr<TimerSource> timers;
        // Monotonic seconds; a steady clock when empty.
        std::function<double()> clock;
        // Whether the network is reachable; the server mode needs it.
        std::function<bool()> isOnline;
        // Where recordings are written; recordingsFolder() when empty.
        QString folder;
    };

    // The local recogniser command, the default microphone, real timers.
    explicit InspirationRecorder(double maxDuration, QObject *parent = nullptr);
    InspirationRecorder(double maxDuration, Backends backends, QObject *parent = nullptr);
    // Cancels: no callback reaches a recorder that is gone, and a recording
    // nobody received is deleted.
    ~InspirationRecorder() override;

    // $XDG_CACHE_HOME/Vellora/recordings: private to the user, unlike /tmp.
    static QString recordingsFolder();

    // Completion runs once on the main thread, unless the recording is
    // cancelled or replaced first; a start that fails calls it before it returns.
    void start(Completion completion);
    void stop();
    void cancel();
    // For demo scenes and pictures: looks like a recording, records nothing.
    void debugFill(const QList<float> &levels, const QString &transcript, double elapsed);

    bool isRecording() const { return m_isRecording; }
    const QString &transcript() const { return m_transcript; }
    const QList<float> &levels() const { return m_levels; }
    double elapsed() const { return m_elapsed; }
    double maxDuration() const { return m_maxDuration; }

signals:
    void isRecordingChanged();
    void transcriptChanged();
    void levelsChanged();
    void elapsedChanged();

private:
    AudioCapture::Tap makeTap(std::shared_ptr<RecognitionSession> request, std::shared_ptr<AacFileWriter> file);
    void pushLevel(float level);
    void handle(int session, const RecognitionResult &result);
    void scheduleTick(int session);
    void deliver();
    void stopAudio();
    void teardown();
    void fail(const VoiceError &error);
    QString makeFileURL();
    void setRecording(bool recording);
    void setTranscript(const QString &text);
    void setElapsed(double seconds);
    void zeroLevels();

    bool m_isRecording = false;
    QString m_transcript;
    QList<float> m_levels = QList<float>(historyLength, 0.0f);
    double m_elapsed = 0;
    double m_maxDuration;
    std::unique_ptr<SpeechRecognizer> m_recognizer;
    std::unique_ptr<AudioCapture> m_engine;
    std::unique_ptr<TimerSource> m_timers;
    std::function<double()> m_clock;
    std::function<bool()> m_isOnline;
    QString m_folder;
    std::shared_ptr<RecognitionSession> m_request;
    std::shared_ptr<AacFileWriter> m_file;
    std::optional<QString> m_fileURL;
    // What the finished file plays for, read from the file.
    std::optional<double> m_fileLength;
    std::optional<TimerSource::Id> m_timer;
    double m_started = 0;
    int m_session = 0;
    std::optional<QString> m_finalText;
    Completion m_finishing;
};

} // namespace vellora
