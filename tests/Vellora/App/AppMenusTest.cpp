/*
 * Checks the status menu, the fan's entries and the main menu with its keys, then how the delegate
 * refreshes the status menu and answers a request to reset the ball's position. The status menu
 * and the fan are built from a settings store and a set of callbacks; Recorder supplies callbacks
 * that log their calls, so triggering an entry shows where it leads. Before each test init() puts
 * a fresh store on a fresh file, so a ball hidden in one test does not stay hidden in the next.
 * The last test uses the shared store instead, as that is the one the delegate acts on.
 */
#include "App/AppDelegate.h"
#include "App/AppMenus.h"
#include "Support/AppNotifications.h"
#include "Support/SettingsStore.h"
#include "Support/Symbols.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace {

// The callbacks hold this, so a Recorder has to stay in place and outlive their use; the tests
// declare it before the menu or list it serves.
struct Recorder {
    QStringList calls;
    MenuDestinations destinations()
    {
        return {[this] { calls.append(u"listen"_s); },
                [this](ManagerTab tab) { calls.append(u"manager %1"_s.arg(int(tab))); },
                [this] { calls.append(u"quit"_s); }};
    }
};

// Separators become "-", so one list comparison covers titles, order and grouping.
QStringList titles(const QMenu &menu)
{
    QStringList list;
    for (QAction *action : menu.actions())
        list.append(action->isSeparator() ? u"-"_s : action->text());
    return list;
}

} // namespace

class AppMenusTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Standard paths move to Qt's test locations. This and HOME are set here, before a test
        // makes a delegate or asks for the shared store.
        QStandardPaths::setTestModeEnabled(true);
        // The delegate opens the minutes folder in the home folder.
        qputenv("HOME", QFile::encodeName(m_home.path()));
    }
    void init()
    {
        // Settings write their file back when destroyed: gone before their
        // folder, or they make it again and it stays behind.
        m_settings.reset();
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<SettingsStore>(
            std::make_unique<QSettings>(m_dir->filePath(u"prefs.conf"_s), QSettings::IniFormat));
    }

    void statusMenuEntries();
    void statusMenuTogglesBall();
    void statusMenuWithoutLaterSubsystems();
    void fanItems();
    void mainMenuKeys();
    void delegateRebuildsOnlyItsMenu();
    void ballPositionReset();

private:
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir and so destroyed before it at the end, the same order that init() keeps
    // between tests.
    std::unique_ptr<SettingsStore> m_settings;
};

void AppMenusTest::statusMenuEntries()
{
    Recorder recorder;
    QMenu menu;
    AppMenus::fillStatusMenu(menu, *m_settings, recorder.destinations());
    QCOMPARE(titles(menu), (QStringList{u"语音添加会议"_s, u"会议日程"_s, u"会议纪要"_s, u"待办清单"_s, u"灵感日记"_s,
                                        u"Duo 笔记"_s, u"我的宇宙"_s, u"设置…"_s, u"-"_s, u"隐藏悬浮球"_s, u"-"_s,
                                        u"退出澜序"_s}));
    QStringList withKeys;
    for (QAction *action : menu.actions()) {
        QVERIFY(action->isEnabled());
        if (!action->shortcut().isEmpty())
            withKeys.append(action->text() + u' ' + action->shortcut().toString());
        // An action's data holds the name of its symbol. Quit is the one titled entry left out of
        // this check.
        if (!action->isSeparator() && action->text() != u"退出澜序")
            QVERIFY2(Symbols::has(action->data().toString()), qPrintable(action->text()));
    }
    QCOMPARE(withKeys, (QStringList{u"设置… Ctrl+,"_s, u"退出澜序 Ctrl+Q"_s}));

    for (QAction *action : menu.actions()) {
        // The toggle is left out because it changes the settings and calls no destination. The
        // other nine entries give listen, manager tabs 0 to 6 and quit, in menu order.
        if (!action->isSeparator() && action->text() != u"隐藏悬浮球")
            action->trigger();
    }
    QCOMPARE(recorder.calls, (QStringList{u"listen"_s, u"manager 0"_s, u"manager 1"_s, u"manager 2"_s,
                                          u"manager 3"_s, u"manager 4"_s, u"manager 5"_s, u"manager 6"_s,
                                          u"quit"_s}));
}

void AppMenusTest::statusMenuTogglesBall()
{
    Recorder recorder;
    m_settings->setBallVisible(false);
    QMenu menu;
    AppMenus::fillStatusMenu(menu, *m_settings, recorder.destinations());
    // Index 9 counts separators too: listen is 0, the manager entries are 1 to 7 and the first
    // separator is 8.
    QAction *toggle = menu.actions()[9];
    QCOMPARE(toggle->text(), u"显示悬浮球"_s);
    QCOMPARE(toggle->data().toString(), u"eye"_s);
    QVERIFY(Symbols::has(u"eye"_s));
    toggle->trigger();
    QVERIFY(m_settings->ballVisible());

    // clear() deletes actions that the menu owns, so toggle must not be used from here on and
    // index 9 is looked up again.
    menu.clear();
    AppMenus::fillStatusMenu(menu, *m_settings, recorder.destinations());
    QCOMPARE(menu.actions()[9]->text(), u"隐藏悬浮球"_s);
    QCOMPARE(menu.actions()[9]->data().toString(), u"eye.slash"_s);
    menu.actions()[9]->trigger();
    QVERIFY(!m_settings->ballVisible());
}

