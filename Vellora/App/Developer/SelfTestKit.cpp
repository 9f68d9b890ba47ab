/*
 * Helpers for self tests: waiting with events running, printing check lines, sending pointer input
 * through the X server and making a sample reminder. Moves and clicks share one sender, which
 * places the pointer first and then adds the button event if there is one; short waits after each
 * let the application react before the test goes on.
 */
#include "SelfTestKit.h"

#include <QDateTime>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cmath>
#include <cstdio>

namespace vellora::SelfTest {

void wait(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// Flushed at once so the line shows up even through a pipe; the result is handed back so a caller
// can combine checks.
bool check(bool passed, const QString &label, const QString &detail)
{
    QString line = (passed ? QStringLiteral("✔ ") : QStringLiteral("✘ ")) + label;
    if (!detail.isEmpty())
        line += u' ' + detail;
    line += u'\n';
    std::fputs(line.toUtf8().constData(), stdout);
    std::fflush(stdout);
    return passed;
}

namespace {

// Sends one fake event at the point, in the server's own pixels.
bool fake(uint8_t type, uint8_t detail, QPointF global)
{
    // Null when Qt does not run on X11, which ends in false below.
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    const QScreen *screen = QGuiApplication::screenAt(global.toPoint());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!c || !screen)
        return false;
    // One scale for every screen, as a scale factor for the whole display
    // gives: Qt's points times the ratio are the server's pixels.
    const double ratio = screen->devicePixelRatio();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // With a ratio of 2, a point at 100.5 becomes pixel 201.
    const auto x = int16_t(std::lround(global.x() * ratio));
    const auto y = int16_t(std::lround(global.y() * ratio));
    // The button event below carries no position, so the pointer has to be there first. The
    // checked call waits for the server's answer, and an error it returns is ours to free.
    xcb_generic_error_t *error =
        xcb_request_check(c, xcb_test_fake_input_checked(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, x, y, 0));
    if (error) {
        free(error);
        return false;
    }
    if (type != XCB_MOTION_NOTIFY)
        xcb_test_fake_input(c, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // The unchecked button request may still sit in the connection's buffer; this sends it.
    xcb_flush(c);
    return true;
}

} // namespace

bool movePointer(QPointF global)
{
    const bool moved = fake(XCB_MOTION_NOTIFY, 0, global);
    wait(0.05);
    return moved;
}

bool click(QPointF global, int button)
{
    // If the press cannot be sent, no release follows.
    if (!fake(XCB_BUTTON_PRESS, uint8_t(button), global))
        return false;
    wait(0.05);
    fake(XCB_BUTTON_RELEASE, uint8_t(button), global);
    wait(0.05);
    return true;
}

MeetingReminder sampleReminder()
{
    const QDateTime now = QDateTime::currentDateTime();
    MeetingReminder reminder;
    reminder.id = QStringLiteral("r");
    reminder.eventID = QStringLiteral("e");
    reminder.title = QStringLiteral("产品评审会");
    // Starts in 300 s and ends at 2100 s, a meeting of 30 minutes; the fire date is now, so the
    // reminder is already due.
    reminder.start = now.addSecs(300);
    reminder.end = now.addSecs(2100);
    reminder.fireDate = now;
    reminder.calendarTitle = QStringLiteral("工作");
    reminder.calendarColor = QColor(0x0A, 0x84, 0xFF);
    reminder.meetingURL = QUrl(QStringLiteral("https://example.com/m"));
    return reminder;
}

} // namespace vellora::SelfTest
