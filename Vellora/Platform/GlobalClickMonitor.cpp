#include "GlobalClickMonitor.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <xcb/xcb.h>

#include <cstring>

namespace vellora {

namespace {

Display *x11Display()
{
    if (auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
        return x11->display();
    return nullptr;
}

} // namespace

GlobalClickMonitor::GlobalClickMonitor(QObject *parent)
    : QObject(parent)
{
}

GlobalClickMonitor::~GlobalClickMonitor() { stop(); }

bool GlobalClickMonitor::start()
{
    if (m_active)
        return true;
    Display *display = x11Display();
    if (!display)
        return false;
    if (m_opcode < 0) {
        int event = 0;
        int error = 0;
        int opcode = 0;
        if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error))
            return false;
        // Raw events reach the root window in every case from 2.1 on.
        int major = 2;
        int minor = 2;
        if (XIQueryVersion(display, &major, &minor) != Success || (major == 2 && minor < 1))
            return false;
        m_opcode = opcode;
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
    select(true);
    m_active = true;
    return true;
}

void GlobalClickMonitor::stop()
{
    if (!m_active)
        return;
    select(false);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    m_active = false;
}

void GlobalClickMonitor::select(bool on)
{
    Display *display = x11Display();
    if (!display)
        return;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on)
        XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof(bits);
    mask.mask = bits;
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XFlush(display);
}

bool GlobalClickMonitor::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (!m_active || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    const auto *generic = static_cast<const xcb_ge_generic_event_t *>(message);
    if (generic->extension != m_opcode || generic->event_type != XI_RawButtonPress)
        return false;
    // The raw event's detail (the button) follows the device id and time.
    uint32_t button = 0;
    std::memcpy(&button, reinterpret_cast<const char *>(message) + 16, sizeof(button));
    if (button < 4 || button > 7)
        emit pressed(int(button));
    return true;
}

} // namespace vellora
