#pragma once

#include "Navigation/ManagerTab.h"

#include <QObject>
#include <QPointer>

#include "remote/XiaomiRemote.h"

#include <functional>
#include <optional>

class QWidget;

namespace vellora {

class AppServices;
class AssistantModel;
class ConversationController;
class ManagerWindowController;
class RemoteControl;
class RemoteFocus;
class TimerSource;

// Gives the remote's keys their meaning: pages, controls, the back chain,
// home, settings, volume, full screen and, with the TV key held, the
// balloon. Navigation state lives in the services hub and the focus
// registry, so mouse, keyboard and remote share it.
class RemoteNavigator : public QObject {
    Q_OBJECT

public:
    using Key = halvero::XiaomiRemote::Key;

    // The balloon the TV-key hold blows up.
    struct Balloon {
        std::function<bool()> idle;
        std::function<bool()> bursting;
        std::function<void()> beginHold;
        std::function<void()> endHold;
    };

    static inline const QString pageGroup = QStringLiteral("page");
    static inline const QString settingsGroup = QStringLiteral("settings");
    static constexpr double tvHoldDelay = 0.6;
    static constexpr double fullScreenDelay = 0.35;

    // conversation may be null (no reminders then).
    RemoteNavigator(AppServices &services, ManagerWindowController &manager, AssistantModel &model,
                    ConversationController *conversation, RemoteControl &remote, RemoteFocus &focus,
                    TimerSource &timers, QObject *parent = nullptr);
    ~RemoteNavigator() override;

    std::optional<Balloon> balloon;
    // The output volume moved by the given change; none when it cannot be.
    std::function<std::optional<float>(float)> adjustVolume;

    void handle(Key key);
    void tvReleased();

    static const QList<ManagerTab> &sidebarOrder();

private:
    struct Layer {
        QWidget *window = nullptr;
        std::optional<QString> group;
        bool modal = false;
    };

    void home();
    void back();
    void volume(bool up);
    void navigate(Key key, QWidget *window);
    Layer layer(QWidget *window) const;
    void stepSidebar(int step);
    void tvPressed();
    void fullScreen();
    void clearFocus();
    bool hasReminder() const;

    AppServices &services;
    ManagerWindowController &manager;
    AssistantModel &model;
    QPointer<ConversationController> conversation;
    RemoteControl &remote;
    RemoteFocus &focus;
    TimerSource &timers;

    std::optional<quint64> tvHold;
    bool tvDown = false;
    bool tvHolding = false;
};

// Synthetic Escape or Return to a window, for sheets that close on them.
void sendKey(QWidget *window, int key);

} // namespace vellora
