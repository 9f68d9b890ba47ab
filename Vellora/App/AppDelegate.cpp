#include "App/AppDelegate.h"

#include "App/RemoteNavigator.h"
#include "Assistant/AssistantModel.h"
#include "Assistant/ConversationController.h"
#include "Assistant/SpeechOutput.h"
#include "Ball/BallHaloWindow.h"
#include "Ball/BalloonEggController.h"
#include "Ball/BallView.h"
#include "Ball/BallWindowController.h"
#include "Ball/EyeTracker.h"
#include "Ball/FanMenuController.h"
#include "Ball/ScreenSpace.h"
#include "Bubble/BubbleWindowController.h"
#include "Duo/DuoStore.h"
#include "Inspirations/InspirationStore.h"
#include "Manager/AppServices.h"
#include "Manager/ManagerPages.h"
#include "Manager/ManagerWindowController.h"
#include "Notes/NoteStore.h"
#include "Notes/NoteWindowController.h"
#include "Platform/FloatingPanel.h"
#include "Platform/IcsCalendarStore.h"
#include "Services/CalendarService.h"
#include "Services/IntentEngine.h"
#include "Services/ReminderScheduler.h"
#include "Services/RemoteControl.h"
#include "Services/Speaker.h"
#include "Services/VoiceInput.h"
#include "Support/AppNotifications.h"
#include "Support/NetworkMonitor.h"
#include "Support/RemoteFocus.h"
#include "Support/SettingsStore.h"
#include "Support/Symbols.h"
#include "Support/Theme.h"
#include "Support/TimerSource.h"
#include "Support/TypingActivity.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;
#include <QTimer>

