#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vellora {

class AppDelegate;
class SingleInstance;

// A developer switch: its exact text, whether it takes an output path (and
// the path used when none follows), and whether the application is prepared
// before its routine runs.
struct DeveloperSwitch {
    QString text;
    std::optional<QString> defaultPath;
    bool prepared = true;
};

// The developer switches with the routines registered for them. Switches
// are tested in one fixed order; one without a routine is not offered.
class SwitchTable {
public:
    // Takes the path argument (empty for switches without one) and returns
    // the exit status.
    using Routine = std::function<int(const QString &path)>;

    struct Choice {
        DeveloperSwitch developerSwitch;
        QString path;
        Routine routine;
    };

    // All switches in the order they are tested.
    static const QList<DeveloperSwitch> &switches();

    // Exit status 0 after the routine.
    static Routine render(std::function<void(const QString &path)> routine);
    static Routine bench(std::function<void()> routine);
    // Exit status 0 when the self-test passed, 1 when it failed.
    static Routine selfTest(std::function<bool()> routine);

    // False for a text that is not one of the switches.
    bool setRoutine(const QString &switchText, Routine routine);

    // The first switch in table order that some argument equals exactly,
    // with the argument right after its first occurrence as its path (the
    // default when it is last). Arguments include the program path.
    std::optional<Choice> select(const QStringList &arguments) const;

private:
    QList<std::pair<QString, Routine>> m_routines;
};

// Adds the routine of every developer mode that exists to the table.
void registerDeveloperRoutines(SwitchTable &table);

namespace ProcessEntry {

// Whether the run must leave the keychain alone: some argument begins with
// "--render", "--selftest" or "--bench", listed or not.
bool disablesKeychain(const QStringList &arguments);

// Runs a chosen switch, preparing the application first when it asks for it.
int runSwitch(const SwitchTable::Choice &choice, const std::function<void()> &prepare);

// Wires the running copy to the delegate: a later start of the program shows
// the assistant, the manager window included.
void answerLaterStarts(SingleInstance &instance, AppDelegate &delegate);

// The process: a developer switch, or the assistant.
int main(int argc, char **argv);

} // namespace ProcessEntry
} // namespace vellora
