#pragma once

#include "App/AppMenus.h"

#include <QList>
#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace vellora {

class AppServices;
class AssistantModel;
class BallWindowController;
class BalloonEggController;
class BubbleWindowController;
class CalendarService;
class CalendarStore;
class DuoStore;
class ConversationController;
class IntentEngine;
class ManagerWindowController;
class NoteWindowController;
class NoteStore;
class NetworkMonitor;
class ReminderScheduler;
class SettingsStore;
class Speaker;
class SpeakerOutput;
class VoiceInput;

// Owns every long-lived service, store and window controller of the
// assistant, creates them in a fixed order, hands them to each other and
// wires the callbacks between them. Lives as long as the process.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // Creates and wires everything that needs the event loop running.
    void applicationDidFinishLaunching();
    // Runs as the application quits.
    void applicationWillTerminate();
    // The user started the application again while it runs.
    bool applicationShouldHandleReopen();

    // Menus.
    void installMainMenu();
    void installStatusItem();
    // Rebuilds the status menu as it opens; other menus are left alone.
    void menuNeedsUpdate(QMenu *menu);
    QList<FanItem> fanItems();

    const MenuDestinations &destinations() const { return m_destinations; }
    QSystemTrayIcon *statusItem() const { return m_statusItem.get(); }
    QMenu *statusMenu() const { return m_statusMenu.get(); }
    MainMenu *mainMenu() const { return m_mainMenu.get(); }

    // Forgets the ball's horizontal place and shows the ball again.
    void resetBallPosition();
    // Shows the first-launch greeting once per user, ever.
    void greetIfFirstLaunch();

    AssistantModel &model() const { return *m_model; }
    NoteStore &notes() const { return *m_notes; }
    BallWindowController *ball() const { return m_ball.get(); }
    BubbleWindowController *bubble() const { return m_bubble.get(); }
    // The balloon over the ball; the remote's TV key holds it too.
    BalloonEggController *balloon() const { return m_balloon.get(); }
    AppServices *services() const { return m_services.get(); }
    ManagerWindowController *manager() const { return m_manager.get(); }
    // Where the ball's clicks go: the conversation controller connects its
    // ballClicked() (a listening turn) and ballDoubleClicked() here.
    std::function<void()> onBallClicked;
    std::function<void()> onBallDoubleClicked;

private:
    void applyBallVisible(bool visible);

    SettingsStore &settings;
    NetworkMonitor &network;
    // Created here in this order by the subsystems that bring them:
    // calendar service, voice input, speaker, assistant model, minutes store.
    std::unique_ptr<CalendarStore> calendarStore;
    std::unique_ptr<CalendarService> calendar;
    std::unique_ptr<VoiceInput> voice;
    std::unique_ptr<Speaker> speaker;
    std::unique_ptr<SpeakerOutput> speech; // the speaker as the dialogue's voice
    std::unique_ptr<AssistantModel> m_model;
    std::unique_ptr<NoteStore> m_notes;
    std::unique_ptr<DuoStore> m_duo;

    // Filled during launch in this order: intent engine, conversation
    // controller, reminder scheduler, manager window controller, note window
    // controller, ball window controller, bubble window controller, remote
    // navigator.
    std::unique_ptr<IntentEngine> engine;
    std::unique_ptr<ConversationController> conversation;
    std::unique_ptr<ReminderScheduler> reminders;
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<ManagerWindowController> m_manager;
    std::unique_ptr<NoteWindowController> m_noteWindows;
    std::unique_ptr<BallWindowController> m_ball;
    std::unique_ptr<BubbleWindowController> m_bubble;
    // Reads and writes the ball's panel, so it goes before the ball.
    std::unique_ptr<BalloonEggController> m_balloon;

    MenuDestinations m_destinations;
    std::unique_ptr<MainMenu> m_mainMenu;
    std::unique_ptr<QMenu> m_statusMenu;
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    QList<QMetaObject::Connection> bag;
};

} // namespace vellora