namespace vellora {

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent), settings(SettingsStore::shared()), network(NetworkMonitor::shared())
{
    // In this order: the calendar service, voice input, the speaker, the
    // assistant model and the minutes store on the stored or default folder.
    calendarStore = std::make_unique<IcsCalendarStore>();
    calendar = std::make_unique<CalendarService>(*calendarStore);
    voice = std::make_unique<VoiceInput>();
    speaker = std::make_unique<Speaker>();
    speech = std::make_unique<SpeakerOutput>(*speaker);
    m_model = std::make_unique<AssistantModel>();
    m_notes = std::make_unique<NoteStore>();
    m_destinations.quit = [] { QCoreApplication::quit(); };
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    // 1. Intent engine (settings, network).
    engine = std::make_unique<IntentEngine>(settings, network);
    // 2. Conversation controller (model, voice, speaker, calendar, settings,
    //    engine, a zh_CN Monday-first date resolver); from then on the menus
    //    offer listening through m_destinations.startListening.
    conversation = std::make_unique<ConversationController>(*m_model, *voice, *speech, *calendar, settings, *engine);
    m_destinations.startListening = [this] { conversation->startListening(); };
    onBallClicked = [this] { conversation->ballClicked(); };
    onBallDoubleClicked = [this] { conversation->ballDoubleClicked(); };
    // 3. Reminder scheduler (calendar, settings), not started yet.
    reminders = std::make_unique<ReminderScheduler>(*calendar, settings);
    // 4. Services hub with calendar, settings, network, engine, voice, the
    //    minutes store and the free-notes store on the configured folder
    //    (welcome note allowed); it builds the AI service and the other
    //    stores and re-roots to-dos and ideas when the minutes folder moves.
    m_duo = std::make_unique<DuoStore>(std::nullopt, true);
    m_services = std::make_unique<AppServices>(*calendar, settings, network, *engine, *voice, m_notes.get(),
                                               m_duo.get());
    // Only the application's own store claims what the recordings folder
    // holds: a store on demonstration data must never take the user's.
    if (InspirationStore *ideas = m_services->inspirations())
        ideas->claimStrandedRecordings();
    // 5. Manager window controller on the hub; from then on the menus open
    //    its pages through m_destinations.showManager.
    m_manager = std::make_unique<ManagerWindowController>(*m_services);
    m_destinations.showManager = [this](ManagerTab tab) { m_manager->show(tab); };
    // 6. Note window controller on the minutes store, with the minutes page
    //    the manager window shows.
    m_noteWindows = std::make_unique<NoteWindowController>(
        m_services->notes(), [services = m_services.get()](const QString &id, QWidget *parent) {
            return ManagerPages::notePage(*services, id, {}, true, false, parent);
        });
    // 7. The hub's note-window opener.
    m_services->navigation.openNoteWindow = [this](const QString &id) { m_noteWindows->open(id); };
    // 8. Ball window controller (model, voice, conversation, fanItems() as
    //    the item provider) with its hover-open rule.
    m_ball = std::make_unique<BallWindowController>(*m_model, settings, [this] { return fanItems(); });
    m_ball->ballClicked = [this] {
        if (onBallClicked)
            onBallClicked();
    };
    m_ball->ballDoubleClicked = [this] {
        if (onBallDoubleClicked)
            onBallDoubleClicked();
    };
    // Hovering opens the fan only while nothing else goes on: no bubble, a
    // calm mood, not listening.
    m_ball->canHoverOpen = [this] {
        const BallMood mood = m_model->mood();
        return !m_model->bubble() && !voice->isListening()
            && (mood == BallMood::idle || mood == BallMood::sleeping || mood == BallMood::happy);
    };
    connect(voice.get(), &VoiceInput::levelChanged, &m_ball->view(),
            [this] { m_ball->view().setVoiceLevel(voice->level()); });
    // 9. Bubble window controller (model, voice, the ball's panel).
    m_bubble = std::make_unique<BubbleWindowController>(m_model.get(), voice.get(), &m_ball->panel());
    // 10. Conversation callbacks: open the manager on meetings; snooze into
    //     the scheduler and check at once.
    conversation->onOpenManager = [this] {
        if (m_destinations.showManager)
            m_destinations.showManager(ManagerTab::meetings);
    };
    conversation->reminderSnoozeHandler = [this](const MeetingReminder &reminder, int minutes) {
        reminders->snooze(reminder, minutes);
        reminders->check();
    };
    // 11. Scheduler's due reminders to the conversation.
    reminders->onFire = [this](const MeetingReminder &reminder) { conversation->presentReminder(reminder); };
    // 12. Bubble buttons on the model.
    m_model->onDismissReminder = [this](const MeetingReminder &reminder) { conversation->dismissReminder(reminder); };
    m_model->onSnoozeReminder = [this](const MeetingReminder &reminder, int minutes) {
        conversation->snoozeReminder(reminder, minutes);
    };
    m_model->onJoinReminder = [this](const MeetingReminder &reminder) {
        // Only web links leave the application; anything else in an event's
        // text is not opened.
        if (reminder.meetingURL) {
            const QString scheme = reminder.meetingURL->scheme().toLower();
            if (scheme == u"http" || scheme == u"https")
                QDesktopServices::openUrl(*reminder.meetingURL);
        }
        conversation->dismissReminder(reminder);
    };
    m_model->onStopListening = [this] { voice->stop(); };
    m_model->onStartTyping = [this] {
        if (voice->isListening())
            voice->cancel();
        m_model->setMood(BallMood::idle);
    };
    // 13. Typing monitor.
    TypingActivity::shared().install();
    // 14. Remote control and its navigator; the ball's long press and the
    //     remote's TV key both blow the balloon.
    if (m_ball) {
        m_balloon = std::make_unique<BalloonEggController>(*m_ball);
        m_ball->onLongPress = [this](bool began) {
            if (began) {
                if (m_balloon->model().phase() == BalloonEggModel::Phase::idle)
                    m_model->hideBubble();
                m_balloon->beginHold();
            } else {
                m_balloon->endHold();
            }
        };
    }
    installRemote();

    // 15. Main menu, then the status item.
    installMainMenu();
    installStatusItem();

    // 16. Ball visibility follows the setting; the current value arrives on
    // the next turn of the loop like every later one.
    bag.append(connect(
        &settings, &SettingsStore::ballVisibleChanged, this, [this] { applyBallVisible(settings.ballVisible()); },
        Qt::QueuedConnection));
    QTimer::singleShot(0, this, [this] { applyBallVisible(settings.ballVisible()); });

    // 17. The settings page's ball-position reset.
    connect(&AppNotifications::shared(), &AppNotifications::resetBallPosition, this, &AppDelegate::resetBallPosition);

    // 18. After launching has returned: ask for calendar access when it was
    // never answered, then start the reminder scheduler and greet a first
    // launch.
    QTimer::singleShot(0, this, [this] {
        QPointer<AppDelegate> self(this);
        const auto startReminders = [self] {
            if (!self)
                return;
            if (self->reminders)
                self->reminders->start();
            self->greetIfFirstLaunch();
        };
        if (!calendar->authorized() && !calendar->denied())
            calendar->requestAccess([startReminders](bool) { startReminders(); });
        else
            startReminders();
    });
}

