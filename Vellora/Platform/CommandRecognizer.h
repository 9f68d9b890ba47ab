#pragma once

#include "Platform/SpeechRecognizer.h"

#include <QStringList>

namespace vellora {

// A recogniser served by a local program of the user's choice, named with its
// arguments in VELLORA_ASR_COMMAND. The program reads 16 kHz mono signed
// 16-bit little-endian PCM on its standard input until it is closed, and
// writes one JSON object a line on its standard output:
//   {"text": "…", "final": false}
// A final line or the program's exit ends the session. The command is split
// into an argument list and run directly, never through a shell.
class CommandRecognizer : public SpeechRecognizer {
public:
    // Error codes of a session; none of them means that nothing was heard.
    enum ErrorCode {
        Crashed = 1,          // the program crashed or exited with a non-zero status
        MalformedOutput = 2,  // a line that is not a JSON object with a text
    };

    static constexpr int sampleRate = 16000;

    // The program and its arguments from the environment; empty when unset.
    static QStringList configuredCommand();

    explicit CommandRecognizer(QStringList command = configuredCommand());

    // True when a command is set and its program can be found and run.
    bool isAvailable() const override;
    // The program runs on this machine, so it is as on-device as it is available.
    bool supportsOnDeviceRecognition() const override { return isAvailable(); }
    std::shared_ptr<RecognitionSession> startSession(const Options &options, ResultHandler handler) override;

private:
    QStringList m_command;
};

} // namespace vellora
