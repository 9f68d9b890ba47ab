/*
 * Drives RemoteNavigator with remote-control keys and checks the effect on navigation state,
 * focus, window state, bubbles and the balloon hooks. NavRig joins the navigator to a manager
 * window, the services of ManagerRig, a fake device list and timers moved by hand. Keys go in
 * through handle, with tvReleased as the second half of the tv key; results are read back from
 * services.navigation, focus, manager and model. Unless told otherwise the rig shows the window,
 * because a key means something else when the window is hidden or behind.
 */
#include "ManagerRig.h"

#include "App/RemoteNavigator.h"
#include "Assistant/AssistantModel.h"
#include "Ball/DockIconAnimator.h"
#include "Manager/AppServices.h"
#include "Manager/ManagerWindowController.h"
#include "Platform/FakeRemoteDevices.h"
#include "Services/RemoteControl.h"
#include "Support/Appearance.h"
#include "Support/AppNotifications.h"
#include "Support/RemoteFocus.h"
#include "Support/SettingsStore.h"
#include "Support/TimerSource.h"

#include <QDialog>
#include <QPushButton>
#include <QtTest>

using namespace vellora;
using namespace Qt::StringLiterals;
using Key = RemoteNavigator::Key;

namespace {

// The navigator over a real hub and manager window, counted as in front.
struct NavRig {
    // Later members are built from earlier ones, so the declaration order matters. Destruction
    // runs in reverse and takes the navigator down before the manager, model and focus it was
    // given.
    test::ManagerRig rig;
    ManagerWindowController manager{*rig.services};
    AssistantModel model;
    // Owned by remote through the unique_ptr made below; the raw pointer stays so that a test can
    // attach a device. It must be declared before remote, which reads it while being built.
    FakeRemoteDevices *devices = new FakeRemoteDevices;
    ManualTimerSource *remoteTimers = new ManualTimerSource;
    RemoteControl remote{std::unique_ptr<RemoteDevices>(devices), std::unique_ptr<TimerSource>(remoteTimers),
                         [this] { return remoteTimers->now(); }, *rig.settings};
    RemoteFocus focus;
    // The navigator's own timers, separate from remoteTimers. Tests advance them to decide how
    // long the tv key counts as held.
    ManualTimerSource timers;
    RemoteNavigator navigator{*rig.services, manager, model, nullptr, remote, focus, timers};
    AppServices &services = *rig.services;

    explicit NavRig(bool shown = true)
    {
        // Set before the window is first shown, so that state kept under this directory stays
        // inside the rig's folder.
        qputenv("XDG_STATE_HOME", rig.dir.filePath(u"state"_s).toUtf8());
        // Real activation depends on the desktop, so being in front is set by hand. A minimised
        // window still counts as behind, which tvKey relies on.
        manager.assumeFront = true;
        if (shown)
            manager.show(ManagerTab::meetings);
    }
    // Two controls in one row of the page.
    QList<QPushButton *> addControls(QStringList *activated)
    {
        QList<QPushButton *> buttons;
        for (const QString &id : {u"a"_s, u"b"_s}) {
            auto *button = new QPushButton(id, manager.window());
            // Both share the same top and height. The first spans x 10 to 70 and the second starts
            // at 100, so Right leads from a to b and Left back again.
            button->setGeometry(id == u"a" ? 10 : 100, 10, 60, 30);
            button->show();
            // The callback keeps the caller's list by pointer, so the list has to live for as long
            // as the test sends keys.
            focus.registerControl(id, button, RemoteFocus::defaultGroup, [activated, id] { *activated << id; });
            buttons << button;
        }
        return buttons;
    }
};

} // namespace

class RemoteNavigatorTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Both settings are shared by the whole process, so making them once covers each test
        // below. The empty callback swallows the icons the animator would present.
        Motion::setReduced(true);
        DockIconAnimator::shared().present = [](const QIcon &) {};
    }
    void sidebar_data();
    void sidebar();
    void settingsStepsSections();
    void okFocusesThenActivates();
    void backChain();
    void sheet();
    void home();
    void hiddenWindow();
    void volume();
    void tvKey();
};