void AppDelegate::greetIfFirstLaunch()
{
    QSettings &preferences = settings.preferences();
    if (preferences.value(u"greeted"_s).toBool())
        return;
    // Marked before it is seen, so a quick quit never brings it back.
    preferences.setValue(u"greeted"_s, true);
    preferences.sync();

    m_model->setMood(BallMood::happy, 3);
    QList<BubbleAction> actions{
        BubbleAction::make(u"开始说话"_s, BubbleAction::Style::primary,
                           [this] {
                               if (conversation)
                                   conversation->startListening();
                           }),
        BubbleAction::make(u"设置大模型"_s, BubbleAction::Style::subtle,
                           [this] {
                               if (m_destinations.showManager)
                                   m_destinations.showManager(ManagerTab::settings);
                           }),
    };
    m_model->show(
        {MessageBubble{u"mic"_s, Theme::text2().color(), u"单击小球，说出会议安排"_s,
                       u"例如：下周五下午两点开会，半小时。双击打开会议管理，右键查看更多。"_s, actions, false}},
        15);
}

void AppDelegate::installRemote()
{
    RemoteControl &remote = RemoteControl::shared();
    remoteTimers = std::make_unique<QtTimerSource>();
    m_remoteNavigator = std::make_unique<RemoteNavigator>(*m_services, *m_manager, *m_model, conversation.get(), remote,
                                                          RemoteFocus::shared(), *remoteTimers);
    if (m_balloon) {
        BalloonEggController *balloon = m_balloon.get();
        m_remoteNavigator->balloon = RemoteNavigator::Balloon{
            [balloon] { return balloon->model().phase() == BalloonEggModel::Phase::idle; },
            [balloon] { return balloon->model().phase() == BalloonEggModel::Phase::burst; },
            [balloon] { balloon->beginHold(); }, [balloon] { balloon->endHold(); }};
    }
    remote.onKey = [this](RemoteControl::Key key) { m_remoteNavigator->handle(key); };
    remote.onKeyUp = [this](RemoteControl::Key key) {
        if (key == RemoteControl::Key::tv)
            m_remoteNavigator->tvReleased();
    };
    remote.managerIsFront = [this] { return m_manager->isFront(); };
    remote.ballVoice = VoiceRouter::Target{[this] {
                                               if (!settings.ballVisible())
                                                   settings.setBallVisible(true);
                                               if (!voice->isListening())
                                                   conversation->startListening();
                                           },
                                           [this] {
                                               if (voice->isListening())
                                                   voice->stop();
                                           },
                                           [this] { return voice->isListening(); }};
    remote.onPower = [this] {
        if (m_manager->isFront() && m_manager->window())
            m_manager->window()->close();
        else
            m_manager->show(std::nullopt);
    };
    remote.onConnect = [this](const QString &name) { greetRemote(name); };
    remote.start();

    // Permissions may have changed while the application was in the
    // background: a newly working permission restarts the remote.
    bag.append(connect(qApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            return;
        RemoteControl &remote = RemoteControl::shared();
        const RemoteAccess before = remote.access();
        remote.refreshAccess();
        if (remote.access() == RemoteAccess::granted && (before != RemoteAccess::granted || remote.blocked())) {
            remote.stop();
            remote.start();
        }
    }));
}

