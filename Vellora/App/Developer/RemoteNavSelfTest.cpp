/*
 * Plays a fixed script of remote keys against a manager window built on demo notes and a fake
 * calendar, and compares the tab, the selected element, the open note and the sheet with what the
 * keys should lead to. The script is one chain: a step starts from the state the step before left,
 * so moving or dropping a key changes what later checks expect. A failed check is noted and the
 * script goes on, so one run can show several mismatches. The settings, network monitor, remote
 * control and focus are shared instances, not made for this run.
 */
#include "App/Developer/RemoteNavSelfTest.h"

#include "App/Developer/DemoNotes.h"
#include "App/Developer/SelfTestRun.h"
#include "App/RemoteNavigator.h"
#include "Assistant/AssistantModel.h"
#include "Assistant/ConversationController.h"
#include "Assistant/SpeechOutput.h"
#include "Duo/DuoStore.h"
#include "Manager/AppServices.h"
#include "Manager/ManagerWindowController.h"
#include "Notes/NoteStore.h"
#include "Platform/FakeCalendarStore.h"
#include "Services/CalendarService.h"
#include "Services/IntentEngine.h"
#include "Services/RemoteControl.h"
#include "Services/Speaker.h"
#include "Services/VoiceInput.h"
#include "Support/NetworkMonitor.h"
#include "Support/RemoteFocus.h"
#include "Support/SettingsStore.h"
#include "Support/TimerSource.h"

#include <QDir>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace vellora::RemoteNavSelfTest {

namespace {

// The Duo page's writer button opens the article writer's sheet.
constexpr bool writerSheet = true;

using SelfTestRun::print;
using SelfTestRun::wait;

QString tabName(ManagerTab tab)
{
    // Indexed by the tab's numeric value, so the order has to match ManagerTab and a new tab needs
    // its name here as well.
    static const char16_t *names[] = {u"meetings", u"notes",    u"todos",    u"inspirations",
                                      u"duo",      u"universe", u"settings", u"help"};
    return QString::fromUtf16(names[int(tab)]);
}

} // namespace