void RemoteNavigatorTest::sidebar_data()
{
    QTest::addColumn<ManagerTab>("from");
    QTest::addColumn<int>("key"); // 0 up, 1 down
    QTest::addColumn<ManagerTab>("to");
    QTest::newRow("down from meetings") << ManagerTab::meetings << 1 << ManagerTab::notes;
    QTest::newRow("up from todos") << ManagerTab::todos << 0 << ManagerTab::notes;
    // The sidebar does not wrap at its ends. When the tab stays the same, sidebar() also expects
    // history and focus to be untouched.
    QTest::newRow("up stops at meetings") << ManagerTab::meetings << 0 << ManagerTab::meetings;
    QTest::newRow("down stops at help") << ManagerTab::help << 1 << ManagerTab::help;
    QTest::newRow("universe to help") << ManagerTab::universe << 1 << ManagerTab::help;
}

void RemoteNavigatorTest::sidebar()
{
    QFETCH(ManagerTab, from);
    QFETCH(int, key);
    QFETCH(ManagerTab, to);
    NavRig nav;
    nav.services.navigation.setTab(from);
    // Setting the start tab may itself add to the history, so it is emptied to let the count below
    // measure the key alone.
    nav.services.navigation.clearHistory();
    // No control was registered under this ID. Whether it survives tells if the key changed the
    // tab.
    nav.focus.setFocusedID(u"elsewhere"_s);
    nav.navigator.handle(key ? Key::down : Key::up);
    QCOMPARE(nav.services.navigation.tab(), to);
    QCOMPARE(nav.services.navigation.history().size(), from == to ? 0 : 1);
    QCOMPARE(nav.focus.focusedID().has_value(), from == to);
}

void RemoteNavigatorTest::settingsStepsSections()
{
    NavRig nav;
    nav.services.navigation.setTab(ManagerTab::todos);
    nav.manager.show(ManagerTab::settings);
    QVERIFY(nav.services.navigation.showSettings());
    QList<int> steps;
    // While settings are open, Down and Up become steps of 1 and -1 sent as a signal, not sidebar
    // moves.
    auto connection = connect(&AppNotifications::shared(), &AppNotifications::remoteSettingsStep, this,
                              [&](int step) { steps << step; });
    nav.navigator.handle(Key::down);
    nav.navigator.handle(Key::up);
    // The lambda refers to the local steps, and the sender outlives this function, so the
    // connection has to go before the list does.
    disconnect(connection);
    QCOMPARE(steps, (QList<int>{1, -1}));
    QCOMPARE(nav.services.navigation.tab(), ManagerTab::todos);
}

void RemoteNavigatorTest::okFocusesThenActivates()
{
    NavRig nav;
    QStringList activated;
    nav.addControls(&activated);
    // With nothing focused, OK only places the focus on a. It takes an OK on a focused control to
    // run the callback.
    nav.navigator.handle(Key::ok);
    QCOMPARE(nav.focus.focusedID(), u"a"_s);
    QVERIFY(activated.isEmpty());
    nav.navigator.handle(Key::right);
    QCOMPARE(nav.focus.focusedID(), u"b"_s);
    nav.navigator.handle(Key::ok);
    QCOMPARE(activated, QStringList{u"b"_s});
    // From b the first Left reaches a; the second finds nothing further left and leaves the focus
    // there.
    nav.navigator.handle(Key::left);
    nav.navigator.handle(Key::left);
    QCOMPARE(nav.focus.focusedID(), u"a"_s);
}

// Back undoes one layer per press: the settings overlay, the open record, the control focus, a
// step of history, full screen, and last it minimises the window. The test stacks these layers and
// checks that a press does not reach past its own.
void RemoteNavigatorTest::backChain()
{
    NavRig nav;
    QStringList activated;
    nav.addControls(&activated);
    nav.services.navigation.setTab(ManagerTab::todos);
    nav.services.navigation.setTab(ManagerTab::notes);
    nav.services.navigation.setOpenNoteID(u"n1"_s);
    nav.manager.show(ManagerTab::settings);
    nav.services.navigation.setTab(ManagerTab::notes); // the overlay over the open record
    // Set after the tab change, so the overlay is open whatever setTab did to the flag.
    nav.services.navigation.setShowSettings(true);

    nav.navigator.handle(Key::back);
    QVERIFY(!nav.services.navigation.showSettings());
    QCOMPARE(nav.services.navigation.openNoteID(), u"n1"_s);
    nav.navigator.handle(Key::back);
    QCOMPARE(nav.services.navigation.openNoteID(), std::nullopt);
    QCOMPARE(nav.services.navigation.tab(), ManagerTab::notes);

    nav.services.navigation.setTab(ManagerTab::meetings);
    nav.focus.setFocusedID(u"a"_s);
    // The next two presses together remove one entry: the first only drops the focus, the second
    // goes from meetings back to notes.
    const int history = nav.services.navigation.history().size();
    nav.navigator.handle(Key::back);
    QCOMPARE(nav.focus.focusedID(), std::nullopt);
    QCOMPARE(nav.services.navigation.tab(), ManagerTab::meetings);
    nav.navigator.handle(Key::back);
    QCOMPARE(nav.services.navigation.tab(), ManagerTab::notes);
    QCOMPARE(nav.services.navigation.history().size(), history - 1);

    // With no history left, Back falls through to the window itself.
    nav.services.navigation.clearHistory();
    nav.manager.window()->showFullScreen();
    nav.navigator.handle(Key::back);
    QVERIFY(!nav.manager.window()->isFullScreen());
    nav.navigator.handle(Key::back);
    QVERIFY(nav.manager.window()->isMinimized());
}

