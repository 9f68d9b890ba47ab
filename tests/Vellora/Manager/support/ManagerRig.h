#pragma once

#include "Manager/AppServices.h"
#include "Notes/NoteStore.h"
#include "Platform/FakeCalendarStore.h"
#include "Platform/FakeOnDeviceLLM.h"
#include "Services/CalendarService.h"
#include "Services/IntentEngine.h"
#include "Services/VoiceInput.h"
#include "Support/NetworkMonitor.h"
#include "Support/SettingsStore.h"
#include "Support/TimerSource.h"

#include <QTemporaryDir>

#include <memory>

namespace vellora::test {

// A services hub over an in-memory calendar, settings in a temporary file,
// a network flag the test sets and no keyring; with a minutes store on a
// temporary folder when asked.
struct ManagerRig {
    explicit ManagerRig(bool withNotes = false);
    ~ManagerRig();

    QTemporaryDir dir;
    FakeCalendarStore store;
    std::unique_ptr<CalendarService> calendar;
    std::unique_ptr<SettingsStore> settings;
    NetworkMonitor network{false};
    FakeOnDeviceLLM onDevice;
    std::unique_ptr<IntentEngine> engine;
    std::unique_ptr<VoiceInput> voice;
    ManualTimerSource noteTimers;
    std::unique_ptr<NoteStore> notes;
    std::unique_ptr<AppServices> services;
};

} // namespace vellora::test
