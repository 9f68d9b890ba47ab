#pragma once

#include <functional>

class QWidget;

namespace vellora {

// Sheets, pickers and alerts that a page opens over the manager window are
// the window's children, where the window and the remote look for the sheet
// in front; yet they act for the page. So they are tied to it: when the
// window shows another page, what the page opened closes while the page
// still exists, and whatever is left when it is destroyed goes without
// calling back into it.
//
// A sheet that holds what the user typed or said is not closed that way: a
// page replaced from outside the window (the ball, the tray, the fan, the
// remote) would throw the user's words away unasked. Such a page is set
// aside instead, its input sheets hidden with it, and both come back when
// the window next shows that page.
namespace PageSheets {

enum class Holds { nothing, input };

// The sheet belongs to the page from now on.
void tie(QWidget *sheet, QWidget *page, Holds holds = Holds::nothing);
// Closes every sheet of the page that is still open, as its cancel would.
void closeAll(QWidget *page);

// Whether the page has an input sheet open (or set aside with it).
bool holdsInput(QWidget *page);
// The page leaves the window but lives on: its input sheets are hidden, to
// come back with it; every other sheet closes as with closeAll.
void setAside(QWidget *page);
// The page is back in the window: the sheets set aside show again.
void bringBack(QWidget *page);

} // namespace PageSheets
} // namespace vellora
