#pragma once

#include "App/AppDelegate.h"
#include "Platform/SingleInstance.h"

#include <QPoint>

#include <memory>
#include <optional>

class QTemporaryDir;

// What the application's desktop tests do as a user would, on the X desktop
// of tests/desktop-session.
namespace DesktopUser {

// A first launch: every place the application keeps something is under
// home, empty, and no recogniser or model key comes from the environment.
bool startFresh(const QTemporaryDir &home);
// A real pointer click at a point of the screen, through the X server.
bool click(QPoint at, int button = 1, int repeat = 1);

// The application launched in this process as on a first start, alone on
// the desktop (claimed() says so), with the ball shown; ended, with what it
// left to be deleted, when this goes.
class FreshApp {
public:
    FreshApp();
    ~FreshApp();
    bool claimed() const { return m_claimed; }
    vellora::AppDelegate &operator*() const { return *m_app; }
    vellora::AppDelegate *operator->() const { return m_app.get(); }

private:
    vellora::SingleInstance m_instance;
    bool m_claimed = false;
    std::unique_ptr<vellora::AppDelegate> m_app;
};

// Opens the tray menu with a click on the icon (at icon) and says where its
// item of that title stands; none when it has none.
std::optional<QPoint> trayItemAt(vellora::AppDelegate &app, QPoint icon, const QString &title);
// Opens the fan with a right click on the ball, waits for its drawers to
// slide out and says where to click the drawer of that title.
std::optional<QPoint> fanItemAt(vellora::AppDelegate &app, const QString &title);

} // namespace DesktopUser