void AppDelegate::greetRemote(const QString &name)
{
    if (conversation->activeReminder() || voice->isListening())
        return;
    RemoteControl &remote = RemoteControl::shared();
    const QString icon = u"appletvremote.gen4.fill"_s;
    if (remote.access() != RemoteAccess::granted || remote.blocked()) {
        QList<BubbleAction> actions{
            BubbleAction::make(u"重新授权"_s, BubbleAction::Style::primary,
                               [] { RemoteControl::shared().resetAccess(); }),
            BubbleAction::make(u"打开设置"_s, BubbleAction::Style::subtle,
                               [this] { m_manager->show(ManagerTab::settings); }),
        };
        m_model->show(
            {MessageBubble{icon, Theme::text2().color(), u"检测到"_s + name,
                           u"需要遥控器设备权限才能读取遥控器的按键。如果已经装好了澜序的设备规则，点“重新授权”"_s,
                           actions, false}},
            20);
        return;
    }
    m_model->setMood(BallMood::happy, 3);
    m_model->show({MessageBubble{icon,
                                 Theme::text2().color(),
                                 name + u"已连接"_s,
                                 u"按语音键说话（在哪个界面就给哪个界面输入），按开关键打开或关闭澜序"_s,
                                 {},
                                 false}},
                  6);
}

void AppDelegate::applicationWillTerminate()
{
    // Stop the remote control, then write every pending minutes save.
    RemoteControl::shared().stop();
    m_notes->flush();
    if (m_manager)
        m_manager->saveFrame();
}

bool AppDelegate::applicationShouldHandleReopen()
{
    // Starting the application again always shows something: a hidden ball
    // comes back and is raised, and the manager window on whatever page it
    // was.
    settings.setBallVisible(true);
    if (m_ball && m_ball->panel().isVisible())
        m_ball->panel().orderFront();
    if (m_manager)
        m_manager->show(std::nullopt);
    return true;
}

void AppDelegate::installMainMenu()
{
    m_mainMenu = std::make_unique<MainMenu>([this] { m_destinations.quit(); });
}

void AppDelegate::installStatusItem()
{
    m_statusMenu = std::make_unique<QMenu>();
    connect(m_statusMenu.get(), &QMenu::aboutToShow, this, [this] { menuNeedsUpdate(m_statusMenu.get()); });

    m_statusItem = std::make_unique<QSystemTrayIcon>();
    // Drawn in the text colour of the current look, as a template image is,
    // with a rim of the other tone: the panel it sits on is the desktop's,
    // and a light symbol on a light panel, or a dark one on a dark panel,
    // would all but vanish.
    const QColor ink = Theme::text().color();
    const QColor rim = ink.lightnessF() > 0.5 ? QColor::fromRgbF(0, 0, 0, 0.7f) : QColor::fromRgbF(1, 1, 1, 0.85f);
    m_statusItem->setIcon(Symbols::icon(QStringLiteral("face.smiling"), ink, rim));
    m_statusItem->setToolTip(QStringLiteral("澜序"));
    m_statusItem->setContextMenu(m_statusMenu.get());
    // A click opens the menu too, as the status item does on a menu bar.
    connect(m_statusItem.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_statusMenu->popup(QCursor::pos());
    });
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        qWarning("澜序: no system tray is available yet; the status icon appears once one starts");
    m_statusItem->show();
}

void AppDelegate::menuNeedsUpdate(QMenu *menu)
{
    if (!menu || menu != m_statusMenu.get())
        return;
    menu->clear();
    AppMenus::fillStatusMenu(*menu, settings, m_destinations);
}

QList<FanItem> AppDelegate::fanItems()
{
    return AppMenus::fanItems(settings, m_destinations);
}

void AppDelegate::resetBallPosition()
{
    settings.preferences().remove(QStringLiteral("ballX"));
    // With a screen, the ball panel moves to 16 px left of the right edge of
    // the available area (its 104 px width included), 120 px above its
    // bottom.
    if (m_ball)
        m_ball->restorePosition();
    settings.setBallVisible(true);
}

void AppDelegate::applyBallVisible(bool visible)
{
    // Shown: the ball panel to the front, the halo attached, the eye tracker
    // running. Hidden: the fan closed without animation, halo and ball
    // ordered out, the bubble hidden.
    if (!m_ball)
        return;
    if (visible) {
        m_ball->panel().orderFront();
        m_ball->halo().attach(m_ball->panel());
        m_ball->tracker().start();
    } else {
        m_ball->fan().close(false);
        // A hidden ball costs nothing: its face stops ticking too.
        m_ball->tracker().stop();
        m_ball->halo().detach();
        m_ball->panel().orderOut();
        m_model->hideBubble();
    }
}

} // namespace vellora
