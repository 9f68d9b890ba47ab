#pragma once

#include <QWidget>

#include <functional>

namespace vellora {

// The short fades of the free-notes page: the switch between source and
// preview, and the picture viewer coming and going. State changes at once;
// only the picture catches up, so nothing waits on them. With reduced motion,
// or off screen, they finish at once.
namespace DuoMotion {

constexpr int switchMs = 150;
constexpr int lightboxMs = 180;
constexpr int toastMs = 200;

// Whether a change should be animated now.
bool animates(const QWidget *widget);
void fadeIn(QWidget *widget, int ms);
// done runs once the widget is transparent (at once when nothing animates).
void fadeOut(QWidget *widget, int ms, std::function<void()> done);

} // namespace DuoMotion

} // namespace vellora