void RemoteNavigatorTest::sheet()
{
    NavRig nav;
    auto *sheet = new QDialog(nav.manager.window());
    // A window-modal dialog over the manager window is what manager.modal() reports, and the keys
    // then act on the sheet in place of the page behind it.
    sheet->setWindowModality(Qt::WindowModal);
    auto *button = new QPushButton(u"ok"_s, sheet);
    button->setDefault(true);
    button->setGeometry(10, 10, 60, 30);
    sheet->show();
    QCOMPARE(nav.manager.modal(), sheet);

    // OK with nothing focused presses the sheet's default button.
    bool accepted = false;
    connect(button, &QPushButton::clicked, sheet, [&] { accepted = true; });
    nav.navigator.handle(Key::ok);
    QVERIFY(accepted);

    // Up and down stay inside the sheet.
    QStringList activated;
    // The sheet had no registered control until now. Down picks this one and leaves the tab on
    // meetings, whereas without a sheet the same key would move to notes.
    nav.focus.registerControl(u"sheet.x"_s, button, RemoteFocus::defaultGroup, [&] { activated << u"x"_s; });
    nav.navigator.handle(Key::down);
    QCOMPARE(nav.focus.focusedID(), u"sheet.x"_s);
    QCOMPARE(nav.services.navigation.tab(), ManagerTab::meetings);

    // One press both closes the sheet and drops the focus that lay inside it.
    nav.navigator.handle(Key::back);
    QVERIFY(!sheet->isVisible());
    QCOMPARE(nav.focus.focusedID(), std::nullopt);
}

void RemoteNavigatorTest::home()
{
    // Sets up at once the layers that Back would remove one by one, and minimises the window; a
    // single Home has to clear them all.
    NavRig nav;
    nav.services.navigation.setTab(ManagerTab::notes);
    nav.services.navigation.setOpenNoteID(u"n1"_s);
    nav.services.navigation.setShowSettings(true);
    nav.focus.setFocusedID(u"a"_s);
    nav.manager.window()->showMinimized();
    nav.navigator.handle(Key::home);
    QCOMPARE(nav.services.navigation.tab(), ManagerTab::meetings);
    QVERIFY(!nav.services.navigation.showSettings());
    QCOMPARE(nav.services.navigation.openNoteID(), std::nullopt);
    QCOMPARE(nav.focus.focusedID(), std::nullopt);
    // Home empties the history and does not record its own jump, so Back cannot return to the old
    // notes page.
    QVERIFY(nav.services.navigation.history().isEmpty());
    QVERIFY(!nav.manager.window()->isMinimized());
}

void RemoteNavigatorTest::hiddenWindow()
{
    // The rig never calls show here, so the first key has to bring the window up. That is all it
    // does: neither the tab nor the focus moves.
    NavRig nav(false);
    nav.services.navigation.setTab(ManagerTab::todos);
    nav.navigator.handle(Key::right);
    // The window may not exist before the first show, so the pointer is tested before it is used.
    QVERIFY(nav.manager.window() && nav.manager.window()->isVisible());
    QCOMPARE(nav.services.navigation.tab(), ManagerTab::todos);
    QCOMPARE(nav.focus.focusedID(), std::nullopt);

    // Behind other windows, back only hides a plain bubble.
    nav.manager.window()->showMinimized();
    // No title and no actions make this a plain bubble.
    nav.model.show({MessageBubble{u"mic"_s, Qt::black, std::nullopt, u"hi"_s, {}, false}});
    nav.navigator.handle(Key::back);
    QVERIFY(!nav.model.bubble());
    QVERIFY(nav.manager.window()->isMinimized());
}

