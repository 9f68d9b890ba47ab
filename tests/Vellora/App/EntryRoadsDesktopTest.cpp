#include "App/AppDelegate.h"
#include "Assistant/AssistantModel.h"
#include "Ball/BallWindowController.h"
#include "Ball/FanMenuController.h"
#include "Bubble/BubbleWindowController.h"
#include "Bubble/ChipRow.h"
#include "Manager/AppServices.h"
#include "Manager/ManagerRoot.h"
#include "Manager/ManagerWindowController.h"
#include "Manager/SettingsLayer.h"
#include "Platform/FloatingPanel.h"
#include "Platform/Keychain.h"
#include "Services/RemoteControl.h"
#include "Settings/SettingsView.h"
#include "Support/Appearance.h"
#include "Support/SettingsStore.h"

#include "DesktopUser.h"

#include <QEventLoop>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace vellora;
using namespace Qt::StringLiterals;

// Every way a user has into the assistant, each taken on a freshly started
// application in a first-launch profile: before the manager window exists,
// and again after it was opened and closed. The tray menu's items, the fan's
// items, the welcome bubble's buttons, the ball's click and double click,
// the remote's keys and a second start of the program. Clicks are real X
// pointer events on a desktop with a window manager, a compositor and a tray
// host (tests/desktop-session): offscreen, these roads hid crashes. Every
// row must leave the assistant running and show what the road promises.
class EntryRoadsDesktopTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void road_data();
    void road();

private:
    QTemporaryDir home;
};

namespace {

// What a road promises to show.
enum class Promise {
    listening,  // the bubble listens, or says why it cannot
    page,       // the manager window on the page given
    settings,   // the manager window with the settings over its page
    window,     // the manager window, on whatever page
    fullScreen, // the manager window, filling the screen
    ballHidden, // the ball goes away
    quit,       // the application is asked to end
    bubbleGone, // the welcome bubble goes away
    nothing,    // nothing shows; the assistant simply keeps running
};

enum class Road { tray, fan, bubble, ball, remote, secondStart };

using DesktopUser::click;

// Out of the way of the ball, the bubble, the tray and the window. (Not
// --sync: that waits for a move that never comes when the pointer is there.)
bool xPark()
{
    const bool moved = QProcess::execute(u"xdotool"_s, {u"mousemove"_s, u"20"_s, u"420"_s}) == 0;
    QTest::qWait(50);
    return moved;
}

// The last click of a road that ends the application runs inside the
// application's own loop, which the quit must end; elsewhere a plain click.
bool xLastClick(QPoint at, Promise promise, int &exitCode)
{
    if (promise != Promise::quit)
        return click(at);
    bool clicked = false;
    QTimer::singleShot(0, [&] { clicked = click(at); });
    QTimer stuck;
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    stuck.start(10000);
    exitCode = QCoreApplication::exec();
    return clicked;
}

// One report of the remote with the key's usage held, then one with none.
void remotePress(quint16 usage, double holdSeconds = 0)
{
    QByteArray down(6, '\0');
    down[0] = char(usage & 0xff);
    down[1] = char(usage >> 8);
    RemoteControl::shared().report(1, down);
    if (holdSeconds > 0)
        QTest::qWait(int(holdSeconds * 1000));
    RemoteControl::shared().report(1, QByteArray(6, '\0'));
}

ChipButton *bubbleButton(AppDelegate &app, const QString &title)
{
    for (ChipButton *button : app.bubble()->panel()->findChildren<ChipButton *>())
        if (button->isVisible() && button->action().title == title)
            return button;
    return nullptr;
}

// A keyring on the session bus, as on a desktop: the read is answered later
// and waited for in a local loop, in which the application's events run. It
// holds no key.
class BusKeyring final : public KeychainBackend {
public:
    std::optional<QString> read(const QString &, const QString &) override
    {
        QEventLoop loop;
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
        return std::nullopt;
    }
    std::optional<QString> save(const QString &, const QString &, const QString &) override { return std::nullopt; }
    std::optional<QString> remove(const QString &, const QString &) override { return std::nullopt; }
};

bool welcomeShown(AppDelegate &app)
{
    const auto &bubble = app.model().bubble();
    const auto *message = bubble ? std::get_if<MessageBubble>(&bubble->value) : nullptr;
    return message && message->title == u"单击小球，说出会议安排"_s && app.bubble()->panel()->isVisible()
        && bubbleButton(app, u"设置大模型"_s);
}

} // namespace

void EntryRoadsDesktopTest::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == u"xcb"_s,
             "runs on an X desktop: through ctest or tests/desktop-session");
    QVERIFY(DesktopUser::startFresh(home));
    Keychain::setBackend(std::make_shared<BusKeyring>());
    // The settings open with their animation, as on a desktop that moves.
    Motion::setReduced(false);
    QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
}

