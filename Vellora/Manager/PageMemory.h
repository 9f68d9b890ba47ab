#pragma once

#include "Navigation/ManagerTab.h"

namespace vellora {

// What the manager window's pages leave behind once they go. Pages are
// built afresh on every visit, so their own members go with them; what
// outlives them are the shared caches and the heap's free pages, which
// glibc keeps mapped after a page's pictures and frames are freed.
namespace PageMemory {

// A page has been destroyed: pictures no view shows any more come down to
// the image cache's bound, the free-notes page's sprites go with it, and
// the heap hands its free pages back.
void pageGone(ManagerTab tab);
// The window has closed and the ball is alone on the screen: no picture is
// kept that no view shows, and no thread that only helps a page paint.
void windowClosed();

} // namespace PageMemory
} // namespace vellora
