#pragma once

#include "Platform/AudioCapture.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vellora {

// What a recogniser reports for one session: the text so far, whether it is
// the last word, or an error code of the recogniser.
struct RecognitionResult {
    QString text;
    bool isFinal = false;
    std::optional<int> errorCode;
};

// One running recognition. Audio may be appended from the capture thread;
// everything else happens on the main thread.
class RecognitionSession {
public:
    virtual ~RecognitionSession() = default;
    virtual void appendAudio(const AudioBuffer &buffer) = 0;
    // No more audio will come; the recogniser finishes with what it has.
    virtual void endAudio() = 0;
    // Ends the session at once; its handler is not called any more.
    virtual void cancel() = 0;
};

// Mandarin speech to text.
class SpeechRecognizer {
public:
    struct Options {
        bool shouldReportPartialResults = true;
        bool addsPunctuation = true;
        bool requiresOnDeviceRecognition = false;
    };
    // Called on the main thread, only for the session it was given to.
    using ResultHandler = std::function<void(const RecognitionResult &)>;

    virtual ~SpeechRecognizer() = default;

    virtual bool isAvailable() const = 0;
    virtual bool supportsOnDeviceRecognition() const = 0;
    // Error codes that mean nothing was heard or the request was ended, as
    // opposed to a fault of the recogniser.
    virtual QList<int> quietErrorCodes() const { return {}; }
    // None when the recogniser cannot be started.
    virtual std::shared_ptr<RecognitionSession> startSession(const Options &options, ResultHandler handler) = 0;
};

} // namespace vellora
