#pragma once

#include <QString>

namespace vellora {

// Links into the system's settings where the user grants a permission or
// turns dictation on. Linux desktops have no such panes to open (permissions
// here are device-node rights and a configured recogniser), so each call
// answers false and the page tells the user what to do instead.
namespace SystemSettings {

// A privacy pane by its anchor ("Privacy_Calendars", "Privacy_Microphone",
// "Privacy_SpeechRecognition", "Privacy_ListenEvent").
bool open(const QString &anchor);
bool dictation();

} // namespace SystemSettings
} // namespace vellora
