/*
 * Clears the minimised state of a child window whose owner is up, in Qt's record and, for a hidden
 * window on X11, in its server properties as well. followOwner() decides whether anything is to be
 * done and has the properties corrected before it changes Qt's state, so that a later mapping does
 * not meet the old ones.
 */
#include "Platform/OwnedWindowState.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vellora::OwnedWindowState {

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}

// What an unmapped window still says of being minimised: the hidden state a
// window manager may leave behind, and an iconic start in its hints. Both
// would have it mapped minimised once more.
void forgetMinimised(xcb_connection_t *c, xcb_window_t window)
{
    const xcb_atom_t netWmState = atom(c, "_NET_WM_STATE");
    const xcb_atom_t hidden = atom(c, "_NET_WM_STATE_HIDDEN");
    if (xcb_get_property_reply_t *reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, window, netWmState, XCB_ATOM_ATOM, 0, 64), nullptr)) {
        const auto *present = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply));
        // The value's length comes in bytes: two atoms give 8 / 4 = 2. A window without the
        // property gives 0 and nothing is written.
        const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
        std::vector<xcb_atom_t> states(present, present + count);
        // The value lies inside the reply, so it is copied before the reply is freed.
        free(reply);
        if (std::erase(states, hidden) > 0)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, netWmState, XCB_ATOM_ATOM, 32,
                                uint32_t(states.size()), states.data());
    }
    if (xcb_get_property_reply_t *reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9), nullptr)) {
        // flags, input, initial state, …: a state hint of NormalState.
        constexpr uint32_t stateHint = 1 << 1;
        constexpr uint32_t normalState = 1;
        const int words = xcb_get_property_value_length(reply) / 4;
        // The initial state is the third word, so a shorter property is left alone.
        if (words >= 3) {
            std::vector<uint32_t> hints(static_cast<const uint32_t *>(xcb_get_property_value(reply)),
                                        static_cast<const uint32_t *>(xcb_get_property_value(reply)) + words);
            // Without its flag the state word has no meaning and needs no change.
            if ((hints[0] & stateHint) && hints[2] != normalState) {
                hints[2] = normalState;
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32,
                                    uint32_t(hints.size()), hints.data());
            }
        }
        free(reply);
    }
}

} // namespace

void followOwner(QWidget *window)
{
    if (!window || !window->isWindow() || !window->parentWidget())
        return;
    const QWidget *owner = window->parentWidget()->window();
    // While the owner is minimised the window stays so too.
    if (owner->isMinimized() || !(window->windowState() & Qt::WindowMinimized))
        return;
    // winId() would create a native window for a widget that has none, hence the test for
    // WA_WState_Created. Where Qt does not run on X11 the interface is null and only Qt's own
    // state changes.
    if (!window->isVisible() && window->testAttribute(Qt::WA_WState_Created))
        if (auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
            forgetMinimised(x11->connection(), xcb_window_t(window->winId()));
    // Qt maps a window it had minimised when it leaves that state.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
}

} // namespace vellora::OwnedWindowState
