#include "RootInputEvents.h"

#include <QByteArray>
#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <xcb/xcb.h>

#include <array>

namespace vellora::RootInputEvents {

namespace {

Display *x11Display()
{
    if (auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->display();
    return nullptr;
}

std::array<int, XI_LASTEVENT + 1> &counts()
{
    static std::array<int, XI_LASTEVENT + 1> wanted{};
    return wanted;
}

void select(Display *display)
{
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    for (int event = 0; event <= XI_LASTEVENT; ++event)
        if (counts()[size_t(event)] > 0)
            XISetMask(bits, event);
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof(bits);
    mask.mask = bits;
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XFlush(display);
}

} // namespace

int opcode()
{
    // Asked once per display: the answer costs round trips to the server.
    static Display *asked = nullptr;
    static int known = -1;
    Display *display = x11Display();
    if (!display)
        return -1;
    if (display != asked) {
        asked = display;
        known = -1;
        int opcode = 0;
        int event = 0;
        int error = 0;
        int major = 2;
        int minor = 2;
        if (XQueryExtension(display, "XInputExtension", &opcode, &event, &error)
            && XIQueryVersion(display, &major, &minor) == Success && (major > 2 || minor >= 1))
            known = opcode;
    }
    return known;
}

void add(int xiEvent)
{
    if (xiEvent < 0 || xiEvent > XI_LASTEVENT || opcode() < 0)
        return;
    if (counts()[size_t(xiEvent)]++ == 0)
        select(x11Display());
}

void remove(int xiEvent)
{
    if (xiEvent < 0 || xiEvent > XI_LASTEVENT || counts()[size_t(xiEvent)] == 0)
        return;
    if (--counts()[size_t(xiEvent)] == 0)
        if (Display *display = x11Display())
            select(display);
}

bool isEvent(const QByteArray &eventType, const void *message, int xiEvent)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    const auto *generic = static_cast<const xcb_ge_generic_event_t *>(message);
    const int known = opcode();
    return known >= 0 && generic->extension == known && generic->event_type == xiEvent;
}

} // namespace vellora::RootInputEvents
