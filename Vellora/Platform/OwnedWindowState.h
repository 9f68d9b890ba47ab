#pragma once

class QWidget;

namespace vellora::OwnedWindowState {

// A window of the application's own over another (a sheet over the manager
// window) is minimised by the window manager together with its owner, and
// Qt keeps that state after the window is hidden: shown again, it would be
// mapped minimised, and the window manager would take the owner down with
// it. Called when the owner is restored and before such a window is shown
// again: while its owner is up, the window is no longer minimised.
void followOwner(QWidget *window);

} // namespace vellora::OwnedWindowState
