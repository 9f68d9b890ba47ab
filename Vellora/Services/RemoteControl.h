#pragma once

#include "Platform/RemoteDevices.h"
#include "Services/VoiceRouter.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUuid>

#include "remote/XiaomiRemote.h"

#include <functional>
#include <memory>
#include <optional>

class QProcess;

namespace vellora {

class SettingsStore;
class TimerSource;

// The Bluetooth remote as an input device of the whole application: it
// follows the remote, decodes its reports into keys and routes them — the
// voice key to the page in front or the ball, the power key to the manager
// window, every other key to the navigator, with repeat while held.
class RemoteControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(bool blocked READ blocked NOTIFY changed)
    Q_PROPERTY(bool openedShared READ openedShared NOTIFY changed)

public:
    using Key = halvero::XiaomiRemote::Key;
    using Access = RemoteAccess;

    static RemoteControl &shared();
    RemoteControl(std::unique_ptr<RemoteDevices> devices, std::unique_ptr<TimerSource> timers,
                  std::function<double()> clock, SettingsStore &settings, QObject *parent = nullptr);
    ~RemoteControl() override;

    bool connected() const { return m_connected; }
    std::optional<QString> deviceName() const { return m_deviceName; }
    Access access() const { return m_access; }
    // The device monitor or a device could not be opened.
    bool blocked() const { return m_blocked; }
    std::optional<Key> lastKey() const { return m_lastKey; }
    std::optional<QDateTime> lastKeyAt() const { return m_lastKeyAt; }
    // A remote could not be held exclusively: its keys also reach the desktop.
    bool openedShared() const { return m_openedShared; }
    // Whether any attached remote is held exclusively.
    bool anySeized() const { return !m_seized.isEmpty(); }
    bool running() const { return m_running; }
    bool resetRunning() const { return m_reset != nullptr; }

    std::optional<VoiceRouter::Target> ballVoice;
    std::function<void()> onPower;
    std::function<void(Key)> onKey;
    std::function<void(Key)> onKeyUp;
    std::function<void(const QString &)> onConnect;
    std::function<bool()> managerIsFront = [] { return false; };

    // What resetAccess() runs: it asks udev to apply the device rules again.
    QStringList resetCommand = {QStringLiteral("pkexec"),
                                QStringLiteral("udevadm"),
                                QStringLiteral("trigger"),
                                QStringLiteral("--action=change"),
                                QStringLiteral("--subsystem-match=hidraw"),
                                QStringLiteral("--subsystem-match=input")};
    int resetTimeoutMs = 60000;

    void start();
    void stop();
    void refreshAccess();
    // Runs in the background; a call while one runs is ignored.
    void resetAccess();
    void relaunchApp();
    void report(quint32 reportID, const QByteArray &bytes);

    RemoteDevices &devices() { return *m_devices; }

signals:
    void changed();

private:
    void matched(const QString &identity, const QString &name);
    void removed(const QString &identity);
    void resetFinished(int status);
    void voicePress();
    void voiceRelease();
    void startRepeat(Key key, double initialDelay, double interval);
    void tick(Key key, double interval);
    void stopRepeat();

    std::unique_ptr<RemoteDevices> m_devices;
    std::unique_ptr<TimerSource> m_timers;
    std::function<double()> m_clock;
    SettingsStore &m_settings;

    bool m_connected = false;
    std::optional<QString> m_deviceName;
    Access m_access = Access::unknown;
    bool m_blocked = false;
    std::optional<Key> m_lastKey;
    std::optional<QDateTime> m_lastKeyAt;
    bool m_openedShared = false;

    bool m_running = false;
    QStringList m_devicesSeen;
    QStringList m_seized;
    halvero::XiaomiRemote::Tracker m_tracker;
    std::optional<VoiceRouter::Target> m_voiceTarget;
    std::optional<QUuid> m_voiceTopID;
    bool m_voiceStarted = false;
    double m_voiceDownAt = 0;
    std::optional<Key> m_repeatKey;
    std::optional<quint64> m_repeatTimer;
    int m_reportsLogged = 0;
    QProcess *m_reset = nullptr;
};

} // namespace vellora