void RemoteNavigatorTest::volume()
{
    NavRig nav;
    float level = 0.5f;
    int calls = 0;
    // The hook takes a signed change and returns the new level. This one keeps the level between 0
    // and 1.
    nav.navigator.adjustVolume = [&](float change) -> std::optional<float> {
        ++calls;
        level = std::clamp(level + change, 0.0f, 1.0f);
        return level;
    };
    // Without a held remote the desktop already took the key.
    nav.navigator.handle(Key::volumeUp);
    QCOMPARE(calls, 0);

    // Once a device is attached the remote counts as held, and the volume keys reach the hook.
    nav.devices->attach(u"/sys/r"_s, u"R"_s);
    nav.navigator.handle(Key::volumeUp);
    QVERIFY(nav.model.bubble());
    auto *message = std::get_if<MessageBubble>(&nav.model.bubble()->value);
    QVERIFY(message);
    // The text fits a step of one sixteenth: 0.5 + 0.0625 = 0.5625, shown as 56%.
    QCOMPARE(message->text, u"音量 56%"_s);
    QCOMPARE(message->icon, u"speaker.wave.2.fill"_s);
    QVERIFY(!message->title);
    QVERIFY(message->actions.isEmpty());

    // One step down from here lands on zero, where the icon changes to the struck-out speaker.
    level = 0.0625f;
    nav.navigator.handle(Key::volumeDown);
    // Showing a new message replaces the bubble, so the pointer has to be fetched again.
    message = std::get_if<MessageBubble>(&nav.model.bubble()->value);
    QCOMPARE(message->text, u"音量 0%"_s);
    QCOMPARE(message->icon, u"speaker.slash.fill"_s);

    // An empty result means the volume could not be changed, and then no bubble may appear. The
    // old one is hidden first so that it cannot be mistaken for a new one.
    nav.navigator.adjustVolume = [](float) { return std::optional<float>(); };
    nav.model.hideBubble();
    nav.navigator.handle(Key::volumeUp);
    QVERIFY(!nav.model.bubble());
}

void RemoteNavigatorTest::tvKey()
{
    NavRig nav;
    QStringList balloon;
    bool idle = true;
    bool bursting = false;
    // The hooks are, in order: is it idle, is it bursting, begin, end. The flags are captured by
    // reference, so the test can change them between presses.
    nav.navigator.balloon = RemoteNavigator::Balloon{[&] { return idle; }, [&] { return bursting; },
                                                     [&] { balloon << u"begin"_s; }, [&] { balloon << u"end"_s; }};
    // A short press toggles full screen at once when the window is in front.
    nav.navigator.handle(Key::tv);
    // A release after 0.3 s is still a short press, while 0.6 s further down is a hold, so the
    // limit lies between the two.
    nav.timers.advance(0.3);
    nav.navigator.tvReleased();
    QVERIFY(nav.manager.window()->isFullScreen());
    QVERIFY(balloon.isEmpty());
    nav.navigator.handle(Key::tv);
    nav.navigator.tvReleased();
    QVERIFY(!nav.manager.window()->isFullScreen());

    // Held, it blows the balloon up; letting go ends the hold.
    nav.navigator.handle(Key::tv);
    nav.timers.advance(0.6);
    // By now begin has been called with the key still down. A balloon in play is no longer idle,
    // and the release must send end and leave full screen alone.
    idle = false;
    nav.navigator.tvReleased();
    QCOMPARE(balloon, (QStringList{u"begin"_s, u"end"_s}));
    QVERIFY(!nav.manager.window()->isFullScreen());

    // While the balloon plays a short press does nothing; while it bursts a
    // hold does nothing.
    nav.navigator.handle(Key::tv);
    nav.navigator.tvReleased();
    QVERIFY(!nav.manager.window()->isFullScreen());
    bursting = true;
    nav.navigator.handle(Key::tv);
    // Well past the hold limit, yet the list keeps only the begin and end of the earlier hold.
    nav.timers.advance(1);
    nav.navigator.tvReleased();
    QCOMPARE(balloon.size(), 2);

    // From behind other windows, full screen waits for the window to come up.
    idle = true;
    bursting = false;
    nav.manager.window()->showMinimized();
    nav.navigator.handle(Key::tv);
    nav.navigator.tvReleased();
    QVERIFY(!nav.manager.window()->isFullScreen());
    // The release above brings the window up, but full screen follows from a timer that has fired
    // once 0.35 s have passed.
    nav.timers.advance(0.35);
    QVERIFY(nav.manager.window()->isFullScreen());
}

QTEST_MAIN(RemoteNavigatorTest)
#include "RemoteNavigatorTest.moc"
