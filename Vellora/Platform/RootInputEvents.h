#pragma once

class QByteArray;

namespace vellora {

// The raw XInput 2 events this client takes on the root window. X keeps one
// event mask per client and window, so a monitor that selected its own
// events would wipe out another's: each adds and removes its events here,
// and the root's mask is always the union of what is wanted.
namespace RootInputEvents {

// The XInput extension's opcode, or -1 where there is no X display with
// XInput 2.1 or later (only from 2.1 on do raw events reach the root
// window while another client grabs the pointer).
int opcode();
// Counted: an event stays selected until every add has been removed.
void add(int xiEvent);
void remove(int xiEvent);
// Whether a native event handed to an event filter is that raw event.
bool isEvent(const QByteArray &eventType, const void *message, int xiEvent);

} // namespace RootInputEvents
} // namespace vellora
