#pragma once

class QAbstractScrollArea;

namespace vellora::ThinScrollBar {

// Gives a scroll area the app's own scroll bars: a thin rounded handle on a
// clear track, without arrow buttons, and a vertical bar only while the
// content is taller than the view, so a page that fits shows none.
void apply(QAbstractScrollArea *area);

} // namespace vellora::ThinScrollBar
