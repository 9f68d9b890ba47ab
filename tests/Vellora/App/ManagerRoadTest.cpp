/*
 * Opens the manager window by calling the actions behind the fan, the reopen request and the
 * ball's double click directly, then checks that window, sidebar and navigation agree. It is one
 * continuous scenario on a single application: the to-do page opened first stays the current tab
 * beneath the settings and through a close, and later steps rely on that. Since the calls take
 * effect at once, most checks follow without waiting.
 */
#include "App/AppDelegate.h"
#include "Ball/DockIconAnimator.h"
#include "Manager/AppServices.h"
#include "Manager/ManagerRoot.h"
#include "Manager/ManagerWindowController.h"
#include "Manager/SettingsLayer.h"
#include "Manager/Sidebar.h"
#include "Platform/Keychain.h"
#include "Support/Appearance.h"
#include "Support/SettingsStore.h"

#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

// The ways into the manager window through the real application objects,
// offscreen, with everything the application keeps in a temporary home.
class ManagerRoadTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fanAndMenusOpenThePages();

private:
    QTemporaryDir home;
};

void ManagerRoadTest::initTestCase()
{
    QVERIFY(home.isValid());
    // The minutes folder lives in the home folder.
    qputenv("HOME", home.path().toUtf8());
    // The environment has to be in place before SettingsStore::shared() is first used at the end
    // of this setup.
    qputenv("XDG_DATA_HOME", home.filePath(u"data"_s).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
    qunsetenv("VELLORA_ASR_COMMAND");
    qunsetenv("DEEPSEEK_API_KEY");
    Keychain::disabled = true;
    // With motion reduced the settings layer appears and disappears at once, which the unpolled
    // visibility checks depend on.
    Motion::setReduced(true);
    // Frames are dropped here, but the animator's timer still runs and is checked below.
    DockIconAnimator::shared().present = [](const QIcon &) {};
    // No greeting in the way.
    SettingsStore::shared().preferences().setValue(u"greeted"_s, true);
}

void ManagerRoadTest::fanAndMenusOpenThePages()
{
    AppDelegate app;
    app.applicationDidFinishLaunching();
    QVERIFY(app.manager() && app.services());
    // The window is created on first use, so it must still be null after launch.
    QVERIFY(!app.manager()->window());

    // The fan lists every page, then the settings.
    QStringList titles;
    FanItem *todos = nullptr;
    FanItem *settings = nullptr;
    // The pointers taken in the loop refer to elements of this list, so it must stay alive and
    // unchanged until both actions have been called.
    QList<FanItem> items = app.fanItems();
    for (FanItem &item : items) {
        titles.append(item.title);
        if (item.title == u"待办清单"_s)
            todos = &item;
        if (item.title == u"设置"_s)
            settings = &item;
    }
    QCOMPARE(titles,
             (QStringList{u"语音添加会议"_s, u"会议日程"_s, u"会议纪要"_s, u"待办清单"_s, u"灵感日记"_s, u"Duo 笔记"_s,
                          u"我的宇宙"_s, u"设置"_s, u"隐藏悬浮球"_s, u"退出"_s}));
    QVERIFY(todos && settings);

    todos->action();
    ManagerWindow *window = app.manager()->window();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->size(), QSize(1060, 720));
    Sidebar *sidebar = window->root()->sidebar();
    QVERIFY(sidebar->item(ManagerTab::todos)->selected());
    QVERIFY(!sidebar->item(ManagerTab::meetings)->selected());

    // Settings lie over the page: the sidebar marks them instead of the to-dos, while the
    // navigation's tab stays where it was.
    settings->action();
    SettingsLayer *layer = window->root()->settingsLayer();
    QVERIFY(app.services()->navigation.showSettings());
    QVERIFY(layer->isVisible());
    QVERIFY(sidebar->item(ManagerTab::settings)->selected());
    QVERIFY(!sidebar->item(ManagerTab::todos)->selected());

    QApplication::setActiveWindow(window);
    QTRY_VERIFY(window->isActiveWindow());
    // Escape takes away the layer alone, and the mark returns to the page underneath.
    QTest::keyClick(window, Qt::Key_Escape);
    QVERIFY(!app.services()->navigation.showSettings());
    QVERIFY(!layer->isVisible());
    QVERIFY(sidebar->item(ManagerTab::todos)->selected());

    // The status menu offers the same pages.
    QMenu *menu = app.statusMenu();
    // The menu is never popped up here, so its update is called by hand before the entries are
    // read.
    app.menuNeedsUpdate(menu);
    QStringList entries;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            entries.append(action->text());
    QVERIFY(entries.contains(u"我的宇宙"_s));
    QVERIFY(entries.contains(u"设置…"_s));

    // Reopening the application brings the window back on its page.
    QVERIFY(DockIconAnimator::shared().timerRunning());
    // Closing hides the window without deleting it, so the same pointer serves for the reopening.
    // The icon timer stops with it.
    window->close();
    QVERIFY(!window->isVisible());
    QVERIFY(!DockIconAnimator::shared().timerRunning());
    app.applicationShouldHandleReopen();
    QVERIFY(window->isVisible());
    QCOMPARE(app.services()->navigation.tab(), ManagerTab::todos);
    window->close();

    // A double click on the ball opens the meetings page.
    app.onBallDoubleClicked();
    QVERIFY(window->isVisible());
    QCOMPARE(app.services()->navigation.tab(), ManagerTab::meetings);
    window->close();
}

QTEST_MAIN(ManagerRoadTest)
#include "ManagerRoadTest.moc"