void EntryRoadsDesktopTest::road_data()
{
    QTest::addColumn<bool>("windowBefore"); // opened and closed before the road
    QTest::addColumn<Road>("road");
    QTest::addColumn<QString>("item"); // menu or button title, remote usage, nothing
    QTest::addColumn<Promise>("promise");
    QTest::addColumn<QString>("page"); // for Promise::page

    const QList<ManagerTab> pages{ManagerTab::meetings,     ManagerTab::notes, ManagerTab::todos,
                                  ManagerTab::inspirations, ManagerTab::duo,   ManagerTab::universe};
    struct Key {
        const char *name;
        quint16 usage;
        Promise promise;
    };
    // Without a window in front, the arrows and OK bring it; back only puts
    // the bubble away; the volume keys are the desktop's while no remote is
    // seized.
    const Key keys[] = {
        {"voice", 0x003E, Promise::listening},    {"power", 0x0066, Promise::window},
        {"up", 0x0052, Promise::window},          {"down", 0x0051, Promise::window},
        {"left", 0x0050, Promise::window},        {"right", 0x004F, Promise::window},
        {"ok", 0x0028, Promise::window},          {"back", 0x00F1, Promise::bubbleGone},
        {"home", 0x004A, Promise::page},          {"menu", 0x0065, Promise::settings},
        {"tv", 0x0035, Promise::fullScreen},      {"volumeUp", 0x0080, Promise::nothing},
        {"volumeDown", 0x0081, Promise::nothing},
    };
    for (const bool before : {false, true}) {
        const QString phase = before ? u"after the window closed, "_s : u"first, "_s;
        const auto row = [&](const QString &name, Road road, const QString &item, Promise promise,
                             const QString &page = {}) {
            QTest::newRow(qPrintable(phase + name)) << before << road << item << promise << page;
        };
        // First of all: nothing has read the model key yet, so the window
        // the second start brings reads it, and the keyring's answer is
        // waited for while the second start's connection goes away.
        row(u"second start"_s, Road::secondStart, {}, Promise::window);
        for (const Road road : {Road::tray, Road::fan}) {
            const QString menu = road == Road::tray ? u"tray: "_s : u"fan: "_s;
            row(menu + u"语音添加会议"_s, road, u"语音添加会议"_s, Promise::listening);
            for (const ManagerTab tab : pages)
                row(menu + title(tab), road, title(tab), Promise::page, rawValue(tab));
            const QString settings = road == Road::tray ? u"设置…"_s : u"设置"_s;
            row(menu + settings, road, settings, Promise::settings);
            row(menu + u"隐藏悬浮球"_s, road, u"隐藏悬浮球"_s, Promise::ballHidden);
            const QString quit = road == Road::tray ? u"退出澜序"_s : u"退出"_s;
            row(menu + quit, road, quit, Promise::quit);
        }
        row(u"welcome bubble: 开始说话"_s, Road::bubble, u"开始说话"_s, Promise::listening);
        row(u"welcome bubble: 设置大模型"_s, Road::bubble, u"设置大模型"_s, Promise::settings);
        row(u"ball: click"_s, Road::ball, u"1"_s, Promise::listening);
        row(u"ball: double click"_s, Road::ball, u"2"_s, Promise::page, u"meetings"_s);
        for (const Key &key : keys)
            row(u"remote: "_s + QLatin1String(key.name), Road::remote, QString::number(key.usage), key.promise,
                key.promise == Promise::page ? u"meetings"_s : QString());
    }
}

