#pragma once

#include <functional>

class QPixmap;
class QVariantAnimation;
class QWidget;

namespace vellora {

// Shows or hides a widget by fading it over the given time on the shared
// curve. The widget's visibility flag follows at once when it appears and
// when the fade-out ends; a reversal midway continues from where the fade
// stands. Without motion, or while the widget is not on screen, the change
// is immediate.
// settled runs once the widget has its final visibility.
void fadeVisible(QWidget *widget, bool visible, int milliseconds, std::function<void()> settled = {});

// Lets a just-shown widget appear from transparent.
void fadeIn(QWidget *widget, int milliseconds);

// Fades a widget that is gone from its list out where it stands, then
// deletes it; it takes no clicks meanwhile. Deleted on the next turn
// without motion or off screen.
void fadeOutAndDelete(QWidget *widget, int milliseconds);

// Lays the widget's look from before a change over it and dissolves that,
// so the change blends in. The picture must be taken before the change.
void dissolveFrom(QWidget *widget, const QPixmap &before, int milliseconds);

// The look of part as it stands, painted by ground (an ancestor that draws
// the background behind it), for dissolveFrom on part: it covers the new
// look fully until it dissolves. Null when nothing should move, or while
// something inside part is still fading, whose effect cannot be drawn into
// a picture safely; the change is then immediate.
QPixmap pictureBefore(QWidget *ground, QWidget *part);

// Whether anything should move: motion is wanted and the widget is on a
// shown window.
bool animates(const QWidget *widget);

// Eases a look's amount towards target on animation, from where it stands,
// so a reversal midway does not jump; at once (and widget repainted) when
// animate is false or the amount is there already. The animation's own
// value handler writes the amount and repaints while it runs.
void easeTowards(QVariantAnimation &animation, double &amount, double target, bool animate, QWidget *widget);

// Whether the widget is fading out: still shown, but already leaving.
bool isFadingOut(const QWidget *widget);

} // namespace vellora
