#pragma once

class QMessageBox;

namespace vellora {

// Gives a warning alert its triangle drawn at the screen's own pixels. The
// style's picture has one pixel a point and is scaled up on a denser screen,
// with stair steps along its edges.
void setWarningIcon(QMessageBox *box);

} // namespace vellora