void EntryRoadsDesktopTest::road()
{
    QFETCH(bool, windowBefore);
    QFETCH(Road, road);
    QFETCH(QString, item);
    QFETCH(Promise, promise);
    QFETCH(QString, page);

    // Every row is a first launch of a copy that runs alone.
    QVERIFY(xPark());
    DesktopUser::FreshApp app;
    QVERIFY(app.claimed());
    SettingsStore &settings = SettingsStore::shared();
    FloatingPanel &ball = app->ball()->panel();
    QTRY_VERIFY_WITH_TIMEOUT(ball.isVisible() && welcomeShown(*app), 10000);
    // The tray host lays its icons out again as one comes and another goes:
    // the icon is clicked where it stays.
    QRect icon;
    QTRY_VERIFY_WITH_TIMEOUT(!(icon = app->statusItem()->geometry()).isEmpty()
                                 && (QTest::qWait(300), app->statusItem()->geometry() == icon),
                             10000);

    if (windowBefore) {
        app->manager()->show(ManagerTab::meetings);
        QVERIFY(QTest::qWaitForWindowExposed(app->manager()->window()));
        app->manager()->window()->close();
        QTRY_VERIFY(!app->manager()->window()->isVisible());
        QVERIFY(welcomeShown(*app));
    } else {
        QVERIFY(!app->manager()->window());
    }

    std::unique_ptr<QProcess> second;
    int exitCode = -1;
    switch (road) {
    case Road::tray: {
        const std::optional<QPoint> entry = DesktopUser::trayItemAt(*app, icon.center(), item);
        QVERIFY2(entry, qPrintable(item));
        QVERIFY(xLastClick(*entry, promise, exitCode));
        QTRY_VERIFY(!app->statusMenu()->isVisible());
        break;
    }
    case Road::fan: {
        // The welcome bubble stays up: the fan opens above it.
        const std::optional<QPoint> drawer = DesktopUser::fanItemAt(*app, item);
        QVERIFY2(drawer, qPrintable(item));
        QVERIFY(xLastClick(*drawer, promise, exitCode));
        QTRY_VERIFY(!app->ball()->fan().panel().isVisible());
        break;
    }
    case Road::bubble: {
        ChipButton *button = bubbleButton(*app, item);
        QVERIFY2(button, qPrintable(item));
        QVERIFY(click(button->mapToGlobal(button->rect().center())));
        break;
    }
    case Road::ball:
        QVERIFY(click(ball.geometry().center(), 1, item.toInt()));
        break;
    case Road::remote:
        // The TV key is a short press here: a long one blows the balloon.
        remotePress(quint16(item.toUInt()), 0.1);
        break;
    case Road::secondStart:
        second = std::make_unique<QProcess>();
        second->setProcessChannelMode(QProcess::ForwardedChannels);
        second->start(QStringLiteral(VELLORA_EXECUTABLE), {});
        QVERIFY(second->waitForStarted());
        // The running copy must answer meanwhile: the wait runs its loop.
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning, 30000);
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        break;
    }

    ManagerWindow *window = app->manager()->window();
    const Navigation &navigation = app->services()->navigation;
    const auto windowShown = [&] {
        return window && window->isVisible() && !window->isMinimized() && QTest::qWaitForWindowExposed(window);
    };
    switch (promise) {
    case Promise::listening: {
        const auto listens = [&] {
            const auto &bubble = app->model().bubble();
            if (!bubble || !app->bubble()->panel()->isVisible())
                return false;
            if (std::holds_alternative<BubbleContent::Listening>(bubble->value))
                return true;
            // Without a recogniser the bubble says how to get one.
            const auto *message = std::get_if<MessageBubble>(&bubble->value);
            return message && message->text.contains(u"VELLORA_ASR_COMMAND"_s);
        };
        QTRY_VERIFY(listens());
        break;
    }
    case Promise::page:
    case Promise::window:
    case Promise::fullScreen:
        QTRY_VERIFY((window = app->manager()->window()) && window->isVisible());
        QVERIFY(windowShown());
        QVERIFY(!navigation.showSettings());
        QVERIFY(window->root()->page() && window->root()->page()->isVisible());
        if (promise == Promise::page)
            QCOMPARE(rawValue(navigation.tab()), page);
        if (promise == Promise::fullScreen)
            QTRY_VERIFY(window->isFullScreen());
        break;
    case Promise::settings: {
        QTRY_VERIFY((window = app->manager()->window()) && window->isVisible());
        QVERIFY(windowShown());
        QVERIFY(navigation.showSettings());
        SettingsLayer *layer = window->root()->settingsLayer();
        QVERIFY(layer->isVisible());
        QTRY_VERIFY(qobject_cast<SettingsView *>(layer->panel()) && layer->panel()->isVisible());
        QCOMPARE(layer->geometry(), window->root()->rect());
        break;
    }
    case Promise::ballHidden:
        QTRY_VERIFY(!ball.isVisible());
        QVERIFY(!settings.ballVisible());
        break;
    case Promise::quit:
        // The application's loop ended because the item asked it to; what
        // quitting closes is no concern of this row.
        QCOMPARE(exitCode, 0);
        return;
    case Promise::bubbleGone:
        QTRY_VERIFY(!app->model().bubble() && !app->bubble()->panel()->isVisible());
        QVERIFY(!window || !window->isVisible());
        break;
    case Promise::nothing:
        QTest::qWait(300);
        QVERIFY(!window || !window->isVisible());
        break;
    }
    // Still running, the ball still there unless it was put away.
    QTest::qWait(200);
    QCOMPARE(ball.isVisible(), promise != Promise::ballHidden);
    if (window)
        window->close();
}

QTEST_MAIN(EntryRoadsDesktopTest)
#include "EntryRoadsDesktopTest.moc"