bool run()
{
    // A private folder, removed on every way out; the run means nothing
    // without its demo library.
    QTemporaryDir scratch;
    std::unique_ptr<NoteStore> notes = scratch.isValid() ? DemoNotes::seed(scratch.path()) : nullptr;
    if (!notes) {
        print(u"✘ 演示资料：无法创建临时文件夹"_s);
        return false;
    }
    bool passed = true;

    SettingsStore &settings = SettingsStore::shared();
    NetworkMonitor &network = NetworkMonitor::shared();
    IntentEngine engine(settings, network);
    // Demo data only: the user's own calendar stays out of the run.
    FakeCalendarStore calendarStore;
    CalendarService calendar(calendarStore);
    VoiceInput voice;
    // Everything from here on is built from objects declared above it. Locals go in reverse order,
    // so the navigator and window controller are destroyed before the stores, and the folder is
    // removed last.
    DuoStore duo(scratch.filePath(u"duo"_s), true);
    AppServices services(calendar, settings, network, engine, voice, notes.get(), &duo);
    ManagerWindowController manager(services);
    manager.assumeFront = true;
    AssistantModel model;
    Speaker speaker;
    SpeakerOutput speech(speaker);
    ConversationController conversation(model, voice, speech, calendar, settings, engine);
    QtTimerSource timers;
    RemoteNavigator navigator(services, manager, model, &conversation, RemoteControl::shared(), RemoteFocus::shared(),
                              timers);
    RemoteFocus &focus = RemoteFocus::shared();

    using Key = RemoteNavigator::Key;
    // Hands the key straight to the navigator, not as a report through RemoteControl, then runs
    // events for 0.35 s so that queued work and timers get their turn before the next check reads
    // the state.
    const auto press = [&](Key key) {
        navigator.handle(key);
        wait(0.35);
    };
    // No selection reads as an empty string here, which fails the name and prefix comparisons;
    // focusOrNil spells it "nil" for the failure messages.
    const auto focusText = [&] { return focus.focusedID().value_or(QString()); };
    const auto focusOrNil = [&] { return focus.focusedID().value_or(u"nil"_s); };
    const auto check = [&](const QString &name, bool ok, const QString &detail) {
        if (ok) {
            print(u"✔ "_s + name);
        } else {
            passed = false;
            print(u"✘ "_s + name + u"："_s + detail);
        }
    };
    const auto tabIs = [&](ManagerTab tab) { return services.navigation.tab() == tab; };

    manager.show(ManagerTab::meetings);
    wait(0.8);
    // Opening the window must not count as a visited page: the back and home checks further down
    // depend on what the history holds.
    services.navigation.clearHistory();

    press(Key::down);
    check(u"下键 → 会议纪要"_s, tabIs(ManagerTab::notes), tabName(services.navigation.tab()));
    press(Key::down);
    check(u"下键 → 待办清单"_s, tabIs(ManagerTab::todos), tabName(services.navigation.tab()));
    press(Key::up);
    check(u"上键 → 会议纪要"_s, tabIs(ManagerTab::notes), tabName(services.navigation.tab()));
    press(Key::right);
    check(u"右键 → 选中第一个元素（新建纪要）"_s, focusText() == u"notes.blank", focusOrNil());
    press(Key::right);
    check(u"右键 → 同一行下一个"_s, focusText() == u"notes.meeting", focusOrNil());
    press(Key::left);
    check(u"左键 → 回到上一个"_s, focusText() == u"notes.blank", focusOrNil());

    // The number of elements before the first card is not fixed, so right is pressed until one is
    // reached, at most 20 times, which keeps a broken focus order from looping forever. The dot
    // matters: "notes.blank" does not start with "note.".
    int presses = 0;
    while (!focusText().startsWith(u"note.") && presses < 20) {
        press(Key::right);
        ++presses;
    }
    check(u"右键能选到纪要卡片"_s, focusText().startsWith(u"note."),
          u"按了 "_s + QString::number(presses) + u" 次还没选到"_s);
    // Drops the five characters of "note.", leaving the note's ID to compare with the one the page
    // opens.
    const QString card = focusText().mid(5);
    press(Key::ok);
    check(u"确认 → 打开这篇纪要"_s, services.navigation.openNoteID() == card,
          u"openNoteID="_s + services.navigation.openNoteID().value_or(u"nil"_s));
    press(Key::back);
    check(u"返回 → 退出纪要详情"_s, !services.navigation.openNoteID(), QString());
    // Back peels off one layer per press: the open note, then the selection, then the page. This
    // press makes sure there is a selection for the second layer.
    press(Key::right);
    check(u"再选中一个元素"_s, focus.focusedID().has_value(), QString());
    press(Key::back);
    check(u"返回 → 取消选中（回到侧栏）"_s, !focus.focusedID(), focusOrNil());
    press(Key::back);
    check(u"返回 → 上一个页面（待办清单）"_s, tabIs(ManagerTab::todos), tabName(services.navigation.tab()));
    press(Key::menu);
    check(u"菜单 → 打开设置"_s, services.navigation.showSettings(), QString());
    press(Key::down);
    check(u"设置里下键不切换页面"_s, tabIs(ManagerTab::todos) && services.navigation.showSettings(), QString());
    press(Key::back);
    check(u"返回 → 关掉设置"_s, !services.navigation.showSettings(), QString());
    press(Key::home);
    check(u"主页 → 会议日程，清空来时路"_s, tabIs(ManagerTab::meetings) && services.navigation.history().isEmpty(),
          tabName(services.navigation.tab()) + u" history="_s + QString::number(services.navigation.history().size()));

    // Switches the page directly, without a key, and allows longer than a key press for it to
    // settle.
    services.navigation.setTab(ManagerTab::duo);
    wait(0.6);
    presses = 0;
    while (focusText() != u"duo.rudeveru" && presses < 10) {
        press(Key::right);
        ++presses;
    }
    check(u"右键选中「rero」"_s, focusText() == u"duo.rudeveru", focusOrNil());

    if (writerSheet) {
        press(Key::ok);
        wait(0.6);
        check(u"确认 → 打开rero弹窗"_s, manager.modal() != nullptr, QString());
        // The sheet's own elements start with "rudeveru.", while the button behind it is
        // "duo.rudeveru", so a selection left on the page underneath fails this check.
        press(Key::right);
        check(u"弹窗里右键只选弹窗里的元素"_s, focusText().startsWith(u"rudeveru."), focusOrNil());
        press(Key::down);
        check(u"弹窗里下键不切换页面"_s, tabIs(ManagerTab::duo) && focusText().startsWith(u"rudeveru."),
              tabName(services.navigation.tab()) + u' ' + focusOrNil());
        press(Key::back);
        wait(0.6);
        check(u"返回 → 关掉弹窗"_s, manager.modal() == nullptr, QString());
    }

    // Home empties the history again after the visit to the Duo page; only then does back have no
    // page to return to and minimise the window instead.
    press(Key::home);
    press(Key::back);
    // Comes on top of the wait in press, as minimising also needs the window system to act.
    wait(0.8);
    check(u"主页再返回 → 最小化"_s, manager.window() && manager.window()->isMinimized(), QString());
    press(Key::home);
    wait(0.8);
    // A hidden window would also count as not minimised, so visibility is asked for separately.
    check(u"最小化后按主页 → 窗口回来"_s,
          manager.window() && !manager.window()->isMinimized() && manager.window()->isVisible(), QString());

    if (manager.window())
        manager.window()->close();
    print(passed ? u"✔ 遥控器界面导航正常"_s : u"✘ 遥控器界面导航有问题"_s);
    return passed;
}

} // namespace vellora::RemoteNavSelfTest
