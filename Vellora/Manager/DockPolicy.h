#pragma once

class QWidget;

namespace vellora {

// Decides whether the application shows as an ordinary windowed program
// (with its animated icon) or as a background helper with only its
// floating ball, after one of its windows opens or closes.
namespace DockPolicy {

// `closing` is left out: it is still visible while it closes.
void update(QWidget *closing);

} // namespace DockPolicy
} // namespace vellora
