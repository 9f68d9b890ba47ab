#pragma once

#include "Assistant/AssistantModel.h"
#include "Assistant/ConversationController.h"
#include "Assistant/SpeechOutput.h"
#include "ManualQueue.h"
#include "Platform/FakeCalendarStore.h"
#include "Platform/FakeOnDeviceLLM.h"
#include "Services/CalendarService.h"
#include "Services/IntentEngine.h"
#include "Services/VoiceInput.h"
#include "Support/Fmt.h"
#include "Support/NetworkMonitor.h"
#include "Support/SettingsStore.h"
#include "Support/TimerSource.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace vellora::test {

// Records what the dialogue says; an utterance ends when the test says so.
class RecordingSpeech : public SpeechOutput {
public:
    void speak(const QString &text, std::function<void()> then = {}) override;
    void stop() override { m_then = nullptr; }
    // The utterance on air runs to its end.
    void finish();
    QStringList takeSpoken();

private:
    QStringList m_spoken;
    std::function<void()> m_then;
};

// A recogniser whose sessions hear what the test says.
class ScriptedRecognizer : public SpeechRecognizer {
public:
    bool isAvailable() const override { return true; }
    bool supportsOnDeviceRecognition() const override { return false; }
    std::shared_ptr<RecognitionSession> startSession(const Options &, ResultHandler handler) override;

    ResultHandler live;
};

// A microphone that delivers nothing; the recogniser is scripted instead.
class QuietCapture : public AudioCapture {
public:
    std::optional<AudioFormat> inputFormat() override { return AudioFormat{16000, 1}; }
    std::optional<QString> start(int, Tap) override
    {
        m_running = true;
        return std::nullopt;
    }
    void stop() override { m_running = false; }
    bool isRunning() const override { return m_running; }

private:
    bool m_running = false;
};

// The whole dialogue on an in-memory calendar, the intent engine with the
// rule parser alone (or a scripted on-device model), a fixed clock, scripted
// speech recognition and recorded speech output.
struct ConversationRig {
    explicit ConversationRig(const QDateTime &start);
    ~ConversationRig();

    StoreCalendarRef addCalendar(const QString &id, const QString &title, const QString &source = QStringLiteral("本地"));
    EventRef addEvent(const QString &title, const QDateTime &start, int minutes, const StoreCalendarRef &calendar,
                      bool allDay = false);
    QList<EventRef> allEvents() const;

    // Input of one turn: "typed text", "voice:text" for a listening turn
    // answered by the recogniser, "tap:title" for a bubble button.
    void input(const QString &turn);
    void say(const QString &text);
    void tap(const QString &title);
    // The bubble in one line, and the speech since the last call.
    QString bubbleText() const;
    QString speech();
    QDateTime now() const { return base.addMSecs(qint64(queue.now * 1000)); }

    QDateTime base;
    QTemporaryDir dir;
    ManualQueue queue;
    FakeCalendarStore store;
    std::unique_ptr<CalendarService> calendar;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<AssistantModel> model;
    NetworkMonitor network{false};
    FakeOnDeviceLLM onDevice;
    std::unique_ptr<IntentEngine> engine;
    ScriptedRecognizer *recognizer = nullptr;
    ManualTimerSource *voiceTimers = nullptr;
    std::unique_ptr<VoiceInput> voice;
    RecordingSpeech speaker;
    std::unique_ptr<ConversationController> controller;
    QList<std::pair<MeetingReminder, int>> snoozed;
    int managerOpened = 0;
    QStringList sounds;
};

} // namespace vellora::test
