/*
 * Helpers for tests that use the program like a person at an X desktop, with mouse clicks sent by
 * xdotool. startFresh comes first, as it points the home and XDG directories into a temporary
 * folder; FreshApp then builds the application. trayItemAt and fanItemAt open a menu and return
 * the screen point of an entry for a later click. Failures come back as false or an empty
 * optional, so the calling test reports them.
 */
#include "DesktopUser.h"

#include "App/ProcessEntry.h"
#include "Ball/BallWindowController.h"
#include "Ball/FanMenuController.h"
#include "Ball/ScreenSpace.h"
#include "Platform/FloatingPanel.h"
#include "Support/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vellora;
using namespace Qt::StringLiterals;

namespace DesktopUser {

bool startFresh(const QTemporaryDir &home)
{
    if (!home.isValid())
        return false;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(u"config"_s).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(u"data"_s).toUtf8());
    qputenv("XDG_STATE_HOME", home.filePath(u"state"_s).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(u"cache"_s).toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.filePath(u"run"_s).toUtf8());
    qunsetenv("VELLORA_ASR_COMMAND");
    qunsetenv("DEEPSEEK_API_KEY");
    // The directory must exist before its permissions can be narrowed to the owner.
    return QDir().mkpath(home.filePath(u"run"_s))
        && QFile::setPermissions(home.filePath(u"run"_s), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool click(QPoint at, int button, int repeat)
{
    // Blocks until xdotool ends. A tool that cannot be started gives a negative code, so that is
    // false too.
    return QProcess::execute(u"xdotool"_s,
                             {u"mousemove"_s, u"--sync"_s, QString::number(at.x()), QString::number(at.y()), u"click"_s,
                              u"--repeat"_s, QString::number(repeat), u"--delay"_s, u"90"_s, QString::number(button)})
        == 0;
}

FreshApp::FreshApp()
{
    // The preferences are emptied and the ball made visible before AppDelegate exists, and later
    // starts are answered before launching finishes.
    SettingsStore &settings = SettingsStore::shared();
    settings.preferences().clear();
    settings.setBallVisible(true);
    m_claimed = m_instance.claim() == SingleInstance::Claim::first;
    m_app = std::make_unique<AppDelegate>();
    ProcessEntry::answerLaterStarts(m_instance, *m_app);
    m_app->applicationDidFinishLaunching();
}

FreshApp::~FreshApp()
{
    // The event loop may not turn again before the next FreshApp, so objects waiting for
    // deleteLater are deleted here.
    m_app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::optional<QPoint> trayItemAt(AppDelegate &app, QPoint icon, const QString &title)
{
    QMenu *menu = app.statusMenu();
    // The click reaches this same process, so the wait has to run the event loop for the menu to
    // open.
    if (!click(icon) || !QTest::qWaitFor([menu] { return menu->isVisible(); }))
        return std::nullopt;
    for (QAction *action : menu->actions())
        if (action->text() == title)
            return menu->mapToGlobal(menu->actionGeometry(action).center());
    return std::nullopt;
}

std::optional<QPoint> fanItemAt(AppDelegate &app, const QString &title)
{
    FanMenuController &fan = app.ball()->fan();
    if (!click(app.ball()->panel().geometry().center(), 3)
        || !QTest::qWaitFor([&fan] { return fan.isOpen() && fan.panel().isVisible(); }))
        return std::nullopt;
    QTest::qWait(450); // the drawers slide out
    const QList<FanItem> items = app.fanItems();
    const auto at = std::find_if(items.begin(), items.end(), [&](const FanItem &i) { return i.title == title; });
    const FanLayout::Result &layout = fan.state().layout;
    const int index = int(at - items.begin());
    // Covers an unknown title as well as a layout with fewer frames than items.
    if (at == items.end() || index >= layout.frames.size())
        return std::nullopt;
    const double side = layout.side == FanLayout::Side::right ? 1 : -1;
    // Aims 8 units inside the frame's edge on the side the fan opens to: a width of 100 gives an
    // offset of 42 on the right and -42 on the left.
    const QPointF up = layout.rotated(index, {(layout.frames[index].width() / 2 - 8) * side, 0});
    return ScreenSpace::fromUp(up).toPoint();
}

} // namespace DesktopUser
