#pragma once

#include "Platform/SpeechRecognizer.h"

#include <QList>

#include <atomic>
#include <memory>

namespace vellora::test {

// A recogniser whose results the test hands in one by one, on the main
// thread, as the real one delivers them.
class ScriptedRecognizer : public SpeechRecognizer {
public:
    struct Session : RecognitionSession {
        ResultHandler handler;
        Options options;
        std::atomic<int> buffers = 0;
        bool ended = false;
        bool cancelled = false;
        void appendAudio(const AudioBuffer &) override { ++buffers; }
        void endAudio() override { ended = true; }
        void cancel() override { cancelled = true; }
    };

    bool available = true;
    bool onDevice = false;
    bool refuseSessions = false;
    QList<std::shared_ptr<Session>> sessions;

    bool isAvailable() const override { return available; }
    bool supportsOnDeviceRecognition() const override { return onDevice; }
    std::shared_ptr<RecognitionSession> startSession(const Options &options, ResultHandler handler) override
    {
        if (refuseSessions)
            return nullptr;
        auto session = std::make_shared<Session>();
        session->handler = std::move(handler);
        session->options = options;
        sessions.append(session);
        return session;
    }

    // Sends a result of the latest session, unless it was cancelled.
    void say(const QString &text, bool isFinal = false, std::optional<int> error = std::nullopt)
    {
        if (!sessions.isEmpty() && !sessions.last()->cancelled)
            sessions.last()->handler(RecognitionResult{text, isFinal, error});
    }
};

} // namespace vellora::test