// A destination left unset takes its entries out rather than disabling them. Their separator goes
// too, so the menu does not open with a line, while the toggle needs no destination and stays.
void AppMenusTest::statusMenuWithoutLaterSubsystems()
{
    MenuDestinations onlyQuit;
    onlyQuit.quit = [] {};
    QMenu menu;
    AppMenus::fillStatusMenu(menu, *m_settings, onlyQuit);
    QCOMPARE(titles(menu), (QStringList{u"隐藏悬浮球"_s, u"-"_s, u"退出澜序"_s}));
}

void AppMenusTest::fanItems()
{
    Recorder recorder;
    const QList<FanItem> items = AppMenus::fanItems(*m_settings, recorder.destinations());
    // The status menu's twelve rows less its two separators; here gapAfter carries the grouping,
    // after entries 0 and 6.
    QCOMPARE(items.size(), 10);
    QStringList gaps;
    QStringList shortcuts;
    for (const FanItem &item : items) {
        QVERIFY2(Symbols::has(item.icon), qPrintable(item.icon));
        if (item.gapAfter)
            gaps.append(item.title);
        if (item.shortcut)
            shortcuts.append(*item.shortcut);
    }
    QCOMPARE(gaps, (QStringList{u"语音添加会议"_s, u"我的宇宙"_s}));
    QCOMPARE(shortcuts, (QStringList{u"Ctrl+,"_s, u"Ctrl+Q"_s}));
    // No ellipsis here, unlike the same entry in the status menu.
    QCOMPARE(items[7].title, u"设置"_s);
    QCOMPARE(items[9].icon, u"power"_s);

    // Entry 9 always hides, even when pressed twice.
    items[8].action();
    items[8].action();
    QVERIFY(!m_settings->ballVisible());

    // New identifiers on every build.
    QVERIFY(AppMenus::fanItems(*m_settings, recorder.destinations())[0].id != items[0].id);
}

void AppMenusTest::mainMenuKeys()
{
    int quits = 0;
    MainMenu menu([&] { ++quits; });
    QStringList entries;
    for (QAction *action : menu.actions())
        entries.append(action->isSeparator() ? u"-"_s : action->text() + u' ' + action->shortcut().toString());
    QCOMPARE(entries, (QStringList{u"关闭窗口 Ctrl+W"_s, u"退出澜序 Ctrl+Q"_s, u"撤销 Ctrl+Z"_s,
                                   u"重做 Ctrl+Shift+Z"_s, u"-"_s, u"剪切 Ctrl+X"_s, u"拷贝 Ctrl+C"_s,
                                   u"粘贴 Ctrl+V"_s, u"全选 Ctrl+A"_s}));
    QCOMPARE(menu.editMenu()->title(), u"编辑"_s);

    QWidget window;
    auto *field = new QLineEdit(&window);
    window.show();
    // The edit entries are to act on the field with focus, so the window has to be active before
    // anything is typed or triggered.
    QApplication::setActiveWindow(&window);
    field->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Typing still reaches the field, and the edit entries act on it.
    QTest::keyClicks(field, u"abc"_s);
    QCOMPARE(field->text(), u"abc"_s);
    menu.actions()[2]->trigger(); // 撤销
    // One undo takes back all three letters, as the field merges continuous typing into a single
    // step.
    QCOMPARE(field->text(), QString());
    menu.actions()[3]->trigger(); // 重做
    QCOMPARE(field->text(), u"abc"_s);

    // The key is sent to the field, yet the shortcut has to win: quits goes to 1 and no q is
    // typed.
    QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(quits, 1);
    QCOMPARE(field->text(), u"abc"_s);
    QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!window.isVisible());
}

void AppMenusTest::delegateRebuildsOnlyItsMenu()
{
    AppDelegate delegate;
    delegate.installStatusItem();
    QMenu *status = delegate.statusMenu();
    QVERIFY(status->isEmpty());
    // Emitted by hand, which refills the menu without opening it on screen. The second time must
    // replace the entries; if they were added, the list would be twice as long.
    emit status->aboutToShow();
    const QStringList first = titles(*status);
    QCOMPARE(first.last(), u"退出澜序"_s);
    emit status->aboutToShow();
    QCOMPARE(titles(*status), first);

    QMenu other;
    other.addAction(u"keep"_s);
    // Handed a menu that is not its own, the delegate has to leave it as it is.
    delegate.menuNeedsUpdate(&other);
    QCOMPARE(titles(other), QStringList{u"keep"_s});
}

void AppMenusTest::ballPositionReset()
{
    AppDelegate delegate;
    // Launching comes before the signal, which reaches just the receivers connected by then.
    delegate.applicationDidFinishLaunching();
    SettingsStore &settings = SettingsStore::shared();
    settings.preferences().setValue(u"ballX"_s, 300);
    settings.preferences().setValue(u"ballY"_s, 200);
    settings.setBallVisible(false);
    emit AppNotifications::shared().resetBallPosition();
    // ballX is removed while ballY keeps its 200, and the ball hidden a moment ago is shown again.
    QVERIFY(!settings.preferences().contains(u"ballX"_s));
    QCOMPARE(settings.preferences().value(u"ballY"_s).toInt(), 200);
    QVERIFY(settings.ballVisible());
}

QTEST_MAIN(AppMenusTest)
#include "AppMenusTest.moc"
