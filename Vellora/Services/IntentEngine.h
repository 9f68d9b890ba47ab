#pragma once

#include "command/CommandIntent.h"
#include "Platform/Outcome.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

namespace vellora {

class NetworkMonitor;
class OnDeviceLLM;
class SettingsStore;

// What decided a parsed command.
struct ParseSource {
    // The chat-completions model, with the model name from the settings.
    struct Cloud {
        QString model;
        bool operator==(const Cloud &) const = default;
    };
    struct OnDevice {
        bool operator==(const OnDevice &) const = default;
    };
    // The rule parser alone.
    struct Local {
        bool operator==(const Local &) const = default;
    };

    std::variant<Local, Cloud, OnDevice> value;

    static ParseSource cloud(QString model) { return {Cloud{std::move(model)}}; }
    static ParseSource onDevice() { return {OnDevice{}}; }
    static ParseSource local() { return {Local{}}; }

    bool operator==(const ParseSource &) const = default;
};

struct ParseOutcome {
    halvero::CommandIntent intent;
    ParseSource source;
    // Why a model's answer was not used; none when no model failed.
    std::optional<QString> note;

    bool operator==(const ParseOutcome &) const = default;
};

QDebug operator<<(QDebug debug, const ParseSource &source);

// Turns a new meeting command into a CommandIntent. The rule parser always
// runs first, so commands work offline; unless the user chose rules only, a
// language model is asked too (the chat-completions endpoint, else the
// on-device model) and its answer merged with the rules' answer under a rule
// that distrusts days and reminders the sentence never spoke of.
class IntentEngine : public QObject {
    Q_OBJECT

public:
    // onDevice defaults to the process's model; clock to the current time.
    IntentEngine(SettingsStore &settings, NetworkMonitor &network, OnDeviceLLM *onDevice = nullptr,
                 std::function<QDateTime()> clock = {}, QObject *parent = nullptr);

    // The on-device model the engine falls back to.
    OnDeviceLLM &onDevice() const { return m_onDevice; }

    // Never fails: every model failure ends in the rules' result. done is
    // called once, later, on the main thread, and not at all once context
    // is gone.
    void parse(const QString &text, const QStringList &calendarNames, QObject *context,
               std::function<void(ParseOutcome)> done);

    // The merge of a model's intent with the rule parser's for the sentence
    // as it was said.
    static halvero::CommandIntent combine(const halvero::CommandIntent &model, const halvero::CommandIntent &local,
                                          const QString &text);
    // A model's change stripped of what the sentence does not support.
    static halvero::MeetingChange guardDays(const halvero::MeetingChange &change, const QString &text,
                                            const std::optional<halvero::MeetingChange> &local);

    static const QString dayWords;
    static const QString createReminderWords;
    static const QString changeReminderWords;

private:
    struct Run;
    void askOnDevice(const std::shared_ptr<Run> &run);

    SettingsStore &m_settings;
    NetworkMonitor &m_network;
    OnDeviceLLM &m_onDevice;
    std::function<QDateTime()> m_clock;
};

} // namespace vellora

Q_DECLARE_METATYPE(vellora::ParseSource)
