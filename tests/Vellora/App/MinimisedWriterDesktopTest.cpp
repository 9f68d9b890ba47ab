/*
 * Opens the writer over the Duo page, has the window manager minimise the window, then brings it
 * back by one of four roads, each on a fresh application. A road that lands on another page is
 * followed by a click on the sidebar's Duo item, so every row ends with the writer showing.
 * Whether the two windows stay up is then judged both by Qt's state and by the property the window
 * manager keeps on the X server, as the two can differ.
 */
#include "App/AppDelegate.h"
#include "Ball/BallWindowController.h"
#include "Duo/DuoView.h"
#include "Duo/RudeveruSheet.h"
#include "Manager/AppServices.h"
#include "Manager/ManagerRoot.h"
#include "Manager/ManagerWindowController.h"
#include "Manager/Sidebar.h"
#include "Platform/FloatingPanel.h"
#include "Platform/FakeKeychain.h"
#include "Platform/Keychain.h"
#include "Support/SettingsStore.h"

#include "DesktopUser.h"

#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <memory>

using namespace vellora;
using namespace Qt::StringLiterals;

// The article writer is a window of its own over the manager window, and the
// window manager minimises the two together. However the user brings the
// window back, the writer must come back with it and never take the window
// down again when its page shows it: a desktop with a real window manager
// (tests/desktop-session), real clicks.
class MinimisedWriterDesktopTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void restored_data();
    void restored();

private:
    QTemporaryDir home;
};

namespace {

// The ball and the fan row lead to the meetings page, so they also cover leaving the writer's page
// and returning to it.
enum class Road { ball, tray, fan, secondStart };

// Blocks until the tool ends. A tool that cannot be started or that crashes gives a negative code,
// and so counts as false too.
bool xdotool(const QStringList &arguments) { return QProcess::execute(u"xdotool"_s, arguments) == 0; }

using DesktopUser::click;

// What the window manager says of the window: whether it is minimised
// (_NET_WM_STATE_HIDDEN), as xprop shows it.
bool markedMinimised(const QWidget &window)
{
    // This is Qt's own connection, so it must not be closed here. The interface exists only on the
    // xcb platform, which initTestCase has checked.
    xcb_connection_t *c = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const auto atom = [c](const QByteArray &name) {
        // The 0 asks the server to create the atom if it is unknown; a failed request gives
        // XCB_ATOM_NONE. Replies are allocated by xcb and must be freed by the caller.
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return result;
    };
    const xcb_atom_t hidden = atom("_NET_WM_STATE_HIDDEN");
    // Reads at most 64 units of 32 bits, which is 64 atoms, and leaves the property in place.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(window.winId()), atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64), nullptr);
    if (!reply)
        return false;
    const auto *states = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
    // The length comes in bytes: 12 bytes are 3 atoms. A window without the property gives 0, so
    // the search finds nothing and the answer is false.
    const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
    const bool result = std::find(states, states + count, hidden) != states + count;
    // The states point into the reply, so it can be freed only after the search.
    free(reply);
    return result;
}

} // namespace

void MinimisedWriterDesktopTest::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == u"xcb"_s,
             "runs on an X desktop: through ctest or tests/desktop-session");
    QVERIFY(DesktopUser::startFresh(home));
    Keychain::setBackend(std::make_shared<FakeKeychain>());
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
}

void MinimisedWriterDesktopTest::restored_data()
{
    QTest::addColumn<Road>("road");
    QTest::newRow("ball: double click") << Road::ball;
    QTest::newRow("tray: Duo 笔记") << Road::tray;
    QTest::newRow("fan: 会议日程") << Road::fan;
    QTest::newRow("second start") << Road::secondStart;
}

void MinimisedWriterDesktopTest::restored()
{
    QFETCH(Road, road);

    DesktopUser::FreshApp app;
    QVERIFY(app.claimed());
    FloatingPanel &ball = app->ball()->panel();
    QTRY_VERIFY_WITH_TIMEOUT(ball.isVisible(), 10000);
    app->model().hideBubble();

    // The writer open over its page.
    app->manager()->show(ManagerTab::duo);
    // Fetched after show(), because the window does not exist before its first use.
    ManagerWindow *window = app->manager()->window();
    QVERIFY(QTest::qWaitForWindowExposed(window, 20000));
    auto *duo = window->findChild<DuoView *>();
    QVERIFY(duo);
    duo->setComposing(true);
    RudeveruSheet *sheet = nullptr;
    // The writer is a separate window on screen but still a descendant of the manager window in
    // Qt's object tree, which is how it is found.
    QTRY_VERIFY((sheet = window->findChild<RudeveruSheet *>()) && sheet->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(sheet, 20000));
    // Turns null if the sheet is deleted on the way, so the later check fails cleanly instead of
    // reading a dead object.
    const QPointer<RudeveruSheet> writer(sheet);

    // Minimised by the window manager, as its title bar's button does.
    QVERIFY(xdotool({u"windowminimize"_s, QString::number(window->winId())}));
    // The tool only sends the request; Qt learns of the new state through a later event, hence the
    // polling.
    QTRY_VERIFY(window->isMinimized());

    const Navigation &navigation = app->services()->navigation;
    switch (road) {
    case Road::ball:
        // Button 1, clicked twice.
        QVERIFY(click(ball.geometry().center(), 1, 2));
        break;
    case Road::tray: {
        QRect icon;
        // The icon counts as settled once its rectangle is not empty and is the same 300 ms later;
        // the click needs a position that no longer moves.
        QTRY_VERIFY_WITH_TIMEOUT(!(icon = app->statusItem()->geometry()).isEmpty()
                                     && (QTest::qWait(300), app->statusItem()->geometry() == icon),
                                 10000);
        const std::optional<QPoint> entry = DesktopUser::trayItemAt(*app, icon.center(), u"Duo 笔记"_s);
        QVERIFY(entry);
        QVERIFY(click(*entry));
        break;
    }
    case Road::fan: {
        const std::optional<QPoint> drawer = DesktopUser::fanItemAt(*app, u"会议日程"_s);
        QVERIFY(drawer);
        QVERIFY(click(*drawer));
        break;
    }
    case Road::secondStart: {
        QProcess second;
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(QStringLiteral(VELLORA_EXECUTABLE), {});
        QVERIFY(second.waitForStarted());
        // The polling keeps this application's event loop running, so it can answer the second
        // process while that one is still alive.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
        QCOMPARE(second.exitCode(), 0);
        break;
    }
    }
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible() && !window->isMinimized(), 10000);

    // Back on its page, through the sidebar, the writer shows again, and
    // the window stays.
    if (navigation.tab() != ManagerTab::duo) {
        // Lets the restored window settle before the item's position is turned into screen
        // coordinates for a real click.
        QTest::qWait(300);
        SidebarItem *item = window->root()->sidebar()->item(ManagerTab::duo);
        QVERIFY(item);
        QVERIFY(click(item->mapToGlobal(item->rect().center())));
    }
    QTRY_VERIFY(navigation.tab() == ManagerTab::duo);
    QTRY_VERIFY(writer && writer->isVisible());
    // The window could still go down after the writer has appeared, so the state is judged a
    // second later.
    QTest::qWait(1000);
    QVERIFY2(!window->isMinimized() && !markedMinimised(*window), "the window stays up with its writer");
    QVERIFY2(!writer->isMinimized() && !markedMinimised(*writer), "the writer follows its window");
    QVERIFY(QTest::qWaitForWindowExposed(writer));
}

QTEST_MAIN(MinimisedWriterDesktopTest)
#include "MinimisedWriterDesktopTest.moc"
