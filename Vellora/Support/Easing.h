#pragma once

#include <QEasingCurve>

namespace vellora {

// The one timing curve of the application's motion: control points
// (0.22, 1) and (0.36, 1); each use picks its own duration.
QEasingCurve bubbleEasing();

} // namespace vellora
