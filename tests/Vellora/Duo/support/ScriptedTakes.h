/*
 * Lets a test play the part of a recorder: start() parks the completion and raises the recording
 * flag, deliver() hands the parked completion a result, and cancel() drops it without calling it.
 * stop() is only counted, so a take that was stopped stays pending until the test delivers or
 * cancels it.
 */
#pragma once

#include "Duo/RudeveruRecorder.h"
#include "Services/VoiceError.h"

#include <QTest>

#include <optional>

namespace vellora::test {

// A recorder the test speaks through: a take starts at once and ends when
// the test delivers it.
class ScriptedTakes : public RudeveruRecorder {
public:
    int starts = 0;
    int stops = 0;
    int cancels = 0;
    // Set: the next start fails before it returns, as a missing microphone does.
    std::optional<VoiceError> startFailure;

    void start(Completion completion) override
    {
        ++starts;
        // A failing start answers inside the call and leaves the pending take and the flag as they
        // were. startFailure is not cleared here, so later starts fail too until the test resets
        // it.
        if (startFailure) {
            completion(*startFailure);
            return;
        }
        m_pending = std::move(completion);
        setRecording(true);
    }
    void stop() override { ++stops; }
    void cancel() override
    {
        ++cancels;
        m_pending = nullptr;
        setRecording(false);
    }
    void debugFill(const QList<float> &levels, const QString &transcript, double elapsed) override
    {
        m_levels = levels;
        m_transcript = transcript;
        m_elapsed = elapsed;
    }
    bool isRecording() const override { return m_recording; }
    QString transcript() const override { return m_transcript; }
    QList<float> levels() const override { return m_levels; }
    double elapsed() const override { return m_elapsed; }

    bool taking() const { return bool(m_pending); }
    void deliver(const InspirationRecorder::Result &result)
    {
        QVERIFY(m_pending);
        // Moved out and cleared before the call, so a completion that starts another take at once
        // does not have its new take wiped.
        auto completion = std::move(m_pending);
        m_pending = nullptr;
        setRecording(false);
        completion(result);
    }

private:
    void setRecording(bool recording)
    {
        // The signal goes out on real changes only: cancelling while nothing records is counted
        // but emits nothing.
        if (recording == m_recording)
            return;
        m_recording = recording;
        emit isRecordingChanged();
    }

    Completion m_pending;
    bool m_recording = false;
    QString m_transcript;
    QList<float> m_levels;
    double m_elapsed = 0;
};

} // namespace vellora::test
