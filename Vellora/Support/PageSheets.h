#pragma once

class QWidget;

namespace vellora {

// Sheets, pickers and alerts that a page opens over the manager window are
// the window's children, where the window and the remote look for the sheet
// in front; yet they act for the page. So they are tied to it: when the
// window shows another page, what the page opened closes while the page
// still exists, and whatever is left when it is destroyed goes without
// calling back into it.
namespace PageSheets {

// The sheet belongs to the page from now on.
void tie(QWidget *sheet, QWidget *page);
// Closes every sheet of the page that is still open, as its cancel would.
void closeAll(QWidget *page);

} // namespace PageSheets
} // namespace vellora
