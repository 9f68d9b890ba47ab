#pragma once

#include "Settings/SettingsCard.h"
#include "Platform/RemoteDevices.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QTimer>

#include "remote/XiaomiRemote.h"

#include <optional>

namespace vellora {

class AppButton;
class KeyChip;
class RemoteControl;
class SettingsStore;
class SmallSwitch;
class StatusPill;

// The remote section of the settings: switch it on, see whether it is
// connected and readable, repair the device permission, watch the keys
// arrive, and what each key does. Keeps no state of its own.
class RemoteCard : public SettingsCard {
    Q_OBJECT

public:
    static const QList<QPair<QString, QString>> &keys();

    RemoteCard(RemoteControl &remote, SettingsStore &settings, QWidget *parent = nullptr);

    static QString statusDetail(bool enabled, bool connected, const std::optional<QString> &name, bool openedShared);
    static QString permissionDetail(RemoteAccess access, bool blocked);
    // The key to show, while it arrived less than 8 s ago.
    static std::optional<halvero::XiaomiRemote::Key> shownKey(const std::optional<halvero::XiaomiRemote::Key> &key,
                                                              const std::optional<QDateTime> &at,
                                                              const QDateTime &now);
    // A copy running off a removable disk goes away when the disk does.
    static bool runsFromRemovable(const QString &executable);
    // The first desktop's Bluetooth settings found, as program and arguments.
    static QStringList bluetoothSettingsCommand();

    // Reads the service again; the clock is for tests.
    void refresh(const QDateTime &now = QDateTime::currentDateTime());

protected:
    void showEvent(QShowEvent *event) override;

private:
    RemoteControl &remote;
    SettingsStore &settings;
    SmallSwitch *m_switch;
    class ThemedLabel *m_status;
    StatusPill *m_connectedPill;
    StatusPill *m_missingPill;
    class ThemedLabel *m_permission;
    AppButton *m_reset;
    AppButton *m_relaunch;
    StatusPill *m_allowedPill;
    KeyChip *m_chip;
    class ThemedLabel *m_waiting;
    QTimer m_tick;
};

} // namespace vellora
